// The composite effects: chains of built-in filters, library operations and
// blends that imitate drawing media ("Charcoal", "Color Pencil", "Crayon",
// ...) and photographic treatments ("Contrast Mask", "Photo Pop", "Drop
// Shadow", ...). Each handler is its list of steps; a Filter with inPlace 0
// starts from a copy of the source, one with inPlace 1 continues on the
// destination. A library step that reports failure skips what depends on it.
#include <cmath>
#include <cstring>

#include "compositing/merges.h"
#include "core/pixel_transfer.h"
#include "core/random.h"
#include "imaging/effect_families.h"
#include "imaging/effect_steps.h"
#include "platform/imaging/effects.h"
#include "selection/mask_plane.h"

namespace mrv {

namespace {

using namespace effects;

constexpr int32_t kFull = 1000;  // a slider at its top
constexpr int32_t kEmbossEffect = 23;
constexpr int32_t kColourChannels = 7;
constexpr int32_t kSharpenLevel = 5;
constexpr int32_t kScribbleDensity = 100;
constexpr int32_t kTransformBilinear = 2;
constexpr double kContrastMaskRadius2 = 4.777777777777778;


double sigmaOf(double p) { return p * 0.4 + 0.6; }

bool gaussian(const Workspace& w, const uint8_t* from, uint8_t* to, double sigma) {
    return platform::gaussianBlurImage(from, w.width, w.height, 4, rowBytes(w), to, rowBytes(w), sigma,
                                       platform::kAllChannels);
}

bool saturateSource(const Workspace& w, double percent) {
    return platform::modifyImageSaturation(w.source, w.width, w.height, 4, rowBytes(w), saturationFactor(percent));
}

// Grey negative of the source in the destination: Filter ("Grayscale"), then
// Filter ("Invert", inPlace 1).
void greyNegative() {
    filter("Grayscale", 0);
    filter("Invert", 1);
}

// Refresh; the photo pop of slider 1, P2 and flag 1; then the grey negative
// of the popped layer (the start of "Watercolor and Ink" and "Outliner 2").
void poppedGreyNegative(const EffectCall& c, const Workspace& w) {
    refresh(w);
    photoPop(c.S(1), c.P(2), c.F(1));
    greyNegative();
}

// Effect 23 (emboss) on the source with slots 3, 4, 5 and 7; Load (source) if it ran.
void embossSource(const Workspace& w, int32_t depth, int32_t azimuth, int32_t elevation) {
    const int32_t slots[5] = {depth, azimuth, elevation, 0, 0};
    if (scriptEffectOnSource(w, kEmbossEffect, slots, 5)) load(w, w.source);
}

void charcoal(const EffectCall& c) {
    const Workspace w = workspace();
    refresh(w);
    filter("Grayscale", 0);
    load(w, w.destination);
    refresh(w);
    filter("Invert", 0);
    filter("Value Blur", 1, c.S(1), c.S(2));
    blend(w, w.destination, kModeDodge, kFullOpacity);
}

// "Color Pencil" up to and including its saturation change; true when the
// saturation succeeded (the source then holds the saturated layer).
bool colourPencilSteps(const EffectCall& c, const Workspace& w) {
    refresh(w);
    filter("Bas Relief", 0, 300, 0, c.style1);
    load(w, w.destination);
    refresh(w);
    filter("Hyper Contrast", 0, c.S(1));
    load(w, w.destination);
    refresh(w);
    return saturateSource(w, c.P(2));
}

void colourPencil(const EffectCall& c) {
    const Workspace w = workspace();
    if (colourPencilSteps(c, w)) load(w, w.source);
}

void crayonSteps(const EffectCall& c, const Workspace& w) {
    if (!colourPencilSteps(c, w)) return;
    filter("Value Blur", 0, c.S(3), c.S(3));
    load(w, w.destination);
}

void crayon(const EffectCall& c) { crayonSteps(c, workspace()); }

void pointillism(const EffectCall& c) {
    const Workspace w = workspace();
    crayonSteps(c, w);
    refresh(w);
    // The host's seed starts the noise, so the same call paints the same dots.
    seedRandom(static_cast<uint32_t>(c.seed));
    if (platform::addGaussianNoise(w.source, w.width, w.height, 4, rowBytes(w), truncToInt(c.P(4) * 200), 0, c.flag[0],
                                   kColourChannels, nextRandom))
        load(w, w.source);
}

void colourPencil2(const EffectCall& c) {
    const Workspace w = workspace();
    refresh(w);
    greyNegative();
    embossSource(w, truncToInt(c.P(1) * 2.55 + 1), 180, 90);
    blend(w, w.destination, kModeDodge, kFullOpacity);
}

void watercolourAndInk(const EffectCall& c) {
    const Workspace w = workspace();
    poppedGreyNegative(c, w);
    if (allocRgb24Pair(w, true)) {
        rgbaToRgb(rgb24Source(), w.width, w.height, w.destination);
        if (platform::scribbleImage(rgb24Source(), w.width, w.height, rgb24Destination(), 0, c.flag[1],
                                    kScribbleDensity))
            rgbToRgba(w.destination, w.width, w.height, rgb24Destination());
    }
    releaseRgb24Pair();
    filter("Value Blur", 1, kFull, kFull - c.S(3));
    blend(w, w.destination, kModeTexturize2, kFullOpacity);
}

void contrastMaskSteps(const EffectCall& c, const Workspace& w, int32_t colourFlag) {
    if (c.style1 != 0) {
        refresh(w);
        greyNegative();
        premultiply(w, w.destination);
        gaussian(w, w.destination, w.source, sigmaOf(c.P(1)));
        unpremultiply(w, w.source);
        blend(w, w.source, kModeSoftLight, kFullOpacity);
        return;
    }
    refresh(w);
    if (platform::contrastMaskImage(w.source, w.width, w.height, 4, rowBytes(w), colourFlag,
                                    c.P(1) * 0.05555555555555555 + 2, 0))
        load(w, w.source);
}

void contrastMask(const EffectCall& c) { contrastMaskSteps(c, workspace(), c.flag[0]); }

void photoPopEffect(const EffectCall& c) {
    const Workspace w = workspace();
    refresh(w);
    if (allocRgb24Pair(w, true) &&
        platform::sharpenImage(rgb24Source(), w.width, w.height, 3, w.width * 3, rgb24Destination(), w.width * 3,
                               kSharpenLevel, kColourChannels))
        load24(w, rgb24Destination());
    releaseRgb24Pair();
    refresh(w);
    if (c.F(1)) {
        filter("Hyper Contrast", 0, 1);
        load(w, w.destination);
        refresh(w);
    }
    filter("Hyper Contrast", 0, c.S(1));
    load(w, w.destination);
    refresh(w);
    if (saturateSource(w, c.P(2))) load(w, w.source);
}

void photoDetailer(const EffectCall& c) {
    const Workspace w = workspace();
    contrastMaskSteps(c, w, 0);
    refresh(w);
    photoPop(c.S(2), c.P(3), false);
    greyNegative();
    filter("Value Blur", 1, kFull, kFull - c.S(4));
    blend(w, w.destination, kModeTexturize, kFullOpacity);
}

void radiant(const EffectCall& c) {
    const Workspace w = workspace();
    refresh(w);
    premultiply(w, w.source);
    gaussian(w, w.source, w.destination, sigmaOf(c.P(1)));
    unpremultiply(w, w.destination);
    blend(w, w.destination, kModeOverlay, truncToInt(c.P(2) * 2.5));
}

void radiant2(const EffectCall& c) {
    const Workspace w = workspace();
    refresh(w);
    platform::contrastMaskImage(w.source, w.width, w.height, 4, rowBytes(w), 0, kContrastMaskRadius2, 0);
    filter("Invert", 0);
    blend(w, w.destination, kModeTexturize, truncToInt(c.P(1) * 2.559));
}

void dropShadow(const EffectCall& c) {
    const Workspace w = workspace();
    const double W = w.width, H = w.height;
    const int32_t dx = truncToInt(2 * W * c.P(1) * 0.01 - W);
    const int32_t dy = truncToInt(2 * H * c.P(2) * 0.01 - H);
    refresh(w);
    platform::TransformList t;
    platform::clearAllTransforms(t);
    if (platform::addOffsetTransform(t, w.width, w.height, dx, dy, 0) &&
        platform::transformProcess(t, w.source, w.width, w.height, rowBytes(w), w.destination, rowBytes(w), 4,
                                   kTransformBilinear, c.packedColour))
        unpremultiply(w, w.destination);
    setColorRGBABuf(w.destination, w.width, w.height, 0, 0, 0);
    premultiply(w, w.destination);
    gaussian(w, w.destination, w.source, sigmaOf(c.P(3)));
    unpremultiply(w, w.source);
    std::memcpy(w.destination, w.source, static_cast<size_t>(pixelCount(w)) * 4);
    adjustRGBA32RectByMaskAndTexture(w.destination, 0, 0, w.width, w.height);
    refresh(w);  // the source holds the layer as it was before the shadow
    blendUnweighted(w, w.destination, kModeNormal, truncToInt(c.P(4) * 2.559));
    // The layer's own content goes back over its shadow, whatever the selection.
    blendUnweighted(w, w.source, kModeNormal, kFullOpacity);
}

void glow(const EffectCall& c) {
    const Workspace w = workspace();
    refresh(w);
    filter("Invert", 0);
    filter("Value Blur", 1, kFull - c.S(1), kFull);
    blend(w, w.destination, kModeSubtract, kFullOpacity);
}

void edge3(const EffectCall& c) {
    const Workspace w = workspace();
    refresh(w);
    filter("Grayscale", 0);
    load(w, w.destination);
    refresh(w);
    filter("Invert", 0);
    filter("Value Blur", 1, kFull - c.S(1), kFull - c.S(2));
    blend(w, w.destination, kModeDodge, kFullOpacity);
}

void emboss3(const EffectCall& c) {
    const Workspace w = workspace();
    refresh(w);
    greyNegative();
    embossSource(w, truncToInt(c.P(1) * 2.559 + 1), truncToInt(c.P(2) * 3.6), 45);
    blend(w, w.destination, kModeDodge, kFullOpacity);
}

void outliner1(const EffectCall& c) {
    const Workspace w = workspace();
    refresh(w);
    greyNegative();
    filter("Value Blur", 1, kFull, kFull - c.S(1));
    blend(w, w.destination, kModeTexturize, kFullOpacity);
}

void outliner2(const EffectCall& c) {
    const Workspace w = workspace();
    poppedGreyNegative(c, w);
    filter("Value Blur", 1, kFull, kFull - c.S(3));
    blend(w, w.destination, kModeTexturize, kFullOpacity);
}

const EffectEntry kComposites[] = {
    {"Charcoal", charcoal},
    {"Color Pencil", colourPencil},
    {"Color Pencil 2", colourPencil2},
    {"Crayon", crayon},
    {"Pointillism", pointillism},
    {"Watercolor and Ink", watercolourAndInk},
    {"Contrast Mask", contrastMask},
    {"Photo Pop", photoPopEffect},
    {"Photo Detailer", photoDetailer},
    {"Radiant", radiant},
    {"Radiant 2", radiant2},
    {"Drop Shadow", dropShadow},
    {"Glow", glow},
    {"Edge3", edge3},
    {"Emboss3", emboss3},
    {"Outliner 1", outliner1},
    {"Outliner 2", outliner2},
};

}  // namespace

EffectFamily compositeEffects() { return {kComposites, sizeof kComposites / sizeof kComposites[0]}; }

}  // namespace mrv
