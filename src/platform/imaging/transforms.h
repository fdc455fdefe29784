// Whole-picture geometry of the imaging platform: mirrors, quarter turns and
// crops of packed pictures of 1, 3, 4 or 8 bytes a pixel (8 = four 16-bit
// channels; pixels are moved whole, never looked into). Strides are in bytes
// and may exceed a row. Every function returns false and writes nothing on
// null buffers, other pixel sizes, empty or negative sizes, or strides below
// a row.
#pragma once

#include <cstdint>

namespace mrv::platform {

// Mirrors left to right, in place.
bool flipHorizontal(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride);
// Mirrors top to bottom, in place (rows exchanged whole, width * bytesPerPixel bytes of each).
bool flipVertical(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride);

// Quarter turns into a separate picture of height x width pixels (src and dst
// must not overlap). Mode kTurnRight turns clockwise, kTurnLeft anticlockwise,
// kTurnHalf half a turn (dst is then width x height); other modes are refused.
constexpr int32_t kTurnRight = 0;
constexpr int32_t kTurnHalf = 1;
constexpr int32_t kTurnLeft = 2;
bool quickRotate(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                 int32_t bytesPerPixel, int32_t mode);

// Copies the rectangle left <= x < right, top <= y < bottom of src into dst
// (right - left by bottom - top pixels). Refused when the rectangle is empty
// or reaches outside the source: nothing is clipped silently. dst may be the
// source block itself, at or before the rectangle's first pixel with a stride
// no wider than the source's (a cut in place): rows are moved in order.
bool cropImage(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst, int32_t dstStride,
               int32_t bytesPerPixel, int32_t left, int32_t top, int32_t right, int32_t bottom);

}  // namespace mrv::platform
