// Rotation by inverse mapping: each destination pixel centre is turned back
// into the source and sampled there.
#include "platform/imaging/rotate.h"

#include <cmath>
#include <cstring>

#include "platform/imaging/imaging.h"

namespace mrv::platform {

namespace {

// Sizes a hair above a whole number come from rounding in cos and sin (a
// quarter turn of 40 x 30 must stay 30 x 40).
constexpr double kSizeSlack = 1e-4;

}  // namespace

// The box is |w cos| + |h sin| wide and |w sin| + |h cos| tall, rounded up after the slack is
// taken off, so the float angle's tiny leftover cosine at a quarter turn does not add a column.
bool rotatedSize(int32_t w, int32_t h, float angle, int32_t* rotatedW, int32_t* rotatedH) {
    if (w <= 0 || h <= 0 || !rotatedW || !rotatedH || !std::isfinite(angle)) return false;
    const double c = std::fabs(std::cos(static_cast<double>(angle)));
    const double s = std::fabs(std::sin(static_cast<double>(angle)));
    const double rw = std::ceil(w * c + h * s - kSizeSlack);
    const double rh = std::ceil(w * s + h * c - kSizeSlack);
    // The pixel product is formed in double, so a huge box is refused by the kMaxDecodedPixels
    // limit rather than overflowing int32_t.
    if (rw < 1 || rh < 1 || rw * rh > static_cast<double>(kMaxDecodedPixels)) return false;
    *rotatedW = static_cast<int32_t>(rw);
    *rotatedH = static_cast<int32_t>(rh);
    return true;
}

bool rotateImage(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst, int32_t rotatedW, int32_t rotatedH,
                 float angle, bool smooth) {
    if (!src || !dst || w <= 0 || h <= 0 || rotatedW <= 0 || rotatedH <= 0 || !std::isfinite(angle)) return false;
    const double c = std::cos(static_cast<double>(angle)), s = std::sin(static_cast<double>(angle));
    const double srcCx = w / 2.0, srcCy = h / 2.0, dstCx = rotatedW / 2.0, dstCy = rotatedH / 2.0;
    // Channel k of a 4-byte source pixel, or 0 for any position off the picture; this supplies the
    // transparent black that bilinear edges blend with.
    auto texel = [&](int32_t x, int32_t y, int k) -> double {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0.0;
        return src[(static_cast<size_t>(y) * w + x) * 4 + k];
    };
    for (int32_t y = 0; y < rotatedH; ++y) {
        uint8_t* row = dst + static_cast<size_t>(y) * rotatedW * 4;
        const double dy = y + 0.5 - dstCy;
        for (int32_t x = 0; x < rotatedW; ++x) {
            const double dx = x + 0.5 - dstCx;
            // With y pointing down, turning back by the angle is this map.
            const double sx = dx * c - dy * s + srcCx - 0.5;
            const double sy = dx * s + dy * c + srcCy - 0.5;
            uint8_t* d = row + static_cast<size_t>(x) * 4;
            if (!smooth) {
                // Nearest pixel by rounding half up; a centre that lands off the picture leaves
                // that dst pixel untouched.
                const double nx = std::floor(sx + 0.5), ny = std::floor(sy + 0.5);
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                std::memcpy(d, src + (static_cast<size_t>(ny) * w + static_cast<size_t>(nx)) * 4, 4);
                continue;
            }
            // Bilinear keeps sx and sy in (-1, w) and (-1, h), so border pixels still blend with
            // the black outside: sx = -0.5 gives half of column 0 and half black.
            if (sx <= -1 || sy <= -1 || sx >= w || sy >= h) continue;
            const int32_t x0 = static_cast<int32_t>(std::floor(sx)), y0 = static_cast<int32_t>(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            for (int k = 0; k < 4; ++k) {
                const double top = texel(x0, y0, k) * (1 - fx) + texel(x0 + 1, y0, k) * fx;
                const double bottom = texel(x0, y0 + 1, k) * (1 - fx) + texel(x0 + 1, y0 + 1, k) * fx;
                // Each result is a convex mix of values in 0..255, so adding 0.5 rounds it without
                // leaving the byte range.
                d[k] = static_cast<uint8_t>(top * (1 - fy) + bottom * fy + 0.5);
            }
        }
    }
    return true;
}

}  // namespace mrv::platform
