// The catalogue effects that run one numbered effect of the effect-script
// library: on the layer's colours ("Colorize", "Edge", "Bump", "Emboss2",
// "Maximum", "Minimum"), and the warps that must move the alpha channel too
// ("Twirl", "Sine Distortion", "Kaleidoscope", "Waves", "Zoom", "Rotate",
// "Tilt", "Scratch", "Divider", "Carpet", "Glass", "Voxel", "Seamless").
// The library's effects leave a pixel's fourth byte alone as far as moving it
// goes, so a warp first runs with the alpha copied into the red bytes (the
// moved red bytes are the moved alpha), then runs again on the colours and
// puts that alpha back.
#include <algorithm>
#include <cstdint>

#include "core/memory.h"
#include "imaging/effect_families.h"
#include "imaging/effect_steps.h"
#include "platform/effect_script/effect_script.h"
#include "platform/imaging/imaging.h"

namespace mrv {

namespace {

using namespace effects;

// Single-precision constants, widened exactly as the float they are.
constexpr double kThird = static_cast<double>(0.33333334f);
constexpr double kPercentToByte = 2.559;
constexpr double kPercent = 0.01;

constexpr int32_t kColorize = 28, kEdge = 19, kBump = 27, kEmboss = 23, kMaximum = 25, kMinimum = 26;
constexpr int32_t kTwirl = 6, kSineDistortion = 13, kKaleidoscope = 49, kWaves = 16, kZoom = 50, kRotate = 51,
                  kTilt = 54, kScratch = 56, kDivider = 17, kCarpet = 18, kGlass = 39, kVoxel = 22, kSeamless = 52;
constexpr int32_t kMaxSlot = 9;  // the highest slot these effects use
constexpr int32_t kRedByte = 0, kAlphaByte = 3;

// Slot values of one call, by slot number (3..kMaxSlot); unset slots are 0.
struct Slots {
    int32_t v[kMaxSlot - 2] = {};
    int32_t count = 0;
    Slots& set(int32_t slot, int32_t value) {
        v[slot - 3] = value;
        count = std::max(count, slot - 2);
        return *this;
    }
};

// Effect n on the layer: read the layer into the source (premultiplied when
// asked), run the effect with red and blue exchanged, and Load the source if
// it ran.
void onLayer(int32_t n, const Slots& s, bool premultiplied = false) {
    const Workspace w = workspace();
    if (!w.valid) return;
    refresh(w);
    if (premultiplied) premultiply(w, w.source);
    if (!scriptEffectOnSource(w, n, s.v, s.count)) return;
    if (premultiplied) unpremultiply(w, w.source);
    load(w, w.source);
}

enum class Kind { Premultiplied, Plain };

// The two-pass run of a warp that carries alpha (see the file comment).
void warpWithAlpha(int32_t n, const Slots& s, Kind kind) {
    const Workspace w = workspace();
    if (!w.valid) return;
    const int64_t pixels = pixelCount(w);
    UniqueBuffer<uint8_t> a(allocArray<uint8_t>(static_cast<uint64_t>(pixels)));
    if (!a) return;
    uint8_t* plane[4] = {};
    const uint8_t* planeIn[4] = {};
    refresh(w);
    plane[kAlphaByte] = a.get();
    platform::splitImage(w.source, w.width, w.height, rowBytes(w), 4, plane);
    planeIn[kRedByte] = a.get();
    platform::combineImageChannels(w.source, w.width, w.height, rowBytes(w), 4, planeIn);
    if (platform::applyEffect(n, s.v, s.count, w.source, w.width, w.height)) {
        plane[kAlphaByte] = nullptr;
        plane[kRedByte] = a.get();
        platform::splitImage(w.source, w.width, w.height, rowBytes(w), 4, plane);
    }
    refresh(w);
    if (kind == Kind::Premultiplied) premultiply(w, w.source);
    if (!platform::applyEffect(n, s.v, s.count, w.source, w.width, w.height)) return;
    planeIn[kRedByte] = nullptr;
    planeIn[kAlphaByte] = a.get();
    platform::combineImageChannels(w.source, w.width, w.height, rowBytes(w), 4, planeIn);
    if (kind == Kind::Premultiplied) unpremultiply(w, w.source);
    load(w, w.source);
}

// ---- On the layer ------------------------------------------------------------------

void colorize(const EffectCall& c) {
    onLayer(kColorize, Slots()
                           .set(3, truncToInt(c.P(1) * kPercentToByte))
                           .set(4, truncToInt(c.P(2) * kPercentToByte))
                           .set(5, truncToInt(c.P(3) * kPercentToByte)));
}

void edge(const EffectCall& c) {
    onLayer(kEdge, Slots().set(3, truncToInt(c.P(1) * kPercentToByte)).set(4, truncToInt(c.P(2))).set(5, truncToInt(c.P(3))));
}

void bump(const EffectCall& c) {
    onLayer(kBump, Slots()
                       .set(3, truncToInt(c.P(1) * kPercentToByte + 1))
                       .set(4, truncToInt(c.P(2) * 0.5 + 1))
                       .set(5, truncToInt(c.P(3) * 0.5 - 25)));
}

void emboss2(const EffectCall& c) {
    onLayer(kEmboss, Slots()
                         .set(3, truncToInt(c.P(1) * kPercentToByte + 1))
                         .set(4, truncToInt(c.P(2) * 3.6))
                         .set(5, truncToInt(c.P(3) * 1.8))
                         .set(7, truncToInt(c.P(4))));
}

void maximum(const EffectCall& c) { onLayer(kMaximum, Slots().set(3, truncToInt(c.P(1) * 0.25 + 1))); }

void minimum(const EffectCall& c) { onLayer(kMinimum, Slots().set(3, truncToInt(c.P(1) * 0.25 + 1)), true); }

// ---- Warps that carry alpha --------------------------------------------------------

void twirl(const EffectCall& c) {
    const double p2 = std::max(c.P(2), 1.0), p3 = std::max(c.P(3), 1.0);
    warpWithAlpha(kTwirl,
                  Slots()
                      .set(3, truncToInt(c.P(1) * 7.2 - 360))
                      .set(4, truncToInt(p2))
                      .set(5, truncToInt(p3))
                      .set(7, c.F(1)),
                  Kind::Premultiplied);
}

void sineDistortion(const EffectCall& c) {
    const Workspace w = workspace();
    const double W = w.width, H = w.height;
    warpWithAlpha(kSineDistortion,
                  Slots()
                      .set(3, truncToInt(W * kPercent * c.P(1)))
                      .set(4, truncToInt(H * kPercent * c.P(2)))
                      .set(5, truncToInt(c.P(3) * kThird))
                      .set(6, truncToInt(c.P(4) * kThird))
                      .set(7, truncToInt(W * kPercent * c.P(5) - 1))
                      .set(8, truncToInt(H * kPercent * c.P(6) - 1))
                      .set(9, c.F(1)),
                  Kind::Premultiplied);
}

void kaleidoscope(const EffectCall& c) {
    const Workspace w = workspace();
    warpWithAlpha(kKaleidoscope,
                  Slots()
                      .set(3, truncToInt(w.width * kPercent * c.P(1)))
                      .set(4, truncToInt(w.height * kPercent * c.P(2)))
                      .set(5, truncToInt(c.P(3) * kThird))
                      .set(6, c.style1),
                  Kind::Premultiplied);
}

void waves(const EffectCall& c) {
    warpWithAlpha(kWaves,
                  Slots()
                      .set(3, truncToInt(c.P(1) * 10))
                      .set(4, truncToInt(c.P(2) * 5))
                      .set(6, truncToInt(c.P(3) * 3.6))
                      .set(5, c.F(1)),
                  Kind::Premultiplied);
}

void zoom(const EffectCall& c) {
    warpWithAlpha(kZoom,
                  Slots()
                      .set(3, truncToInt(c.P(1) * 10 + 1))
                      .set(4, truncToInt(c.P(2) * 20 - 1000))
                      .set(5, truncToInt(c.P(3) * 20 - 1000))
                      .set(7, c.F(1)),
                  Kind::Premultiplied);
}

void rotate(const EffectCall& c) {
    warpWithAlpha(kRotate, Slots().set(3, truncToInt(c.P(1) * 7.2 - 360)).set(4, truncToInt(c.P(2) * 10)),
                  Kind::Premultiplied);
}

void tilt(const EffectCall& c) {
    warpWithAlpha(kTilt, Slots().set(3, truncToInt(c.P(1) * 20 - 1000)).set(4, truncToInt(c.P(2) * 20 - 1000)),
                  Kind::Premultiplied);
}

void scratch(const EffectCall& c) {
    warpWithAlpha(kScratch,
                  Slots()
                      .set(3, c.seed)
                      .set(4, truncToInt(c.P(1)))
                      .set(5, truncToInt(c.P(2) * 4))
                      .set(6, truncToInt(c.P(3) * 3.6))
                      .set(7, c.F(1))
                      .set(9, c.F(2)),
                  Kind::Plain);
}

void divider(const EffectCall& c) {
    warpWithAlpha(kDivider, Slots().set(3, truncToInt(c.P(1))).set(4, truncToInt(c.P(2))), Kind::Plain);
}

void carpet(const EffectCall& c) {
    warpWithAlpha(kCarpet, Slots().set(3, truncToInt(c.P(1) * 5)).set(4, truncToInt(c.P(2) * 5)), Kind::Plain);
}

void glass(const EffectCall& c) {
    warpWithAlpha(kGlass, Slots().set(3, c.seed).set(4, truncToInt(c.P(1) * 10)).set(5, truncToInt(c.P(2) * 0.25)),
                  Kind::Plain);
}

void voxel(const EffectCall& c) { warpWithAlpha(kVoxel, Slots().set(3, truncToInt(c.P(1) + 4)), Kind::Plain); }

void seamless(const EffectCall& c) { warpWithAlpha(kSeamless, Slots().set(3, truncToInt(c.P(1) * 3)), Kind::Plain); }

constexpr EffectEntry kScriptLibraryEffects[] = {
    {"Colorize", colorize},
    {"Edge", edge},
    {"Bump", bump},
    {"Emboss2", emboss2},
    {"Maximum", maximum},
    {"Minimum", minimum},
    {"Twirl", twirl},
    {"Sine Distortion", sineDistortion},
    {"Kaleidoscope", kaleidoscope},
    {"Waves", waves},
    {"Zoom", zoom},
    {"Rotate", rotate},
    {"Tilt", tilt},
    {"Scratch", scratch},
    {"Divider", divider},
    {"Carpet", carpet},
    {"Glass", glass},
    {"Voxel", voxel},
    {"Seamless", seamless},
};

}  // namespace

EffectFamily scriptLibraryEffects() {
    return {kScriptLibraryEffects, sizeof kScriptLibraryEffects / sizeof kScriptLibraryEffects[0]};
}

}  // namespace mrv
