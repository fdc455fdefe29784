-- Hue shift: turns every colour around the colour wheel.
--   sliderVal1  turn as a fraction of the circle (0.5 = 180 degrees)
--   sliderVal2  saturation gain: 0 keeps it, 1 doubles it
--   flagVal1    also brighten to full value (a poster look)
-- Grey pixels have no hue (get_hsv gives -1) and are left alone.
local turn = sliderVal1 * 360
local gain = 1 + sliderVal2
for y = 0, height - 1 do
  for x = 0, width - 1 do
    local h, s, v = get_hsv(x, y)
    if h >= 0 then
      h = (h + turn) % 360
      if flagVal1 then v = 1 end
      set_hsv(x, y, h, s * gain, v)
    end
  end
end
