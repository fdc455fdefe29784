// The generator effects of the effect-script library: each repeats for its
// seed and changes with it, draws the colour it is given into the right bytes
// (blue first), combines under the drawing kinds as documented, and survives
// any slot values on any picture size.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/random.h"
#include "platform/effect_script/effect_script.h"
#include "platform/effect_script/generator_paint.h"
#include "platform/imaging/imaging.h"

using namespace mrv::platform;

namespace {

using Slots = std::vector<int32_t>;  // slot 3 onwards

struct Gen {
    const char* name;
    int32_t effect;
    int32_t kindSlot, seedSlot, colourSlot;  // seedSlot 0: the generator takes no seed
    Slots slots;                             // a typical call (kind 12, seed 1000, white)
};

Slots make(std::initializer_list<std::pair<int32_t, int32_t>> values) {
    Slots s(17, 0);
    for (auto [slot, v] : values) s[slot - 3] = v;
    return s;
}

// Moderate settings for a 48 x 40 picture, in the slots each generator reads.
const Gen kGens[] = {
    {"lines", 1, 14, 3, 8, make({{14, 12}, {3, 1000}, {4, 12}, {5, 30}, {18, 50}, {6, 30}, {7, 2}, {17, 100}, {8, 255}, {9, 255}, {10, 255}})},
    {"points", 43, 12, 3, 6, make({{12, 12}, {3, 1000}, {4, 30}, {5, 2}, {14, 100}, {6, 255}, {7, 255}, {8, 255}})},
    {"circles", 2, 14, 3, 8, make({{14, 12}, {3, 1000}, {4, 8}, {5, 10}, {18, 50}, {7, 2}, {17, 100}, {8, 255}, {9, 255}, {10, 255}})},
    {"rectangles", 3, 14, 3, 8, make({{14, 12}, {3, 1000}, {4, 8}, {5, 12}, {6, 8}, {18, 50}, {7, 0}, {17, 100}, {16, 1}, {8, 255}, {9, 255}, {10, 255}})},
    {"splines", 4, 15, 3, 9, make({{15, 12}, {3, 1000}, {4, 4}, {5, 5}, {7, 30}, {18, 20}, {8, 2}, {17, 100}, {9, 255}, {10, 255}, {11, 255}})},
    {"worms", 37, 14, 3, 8, make({{14, 12}, {3, 1000}, {4, 6}, {5, 40}, {6, 500}, {7, 3}, {16, 100}, {15, 1}, {8, 255}, {9, 255}, {10, 255}})},
    {"fibers", 59, 16, 3, 8, make({{16, 12}, {3, 1000}, {4, 10}, {5, 30}, {6, 6}, {12, 10}, {7, 1}, {11, 100}, {8, 255}, {9, 255}, {10, 255}})},
    {"trees", 58, 15, 3, 9, make({{15, 12}, {3, 1000}, {4, 2}, {19, 40}, {5, 12}, {6, 4}, {8, 2}, {17, 100}, {16, 1}, {9, 255}, {10, 255}, {11, 255}})},
    {"noise", 21, 13, 3, 7, make({{13, 12}, {3, 1000}, {4, 4}, {5, 4}, {6, 100}, {7, 255}, {8, 255}, {9, 255}})},
    {"blobs", 20, 13, 3, 7, make({{13, 12}, {3, 1000}, {4, 5}, {5, 6}, {7, 255}, {8, 255}, {9, 255}})},
    {"plasma", 5, 11, 3, 5, make({{11, 12}, {3, 1000}, {4, 250}, {5, 255}, {6, 255}, {7, 255}})},
    {"sine plasma", 24, 13, 0, 7, make({{13, 12}, {3, 3}, {4, 2}, {5, 40}, {6, 90}, {7, 255}, {8, 255}, {9, 255}})},
    {"fractal plasma", 55, 10, 3, 4, make({{10, 12}, {3, 1000}, {4, 255}, {5, 255}, {6, 255}})},
    {"perlin noise", 11, 12, 3, 6, make({{12, 12}, {3, 1000}, {4, 30}, {5, 50}, {6, 255}, {7, 255}, {8, 255}})},
    {"pattern", 42, 10, 0, 0, make({{10, 12}, {3, 20}, {4, 10}, {12, 100}, {5, 1}, {11, 50}, {6, 2}})},
};

constexpr int32_t kW = 48, kH = 40;

std::vector<uint8_t> grey(int32_t w, int32_t h, uint8_t v = 60) {
    std::vector<uint8_t> img(static_cast<size_t>(w) * h * 4, v);
    for (size_t i = 3; i < img.size(); i += 4) img[i] = 255;
    return img;
}

std::vector<uint8_t> draw(const Gen& g, const Slots& s, int32_t w = kW, int32_t h = kH) {
    std::vector<uint8_t> img = grey(w, h);
    EXPECT_TRUE(applyEffect(g.effect, s.data(), static_cast<int32_t>(s.size()), img.data(), w, h)) << g.name;
    return img;
}

Slots with(Slots s, int32_t slot, int32_t v) {
    s[slot - 3] = v;
    return s;
}

}  // namespace

TEST(Generators, RepeatForASeedAndDifferBetweenSeeds) {
    for (const Gen& g : kGens) {
        SCOPED_TRACE(g.name);
        const auto first = draw(g, g.slots);
        EXPECT_NE(first, grey(kW, kH));  // it drew something
        if (const char* dump = std::getenv("MRV_GENERATOR_PNG_DIR")) {  // for looking at them by eye
            for (int32_t kind : {gen::kNormal, gen::kRandomColours}) {
                auto img = draw(g, with(g.slots, g.kindSlot, kind), kW * 3, kH * 3);
                swapRedBlue(img.data(), img.size() / 4);
                const std::string path = std::string(dump) + "/" + g.name + "_" + std::to_string(kind) + ".png";
                writePng(path.c_str(), img.data(), kW * 3, kH * 3, 4, 0);
            }
        }
        EXPECT_EQ(draw(g, g.slots), first);
        if (g.seedSlot) {
            EXPECT_NE(draw(g, with(g.slots, g.seedSlot, 1001)), first);
        } else {
            // Sine plasma and patterns take no seed: the same slots always give the same picture.
            EXPECT_EQ(draw(g, with(g.slots, 3, g.slots[0])), first);
            EXPECT_NE(draw(g, with(g.slots, 4, g.slots[1] + 3)), first);
        }
    }
}

TEST(Generators, LeaveTheEngineSequenceWhereItWas) {
    // A generator run in the middle of a stroke must not change the stroke's random draws.
    mrv::seedRandom(777);
    const int32_t expected = mrv::nextRandom();
    mrv::seedRandom(777);
    draw(kGens[0], kGens[0].slots);
    EXPECT_EQ(mrv::nextRandom(), expected);
}

TEST(Generators, DrawRedIntoTheThirdByte) {
    // Pure red ink on black: blue (byte 0) and green stay 0, red rises.
    for (const Gen& g : kGens) {
        if (!g.colourSlot) continue;  // patterns draw in greys
        SCOPED_TRACE(g.name);
        Slots s = g.slots;
        s[g.colourSlot - 3] = 255, s[g.colourSlot - 2] = 0, s[g.colourSlot - 1] = 0;
        std::vector<uint8_t> img = grey(kW, kH, 0);
        ASSERT_TRUE(applyEffect(g.effect, s.data(), static_cast<int32_t>(s.size()), img.data(), kW, kH));
        int red = 0;
        for (size_t i = 0; i < img.size(); i += 4) {
            EXPECT_EQ(img[i], 0);
            EXPECT_EQ(img[i + 1], 0);
            red += img[i + 2] > 0;
        }
        EXPECT_GT(red, 0);
    }
}

TEST(Generators, KindsCombineInkWithThePixelAsDocumented) {
    // Pixel 100 (opaque) under ink 200 at full coverage, and normal at half coverage.
    struct Case {
        int32_t kind;
        double coverage;
        int value, alpha;
    };
    const Case cases[] = {
        {gen::kReplace, 1, 200, 255},    {gen::kAdd, 1, 255, 255},        {gen::kSubtract, 1, 0, 255},
        {gen::kMultiply, 1, 78, 255},    // 100 x 200 / 255 = 78.4
        {gen::kScreen, 1, 222, 255},     // 255 - 155 x 55 / 255 = 221.6
        {gen::kDarken, 1, 100, 255},     {gen::kLighten, 1, 200, 255},    {gen::kDifference, 1, 100, 255},
        {gen::kInvert, 1, 155, 255},     {gen::kOverlay, 1, 157, 255},    // 2 x 100 x 200 / 255 = 156.9
        {gen::kNormal, 1, 200, 255},     {gen::kNormal, 0.5, 150, 255},   // (200 + 100) / 2
        {gen::kErase, 1, 100, 0},        {gen::kErase, 0.25, 100, 191},   // 255 x 0.75 = 191.25
        {gen::kReplace, 0.4, 100, 255},  // below half coverage replace leaves the pixel
        {99, 1, 200, 255},               // unknown kinds draw normally
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        uint8_t px[4] = {100, 100, 100, 255};
        gen::Painter p(px, 1, 1, c.kind, gen::inkFromRgb(200, 200, 200));
        p.put(0, 0, {200, 200, 200}, c.coverage);
        EXPECT_EQ(px[0], c.value);
        EXPECT_EQ(px[3], c.alpha);
    }
    // Normal ink on a transparent pixel shows the ink at the coverage's alpha.
    uint8_t clear[4] = {9, 9, 9, 0};
    gen::Painter p(clear, 1, 1, gen::kNormal, gen::inkFromRgb(0, 0, 0));
    p.put(0, 0, gen::inkFromRgb(30, 20, 10), 0.5);
    EXPECT_EQ(clear[0], 10);  // blue first
    EXPECT_EQ(clear[2], 30);
    EXPECT_EQ(clear[3], 128);  // 127.5 rounded
}

TEST(Generators, RandomColourKindGivesColourWhereNormalGivesGrey) {
    for (const Gen& g : kGens) {
        if (!g.colourSlot) continue;
        SCOPED_TRACE(g.name);
        auto coloured = [](const std::vector<uint8_t>& img) {
            for (size_t i = 0; i < img.size(); i += 4)
                if (img[i] != img[i + 1] || img[i + 1] != img[i + 2]) return true;
            return false;
        };
        EXPECT_FALSE(coloured(draw(g, g.slots)));  // white ink on grey stays grey
        EXPECT_TRUE(coloured(draw(g, with(g.slots, g.kindSlot, gen::kRandomColours))));
    }
}

TEST(Generators, SeamlessPlasmaWrapsAround) {
    // With the seamless flag the last column leads into the first like any
    // neighbouring pair; without it the two edges are unrelated.
    auto seam = [](const std::vector<uint8_t>& img, int32_t w, int32_t h) {
        double wrap = 0, inside = 0;
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* row = &img[static_cast<size_t>(y) * w * 4];
            wrap += std::abs(row[(w - 1) * 4 + 1] - row[1]);
            for (int32_t x = 0; x + 1 < w; ++x) inside += std::abs(row[x * 4 + 1] - row[(x + 1) * 4 + 1]);
        }
        return wrap / h - inside / (h * (w - 1.0));
    };
    const Gen& plasma = kGens[10];
    const int32_t w = 128, h = 64;
    EXPECT_LT(seam(draw(plasma, with(plasma.slots, 12, 1), w, h), w, h), 2.0);
    // Several seeds, as one free plasma can happen to meet itself at its edges.
    double free = 0;
    for (int32_t seed = 1; seed <= 4; ++seed) free += seam(draw(plasma, with(plasma.slots, 3, seed), w, h), w, h);
    EXPECT_GT(free / 4, 5.0);
}

TEST(Generators, AnySlotValuesOnAnyPictureSizeFinish) {
    const int32_t values[] = {0, -1, 1, 40000, -40000, 1000000000, INT_MIN, INT_MAX};
    const int32_t sizes[][2] = {{1, 1}, {1, 7}, {9, 1}, {13, 11}};
    for (const Gen& g : kGens)
        for (const auto& sz : sizes)
            for (int32_t v : values) {
                SCOPED_TRACE(std::string(g.name) + " " + std::to_string(sz[0]) + "x" + std::to_string(sz[1]) + " " +
                             std::to_string(v));
                Slots s(17, v);
                std::vector<uint8_t> img = grey(sz[0], sz[1]);
                EXPECT_TRUE(applyEffect(g.effect, s.data(), 17, img.data(), sz[0], sz[1]));
                // Fewer slots than the generator reads: the rest count as 0.
                EXPECT_TRUE(applyEffect(g.effect, s.data(), 1, img.data(), sz[0], sz[1]));
            }
    // No picture or no slots where slots are claimed: refused.
    std::vector<uint8_t> img = grey(2, 2);
    EXPECT_FALSE(applyEffect(1, nullptr, 3, img.data(), 2, 2));
    EXPECT_FALSE(applyEffect(1, kGens[0].slots.data(), 17, nullptr, 2, 2));
    EXPECT_FALSE(applyEffect(1, kGens[0].slots.data(), 17, img.data(), 0, 2));
}

TEST(Generators, CountsAreHonoured) {
    // One white point of radius 2 (hard edges: the replace kind) on black: a
    // single blob of pixels; ten points cover more of the picture than one.
    const Gen& points = kGens[1];
    auto lit = [](const std::vector<uint8_t>& img) {
        int n = 0;
        for (size_t i = 0; i < img.size(); i += 4) n += img[i] > 60;
        return n;
    };
    Slots one = with(with(points.slots, 4, 1), 12, gen::kReplace);
    const int single = lit(draw(points, one));
    // A disc of radius 2 covers the pixels whose centres lie within about 2 of
    // its centre: 12 or 13 of them, depending on where it falls.
    EXPECT_GE(single, 9);
    EXPECT_LE(single, 16);
    EXPECT_GT(lit(draw(points, with(one, 4, 10))), 4 * single);
    EXPECT_EQ(lit(draw(points, with(one, 4, 0))), 0);
}

TEST(Generators, ScriptsReachThemThroughEffectCommands) {
    // Perlin noise from a script: seed 7, features 20 %, persistence 50 %,
    // white, not turbulent, drawn normally over black; the same script again
    // renders the same picture, another seed another one.
    auto render = [](int32_t seed) {
        const std::string path = std::string(::testing::TempDir()) + "mrv_gen_" + std::to_string(seed) + ".mfx";
        FILE* f = std::fopen(path.c_str(), "wb");
        const std::string text = "effect-script 1\nsize 32 24\nfill 0 0 0 255\neffect 11 " + std::to_string(seed) +
                                 " 20 50 255 255 255 0 0 0 12 0\n";
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        std::vector<uint8_t> img(32 * 24 * 4);
        EXPECT_TRUE(renderScript(path.c_str(), img.data(), 32, 24));
        std::remove(path.c_str());
        return img;
    };
    const auto a = render(7);
    EXPECT_EQ(render(7), a);
    EXPECT_NE(render(8), a);
    int lo = 255, hi = 0;
    for (size_t i = 0; i < a.size(); i += 4) {
        EXPECT_EQ(a[i], a[i + 2]);  // white ink over black: greys
        lo = std::min<int>(lo, a[i]), hi = std::max<int>(hi, a[i]);
    }
    EXPECT_LT(lo, 40);  // the noise is stretched over the whole range
    EXPECT_GT(hi, 215);
}
