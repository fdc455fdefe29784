// Noise generators (see noise.h): each draws uniform values from the
// caller's source, shapes them into its distribution and adds them.
#include "platform/imaging/noise.h"

#include <algorithm>
#include <cmath>

#include "platform/imaging/pixel_rows.h"

namespace mrv::platform {

namespace {

constexpr int32_t kMaxAmount = 20000;
constexpr double kAmountPerLevel = 200.0;
// One more than the largest value next() returns, so uniform maps 0 to 0.5 / 32768 and 32767 to
// 32767.5 / 32768, both strictly inside (0, 1).
constexpr double kDraws = 32768.0;
constexpr double kPi = 3.14159265358979323846;

// A uniform value strictly inside (0, 1), so that logarithms stay finite.
double uniform(int32_t (*next)()) { return (next() + 0.5) / kDraws; }

// Adds shape(u) * scale + offset to the channels of the mask; shape maps a
// uniform (0, 1) value to a draw of the distribution.
template <typename Shape>
bool addNoise(uint8_t* image, int32_t width, int32_t height, int32_t bpp, int32_t stride, int32_t monochrome,
              int32_t channelMask, int32_t (*next)(), double offset, Shape shape) {
    if (!image || !next || !validImage(width, height, bpp, stride) || bpp > 4) return false;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = image + static_cast<size_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x, p += bpp) {
            // With monochrome set, one draw is taken a pixel even when the mask selects no
            // channel; otherwise only selected channels draw, so the mask changes which draws
            // later pixels get.
            const double shared = monochrome ? shape(uniform(next)) : 0.0;
            for (int32_t c = 0; c < bpp; ++c) {
                if (!((channelMask >> c) & 1)) continue;
                const double n = monochrome ? shared : shape(uniform(next));
                // Adds, rounds and clamps in one step: 200 + 60.4 gives 255, and 3.4 - 5.0 gives
                // 0.
                p[c] = clampByteRounded(p[c] + n + offset);
            }
        }
    }
    return true;
}

// Negative amounts clamp to 0, which gives zero noise; amount 1000 gives a deviation of 5 levels.
double deviationOf(int32_t amount) { return std::clamp(amount, 0, kMaxAmount) / kAmountPerLevel; }

}  // namespace

bool addUniformNoise(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                     int32_t amount, int32_t mean, int32_t monochrome, int32_t channelMask, int32_t (*next)()) {
    // A uniform band of half width h has deviation h / sqrt(3), so amount 2000 (deviation 10)
    // gives h of about 17.3.
    const double half = std::sqrt(3.0) * deviationOf(amount);
    return addNoise(image, width, height, bytesPerPixel, stride, monochrome, channelMask, next,
                    std::clamp(mean, -255, 255), [half](double u) { return (2.0 * u - 1.0) * half; });
}

bool addNegativeExpNoise(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                         int32_t amount, int32_t monochrome, int32_t channelMask, int32_t (*next)()) {
    // -ln u is exponential with mean 1 and deviation 1; subtracting 1 centres it, so no draw falls
    // below -scale.
    const double scale = deviationOf(amount);
    return addNoise(image, width, height, bytesPerPixel, stride, monochrome, channelMask, next, 0.0,
                    [scale](double u) { return scale * (-std::log(u) - 1.0); });
}

bool addRayleighNoise(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                      int32_t amount, int32_t monochrome, int32_t channelMask, int32_t (*next)()) {
    // sqrt(-2 ln u) is Rayleigh with mean sqrt(pi / 2) and variance 2 - pi / 2; dividing by the
    // root of that variance (about 0.655) makes the deviation equal deviationOf(amount).
    const double s = deviationOf(amount) / std::sqrt(2.0 - kPi / 2.0);
    const double centre = std::sqrt(kPi / 2.0);
    return addNoise(image, width, height, bytesPerPixel, stride, monochrome, channelMask, next, 0.0,
                    [s, centre](double u) { return s * (std::sqrt(-2.0 * std::log(u)) - centre); });
}

}  // namespace mrv::platform
