// Catalogue effects that are one built-in filter run on the layer: the
// smoothing filters work on premultiplied colour (so transparent pixels do not
// bleed their hidden colour into their neighbours), the others on the layer
// as it is. "Smart Blur" is "Noise Reduction" under another name, and "Mask
// Detail" writes the selection rather than the picture.
#include "imaging/effect_families.h"
#include "imaging/effect_steps.h"
#include "selection/mask_plane.h"

namespace mrv {

namespace {

using namespace effects;

FilterArgs argsOf(const EffectCall& c) {
    FilterArgs a{};
    for (int k = 0; k < kEffectSliders; ++k) a.slider[k] = c.slider[k];
    a.style = c.style1;
    for (int k = 0; k < kEffectFlags; ++k) a.flag[k] = c.flag[k];
    return a;
}

void premultipliedFilter(const EffectCall& c, const char* filterName) {
    const Workspace w = workspace();
    refresh(w);
    premultiply(w, w.source);
    filterAll(filterName, argsOf(c));
    unpremultiply(w, w.destination);
    load(w, w.destination);
}

void plainFilter(const EffectCall& c, const char* filterName) {
    const Workspace w = workspace();
    refresh(w);
    filterAll(filterName, argsOf(c));
    load(w, w.destination);
}

template <const char* Name>
void premultiplied(const EffectCall& c) {
    premultipliedFilter(c, Name);
}
template <const char* Name>
void plain(const EffectCall& c) {
    plainFilter(c, Name);
}

constexpr char kAntiAlias[] = "Anti Alias";
constexpr char kAdaptiveBlur[] = "Adaptive Blur";
constexpr char kDetailBlur[] = "Detail Blur";
constexpr char kValueBlur[] = "Value Blur";
constexpr char kNoiseReduction[] = "Noise Reduction";
constexpr char kNoiseReductionRgb[] = "Noise Reduction RGB";
constexpr char kHyperContrast[] = "Hyper Contrast";
constexpr char kAdjustLab[] = "Adjust Lab";
constexpr char kChannel[] = "Channel";
constexpr char kFader[] = "Fader";
constexpr char kBasicThreshold[] = "Basic Threshold";
constexpr char kLineArtCleaner[] = "Line Art Cleaner";
constexpr char kClamp[] = "Clamp";
constexpr char kBasRelief[] = "Bas Relief";
constexpr char kVignette[] = "Vignette";
constexpr char kBorderize[] = "Borderize";
constexpr char kReflection[] = "Reflection";

void maskDetail(const EffectCall& c) {
    if (c.F(1)) clearMask(0, 0, 0);
    plainFilter(c, "Mask Detail");
}

const EffectEntry kBuiltInFilterEffects[] = {
    {kAntiAlias, premultiplied<kAntiAlias>},
    {kAdaptiveBlur, premultiplied<kAdaptiveBlur>},
    {kDetailBlur, premultiplied<kDetailBlur>},
    {kValueBlur, premultiplied<kValueBlur>},
    {kNoiseReduction, premultiplied<kNoiseReduction>},
    {kNoiseReductionRgb, premultiplied<kNoiseReductionRgb>},
    {"Smart Blur", premultiplied<kNoiseReduction>},
    {kHyperContrast, plain<kHyperContrast>},
    {kAdjustLab, plain<kAdjustLab>},
    {kChannel, plain<kChannel>},
    {kFader, plain<kFader>},
    {kBasicThreshold, plain<kBasicThreshold>},
    {kLineArtCleaner, plain<kLineArtCleaner>},
    {kClamp, plain<kClamp>},
    {kBasRelief, plain<kBasRelief>},
    {kVignette, plain<kVignette>},
    {kBorderize, plain<kBorderize>},
    {kReflection, plain<kReflection>},
    {"Mask Detail", maskDetail},
};

}  // namespace

EffectFamily builtInFilterEffects() {
    return {kBuiltInFilterEffects, sizeof kBuiltInFilterEffects / sizeof kBuiltInFilterEffects[0]};
}

}  // namespace mrv
