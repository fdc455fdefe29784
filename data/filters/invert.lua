-- Invert: every colour channel becomes its complement; alpha stays.
-- The result reaches the layer only where the selection lets it through.
-- Writes truncate (a fraction f becomes the byte trunc(f * 255)), so half a
-- step is added to land exactly on 255 - b.
local half = 0.5 / 255
for y = 0, height - 1 do
  for x = 0, width - 1 do
    local r, g, b = get_rgb(x, y)
    set_rgb(x, y, 1 - r + half, 1 - g + half, 1 - b + half)
  end
end
