-- Vignette: darkens the picture towards its corners by multiplying it with a
-- radial grey ramp through merge().
--   sliderVal1  darkness at the corners, 0..1 (0 picks 0.6)
-- merge() blends the destination buffer into the layer (weighted by the
-- selection) and reads the result back into the source buffer; the script
-- then copies that result into the destination, so that the write-back at the
-- end of the run lays the same picture again instead of the grey ramp. Half
-- a step is added on the way because writes truncate (trunc(f * 255)).
local strength = sliderVal1 > 0 and sliderVal1 or 0.6
local cx, cy = (width - 1) / 2, (height - 1) / 2
local reach = math.sqrt(cx * cx + cy * cy)
if reach == 0 then reach = 1 end

for y = 0, height - 1 do
  for x = 0, width - 1 do
    local dx, dy = x - cx, y - cy
    local d = math.sqrt(dx * dx + dy * dy) / reach  -- 0 at the centre, 1 in a corner
    local g = 1 - strength * d * d
    set_rgba(x, y, g, g, g, 1)
  end
end
merge(MERGE_MULTIPLY, 1)

local half = 0.5 / 255
for y = 0, height - 1 do
  for x = 0, width - 1 do
    local r, g, b, a = get_rgba(x, y)
    set_rgba(x, y, r + half, g + half, b + half, a + half)
  end
end
