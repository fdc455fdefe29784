// The catalogue names that run one numbered effect of the effect-script
// library: the slots they pass, alpha moving with the colour in the warps,
// seeds, the selection, and hostile sizes and sliders.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects_fixture.h"

using namespace effectstest;

namespace {

const char* const kWarpNames[] = {"Twirl", "Sine Distortion", "Kaleidoscope", "Waves",  "Zoom",  "Rotate", "Tilt",
                                  "Scratch", "Divider",      "Carpet",       "Glass", "Voxel", "Seamless"};
const char* const kLayerNames[] = {"Colorize", "Edge", "Bump", "Emboss2", "Maximum", "Minimum"};
// Warps whose colour pass runs on premultiplied colour.
bool premultipliedKind(const std::string& n) {
    return n == "Twirl" || n == "Sine Distortion" || n == "Kaleidoscope" || n == "Waves" || n == "Zoom" ||
           n == "Rotate" || n == "Tilt";
}

int32_t runSeeded(const char* name, int32_t seed, const Args& a) {
    return MRV_IPLImageProcess(0, name, seed, a.s[0], a.s[1], a.s[2], a.s[3], a.s[4], a.s[5], a.style1, a.style2,
                               a.f[0], a.f[1], a.f[2], a.f[3], a.f[4], a.f[5], a.r, a.g, a.b, a.path);
}

uint8_t px(const Picture& p, int32_t w, int32_t x, int32_t y, int c) { return p[(static_cast<size_t>(y) * w + x) * 4 + c]; }

}  // namespace

TEST(ScriptLibraryEffects, AlphaFollowsTheColourInEveryWarp) {
    // Green and alpha hold the same smooth plane (half transparent to opaque):
    // wherever the warp moves the colour, alpha must have moved alike.
    const int32_t w = 24, h = 18;
    Picture pic(w * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &pic[(y * w + x) * 4];
            p[0] = static_cast<uint8_t>(200 - 7 * x);
            p[1] = p[3] = static_cast<uint8_t>(128 + 4 * x + 2 * y);
            p[2] = static_cast<uint8_t>(40 + 9 * y);
        }
    for (const char* name : kWarpNames) {
        SCOPED_TRACE(name);
        makeCanvas(w, h, pic);
        Args a;
        a.s[0] = 620;  // Rotate: 86 degrees
        a.s[1] = 300;
        if (std::string(name) == "Divider") a.s[0] = 30, a.s[1] = 20;  // 3 x 2 panels
        ASSERT_EQ(run(name, a), 1);
        const Picture out = layer(w, h);
        EXPECT_NE(out, pic);
        // The plain kind moves both exactly; premultiplied colour comes back
        // through a division by the moved alpha, so within rounding.
        const int tolerance = premultipliedKind(name) ? 3 : 0;
        for (int32_t i = 0; i < w * h; ++i) {
            if (out[i * 4 + 3] == 0) continue;  // uncovered: nothing to compare
            ASSERT_NEAR(out[i * 4 + 1], out[i * 4 + 3], tolerance) << "pixel " << i;
        }
    }
}

TEST(ScriptLibraryEffects, QuarterTurnAndDividerMoveAlphaExactly) {
    const int32_t w = 12, h = 12;
    Picture pic = makePicture(w, h);
    for (int32_t i = 0; i < w * h; ++i) pic[i * 4 + 3] = static_cast<uint8_t>(130 + (i * 37) % 126);
    // "Rotate" with slider 1 = 625: trunc(62.5 x 7.2 - 360) = 90 degrees; slider 2 = 100
    // gives trunc(10 x 10) = 100 %, the size kept.
    makeCanvas(w, h, pic);
    Args a;
    a.s[0] = 625;
    a.s[1] = 100;
    ASSERT_EQ(run("Rotate", a), 1);
    Picture out = layer(w, h);
    // Counter-clockwise on screen: the pixel at (x, y) goes to (y, w - 1 - x).
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            EXPECT_EQ(px(out, w, y, w - 1 - x, 3), px(pic, w, x, y, 3)) << x << "," << y;
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(px(out, w, y, w - 1 - x, c), px(pic, w, x, y, c), 1);
        }
    // "Divider" with slider 1 = 20 and slider 2 = 10: two panels across, one down;
    // the right panel (columns 6..11) mirrored, every channel exactly.
    makeCanvas(w, h, pic);
    a.s[0] = 20;
    a.s[1] = 10;
    ASSERT_EQ(run("Divider", a), 1);
    out = layer(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(px(out, w, x, y, c), px(pic, w, x < 6 ? x : 17 - x, y, c)) << x << "," << y << "," << c;
}

TEST(ScriptLibraryEffects, MaximumAndMinimumUseAQuarterOfSliderOnePlusOne) {
    // Slider 1 = 40: P1 = 4, radius trunc(4 x 0.25 + 1) = 2.
    const int32_t w = 9, h = 9;
    Picture dark(w * h * 4, 10);
    for (int32_t i = 0; i < w * h; ++i) dark[i * 4 + 3] = 255;
    Picture spot = dark;
    for (int c = 0; c < 3; ++c) spot[(4 * w + 4) * 4 + c] = 200;
    makeCanvas(w, h, spot);
    Args a;
    a.s[0] = 40;
    ASSERT_EQ(run("Maximum", a), 1);
    Picture out = layer(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            EXPECT_EQ(px(out, w, x, y, 0), std::abs(x - 4) <= 2 && std::abs(y - 4) <= 2 ? 200 : 10) << x << "," << y;
    // Minimum erodes the grown square back to one pixel.
    makeCanvas(w, h, out);
    ASSERT_EQ(run("Minimum", a), 1);
    EXPECT_EQ(layer(w, h), spot);
}

TEST(ScriptLibraryEffects, ScratchAndGlassRepeatForASeedAndDifferForAnother) {
    const int32_t w = 40, h = 30;
    const Picture pic = makePicture(w, h);
    for (const char* name : {"Scratch", "Glass"}) {
        SCOPED_TRACE(name);
        Args a;
        a.s[0] = 300;
        a.s[1] = 200;
        auto once = [&](int32_t seed) {
            makeCanvas(w, h, pic);
            EXPECT_EQ(runSeeded(name, seed, a), 1);
            return layer(w, h);
        };
        const Picture first = once(1234);
        EXPECT_NE(first, pic);
        EXPECT_EQ(once(1234), first);
        EXPECT_NE(once(4321), first);
    }
}

TEST(ScriptLibraryEffects, ProtectedPixelsStayAsTheyWere) {
    const int32_t w = 16, h = 12;
    const Picture pic = makePicture(w, h);
    for (const char* name : {"Twirl", "Glass", "Voxel", "Edge", "Maximum", "Minimum", "Colorize"}) {
        SCOPED_TRACE(name);
        makeCanvas(w, h, pic);
        const Picture before = layer(w, h);
        std::vector<uint16_t> mask(w * h, 0xFFFF);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w / 2; ++x) mask[y * w + x] = 0;  // the left half protected
        MRV_SetMaskData16(mask.data());
        Args a;
        a.s[0] = 300;
        ASSERT_EQ(run(name, a), 1);
        const Picture out = layer(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w / 2; ++x)
                for (int c = 0; c < 4; ++c) ASSERT_EQ(px(out, w, x, y, c), px(before, w, x, y, c)) << x << "," << y;
        EXPECT_NE(out, before);
    }
}

TEST(ScriptLibraryEffects, TinyCanvasesAndWildSlidersNeverCrash) {
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {1, 9}, {9, 1}};
    const int32_t wild[] = {INT32_MIN, -100000, 0, 1000, 100000, INT32_MAX};
    std::vector<const char*> names(std::begin(kWarpNames), std::end(kWarpNames));
    names.insert(names.end(), std::begin(kLayerNames), std::end(kLayerNames));
    for (auto [w, h] : sizes) {
        const Picture pic = makePicture(w, h);
        for (const char* name : names)
            for (int32_t v : wild) {
                makeCanvas(w, h, pic);
                Args a;
                for (int32_t& s : a.s) s = v;
                a.style1 = v;
                for (int32_t& f : a.f) f = 1;
                EXPECT_EQ(runSeeded(name, v, a), 1) << name << " " << v;
                EXPECT_EQ(layer(w, h).size(), pic.size());
            }
    }
}
