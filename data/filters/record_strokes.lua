-- Records a paint script instead of painting: a spiral stroke in the brush
-- colour, then a dab in the centre. The host replays
-- <start directory>scripts/luapaint.srp with its own brushes.
--   sliderVal1  number of turns of the spiral (0 picks 3)
local turns = sliderVal1 > 0 and sliderVal1 * 10 or 3
local cx, cy = width / 2, height / 2
local r, g, b = get_color()

paint_open(1234)
paint_select_brush("Round", "Soft", 1)
paint_brush_size(12)
paint_brush_opacity(80)
paint_brush_color(r, g, b)
paint_stroke_start(0, 0)
local steps = 64
for i = 0, steps do
  local t = i / steps
  local angle = t * turns * 2 * math.pi
  local radius = t * math.min(cx, cy)
  paint_stroke_pos(math.floor(cx + radius * math.cos(angle)), math.floor(cy + radius * math.sin(angle)), 1 - t / 2)
end
paint_stroke_stop()
paint_dab(math.floor(cx), math.floor(cy), 1)
paint_close()
