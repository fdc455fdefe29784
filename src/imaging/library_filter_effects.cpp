// The catalogue's library filters: blurs, local filters, tone and colour,
// noise and the mirrors. Each effect is one imaging-platform operation with
// parameters derived from the call, in one of three shapes:
//  - premultiplied filters into the destination: Refresh, premultiply the
//    source, filter it into the destination, then unpremultiply and Load;
//  - filters of the source as the host left it (no Refresh): into the
//    destination, then Load;
//  - in-place operations on the layer: read the layer into the source, work
//    on it in place, then Load.
// A failed operation loads nothing. The constants 0.2 below are single
// precision widened to double, as the sliders' own P values are.
#include <algorithm>
#include <cstdint>

#include "core/random.h"
#include "imaging/effect_families.h"
#include "imaging/effect_steps.h"
#include "platform/imaging/effects.h"
#include "platform/imaging/local_filters.h"
#include "platform/imaging/noise.h"
#include "platform/imaging/tone.h"
#include "platform/imaging/transforms.h"

namespace mrv {

namespace effects {

namespace {

// Each library filter name is mapped to a small function that turns the call's sliders (P), flags
// (F), seed and first flag into arguments for one platform imaging operation, and
// libraryFilterEffects exposes that table. premultipliedFilter and inPlace wrap the workspace
// steps around an operation given as a lambda, and plainFilter runs its filter with no refresh at
// all. windowFilter and the two noise helpers fix the argument order for whole groups of platform
// functions, so each effect body only scales its own parameters. Every operation here is given
// four-byte pixels with rows of rowBytes bytes, and its boolean result decides whether anything is
// loaded.
constexpr double kFifth = static_cast<double>(0.2f);
constexpr double kPercentToUnit = 0.01;
// Sigma per slider point when flag 1 is clear, added to kSigmaBase: P(1)=10 gives 10 × 0.4 + 0.6 =
// 4.6.
constexpr double kSigmaPerPercent = 0.4;
constexpr double kSigmaBase = 0.6;
// Sigma per unit of the layer's longer side when flag 1 is set; see gaussianBlur for a worked
// value.
constexpr double kSigmaOfSide = 0.05;
// With kHalfTurn, maps a 0..100 slider onto -180..180: 0 gives -180, 50 gives 0 and 100 gives 180.
constexpr double kFullTurn = 360.0;
constexpr double kHalfTurn = 180.0;
constexpr double kMosaicPerPercent = 0.5;
// Scales a 0..100 slider to at most 255.9 before truncation: 50 gives 127.95.
constexpr double kPercentToByte = 2.559;
// Threshold scale: P=100 gives a hair above 255 and P=50 gives 127.5 before truncation.
constexpr double kThresholdPerPercent = 2.5500000000000003;
constexpr double kNoisePerPercent = 200.0;
// This and the four constants after it shape hyperSaturation's two-sided factor; both branches
// meet at 1 when P(1)=50.
constexpr double kSaturationMid = 50.0;
constexpr double kSaturationStep = 0.02;
constexpr double kSaturationUp = 9.0;
constexpr double kSaturationDown = 11.0;
constexpr double kSaturationFloor = 10.0;
constexpr int32_t kColourChannels = 7;
constexpr int32_t kRgba = 4;
constexpr int32_t kBrightnessContrastMode = 1;
constexpr int32_t kDeinterlaceOddField = 1;
constexpr int32_t kDeinterlaceEvenField = 5;

// ---- Premultiplied filters into the destination -------------------------------

// Runs op(source, destination) on the premultiplied source; on success the
// destination is unpremultiplied and loaded.
template <typename Op>
void premultipliedFilter(Op op) {
    const Workspace w = workspace();
    refresh(w);
    premultiply(w, w.source);
    // A false result returns before the destination is touched again, so a partly written
    // destination is never unpremultiplied or loaded.
    if (!op(w)) return;
    // Only the destination is unpremultiplied; the source is left premultiplied after this call.
    unpremultiply(w, w.destination);
    load(w, w.destination);
}

// Scales a slider by kFifth, 0.2f widened to double, so P=50 gives a hair above 10 into truncToInt
// rather than exactly 10.
int32_t fifthOf(double p) { return truncToInt(p * kFifth); }

void blur(const EffectCall& c) {
    premultipliedFilter([&](const Workspace& w) {
        // Passes the raw slider P(1) as the blur parameter, where blurMore scales its first slider
        // by a fifth.
        return platform::blurImageLight(w.source, w.width, w.height, kRgba, rowBytes(w), w.destination, rowBytes(w),
                                        truncToInt(c.P(1)), kAllChannels);
    });
}

void blurMore(const EffectCall& c) {
    premultipliedFilter([&](const Workspace& w) {
        // The argument order differs from blur: destination comes before the channel count and
        // both row strides follow it; P(2)=40 becomes the float 0.4.
        return platform::blurImage(w.source, w.width, w.height, w.destination, kRgba, rowBytes(w), rowBytes(w),
                                   fifthOf(c.P(1)), static_cast<float>(c.P(2) * kPercentToUnit), kAllChannels);
    });
}

void gaussianBlur(const EffectCall& c) {
    premultipliedFilter([&](const Workspace& w) {
        // Flag 1 ties sigma to the layer's size: P(1)=50 on an 800 × 600 layer gives 0.5 × 800 ×
        // 0.05 = 20; otherwise the slider formula gives 4.6 at P(1)=10.
        const float sigma = static_cast<float>(
            c.F(1) ? c.P(1) * kPercentToUnit * std::max(w.width, w.height) * kSigmaOfSide
                   : c.P(1) * kSigmaPerPercent + kSigmaBase);
        return platform::gaussianBlurImage(w.source, w.width, w.height, kRgba, rowBytes(w), w.destination, rowBytes(w),
                                           sigma, kAllChannels);
    });
}

// Shared body of the three path blurs; the lambda reads angle, amount, fade and mode by reference,
// which holds because it runs before pathBlur returns.
void pathBlur(double angle, double amount, int32_t fade, int32_t mode) {
    premultipliedFilter([&](const Workspace& w) {
        return platform::motionBlur(w.source, w.width, w.height, rowBytes(w), w.destination, rowBytes(w), kRgba, angle,
                                    amount, fade, mode);
    });
}

void motionBlur(const EffectCall& c) {
    // The angle maps P(1) 0..100 onto -180..180 degrees, the amount is P(2) × kFifth (about 10 at
    // P(2)=50) and P(3) is truncated to the fade.
    pathBlur(c.P(1) * kPercentToUnit * kFullTurn - kHalfTurn, c.P(2) * kFifth, truncToInt(c.P(3)),
             platform::kPathMotion);
}
// Radial and zoom pass angle 0; only their amount, fade and mode reach the shared motion-blur
// call.
void radialBlur(const EffectCall& c) { pathBlur(0.0, c.P(1) * kFifth, truncToInt(c.P(2)), platform::kPathRadial); }
void zoomBlur(const EffectCall& c) { pathBlur(0.0, c.P(1) * kFifth, truncToInt(c.P(2)), platform::kPathZoom); }

using WindowFilter = bool (*)(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t);

// Fixes the argument order shared by every window filter; the size argument is fifthOf(P(1)), so
// P(1)=50 asks for about 10.
bool windowFilter(WindowFilter f, const Workspace& w, const EffectCall& c) {
    return f(w.source, w.width, w.height, w.destination, kRgba, rowBytes(w), rowBytes(w), fifthOf(c.P(1)),
             kAllChannels);
}

void arithmeticMean(const EffectCall& c) {
    // These two window filters run premultiplied; the five below go through plainFilter instead.
    premultipliedFilter([&](const Workspace& w) { return windowFilter(platform::arithmeticMeanFilter, w, c); });
}
void midpoint(const EffectCall& c) {
    premultipliedFilter([&](const Workspace& w) { return windowFilter(platform::midpointFilter, w, c); });
}

// Mosaic works in place on the source rather than filling the destination; its block argument is
// P(1) × 0.5 truncated and raised to at least 1, so P(1)=40 passes 20.
void mosaic(const EffectCall& c) {
    const Workspace w = workspace();
    refresh(w);
    premultiply(w, w.source);
    if (!platform::mosaicImage(w.source, w.width, w.height, kRgba, rowBytes(w),
                               std::max(1, truncToInt(c.P(1) * kMosaicPerPercent))))
        return;
    // The source, not the destination, is unpremultiplied and loaded, because the mosaic rewrote
    // the source in place.
    unpremultiply(w, w.source);
    load(w, w.source);
}

// ---- Filters of the source as the host left it ----------------------------------

void plainFilter(WindowFilter f, const EffectCall& c) {
    // No refresh and no premultiply: the filter reads whatever the host left in the source, in
    // straight colour.
    const Workspace w = workspace();
    // Same argument order and size scaling as the premultiplied window filters; a false result
    // loads nothing.
    if (windowFilter(f, w, c)) load(w, w.destination);
}

void geometricMean(const EffectCall& c) { plainFilter(platform::geometricMeanFilter, c); }
void harmonicMean(const EffectCall& c) { plainFilter(platform::harmonicMeanFilter, c); }
void maximum2(const EffectCall& c) { plainFilter(platform::maximumFilter, c); }
void minimum2(const EffectCall& c) { plainFilter(platform::minimumFilter, c); }
void median(const EffectCall& c) { plainFilter(platform::medianFilter, c); }

// ---- In-place operations on the layer ---------------------------------------------

// Reads the layer into the source and runs op(source, W, H, 4, W x 4) on it;
// on success the source is loaded.
template <typename Op>
void inPlace(Op op) {
    // Nothing on this path is premultiplied, so op sees straight colour; platform functions whose
    // signature already matches, such as the flips, can be passed as op directly.
    const Workspace w = workspace();
    refresh(w);
    if (op(w.source, w.width, w.height, kRgba, rowBytes(w))) load(w, w.source);
}

void brightnessContrast(const EffectCall& c) {
    inPlace([&](uint8_t* s, int32_t wd, int32_t ht, int32_t bpp, int32_t stride) {
        // Both sliders map 0..100 onto -1..1: 75 gives 0.5 and 50 gives 0.
        return platform::adjustBrightnessContrast(s, wd, ht, bpp, stride, c.P(1) * kPercentToUnit * 2 - 1,
                                                  c.P(2) * kPercentToUnit * 2 - 1, kBrightnessContrastMode);
    });
}

void gamma(const EffectCall& c) {
    inPlace([&](uint8_t* s, int32_t wd, int32_t ht, int32_t bpp, int32_t stride) {
        // P(1)=50 gives 1.0, 25 gives 0.5 and 100 gives 2.0.
        return platform::adjustGamma(s, wd, ht, bpp, stride, c.P(1) * kPercentToUnit * 2, 0);
    });
}

void histogramEqualize(const EffectCall& c) {
    inPlace([&](uint8_t* s, int32_t wd, int32_t ht, int32_t bpp, int32_t stride) {
        // Both limits pass through kPercentToByte, so P=100 hands 255.9 to truncToInt.
        return platform::brightnessHistogramEqualize(s, wd, ht, bpp, stride, truncToInt(c.P(1) * kPercentToByte),
                                                     truncToInt(c.P(2) * kPercentToByte), kAllChannels);
    });
}

void histogramStretch(const EffectCall& c) {
    inPlace([&](uint8_t* s, int32_t wd, int32_t ht, int32_t bpp, int32_t stride) {
        // Unlike the equalize effects, the stretch limits are passed as raw slider values.
        return platform::brightnessHistogramStretch(s, wd, ht, bpp, stride, c.P(1), c.P(2), 0, 0);
    });
}

void channelHistogramEqualize(const EffectCall& c) {
    inPlace([&](uint8_t* s, int32_t wd, int32_t ht, int32_t bpp, int32_t stride) {
        // Same scaled limits as histogramEqualize, but through the per-channel
        // platform::histogramEqualize.
        return platform::histogramEqualize(s, wd, ht, bpp, stride, truncToInt(c.P(1) * kPercentToByte),
                                           truncToInt(c.P(2) * kPercentToByte), kAllChannels);
    });
}

void channelHistogramStretch(const EffectCall& c) {
    inPlace([&](uint8_t* s, int32_t wd, int32_t ht, int32_t bpp, int32_t stride) {
        // Raw slider limits as in histogramStretch, with kAllChannels as the last argument instead
        // of 0.
        return platform::histogramStretch(s, wd, ht, bpp, stride, c.P(1), c.P(2), 0, kAllChannels);
    });
}

void lightnessStretch(const EffectCall& c) {
    inPlace([&](uint8_t* s, int32_t wd, int32_t ht, int32_t bpp, int32_t stride) {
        return platform::brightnessHistogramStretchHsl(s, wd, ht, bpp, stride, c.P(1), c.P(2), 0);
    });
}

// Sliders 1..3 at 10, 20 and 30 pack to 0x1E140A; each value is truncated before it is shifted.
void duotone(const EffectCall& c) {
    // The ink colour from sliders 1..3 as percentages, red in the low byte.
    const uint32_t ink = static_cast<uint32_t>(truncToInt(c.P(3))) << 16 |
                         static_cast<uint32_t>(truncToInt(c.P(2))) << 8 | static_cast<uint32_t>(truncToInt(c.P(1)));
    inPlace([&](uint8_t* s, int32_t wd, int32_t ht, int32_t bpp, int32_t stride) {
        return platform::duotoneImage(s, wd, ht, bpp, stride, ink, 0);
    });
}

void hyperSaturation(const EffectCall& c) {
    const double p = c.P(1);
    // P(1)=75 gives 25 × 0.02 × 9 + 1 = 5.5 and 100 gives 10; P(1)=25 gives 25 × 0.02 × 11 − 10 =
    // −4.5 and 0 gives −10.
    const double factor = p > kSaturationMid ? (p - kSaturationMid) * kSaturationStep * kSaturationUp + 1
                                             : p * kSaturationStep * kSaturationDown - kSaturationFloor;
    inPlace([&](uint8_t* s, int32_t wd, int32_t ht, int32_t bpp, int32_t stride) {
        return platform::modifyImageSaturation(s, wd, ht, bpp, stride, factor);
    });
}

void threshold(const EffectCall& c) {
    inPlace([&](uint8_t* s, int32_t wd, int32_t ht, int32_t bpp, int32_t stride) {
        return platform::thresholdImage(s, wd, ht, bpp, stride, truncToInt(c.P(1) * kThresholdPerPercent),
                                        truncToInt(c.P(2) * kThresholdPerPercent), kAllChannels);
    });
}

void tint(const EffectCall& c) {
    inPlace([&](uint8_t* s, int32_t wd, int32_t ht, int32_t bpp, int32_t stride) {
        // The hue offset maps 0..100 onto -180..180 and is truncated: P(1)=60 gives 36.
        return platform::adjustTint(s, wd, ht, bpp, stride,
                                    truncToInt(c.P(1) * kPercentToUnit * kFullTurn - kHalfTurn), 0);
    });
}

void despeckle(const EffectCall&) {
    // Takes no sliders; the lambda captures nothing because only constants reach the operation.
    inPlace([](uint8_t* s, int32_t wd, int32_t ht, int32_t bpp, int32_t stride) {
        return platform::despeckleImage(s, wd, ht, bpp, stride, kColourChannels);
    });
}

// The noise effects start the engine's generator from the host's seed, so the
// same call lays the same grain (and a new seed a new one).
using NoiseWithMean = bool (*)(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t (*)());
using Noise = bool (*)(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t (*)());

// Noise strength: P(1)=1 gives 200 and P(1)=50 gives 10000 before truncation.
int32_t noiseAmount(const EffectCall& c) { return truncToInt(c.P(1) * kNoisePerPercent); }

void noiseWithMean(NoiseWithMean f, const EffectCall& c) {
    // Seeded before inPlace, so every draw the platform operation makes through nextRandom follows
    // this seed.
    seedRandom(static_cast<uint32_t>(c.seed));
    inPlace([&](uint8_t* s, int32_t wd, int32_t ht, int32_t bpp, int32_t stride) {
        // After the amount come 0, the first flag, kColourChannels and the generator; the Noise
        // shape below has no 0 argument.
        return f(s, wd, ht, bpp, stride, noiseAmount(c), 0, c.flag[0], kColourChannels, nextRandom);
    });
}

void noise(Noise f, const EffectCall& c) {
    seedRandom(static_cast<uint32_t>(c.seed));
    inPlace([&](uint8_t* s, int32_t wd, int32_t ht, int32_t bpp, int32_t stride) {
        return f(s, wd, ht, bpp, stride, noiseAmount(c), c.flag[0], kColourChannels, nextRandom);
    });
}

// Gaussian and uniform noise take the extra argument; exponential and Rayleigh noise do not.
void gaussianNoise(const EffectCall& c) { noiseWithMean(platform::addGaussianNoise, c); }
void uniformNoise(const EffectCall& c) { noiseWithMean(platform::addUniformNoise, c); }
void exponentialNoise(const EffectCall& c) { noise(platform::addNegativeExpNoise, c); }
void rayleighNoise(const EffectCall& c) { noise(platform::addRayleighNoise, c); }

// The platform flips already match inPlace's call shape, so they are passed without a lambda and
// ignore the sliders.
void horizontalFlip(const EffectCall&) { inPlace(platform::flipHorizontal); }
void verticalFlip(const EffectCall&) { inPlace(platform::flipVertical); }

void deinterlace(const EffectCall& c) {
    inPlace([&](uint8_t* s, int32_t wd, int32_t ht, int32_t bpp, int32_t stride) {
        // Flag 1 selects kDeinterlaceOddField, otherwise kDeinterlaceEvenField is passed.
        return platform::deinterlaceImage(s, wd, ht, bpp, stride,
                                          c.F(1) ? kDeinterlaceOddField : kDeinterlaceEvenField);
    });
}

// Pairs each catalogue name with its function; the two names marked PHASED OUT still run
// channelHistogramEqualize and channelHistogramStretch.
const EffectEntry kLibraryFilters[] = {
    {"Blur", blur},
    {"Blur More", blurMore},
    {"Gaussian Blur", gaussianBlur},
    {"Motion Blur", motionBlur},
    {"Radial Blur", radialBlur},
    {"Zoom Blur", zoomBlur},
    {"Arithmetic Mean", arithmeticMean},
    {"Midpoint", midpoint},
    {"Mosaic", mosaic},
    {"Geometric Mean", geometricMean},
    {"Harmonic Mean", harmonicMean},
    {"Maximum2", maximum2},
    {"Minimum2", minimum2},
    {"Median", median},
    {"Brightness and Contrast", brightnessContrast},
    {"Gamma", gamma},
    {"Histogram Equalize", histogramEqualize},
    {"Histogram Stretch", histogramStretch},
    {"Histogram Equalize PHASED OUT", channelHistogramEqualize},
    {"Histogram Stretch PHASED OUT", channelHistogramStretch},
    {"Brightness Histogram Stretch HSL", lightnessStretch},
    {"Duotone", duotone},
    {"Hyper Saturation", hyperSaturation},
    {"Threshold", threshold},
    {"Tint", tint},
    {"Despeckle", despeckle},
    {"Add Gaussian Noise", gaussianNoise},
    {"Add Negative Exponential Noise", exponentialNoise},
    {"Add Rayleigh Noise", rayleighNoise},
    {"Add Uniform Noise", uniformNoise},
    {"Horizontal Flip", horizontalFlip},
    {"Vertical Flip", verticalFlip},
    {"Deinterlace", deinterlace},
};

}  // namespace

}  // namespace effects

EffectFamily libraryFilterEffects() {
    // The entry count comes from sizeof, so a row added to kLibraryFilters joins the family with
    // no other change.
    return {effects::kLibraryFilters, sizeof effects::kLibraryFilters / sizeof effects::kLibraryFilters[0]};
}

}  // namespace mrv
