// Pixel-wise colour operations of the imaging platform: saturation change,
// lookup tables, colour balance by tonal range, and Gaussian noise. They are
// our own code: each touches one pixel at a time, which needs no library.
#include <algorithm>
#include <cmath>

#include "platform/imaging/effects.h"
#include "platform/imaging/pixel_rows.h"

namespace mrv::platform {

namespace {

// Only 3 or 4 bytes per pixel are accepted because these operations read the first three bytes as
// red, green and blue; saturation and balance leave a fourth byte untouched.
bool validColour(const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride) {
    return image && validImage(width, height, bytesPerPixel, stride) && (bytesPerPixel == 3 || bytesPerPixel == 4);
}

constexpr double kMaxSaturationFactor = 16.0;
constexpr int32_t kMaxBalanceShift = 100;
constexpr double kBalanceScale = 1.28;  // a shift of 100 moves a channel by 128 levels
// Amount divided by kNoiseAmountPerLevel gives the standard deviation in levels: amount 1000 gives
// sigma 5, and the cap of 20000 gives sigma 100.
constexpr int32_t kMaxNoiseAmount = 20000;
constexpr double kNoiseAmountPerLevel = 200.0;
constexpr double kTwoPi = 6.283185307179586;

}  // namespace

// Each of the first three channels is moved along the line through the pixel's Rec.601 grey.
// Factor 0 gives grey, 1 leaves the pixel alone, and 2 doubles each channel's distance from grey
// before clamping to 0..255. A negative factor mirrors the channels across the grey.
bool modifyImageSaturation(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                           double factor) {
    if (!validColour(image, width, height, bytesPerPixel, stride)) return false;
    // NaN would pass through std::clamp unchanged, since every comparison with it is false, so it
    // is refused first.
    if (std::isnan(factor)) return false;
    factor = std::clamp(factor, -kMaxSaturationFactor, kMaxSaturationFactor);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = image + static_cast<size_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x, p += bytesPerPixel) {
            const double luma = grayOfRec601(p[0], p[1], p[2]);
            for (int32_t c = 0; c < 3; ++c) p[c] = clampByteRounded(luma + (p[c] - luma) * factor);
        }
    }
    return true;
}

// Each non-null table maps channel c through 256 entries indexed by the byte itself, so every
// table given must have 256 entries. A null table leaves its channel as is; at most four channels
// are allowed, one per table slot.
bool applyLUTsToImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                      const uint8_t* lut0, const uint8_t* lut1, const uint8_t* lut2, const uint8_t* lut3) {
    if (!image || !validImage(width, height, bytesPerPixel, stride) || bytesPerPixel > 4) return false;
    const uint8_t* luts[4] = {lut0, lut1, lut2, lut3};
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = image + static_cast<size_t>(y) * stride;
        for (int32_t c = 0; c < bytesPerPixel; ++c) {
            const uint8_t* lut = luts[c];
            if (!lut) continue;
            for (int32_t x = 0; x < width; ++x) p[x * bytesPerPixel + c] = lut[p[x * bytesPerPixel + c]];
        }
    }
    return true;
}

// Shadow, midtone and highlight shifts are blended per pixel by weights from the lightness l =
// (max + min) / 510. The weights (1-l)², 2l(1-l) and l² always sum to 1. A black pixel gets only
// the shadow shift, so shift 100 adds 128 levels to it. A pixel with l = 0.5 gets weights 0.25,
// 0.5 and 0.25.
bool adjustImageColorBalance(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                             int32_t shadowRed, int32_t shadowGreen, int32_t shadowBlue, int32_t midRed,
                             int32_t midGreen, int32_t midBlue, int32_t highRed, int32_t highGreen, int32_t highBlue,
                             int32_t brightness, int32_t preserveLuminosity) {
    if (!validColour(image, width, height, bytesPerPixel, stride)) return false;
    auto shift = [](int32_t v) { return static_cast<double>(std::clamp(v, -kMaxBalanceShift, kMaxBalanceShift)); };
    const double shadow[3] = {shift(shadowRed), shift(shadowGreen), shift(shadowBlue)};
    const double mid[3] = {shift(midRed), shift(midGreen), shift(midBlue)};
    const double high[3] = {shift(highRed), shift(highGreen), shift(highBlue)};
    const double bright = std::clamp(brightness, -255, 255);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = image + static_cast<size_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x, p += bytesPerPixel) {
            const int32_t mx = std::max({p[0], p[1], p[2]});
            const int32_t mn = std::min({p[0], p[1], p[2]});
            const double l = (mx + mn) / 510.0;
            const double ws = (1.0 - l) * (1.0 - l);
            const double wh = l * l;
            const double wm = 2.0 * l * (1.0 - l);
            const uint8_t before = grayOfRec601(p[0], p[1], p[2]);
            double v[3];
            for (int32_t c = 0; c < 3; ++c)
                v[c] = p[c] + kBalanceScale * (ws * shadow[c] + wm * mid[c] + wh * high[c]) + bright;
            // Adding the same amount to all three channels raises the 0.299/0.587/0.114 sum by
            // that amount, since the weights sum to 1. This brings the result back to the original
            // grey plus brightness.
            if (preserveLuminosity) {
                const double after = 0.299 * v[0] + 0.587 * v[1] + 0.114 * v[2];
                for (double& c : v) c += before + bright - after;
            }
            for (int32_t c = 0; c < 3; ++c) p[c] = clampByteRounded(v[c]);
        }
    }
    return true;
}

// Noise is drawn per channel, or once per pixel when monochrome so that all selected channels move
// together. Bit c of channelMask enables channel c; for example, mask 7 on RGBA leaves alpha
// alone. The mean offset is added even when amount is 0.
bool addGaussianNoise(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                      int32_t amount, int32_t mean, int32_t monochrome, int32_t channelMask, int32_t (*next)()) {
    if (!image || !next || !validImage(width, height, bytesPerPixel, stride) || bytesPerPixel > 4) return false;
    const double sigma = std::clamp(amount, 0, kMaxNoiseAmount) / kNoiseAmountPerLevel;
    const double offset = std::clamp(mean, -255, 255);
    // Box-Muller on two uniform draws of the caller's generator; u1 never 0.
    auto normal = [&]() {
        const double u1 = (next() + 1) / 32769.0;
        // Each normal() call consumes two values from next().
        const double u2 = next() / 32768.0;
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(kTwoPi * u2);
    };
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = image + static_cast<size_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x, p += bytesPerPixel) {
            const double shared = monochrome ? normal() * sigma : 0.0;
            for (int32_t c = 0; c < bytesPerPixel; ++c) {
                if (!((channelMask >> c) & 1)) continue;
                const double n = monochrome ? shared : normal() * sigma;
                p[c] = clampByteRounded(p[c] + n + offset);
            }
        }
    }
    return true;
}

}  // namespace mrv::platform
