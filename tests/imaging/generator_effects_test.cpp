// The catalogue's generators: the style map, the density units, the colour
// rule (white unless style 1 asks for the host's colour), the slots each name
// hands to its numbered effect, and bad input.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <climits>
#include <string>
#include <vector>

#include "effects_fixture.h"
#include "imaging/generator_effects.h"
#include "platform/effect_script/effect_script.h"
#include "platform/imaging/imaging.h"

using namespace effectstest;

namespace {

const char* const kNames[] = {"Lines",   "Points", "Circles",        "Rectangles", "Splines",
                              "Worms",   "Fibers", "Trees",          "Generate Noise",
                              "Blobs",   "Plasma", "Sine Plasma",    "Fractal Plasma",
                              "Generate Perlin Noise", "Pattern"};

Picture opaque(int32_t w, int32_t h) {
    Picture p = makePicture(w, h);
    for (size_t i = 3; i < p.size(); i += 4) p[i] = 255;
    return p;
}

// What the numbered effect makes of the picture on its own (red and blue
// exchanged around it, as the catalogue does).
Picture direct(Picture pic, int32_t w, int32_t h, int32_t effect, const std::vector<int32_t>& slots) {
    mrv::platform::swapRedBlue(pic.data(), pic.size() / 4);
    EXPECT_TRUE(mrv::platform::applyEffect(effect, slots.data(), static_cast<int32_t>(slots.size()), pic.data(), w, h));
    mrv::platform::swapRedBlue(pic.data(), pic.size() / 4);
    return pic;
}

std::vector<int32_t> slotList(std::initializer_list<std::pair<int32_t, int32_t>> values) {
    std::vector<int32_t> s;
    for (auto [slot, v] : values) {
        if (static_cast<int32_t>(s.size()) < slot - 2) s.resize(slot - 2, 0);
        s[slot - 3] = v;
    }
    return s;
}

}  // namespace

TEST(GeneratorStyleMap, MapsStyleTwoToTheDrawingKind) {
    const int32_t cases[][2] = {{0, 12}, {1, 0},   {2, 1},   {7, 6},     {12, 11},  {13, 13},
                                {17, 17}, {18, 18}, {-1, -1}, {1000, 1000}, {INT_MIN, INT_MIN}};
    for (const auto& c : cases) EXPECT_EQ(mrv::GeneratorStyleMap(c[0]), c[1]) << c[0];
}

TEST(GeneratorDensity, UnitsAreIntegerDivisionsOfTheAreaAndAtLeastOne) {
    EXPECT_EQ(mrv::densityA1000(12, 10), 1);     // 120 / 1000 = 0, raised to 1
    EXPECT_EQ(mrv::densityA10000(100, 99), 1);   // 9900 / 10000 = 0
    EXPECT_EQ(mrv::densityA10000(1, 1), 1);
    EXPECT_EQ(mrv::densityA1000(4000, 3000), 12000);
    EXPECT_EQ(mrv::densityA10000(4000, 3000), 1200);
    EXPECT_EQ(mrv::densityA10000(333, 31), 1);   // 10323 / 10000
    EXPECT_EQ(mrv::densityA1000(333, 31), 10);   // 10323 / 1000
    // 46341^2 = 2147488281 passes 2^31: the area must not wrap.
    EXPECT_EQ(mrv::densityA1000(46341, 46341), 2147488);
}

TEST(GeneratorEffects, SlotsReachTheirEffectAsDerivedFromTheSliders) {
    // A 20 x 15 canvas: A10000 = 1. Sliders 500, 300, 700, 250, 900, 100 give
    // P = 50, 30, 70, 25, 90, 10.
    const int32_t w = 20, h = 15;
    const Picture pic = opaque(w, h);
    Args a;
    const int32_t sl[6] = {500, 300, 700, 250, 900, 100};
    for (int k = 0; k < 6; ++k) a.s[k] = sl[k];
    a.r = 40, a.g = 80, a.b = 120;
    struct Case {
        const char* name;
        int32_t style1, style2, effect;
        std::vector<int32_t> slots;
    };
    const Case cases[] = {
        // Lines, style 2 = 0 -> kind 12, style 1 = 0 -> white: count 1 x 50, length 300,
        // variation 70, angle trunc(25 x 0.01 x 360) = 90, width trunc(22.5) = 22, opacity 10.
        {"Lines", 0, 0, 1, slotList({{14, 12}, {3, 1234}, {4, 50}, {5, 300}, {18, 70}, {6, 90}, {7, 22}, {17, 10},
                                      {15, 0}, {16, 0}, {8, 255}, {9, 255}, {10, 255}})},
        // Plasma, style 2 = 1 -> kind 0, the host's colour: roughness 250.
        {"Plasma", 1, 1, 5, slotList({{11, 0}, {3, 1234}, {4, 250}, {12, 0}, {5, 40}, {6, 80}, {7, 120}})},
        // Sine Plasma, style 2 = 14 -> 14: trunc(50 x 0.33333334f) = 16, trunc(30 x ...) = 10,
        // phases trunc(70 x 2.5) = 175 and trunc(25 x 2.5) = 62.
        {"Sine Plasma", 2, 14, 24, slotList({{13, 14}, {3, 16}, {4, 10}, {5, 175}, {6, 62}, {7, 40}, {8, 80}, {9, 120}})},
        // Trees, style 2 = 5 -> 4: depth trunc(25 x 0.1f) = 2, trunk 700, spread 30, width 22.
        {"Trees", 1, 5, 58, slotList({{15, 4}, {3, 1234}, {4, 50}, {19, 30}, {5, 700}, {6, 2}, {8, 22}, {17, 10},
                                       {16, 0}, {9, 40}, {10, 80}, {11, 120}})},
        // Pattern, style 1 = 3 is its style: size 50, turn 30, opacity 70, softness trunc(6.25) = 6, fill 90.
        {"Pattern", 3, 0, 42, slotList({{10, 12}, {3, 50}, {4, 30}, {12, 70}, {5, 6}, {11, 90}, {6, 3}, {13, 0}})},
        // Generate Noise without flag 2: blocks of trunc(P1 + 1) = 51 by trunc(P2 + 1) = 31, amount 70.
        {"Generate Noise", 0, 0, 21, slotList({{13, 12}, {3, 1234}, {4, 51}, {5, 31}, {6, 70}, {14, 0}, {7, 255},
                                                {8, 255}, {9, 255}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeCanvas(w, h, pic);
        a.style1 = c.style1, a.style2 = c.style2;
        ASSERT_EQ(run(c.name, a), 1);
        const Picture expected = direct(pic, w, h, c.effect, c.slots);
        EXPECT_NE(expected, pic);
        EXPECT_EQ(layer(w, h), expected);
    }
}

TEST(GeneratorEffects, NoiseBlocksFollowTheCanvasWithFlagTwo) {
    // With flag 2 the blocks are P1 % of the width + 1 and P2 % of the height + 1:
    // on 20 x 15 with P1 = 50, P2 = 30: trunc(0.5 x 20 + 1) = 11, trunc(0.3 x 15 + 1) = 5.
    const int32_t w = 20, h = 15;
    const Picture pic = opaque(w, h);
    makeCanvas(w, h, pic);
    Args a;
    a.s[0] = 500, a.s[1] = 300, a.s[2] = 1000, a.f[1] = 1;
    ASSERT_EQ(run("Generate Noise", a), 1);
    const auto slots = slotList({{13, 12}, {3, 1234}, {4, 11}, {5, 5}, {6, 100}, {14, 0}, {7, 255}, {8, 255}, {9, 255}});
    EXPECT_EQ(layer(w, h), direct(pic, w, h, 21, slots));
}

TEST(GeneratorEffects, LinesWithStyleOneZeroDrawWhiteWhateverTheColour) {
    const int32_t w = 24, h = 20;
    Picture black(static_cast<size_t>(w) * h * 4, 0);
    for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    Args a;
    a.r = 200, a.g = 30, a.b = 90;
    auto changedAreGrey = [&](const Picture& after) {
        int changed = 0;
        bool grey = true;
        for (size_t i = 0; i < after.size(); i += 4) {
            if (after[i] == 0 && after[i + 1] == 0 && after[i + 2] == 0) continue;
            ++changed;
            grey &= after[i] == after[i + 1] && after[i + 1] == after[i + 2];
        }
        EXPECT_GT(changed, 0);
        return grey;
    };
    makeCanvas(w, h, black);
    a.style1 = 0;
    ASSERT_EQ(run("Lines", a), 1);
    EXPECT_TRUE(changedAreGrey(layer(w, h)));
    makeCanvas(w, h, black);
    a.style1 = 1;
    ASSERT_EQ(run("Lines", a), 1);
    EXPECT_FALSE(changedAreGrey(layer(w, h)));
}

TEST(GeneratorEffects, RepeatForASeedAndDifferForAnother) {
    const int32_t w = 24, h = 18;
    const Picture pic = opaque(w, h);
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        auto render = [&](int32_t seed) {
            makeCanvas(w, h, pic);
            // Few, small shapes, so no generator covers the whole canvas whatever the seed.
            Args a;
            a.s[0] = 40, a.s[1] = 5;
            MRV_IPLImageProcess(0, name, seed, a.s[0], a.s[1], a.s[2], a.s[3], a.s[4], a.s[5], 0, 0, 0, 0, 0, 0, 0,
                                0, 0, 0, 0, nullptr);
            return layer(w, h);
        };
        const Picture first = render(11);
        EXPECT_NE(first, pic);
        EXPECT_EQ(render(11), first);
        const std::string n = name;
        if (n == "Sine Plasma" || n == "Pattern")
            EXPECT_EQ(render(12), first);  // these take no seed
        else
            EXPECT_NE(render(12), first);
    }
}

TEST(GeneratorEffects, WildSeedsSlidersAndTinyCanvasesNeverFail) {
    const int32_t seeds[] = {-1, 32768, INT_MAX, INT_MIN};
    const int32_t sliders[] = {-100000, 0, 1000, 1000000, INT_MAX};
    const int32_t sizes[][2] = {{1, 1}, {1, 6}, {7, 1}};
    for (const auto& sz : sizes) {
        const Picture pic = opaque(sz[0], sz[1]);
        for (const char* name : kNames)
            for (int32_t seed : seeds)
                for (int32_t s : sliders) {
                    SCOPED_TRACE(std::string(name) + " " + std::to_string(seed) + " " + std::to_string(s));
                    makeCanvas(sz[0], sz[1], pic);
                    EXPECT_EQ(MRV_IPLImageProcess(0, name, seed, s, s, s, s, s, s, s, s, 1, 1, 1, 1, 1, 1, s, s, s,
                                                  nullptr),
                              1);
                }
    }
}
