// Small checks and per-pixel formulas shared by the platform's effect
// operations (not part of the platform's interface).
#pragma once

#include <cstdint>

#include "platform/imaging/imaging.h"

namespace mrv::platform {

// Largest side the operations accept; the engine's canvas is at most 10000.
constexpr int32_t kMaxImageSide = 1 << 16;

inline bool validImage(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide && bytesPerPixel > 0 &&
           bytesPerPixel <= 8 && static_cast<int64_t>(stride) >= static_cast<int64_t>(width) * bytesPerPixel;
}

inline uint8_t grayOfRec601(uint8_t r, uint8_t g, uint8_t b) { return grayOf(r, g, b); }

inline uint8_t clampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
inline uint8_t clampByteRounded(double v) {
    return v <= 0.0 ? 0 : (v >= 255.0 ? 255 : static_cast<uint8_t>(v + 0.5));
}

// Soft light of blend b over base a (both 0..255): (1 - 2b) a^2 + 2 b a on
// 0..1 values. A mid-grey blend (128) leaves the base almost as it is.
inline uint8_t softLight(uint8_t a, uint8_t b) {
    const double x = a / 255.0;
    const double y = b / 255.0;
    return clampByteRounded(((1.0 - 2.0 * y) * x * x + 2.0 * y * x) * 255.0);
}

}  // namespace mrv::platform
