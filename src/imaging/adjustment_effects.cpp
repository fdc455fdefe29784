// The catalogue's colour adjustments: "Adjust HSL", "Adjust HSV", "Levels",
// "Adjust Color Balance" and "Mask Generate HSL". Each reads the layer into
// the source working buffer, adjusts it and loads it back through the
// selection (the mask generator writes the selection instead).
#include "imaging/adjustment_effects.h"

#include <algorithm>
#include <cmath>

#include "imaging/colour_adjust.h"
#include "imaging/colour_models.h"
#include "imaging/effect_families.h"
#include "imaging/effect_steps.h"
#include "platform/imaging/effects.h"
#include "selection/mask_plane.h"

namespace mrv {

namespace effects {

namespace {

// Slider percentages become byte levels: 100 * 2.559 = 255.9, which truncates to 255, and 50 gives
// 127.95, which truncates to 127.
constexpr double kPercentToByte = 2.559;
constexpr double kPercentToDegrees = 3.6;
constexpr double kHueCentre = 180.0;
constexpr double kPercentToChange = 2.0;
constexpr double kChangeCentre = 100.0;
constexpr double kHalfRamp = 127.0;
constexpr double kPercentCentre = 50.0;
constexpr double kPercentToUnit = 0.01;
constexpr int32_t kMaskLevelSelected = 255;


// The clamp keeps the value inside int64 range so the conversion is defined. The cast to uint8_t
// then keeps only the low eight bits, so 256.4 becomes 0 and -1 becomes 255.
uint8_t lowByte(double v) { return static_cast<uint8_t>(static_cast<int64_t>(std::trunc(std::clamp(v, -1e15, 1e15)))); }

void adjustHueSaturation(const EffectCall& c, bool hsv) {
    const Workspace w = workspace();
    refresh(w);
    // Each slider is centred so that 50 means no change. Hue runs from -180 (P1 0) to +180 degrees
    // (P1 100), and saturation and lightness run from -100 (P 0) to +100 percent (P 100).
    const int32_t hue = truncToInt(c.P(1) * kPercentToDegrees - kHueCentre);
    const int32_t sat = truncToInt(c.P(2) * kPercentToChange - kChangeCentre);
    const int32_t light = truncToInt(c.P(3) * kPercentToChange - kChangeCentre);
    if (hsv)
        processBufferHSVAdjust(w.source, w.width, w.height, hue, sat, light);
    else
        processBufferHSLAdjust(w.source, w.width, w.height, hue, sat, light);
    load(w, w.source);
}

void adjustHsl(const EffectCall& c) { adjustHueSaturation(c, false); }
void adjustHsv(const EffectCall& c) { adjustHueSaturation(c, true); }

void levels(const EffectCall& c) {
    const Workspace w = workspace();
    refresh(w);
    // Both tables are filled for every call. The flags only decide which channels receive them.
    uint8_t input[256], output[256];
    levelsInputTable(c.P(1), c.P(2), input);
    levelsOutputTable(c.P(3), c.P(4), output);
    const uint8_t* in[4];
    const uint8_t* out[4];
    // Flag k + 1 selects channel k of the four-byte pixel; an unflagged channel is passed a null
    // table in both passes.
    for (int k = 0; k < 4; ++k) {
        in[k] = c.F(k + 1) ? input : nullptr;
        out[k] = c.F(k + 1) ? output : nullptr;
    }
    // The input stretch runs over the whole image before the output range is applied, so the
    // output table maps the already stretched values.
    platform::applyLUTsToImage(w.source, w.width, w.height, 4, rowBytes(w), in[0], in[1], in[2], in[3]);
    platform::applyLUTsToImage(w.source, w.width, w.height, 4, rowBytes(w), out[0], out[1], out[2], out[3]);
    load(w, w.source);
}

void colourBalance(const EffectCall& c) {
    // Each of the four sliders is centred on 50, so P 70 gives +20 and P 30 gives -20.
    const int32_t x = truncToInt(c.P(4) - kPercentCentre);
    const int32_t v[3] = {truncToInt(c.P(1) - kPercentCentre), truncToInt(c.P(2) - kPercentCentre),
                          truncToInt(c.P(3) - kPercentCentre)};
    // Flags 1, 2 and 3 choose shadows, midtones and highlights. Each chosen range gets the same
    // three offsets, and the rest stay 0.
    int32_t shadow[3] = {}, mid[3] = {}, high[3] = {};
    for (int k = 0; k < 3; ++k) {
        if (c.F(1)) shadow[k] = v[k];
        if (c.F(2)) mid[k] = v[k];
        if (c.F(3)) high[k] = v[k];
    }
    const Workspace w = workspace();
    refresh(w);
    // The layer is written back only when the library reports success.
    if (platform::adjustImageColorBalance(w.source, w.width, w.height, 4, rowBytes(w), shadow[0], shadow[1],
                                          shadow[2], mid[0], mid[1], mid[2], high[0], high[1], high[2], x, 0))
        load(w, w.source);
}

// The colour models expect hue 0..360 and saturation and lightness 0..1;
// sliders outside 0..1000 are brought into those ranges first.
void maskGenerateHsl(const EffectCall& c) {
    const double hue = std::clamp(c.P(1) * kPercentToDegrees, 0.0, 360.0);
    const double sat = std::clamp(c.P(3) * kPercentToUnit, 0.0, 1.0);
    const double light = std::clamp(c.P(5) * kPercentToUnit, 0.0, 1.0);
    uint8_t r, g, b;
    HslToRgb(hue, sat, light, r, g, b);
    // With flag 1 the whole mask is set to 0 before the chosen range is marked.
    if (c.F(1)) clearMask(0, 0, 0);
    const Workspace w = workspace();
    // Only the centre colour is clamped; the three tolerances P2, P4 and P6 are passed as P * 0.01
    // unclamped. Style 0 marks matching pixels with level 255, and any other style marks them with
    // 0.
    createMaskFromRGBAImageHSLRange(w.source, r, g, b, c.P(2) * kPercentToUnit, c.P(4) * kPercentToUnit,
                                    c.P(6) * kPercentToUnit, c.style1 == 0 ? kMaskLevelSelected : 0);
}

// The name-to-handler table that adjustmentEffects hands out.
const EffectEntry kAdjustments[] = {
    {"Adjust HSL", adjustHsl},
    {"Adjust HSV", adjustHsv},
    {"Levels", levels},
    {"Adjust Color Balance", colourBalance},
    {"Mask Generate HSL", maskGenerateHsl},
};

}  // namespace

// Entries below lo are 0 and entries from hi up are 255. Between them, v climbs by 127 / (mid -
// lo) up to mid, then by 127 / (hi - mid). For p1 0 and p2 100: lo 0, hi 255, mid 127, so table[i]
// = i up to 126, then steps of about 0.992 reach 253 at 254.
void levelsInputTable(double p1, double p2, uint8_t table[256]) {
    const uint8_t lo = lowByte(p1 * kPercentToByte);
    const uint8_t hi = lowByte(p2 * kPercentToByte);
    const uint8_t mid = static_cast<uint8_t>(lo + (hi - lo) / 2);
    for (int i = 0; i < 256; ++i) table[i] = 0;
    double v = 0.0;
    // When lo equals mid, the step is infinite, but the following loop runs no times.
    double step = kHalfRamp / (mid - lo);
    for (int i = lo; i < mid; ++i) {
        table[i] = static_cast<uint8_t>(static_cast<int32_t>(v));
        v = std::min(v + step, 255.0);
    }
    step = kHalfRamp / (hi - mid);
    for (int i = mid; i < hi; ++i) {
        table[i] = static_cast<uint8_t>(static_cast<int32_t>(v));
        v = std::min(v + step, 255.0);
    }
    for (int i = hi; i < 256; ++i) table[i] = 255;
}

// The table starts at olo and rises by range / 255 per entry, capped at 255. For p3 20 and p4 80:
// olo 51, ohi 204, range 153, step 0.6, so table[255] is 51 + 153 = 204.
void levelsOutputTable(double p3, double p4, uint8_t table[256]) {
    const int32_t olo = truncToInt(p3 * kPercentToByte);
    const int32_t ohi = truncToInt(p4 * kPercentToByte);
    const uint8_t range = static_cast<uint8_t>(int64_t{ohi} - olo);
    double v = olo;
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<uint8_t>(static_cast<int64_t>(v));
        v = std::min(v + range / 255.0, 255.0);
    }
}

}  // namespace effects

// The entry count comes from the table's size.
EffectFamily adjustmentEffects() {
    return {effects::kAdjustments, sizeof effects::kAdjustments / sizeof effects::kAdjustments[0]};
}

}  // namespace mrv
