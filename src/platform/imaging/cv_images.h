// Helpers shared by the platform operations built on OpenCV (not part of the
// platform's interface): viewing a caller's buffer as a cv::Mat without
// copying, and storing a result through a channel mask.
#pragma once

#include <cstdint>
#include <cstring>

#include <opencv2/core.hpp>

namespace mrv::platform {

inline cv::Mat wrapImage(const uint8_t* data, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride) {
    return cv::Mat(height, width, CV_8UC(bytesPerPixel), const_cast<uint8_t*>(data), static_cast<size_t>(stride));
}

// Writes `result` (rows of the same size, 8-bit) into dst, taking channels
// outside the mask from src. src and dst may be the same picture.
inline void storeMasked(const cv::Mat& result, const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                        int32_t width, int32_t height, int32_t bytesPerPixel, int32_t channelMask) {
    const int32_t full = (1 << bytesPerPixel) - 1;
    const bool all = bytesPerPixel == 1 || (channelMask & full) == full;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* r = result.ptr<uint8_t>(y);
        const uint8_t* s = src + static_cast<size_t>(y) * srcStride;
        uint8_t* d = dst + static_cast<size_t>(y) * dstStride;
        if (all) {
            if (d != r) std::memcpy(d, r, static_cast<size_t>(width) * bytesPerPixel);
            continue;
        }
        for (int32_t x = 0; x < width * bytesPerPixel; ++x)
            d[x] = (channelMask >> (x % bytesPerPixel)) & 1 ? r[x] : s[x];
    }
}

}  // namespace mrv::platform
