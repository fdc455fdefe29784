// Geometric transforms of the imaging platform: a list of offsets applied in
// one pass by transformProcess, with a fill colour for what comes from
// outside the picture.
#include <algorithm>
#include <cstring>

#include "platform/imaging/effects.h"
#include "platform/imaging/pixel_rows.h"

namespace mrv::platform {

namespace {
// Accumulated offsets may reach ten picture sides either way; a shift beyond that is refused.
constexpr int64_t kMaxOffsetSides = 10;
}

void clearAllTransforms(TransformList& list) { list = TransformList{}; }

// Offsets only add up: several calls act as one shift by their sum, and transformProcess applies
// that single shift.
bool addOffsetTransform(TransformList& list, int32_t width, int32_t height, int32_t dx, int32_t dy, int32_t wrap) {
    if (width <= 0 || height <= 0) return false;
    // Summed in 64 bits so two large offsets cannot overflow before the range check; on refusal
    // the list keeps its old values.
    const int64_t x = static_cast<int64_t>(list.offsetX) + dx;
    const int64_t y = static_cast<int64_t>(list.offsetY) + dy;
    if (x > kMaxOffsetSides * width || x < -kMaxOffsetSides * width || y > kMaxOffsetSides * height ||
        y < -kMaxOffsetSides * height)
        return false;
    list.offsetX = static_cast<int32_t>(x);
    list.offsetY = static_cast<int32_t>(y);
    // Wrapping is sticky: once any added offset asks for it, the whole list wraps until cleared.
    list.wrap = wrap ? 1 : list.wrap;
    // transformProcess refuses a list whose count is 0, so after clearing it returns false until
    // an offset is added.
    ++list.count;
    return true;
}

bool transformProcess(const TransformList& list, const uint8_t* src, int32_t width, int32_t height, int32_t srcStride,
                      uint8_t* dst, int32_t dstStride, int32_t bytesPerPixel, int32_t, uint32_t fillColour) {
    if (list.count <= 0 || !src || !dst || src == dst || !validImage(width, height, bytesPerPixel, srcStride) ||
        !validImage(width, height, bytesPerPixel, dstStride) ||
        (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4))
        return false;
    uint8_t fill[4];
    // Byte c of the fill takes bits 8c to 8c + 7 of fillColour, lowest byte first; only the first
    // bytesPerPixel bytes are copied.
    for (int32_t c = 0; c < 4; ++c) fill[c] = static_cast<uint8_t>(fillColour >> (8 * c));
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = dst + static_cast<size_t>(y) * dstStride;
        int64_t sy = static_cast<int64_t>(y) - list.offsetY;
        // The double modulo keeps the result non-negative: sy = -3 with height 10 gives -3 % 10 =
        // -3, then 7.
        if (list.wrap) sy = ((sy % height) + height) % height;
        for (int32_t x = 0; x < width; ++x) {
            int64_t sx = static_cast<int64_t>(x) - list.offsetX;
            if (list.wrap) sx = ((sx % width) + width) % width;
            uint8_t* out = d + static_cast<size_t>(x) * bytesPerPixel;
            // Without wrap, positions shifted off the picture take the fill colour.
            if (sx < 0 || sy < 0 || sx >= width || sy >= height)
                std::memcpy(out, fill, bytesPerPixel);
            else
                std::memcpy(out, src + static_cast<size_t>(sy) * srcStride + static_cast<size_t>(sx) * bytesPerPixel,
                            bytesPerPixel);
        }
    }
    return true;
}

}  // namespace mrv::platform
