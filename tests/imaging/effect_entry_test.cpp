// The effect entry: argument conventions, the name table, the working-buffer
// rule, and the colour adjustments run through it.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <cstring>
#include <string>

#include "effects_fixture.h"
#include "engine/engine_state.h"
#include "imaging/adjustment_effects.h"
#include "imaging/colour_adjust.h"
#include "imaging/colour_models.h"
#include "imaging/effect_catalogue.h"
#include "imaging/effect_steps.h"

using namespace effectstest;

TEST(EffectEntry, SlidersBecomeSinglePrecisionPercentsAndTheColourPacksRedLow) {
    const int32_t sliders[6] = {333, 1, 1000, 0, -7, 999};
    const int32_t flags[6] = {0x100, 1, 0x1FF, 0, 0, 2};
    const mrv::EffectCall c = mrv::makeEffectCall(5, sliders, 3, 4, flags, 1, 2, 3, "p");
    EXPECT_EQ(c.p[0], 33.3f);
    EXPECT_EQ(c.P(1), static_cast<double>(33.3f));  // widened from the float, not 33.3
    EXPECT_NE(c.P(1), 33.3);
    EXPECT_EQ(c.p[1], 0.1f);
    EXPECT_EQ(c.p[2], 100.0f);
    EXPECT_EQ(c.p[4], -0.7f);
    EXPECT_FALSE(c.F(1));  // only the low byte counts
    EXPECT_TRUE(c.F(3));
    EXPECT_EQ(c.packedColour, 0x030201u);
    const mrv::EffectCall odd = mrv::makeEffectCall(5, sliders, 3, 4, flags, 0x1FF, -1, 256, "p");
    EXPECT_EQ(odd.packedColour, 0x00FFFFu);  // 0xFF, 0xFF, 0x00: each value's low byte in its place
}

TEST(EffectEntry, SaturationFactorFollowsItsTwoLines) {
    EXPECT_DOUBLE_EQ(mrv::effects::saturationFactor(0), -2.0);
    EXPECT_DOUBLE_EQ(mrv::effects::saturationFactor(50), 1.0);
    EXPECT_DOUBLE_EQ(mrv::effects::saturationFactor(25), 25 * 0.02 * 3 - 2);
    EXPECT_DOUBLE_EQ(mrv::effects::saturationFactor(100), 3.0);  // (100 - 50) * 0.02 * 2 + 1
}

TEST(EffectEntry, NamesMatchByteForByte) {
    EXPECT_NE(mrv::findEffect("Levels"), nullptr);
    for (const char* name : {"levels", "LEVELS", "Levels ", " Levels", "Level", "Levels\t", "", "Adjust  HSL"})
        EXPECT_EQ(mrv::findEffect(name), nullptr) << '"' << name << '"';
    EXPECT_EQ(mrv::findEffect(nullptr), nullptr);
    // Every registered name is found again and no name is registered twice.
    for (size_t i = 0; i < mrv::effectCount(); ++i) {
        const char* name = mrv::effectName(i);
        ASSERT_NE(name, nullptr);
        EXPECT_NE(mrv::findEffect(name), nullptr) << name;
        for (size_t j = 0; j < i; ++j) EXPECT_STRNE(name, mrv::effectName(j));
    }
    EXPECT_EQ(mrv::effectName(mrv::effectCount()), nullptr);
}

TEST(EffectEntry, UnknownNamesAndMissingBuffersChangeNothing) {
    const Picture pic = makePicture(4, 4);
    makeCanvas(4, 4, pic);
    const Picture before = layer(4, 4);
    Args a;
    a.s[0] = 900;
    a.f[0] = a.f[1] = a.f[2] = 1;
    for (const char* name : {"levels", "Levels ", "No Such Effect", ""}) {
        EXPECT_EQ(run(name, a), 1);
        EXPECT_EQ(layer(4, 4), before) << name;
    }
    EXPECT_EQ(run(nullptr, a), 1);
    MRV_IPLFreeDstBuffer32();
    EXPECT_EQ(run("Levels", a), 0);
    EXPECT_EQ(layer(4, 4), before);
    MRV_IPLAllocDstBuffer32();
    MRV_IPLFreeSrcBuffer32();
    EXPECT_EQ(run("Levels", a), 0);
    EXPECT_EQ(layer(4, 4), before);
    // The 24-bit buffers never outlive a call.
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocSrcBuffer24();
    MRV_IPLAllocDstBuffer24();
    EXPECT_EQ(run("Nothing"), 1);
    EXPECT_EQ(mrv::engine().imaging.iplSrcBuffer24, nullptr);
    EXPECT_EQ(mrv::engine().imaging.iplDstBuffer24, nullptr);
}

TEST(LevelsEffect, InputTableKeepsTheLowerHalfAndSqueezesTheUpper) {
    // lo 0, hi trunc(100 * 2.559) = 255, mid 127: step 1 up to 126, then 127/128.
    uint8_t t[256];
    mrv::effects::levelsInputTable(0.0, 100.0, t);
    for (int i = 0; i <= 127; ++i) EXPECT_EQ(t[i], i) << i;
    EXPECT_EQ(t[128], 127);  // trunc(127 + 127/128)
    EXPECT_EQ(t[200], 199);  // trunc(127 + 73 * 0.9921875) = trunc(199.43)
    EXPECT_EQ(t[254], 253);
    EXPECT_EQ(t[255], 255);
    // lo = trunc(20 * 2.559) = 51, hi = trunc(60 * 2.559) = 153, mid = 102: 0 below lo,
    // step 127 / 51 from lo, 255 from hi.
    mrv::effects::levelsInputTable(20.0, 60.0, t);
    EXPECT_EQ(t[50], 0);
    EXPECT_EQ(t[51], 0);
    EXPECT_EQ(t[52], 2);    // trunc(127 / 51)
    // Entry 102 is the sum of 51 inexact steps of 127 / 51: 127 or just below it.
    EXPECT_GE(t[102], 126);
    EXPECT_LE(t[102], 127);
    EXPECT_EQ(t[152], 251);  // 127 + 50 * 127 / 51 = 251.5
    EXPECT_EQ(t[153], 255);
    // Output: olo = trunc(10 * 2.559) = 25, ohi = trunc(90 * 2.559) = 230, range 205.
    mrv::effects::levelsOutputTable(10.0, 90.0, t);
    EXPECT_EQ(t[0], 25);
    EXPECT_EQ(t[1], 25);     // trunc(25 + 205 / 255)
    EXPECT_EQ(t[128], 127);  // trunc(25 + 128 * 0.80392) = trunc(127.9)
    EXPECT_GE(t[255], 229);  // 25 + 255 additions of 205 / 255: 230 or just below
    EXPECT_LE(t[255], 230);
    mrv::effects::levelsOutputTable(0.0, 100.0, t);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(t[i], i);
}

TEST(LevelsEffect, RunsOnTheFlaggedChannelsOnly) {
    // Sliders 0, 1000, 0, 1000 with flags 1..3: 0..127 and 255 stay, 128..254 go one down
    // (roughly), alpha stays.
    const int w = 4, h = 2;
    Picture pic(w * h * 4);
    const uint8_t values[8] = {0, 100, 127, 128, 200, 254, 255, 64};
    for (int i = 0; i < w * h; ++i) {
        pic[i * 4 + 0] = values[i];
        pic[i * 4 + 1] = values[(i + 1) % 8];
        pic[i * 4 + 2] = values[(i + 2) % 8];
        pic[i * 4 + 3] = 200;
    }
    makeCanvas(w, h, pic);
    uint8_t t[256];
    mrv::effects::levelsInputTable(0.0, 100.0, t);
    Args a;
    a.s[0] = 0, a.s[1] = 1000, a.s[2] = 0, a.s[3] = 1000;
    a.f[0] = a.f[1] = a.f[2] = 1;
    run("Levels", a);
    const Picture out = layer(w, h);
    for (int i = 0; i < w * h * 4; ++i) EXPECT_EQ(out[i], i % 4 == 3 ? 200 : t[pic[i]]) << i;
    // Only flag 2: red and blue untouched.
    makeCanvas(w, h, pic);
    a.f[0] = a.f[2] = 0;
    a.s[3] = 500;  // output 0..127: the green channel roughly halves
    run("Levels", a);
    const Picture half = layer(w, h);
    for (int i = 0; i < w * h; ++i) {
        EXPECT_EQ(half[i * 4 + 0], pic[i * 4 + 0]);
        EXPECT_EQ(half[i * 4 + 2], pic[i * 4 + 2]);
        EXPECT_LE(half[i * 4 + 1], 127);
    }
}

TEST(HslAdjust, GreysStayGreyAndHuesWrap) {
    // A grey with saturation +100 and lightness +10: only L moves, 100/255 + 0.1 -> 125.
    uint8_t grey[4] = {100, 100, 100, 7};
    mrv::processBufferHSLAdjust(grey, 1, 1, 40, 100, 10);
    EXPECT_EQ(grey[0], 125);
    EXPECT_EQ(grey[1], 125);
    EXPECT_EQ(grey[2], 125);
    EXPECT_EQ(grey[3], 7);
    uint8_t greyV[4] = {100, 100, 100, 7};
    mrv::processBufferHSVAdjust(greyV, 1, 1, 40, 100, 10);  // V 100/255 + 0.1 -> 125
    EXPECT_EQ(greyV[0], greyV[1]);
    EXPECT_EQ(greyV[1], greyV[2]);
    EXPECT_EQ(greyV[0], 125);
    // (255, 0, 43) has HSL hue 349.88: +20 wraps to 9.88; (255, 43, 0) has 10.12: -20 gives 350.12.
    struct Case { uint8_t r, g, b; int shift; double want; } cases[] = {{255, 0, 43, 20, 9.88}, {255, 43, 0, -20, 350.12}};
    for (const Case& c : cases) {
        uint8_t px[4] = {c.r, c.g, c.b, 255};
        mrv::processBufferHSLAdjust(px, 1, 1, c.shift, 0, 0);
        double h, s, l;
        mrv::RgbToHsl(px[0], px[1], px[2], h, s, l);
        EXPECT_NEAR(h, c.want, 0.6);
        uint8_t pv[4] = {c.r, c.g, c.b, 255};
        mrv::processBufferHSVAdjust(pv, 1, 1, c.shift, 0, 0);
        mrv::RgbToHsv(pv[0], pv[1], pv[2], h, s, l);
        EXPECT_NEAR(h, c.want, 0.6);
    }
    mrv::processBufferHSLAdjust(nullptr, 4, 4, 10, 10, 10);  // ignored
    EXPECT_EQ(MRV_ProcessBuffer_HSLAdjust(nullptr, 9, 9, 0, 0, 0), 9);
}

TEST(HslAdjust, EffectAtMidSlidersOnlyPassesThroughTheConversions) {
    // Sliders 500 give shifts of 0; the result is exactly one round trip of each pixel.
    const int w = 5, h = 3;
    const Picture pic = makePicture(w, h);
    for (const char* name : {"Adjust HSL", "Adjust HSV"}) {
        makeCanvas(w, h, pic);
        Picture want = layer(w, h);
        if (std::string(name) == "Adjust HSL")
            mrv::processBufferHSLAdjust(want.data(), w, h, 0, 0, 0);
        else
            mrv::processBufferHSVAdjust(want.data(), w, h, 0, 0, 0);
        run(name);
        const Picture out = layer(w, h);
        EXPECT_EQ(out, want) << name;
        for (size_t i = 0; i < out.size(); ++i) EXPECT_LE(std::abs(out[i] - pic[i]), 1) << name << i;
    }
}

TEST(ColourEffects, BalanceAndMaskGeneration) {
    const int w = 4, h = 2;
    Picture pic(w * h * 4);
    for (int i = 0; i < w * h; ++i) {
        pic[i * 4 + 0] = i < 4 ? 255 : 0;
        pic[i * 4 + 1] = 0;
        pic[i * 4 + 2] = i < 4 ? 0 : 255;
        pic[i * 4 + 3] = 255;
    }
    // Colour balance on midtones: red +30 (P1 80), blue -30 (P3 20); red saturated stays 255.
    makeCanvas(w, h, pic);
    Args a;
    a.s[0] = 800, a.s[1] = 500, a.s[2] = 200, a.s[3] = 500;
    a.f[1] = 1;
    run("Adjust Color Balance", a);
    const Picture out = layer(w, h);
    EXPECT_EQ(out[0], 255);
    EXPECT_GT(out[4 * 4 + 0], 0);    // blue pixels (l = 0.5) gain red
    EXPECT_LT(out[4 * 4 + 2], 255);  // and lose blue
    // Mask Generate HSL: hue 0, saturation 1, lightness 0.5 is pure red; tolerances 0.1.
    makeCanvas(w, h, pic);
    Args m;
    m.s[0] = 0, m.s[1] = 100, m.s[2] = 1000, m.s[3] = 100, m.s[4] = 500, m.s[5] = 100;
    m.f[0] = 1;
    run("Mask Generate HSL", m);
    EXPECT_EQ(MRV_GetMask64(0, 0), 65535);  // red selected at level 255: fully protected
    EXPECT_EQ(MRV_GetMask64(0, 1), 0);      // blue left as the clear made it
    EXPECT_EQ(layer(w, h), pic);  // the mask changes, the layer does not
}

TEST(ColourEffects, SelectionHoldsBackTheLoad) {
    const int w = 4, h = 4;
    const Picture pic = makePicture(w, h);
    makeCanvas(w, h, pic);
    std::vector<uint16_t> mask(w * h, 0xFFFF);
    mask[5] = 0;  // (1, 1) protected
    MRV_SetMaskData16(mask.data());
    Args a;
    a.s[1] = 1000;  // saturation +100
    a.s[2] = 700;   // lightness +40
    run("Adjust HSL", a);
    const Picture out = layer(w, h);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out[5 * 4 + k], pic[5 * 4 + k]);
    EXPECT_NE(out[6 * 4 + 0], pic[6 * 4 + 0]);
}

TEST(ColourEffects, SlidersFarOutsideTheirRangeAndTinyCanvases) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 7}, std::pair{7, 1}}) {
        const Picture pic = makePicture(w, h);
        for (size_t i = 0; i < mrv::effectCount(); ++i) {
            makeCanvas(w, h, pic);
            Args a;
            for (int k = 0; k < 6; ++k) a.s[k] = k % 2 ? 2000000000 : -2000000000;
            a.style1 = -5, a.style2 = 99999;
            for (int k = 0; k < 6; ++k) a.f[k] = 0x7FFFFF01;
            a.r = -1, a.g = 300, a.b = 1 << 30;
            EXPECT_EQ(run(mrv::effectName(i), a), 1) << mrv::effectName(i);
        }
    }
}
