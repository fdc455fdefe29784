// Content-aware change of width: seam carving.
#pragma once

#include <cstdint>

namespace mrv::platform {

// Carves a width x height picture of bytesPerPixel (1, 3 or 4) bytes a pixel
// into dst, which is (width + seams) pixels wide and height rows high
// (dstStride bytes a row). A negative `seams` removes that many seams, a
// positive one inserts them; every seam is one pixel in each row, the pixels
// of neighbouring rows at most one column apart, and rows keep their order.
//
// A pixel's energy is the sum of its absolute differences to its four
// neighbours over every channel (alpha counts for 4-byte pixels; edges repeat
// the border pixel). The seam is found by dynamic programming as the cheapest connected
// path from top to bottom; the seam of lowest total energy goes first.
// map (optional, mapRowLength values a row, width x height values) steers
// the choice: 65535 leaves a pixel's energy as it is, lower values add
// (65535 - value) * mapWeight / 1024 to it (64000 at weight 1000, far above
// any gradient), so protected pixels are kept while any other seam exists.
// mapWeight is limited to 0..1000.
// Inserted seams are the ones removal would take first, each duplicated as
// the mean of itself and its right neighbour; more seams than the width are
// inserted in rounds. False on bad arguments, a result narrower than 1 pixel
// or wider than maxWidth, or no memory.
constexpr int32_t kSeamCarveMaxWidth = 10000;
bool seamCarve(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
               const uint16_t* map, int32_t mapRowLength, uint8_t* dst, int32_t dstStride, int32_t seams,
               int32_t mapWeight);

}  // namespace mrv::platform
