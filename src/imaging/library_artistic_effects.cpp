// The catalogue's artistic library effects: RGB24 filters (oil paint,
// stipple, surface blur, negative, posterize, solarize, watercolour tint,
// dust and scratches, halftone, colour noise, the sharpeners, bevel,
// crackle, gauze, scribble) and the grey-plane effects (greyscale, emboss,
// Canny edges, fingerprint and the two noise generators).
//
// RGB24 effects work on the 24-bit working pair made from the current layer
// and load their colour back with Load24, so the layer's alpha stays as it
// was. Grey-plane effects compute into byte planes owned by the call, turn the
// grey result into RGB24 (the same plane in all three channels) and Load24 it.
//
// Random effects (stipple, crackle, colour noise, gauze, the noise
// generators) reseed the engine's generator with the call's seed right before
// their operation and draw from it alone, so the same call with the same seed
// gives the same bytes.
#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "core/random.h"
#include "imaging/effect_families.h"
#include "imaging/effect_steps.h"
#include "platform/imaging/artistic.h"
#include "platform/imaging/effects.h"
#include "platform/imaging/grey_plane.h"
#include "platform/imaging/imaging.h"

namespace mrv {

namespace effects {

namespace {

// The formulas' 0.2, 0.1 and 0.04 are single-precision values widened to
// double (0.20000000298023224 and so on); every other constant is double.
constexpr double kF02 = static_cast<double>(0.2f);
constexpr double kF01 = static_cast<double>(0.1f);
constexpr double kF004 = static_cast<double>(0.04f);
constexpr double kPercent = 0.01;
constexpr double kPercentToByte = 2.559;
constexpr int32_t kColourChannels = 7;
constexpr int32_t kBilateralSpace = 135;
constexpr int32_t kMaxUnsharpPasses = 100;
constexpr double kMinBilateralSigma = 0.1;
constexpr double kDegreesPerPercent = 3.6;
constexpr double kTurnPerDegree = 0.002777777777777778;

// b: 1 for flag 1 plus 2 for flag 2.
int32_t flagBits(const EffectCall& c) { return (c.F(1) ? 1 : 0) | (c.F(2) ? 2 : 0); }

// The working 24-bit pair and the call's picture size; pair() is false when
// the pair cannot be made (the effect is then skipped).
struct Rgb24 {
    Workspace w = workspace();
    int32_t stride = w.width * 3;
    uint8_t* src = nullptr;
    uint8_t* dst = nullptr;
    bool pair(bool withTarget) {
        if (!allocRgb24Pair(w, withTarget)) return false;
        src = rgb24Source();
        dst = withTarget ? rgb24Destination() : nullptr;
        return src && (!withTarget || dst);
    }
    ~Rgb24() { releaseRgb24Pair(); }
};

// One byte plane of the picture's size owned by the call.
struct Plane {
    UniqueBuffer<uint8_t> bytes;
    explicit Plane(const Workspace& w) : bytes(allocArray<uint8_t>(static_cast<uint64_t>(pixelCount(w)))) {}
    uint8_t* get() const { return bytes.get(); }
    explicit operator bool() const { return static_cast<bool>(bytes); }
};

void loadIf(bool ok, const Rgb24& p, const uint8_t* result) {
    if (ok) load24(p.w, result);
}

// The grey result in all three channels of the 24-bit destination, then Load24.
void loadGrey(const Rgb24& p, const uint8_t* plane) {
    const uint8_t* const planes[3] = {plane, plane, plane};
    if (platform::combineImageChannels(p.dst, p.w.width, p.w.height, p.stride, 3, planes)) load24(p.w, p.dst);
}

// ---- RGB24 operations ---------------------------------------------------------

void oilPaint(const EffectCall& c) {
    Rgb24 p;
    if (!p.pair(true)) return;
    loadIf(platform::oilPaintRGB(p.src, p.w.width, p.w.height, p.stride, p.dst, p.stride,
                                 truncToInt(c.P(1) * kPercent * 10 + 2), truncToInt(c.P(2) * kPercent * 255),
                                 flagBits(c)),
           p, p.dst);
}

void stipple(const EffectCall& c) {
    Rgb24 p;
    if (!p.pair(true)) return;
    seedRandom(static_cast<uint32_t>(c.seed));
    loadIf(platform::stipple(p.src, p.w.width, p.w.height, p.stride, p.dst, p.stride, truncToInt(c.P(1)), c.style1,
                             c.style2, nextRandom),
           p, p.dst);
}

// "Surface Blur" and "Noise Reduction 2": the bilateral filter; the layer is
// loaded whatever the filter reports.
void surfaceBlur(const EffectCall& c) {
    Rgb24 p;
    if (!p.pair(true)) return;
    const int32_t r = std::max(1, c.F(1) ? truncToInt(c.P(1)) : truncToInt(c.P(1) * kF02));
    const double sigma = std::max(kMinBilateralSigma, c.P(2) * 0.25);
    platform::bilateralFilterImage(p.src, p.w.width, p.w.height, p.stride, 3, p.dst, p.stride, r, 0, sigma,
                                   kBilateralSpace);
    load24(p.w, p.dst);
}

void negative(const EffectCall&) {
    Rgb24 p;
    if (!p.pair(false)) return;
    loadIf(platform::invertImage(p.src, p.w.width, p.w.height, 3, p.stride, 0), p, p.src);
}

void posterize(const EffectCall&) {
    Rgb24 p;
    if (!p.pair(false)) return;
    loadIf(platform::posterizeRGB(p.src, p.w.width, p.w.height, p.stride, 0), p, p.src);
}

void solarize(const EffectCall&) {
    Rgb24 p;
    if (!p.pair(false)) return;
    loadIf(platform::solarizeImage(p.src, p.w.width, p.w.height, 3, p.stride, 0), p, p.src);
}

void watercolorTint(const EffectCall& c) {
    Rgb24 p;
    if (!p.pair(true)) return;
    loadIf(platform::watercolorTintRGB(p.src, p.w.width, p.w.height, p.stride, p.dst, p.stride, c.P(1) * kPercent,
                                       flagBits(c)),
           p, p.dst);
}

void dustAndScratches(const EffectCall& c) {
    Rgb24 p;
    if (!p.pair(true)) return;
    const int32_t radius = c.P(1) > 1 ? truncToInt(c.P(1)) : 2;
    loadIf(platform::dustAndScratches(p.src, p.w.width, p.w.height, p.dst, 3, p.stride, p.stride, radius,
                                      truncToInt(255 - c.P(2) * kPercentToByte), c.P(3) * kPercent, kColourChannels),
           p, p.dst);
}

void halftone(const EffectCall& c) {
    Rgb24 p;
    if (!p.pair(false)) return;
    loadIf(platform::halftoneImage(p.src, p.w.width, p.w.height, 3, p.stride, std::max(1, truncToInt(c.P(1) * 0.5)),
                                   c.F(1) ? 1 : 0),
           p, p.src);
}

void colourNoise(const EffectCall& c) {
    Rgb24 p;
    if (!p.pair(false)) return;
    seedRandom(static_cast<uint32_t>(c.seed));
    loadIf(platform::generateColoredNoise(p.src, p.w.width, p.w.height, p.stride, c.packedColour, truncToInt(c.P(1)),
                                          c.style1, nextRandom),
           p, p.src);
}

void sharpen(const EffectCall& c) {
    Rgb24 p;
    if (!p.pair(true)) return;
    loadIf(platform::sharpenImage(p.src, p.w.width, p.w.height, 3, p.stride, p.dst, p.stride, truncToInt(c.P(1)),
                                  kColourChannels),
           p, p.dst);
}

void sharpenMore(const EffectCall& c) {
    Rgb24 p;
    if (!p.pair(true)) return;
    loadIf(platform::sharpenRadiusImage(p.src, p.w.width, p.w.height, p.dst, 3, p.stride, p.stride,
                                        truncToInt(c.P(1) * kF01), c.P(2) * kPercent, kColourChannels),
           p, p.dst);
}

// n passes, each sharpening the previous pass's result; the layer is loaded
// whatever the passes report. Sliders far beyond the host's range would ask
// for millions of passes; after kMaxUnsharpPasses every further pass changes
// next to nothing, so the count stops there.
void unsharpMask(const EffectCall& c) {
    Rgb24 p;
    if (!p.pair(true)) return;
    const int32_t passes = std::clamp(truncToInt(c.P(4) * kF01), 1, kMaxUnsharpPasses);
    const size_t bytes = static_cast<size_t>(p.stride) * p.w.height;
    for (int32_t i = 0; i < passes; ++i) {
        platform::unsharpMaskImage(p.src, p.w.width, p.w.height, 3, p.stride, p.dst, p.stride,
                                   truncToInt(c.P(1) * kPercentToByte), c.P(2) * kPercent, c.P(3) * kF004 + kF02,
                                   kColourChannels);
        std::memcpy(p.src, p.dst, bytes);
    }
    load24(p.w, p.dst);
}

void bevel(const EffectCall& c) {
    Rgb24 p;
    if (!p.pair(false)) return;
    const int32_t width = c.F(1) ? truncToInt(c.P(1) * kPercent * (std::min(p.w.width, p.w.height) / 2))
                                 : truncToInt(c.P(1));
    auto byteOf = [&](int k) { return truncToInt(c.P(k) * kPercentToByte); };
    loadIf(platform::shadeBevelEdge(p.src, p.w.width, p.w.height, p.stride, width, 3, 0, byteOf(2), byteOf(3),
                                    byteOf(4), byteOf(5), truncToInt(c.P(6) * 5)),
           p, p.src);
}

void crackle(const EffectCall& c) {
    Rgb24 p;
    if (!p.pair(true)) return;
    seedRandom(static_cast<uint32_t>(c.seed));
    loadIf(platform::crackleRGB(p.src, p.w.width, p.w.height, p.stride, p.dst, p.stride, c.style1, truncToInt(c.P(1)),
                                c.F(1) ? 1 : 0, nextRandom),
           p, p.dst);
}

void gauzy(const EffectCall& c) {
    Rgb24 p;
    if (!p.pair(true)) return;
    seedRandom(static_cast<uint32_t>(c.seed));
    loadIf(platform::gauzyRGB(p.src, p.w.width, p.w.height, p.stride, p.dst, p.stride, c.P(1) * kPercent,
                              c.P(2) * kPercent, c.P(3) * kPercent, c.style1, nextRandom),
           p, p.dst);
}

void scribble(const EffectCall& c) {
    Rgb24 p;
    if (!p.pair(true)) return;
    loadIf(platform::scribbleImage(p.src, p.w.width, p.w.height, p.dst, c.style1, c.F(1) ? 1 : 0, truncToInt(c.P(1))),
           p, p.dst);
}

// ---- Grey-plane effects ----------------------------------------------------------

// Grey of the 32-bit source as the host left it.
void grayscale(const EffectCall&) {
    Rgb24 p;
    Plane grey(p.w);
    if (!grey || !p.pair(true)) return;
    if (platform::imageToGrayScale8Bit(p.w.source, p.w.width, p.w.height, 4, rowBytes(p.w), grey.get(), p.w.width, 0))
        loadGrey(p, grey.get());
}

void emboss(const EffectCall& c) {
    Rgb24 p;
    Plane grey(p.w);
    if (!grey || !p.pair(true)) return;
    if (!platform::imageToGrayScale8Bit(p.src, p.w.width, p.w.height, 3, p.stride, grey.get(), p.w.width, 0)) return;
    const float azimuth = static_cast<float>(c.P(1) * kDegreesPerPercent * kTurnPerDegree * 6.28);
    const float elevation = static_cast<float>(c.P(2) * kDegreesPerPercent * kTurnPerDegree * 3.14);
    loadIf(platform::embossRGB(grey.get(), p.w.width, p.w.height, p.w.width, azimuth, elevation,
                               truncToInt(c.P(3) * 0.5), p.src, p.stride, p.dst, p.stride),
           p, p.dst);
}

void edge2(const EffectCall& c) {
    Rgb24 p;
    Plane grey(p.w), edges(p.w);
    if (!grey || !edges || !p.pair(true)) return;
    if (!platform::imageToGrayScale8Bit(p.src, p.w.width, p.w.height, 3, p.stride, grey.get(), p.w.width, 0)) return;
    if (platform::cannyEdgeDetector(grey.get(), p.w.width, p.w.height, edges.get(), c.P(1) * 1.8 * kPercent + 0.6,
                                    c.P(2) * 0.3 * kPercent + 0.2, c.P(3) * 0.3 * kPercent * 0.6))
        loadGrey(p, edges.get());
}

void fingerprint(const EffectCall& c) {
    Rgb24 p;
    Plane grey(p.w), print(p.w);
    if (!grey || !print || !p.pair(true)) return;
    if (!platform::imageToGrayScale8Bit(p.w.source, p.w.width, p.w.height, 4, rowBytes(p.w), grey.get(), p.w.width,
                                        0))
        return;
    if (platform::fingerprint(grey.get(), p.w.width, p.w.height, p.w.width, print.get(), p.w.width,
                              truncToInt(c.P(1)), truncToInt(c.P(2) * kF01), c.F(1) ? 1 : 0))
        loadGrey(p, print.get());
}

void hugoNoise(const EffectCall& c) {
    Rgb24 p;
    Plane plane(p.w);
    if (!plane || !p.pair(true)) return;
    seedRandom(static_cast<uint32_t>(c.seed));
    if (platform::generateHugoNoise(plane.get(), p.w.width, p.w.height, p.w.width, truncToInt(c.P(1) * kF004 + 2),
                                    10 - c.P(2) * kF01, 1 - c.P(3) * kPercent, nextRandom))
        loadGrey(p, plane.get());
}

void perlinNoise(const EffectCall& c) {
    Rgb24 p;
    Plane plane(p.w);
    if (!plane || !p.pair(true)) return;
    seedRandom(static_cast<uint32_t>(c.seed));
    if (platform::generatePerlinNoise(plane.get(), p.w.width, p.w.height, p.w.width, 1 - c.P(1) * kPercent,
                                      nextRandom))
        loadGrey(p, plane.get());
}

const EffectEntry kArtistic[] = {
    {"Oil Paint", oilPaint},
    {"Stipple", stipple},
    {"Surface Blur", surfaceBlur},
    {"Noise Reduction 2", surfaceBlur},
    {"Grayscale", grayscale},
    {"Negative", negative},
    {"Posterize", posterize},
    {"Solarize", solarize},
    {"Watercolor Tint", watercolorTint},
    {"Dust and Scratches", dustAndScratches},
    {"Halftone", halftone},
    {"Color Noise", colourNoise},
    {"Hugo Noise", hugoNoise},
    {"Perlin Noise", perlinNoise},
    {"Sharpen", sharpen},
    {"Sharpen More", sharpenMore},
    {"Unsharp Mask", unsharpMask},
    {"Bevel", bevel},
    {"Crackle", crackle},
    {"Emboss", emboss},
    {"Fingerprint", fingerprint},
    {"Gausy", gauzy},
    {"Scribble", scribble},
    {"Edge2", edge2},
};

}  // namespace

}  // namespace effects

EffectFamily libraryArtisticEffects() {
    return {effects::kArtistic, sizeof effects::kArtistic / sizeof effects::kArtistic[0]};
}

}  // namespace mrv
