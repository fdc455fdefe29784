// The numbered distortions and local effects of the effect-script library:
// identity parameters, exact hand-worked cases, every channel moving alike,
// seeds, threaded runs and refusals.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "core/random.h"
#include "platform/effect_script/effect_script.h"
#include "platform/effect_script/warp_sampler.h"

using namespace mrv::platform;

namespace {

using Image = std::vector<uint8_t>;

// A picture whose four channels differ and vary in both directions.
Image busy(int32_t w, int32_t h) {
    Image img(static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &img[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>((x * 37 + y * 11) % 256);
            p[1] = static_cast<uint8_t>((x * 5 + y * 53) % 256);
            p[2] = static_cast<uint8_t>((x * y * 7 + 13) % 256);
            p[3] = static_cast<uint8_t>(x % 3 == 0 ? 255 : 40 + y * 9 % 200);
        }
    return img;
}

// The same value in all four channels: a plane carried through every channel.
Image plane(int32_t w, int32_t h) {
    Image img(static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            std::memset(&img[(static_cast<size_t>(y) * w + x) * 4], (x * 29 + y * 67 + (x ^ y) * 5) % 256, 4);
    return img;
}

// Column value 10 x in every channel.
Image columns(int32_t w, int32_t h) {
    Image img(static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) std::memset(&img[(static_cast<size_t>(y) * w + x) * 4], 10 * x, 4);
    return img;
}

uint8_t at(const Image& img, int32_t w, int32_t x, int32_t y, int c = 0) {
    return img[(static_cast<size_t>(y) * w + x) * 4 + c];
}

bool run(int32_t effect, std::vector<int32_t> slots, Image& img, int32_t w, int32_t h) {
    return applyEffect(effect, slots.data(), static_cast<int32_t>(slots.size()), img.data(), w, h);
}

struct Case {
    int32_t effect;
    std::vector<int32_t> slots;  // from slot 3
};

// Every warp with moderate values that do change a picture.
const Case kWarps[] = {
    {6, {200, 100, 100, 0, 0}},      {6, {360, 60, 140, 0, 1}},     {13, {6, 5, 2, 3, 1, 0, 1}},
    {16, {30, 2, 0, 45}},            {16, {25, 3, 1, 0}},        {49, {3, 2, 1, 0}},
    {49, {3, 2, 2, 0}},              {49, {8, 6, 5, 0}},         {49, {8, 6, 4, 2}},
    {50, {250, 300, -200, 0, 0}},    {50, {40, 0, 0, 0, 1}},     {52, {4}},
    {54, {30, 0}},                   {54, {-12, 25}},            {17, {3, 2}},
    {18, {8, 6}},                    {22, {4}},                  {25, {2}},
    {26, {1}},                       {39, {77, 5, 2}},           {56, {5, 20, 8, 30, 1, 0, 1}},
};

}  // namespace

TEST(ScriptWarps, IdentityValuesKeepThePicture) {
    const int32_t w = 17, h = 11;
    const Case identities[] = {
        {6, {0, 100, 100}},    {6, {0, 40, 30, 0, 1}},    {13, {10, 10, 0, 0, 3, 3, 1}}, {13, {0, 0, 5, 5}},
        {16, {0, 5, 0, 30}},   {16, {40, 0, 1, 0}},     {49, {0, 0, 1, 0}},            {49, {0, 0, 2, 0}},
        {49, {17, 22, 1, 0}},  {50, {100, 500, 500}},   {54, {0, 0}},                  {17, {1, 1}},
        {17, {0, 0}},
    };
    for (const Case& c : identities) {
        SCOPED_TRACE(c.effect);
        Image img = busy(w, h);
        const Image before = img;
        ASSERT_TRUE(run(c.effect, c.slots, img, w, h));
        EXPECT_EQ(img, before);
    }
}

TEST(ScriptWarps, EveryChannelMovesAlike) {
    // A plane carried in one channel (alpha in red) must land where the colours land.
    const int32_t w = 23, h = 15;
    for (const Case& c : kWarps) {
        SCOPED_TRACE(::testing::Message() << c.effect << " slot3=" << c.slots[0]);
        Image img = plane(w, h);
        const Image before = img;
        ASSERT_TRUE(run(c.effect, c.slots, img, w, h));
        EXPECT_NE(img, before);
        for (size_t i = 0; i < img.size(); i += 4)
            for (int ch = 1; ch < 4; ++ch) ASSERT_EQ(img[i + ch], img[i]) << "pixel " << i / 4;
    }
}

TEST(ScriptWarps, ThreadedBandsMatchAPlainRun) {
    const int32_t w = 900, h = 640;  // large enough for several bands
    const Image start = busy(w, h);
    for (const Case& c : kWarps) {
        SCOPED_TRACE(c.effect);
        Image plain = start, threaded = start;
        setWarpThreads(1);
        ASSERT_TRUE(run(c.effect, c.slots, plain, w, h));
        setWarpThreads(4);
        ASSERT_TRUE(run(c.effect, c.slots, threaded, w, h));
        setWarpThreads(0);
        EXPECT_EQ(plain, threaded);
    }
}

TEST(ScriptWarps, OffsetAndMirrorTilingMoveByTheSlots) {
    const int32_t w = 8, h = 3;
    Image img = columns(w, h);
    ASSERT_TRUE(run(49, {3, 1, 1, 0}, img, w, h));  // the column 3 comes to the left edge
    for (int32_t x = 0; x < w; ++x) EXPECT_EQ(at(img, w, x, 0), 10 * ((x + 3) % w)) << x;
    img = columns(w, h);
    ASSERT_TRUE(run(49, {3, 0, 2, 0}, img, w, h));  // past the right edge the picture comes back mirrored
    const int expect[8] = {30, 40, 50, 60, 70, 70, 60, 50};
    for (int32_t x = 0; x < w; ++x) EXPECT_EQ(at(img, w, x, 0), expect[x]) << x;
}

TEST(ScriptWarps, SineDistortionShiftsRowsByTheSine) {
    // Wavelength 4 down the picture, amplitude 2: row 1 shifts by +2, row 3 by -2.
    const int32_t w = 8, h = 4;
    Image img = columns(w, h);
    ASSERT_TRUE(run(13, {0, 4, 2, 0, 0, 0, 1}, img, w, h));
    for (int32_t x = 0; x < w; ++x) {
        EXPECT_EQ(at(img, w, x, 0), 10 * x);
        EXPECT_EQ(at(img, w, x, 1), 10 * ((x + 2) % w));
        EXPECT_EQ(at(img, w, x, 2), 10 * x);
        EXPECT_EQ(at(img, w, x, 3), 10 * ((x + 6) % w));
    }
}

TEST(ScriptWarps, WavesMovePointsOnCircles) {
    // One wave over 8 pixels, amplitude 1 pixel, towards the right: x moves by sin(2 pi x / 8).
    const int32_t w = 8, h = 2;
    Image img = columns(w, h);
    ASSERT_TRUE(run(16, {10, 1, 1, 0}, img, w, h));
    EXPECT_EQ(at(img, w, 0, 0), 0);
    EXPECT_EQ(at(img, w, 2, 0), 30);  // 2 + 1
    EXPECT_EQ(at(img, w, 4, 0), 40);
    EXPECT_EQ(at(img, w, 6, 0), 50);  // 6 - 1
    // 1 + 0.7071: weight round(0.7071 x 256) = 181 of 20, 75 of 10: 4370 / 256 = 17.07 -> 17
    EXPECT_EQ(at(img, w, 1, 0), 17);
}

TEST(ScriptWarps, ZoomShrinksAboutTheCentre) {
    const int32_t w = 8, h = 1;
    Image img = columns(w, h);
    ASSERT_TRUE(run(50, {50, 0, 0, 0, 0}, img, w, h));
    // Output x reads 4 + (x + 0.5 - 4) x 2 - 0.5: x = 0 reads -3.5 (transparent), x = 3 reads 2.5.
    EXPECT_EQ(at(img, w, 0, 0), 0);
    EXPECT_EQ(at(img, w, 0, 0, 3), 0);
    EXPECT_EQ(at(img, w, 3, 0), 25);  // (20 + 30) / 2, rounded as (6400 x 256 + 32768) >> 16
    img = columns(w, h);
    ASSERT_TRUE(run(50, {50, 0, 0, 0, 1}, img, w, h));
    EXPECT_EQ(at(img, w, 0, 0), 45);  // -3.5 wraps between columns 4 and 5
}

TEST(ScriptWarps, SeamlessBordersMeetLikeTheMiddle) {
    // 8 x 1, margin 3: the weight of the picture itself is dist x 256 / 3 from the
    // border, the rest comes from the picture rolled by 4.
    const int32_t w = 8, h = 1;
    Image img = columns(w, h);
    ASSERT_TRUE(run(52, {100}, img, w, h));
    const int expect[8] = {40, 37, 33, 30, 40, 37, 33, 30};
    for (int32_t x = 0; x < w; ++x) EXPECT_EQ(at(img, w, x, 0), expect[x]) << x;
}

TEST(ScriptWarps, TiltRecedesTheRightEdge) {
    const int32_t w = 20, h = 20;
    Image img = busy(w, h);
    for (size_t i = 3; i < img.size(); i += 4) img[i] = 255;
    ASSERT_TRUE(run(54, {20, 0}, img, w, h));  // the right edge shrinks to 20 x 20 / 40 = 10 pixels high
    EXPECT_EQ(at(img, w, w - 1, 0, 3), 0);
    EXPECT_EQ(at(img, w, w - 1, h - 1, 3), 0);
    EXPECT_EQ(at(img, w, w - 1, h / 2, 3), 255);
    EXPECT_EQ(at(img, w, 0, 0, 3), 255);  // the left edge stays full height
    EXPECT_EQ(at(img, w, 0, h - 1, 3), 255);
}

TEST(ScriptWarps, TwirlTurnsTheMiddleAndKeepsTheCorners) {
    const int32_t w = 21, h = 21;
    Image img = busy(w, h);
    const Image before = img;
    ASSERT_TRUE(run(6, {180, 100, 100}, img, w, h));
    // Corners lie outside the circle; the centre pixel turns about itself.
    for (auto [x, y] : {std::pair{0, 0}, {20, 0}, {0, 20}, {20, 20}, {10, 10}})
        for (int c = 0; c < 4; ++c) EXPECT_EQ(at(img, w, x, y, c), at(before, w, x, y, c));
    EXPECT_NE(img, before);
}

TEST(ScriptWarps, KaleidoscopeAndCarpetAreSymmetric) {
    const int32_t w = 9, h = 9;
    Image img = plane(w, h);
    ASSERT_TRUE(run(49, {4, 4, 4, 0}, img, w, h));  // 8 mirrored wedges about the middle pixel
    for (int32_t a = -4; a <= 4; ++a)
        for (int32_t b = -4; b <= 4; ++b) {
            EXPECT_NEAR(at(img, w, 4 + a, 4 + b), at(img, w, 4 - a, 4 + b), 1) << a << "," << b;
            EXPECT_NEAR(at(img, w, 4 + a, 4 + b), at(img, w, 4 + b, 4 + a), 1) << a << "," << b;
        }
    Image rug = plane(16, 16);
    ASSERT_TRUE(run(18, {8, 8}, rug, 16, 16));
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const int32_t u = x % 8, v = y % 8, tx = x - u, ty = y - v;
            EXPECT_EQ(at(rug, 16, x, y), at(rug, 16, tx + 7 - u, y)) << x << "," << y;
            EXPECT_EQ(at(rug, 16, x, y), at(rug, 16, x, ty + 7 - v)) << x << "," << y;
            EXPECT_EQ(at(rug, 16, x, y), at(rug, 16, tx + v, ty + u)) << x << "," << y;
        }
}

TEST(ScriptWarps, DividerMirrorsEveryOtherPanel) {
    const int32_t w = 6, h = 1;
    Image img = columns(w, h);
    ASSERT_TRUE(run(17, {3, 1}, img, w, h));  // panels 0-1, 2-3, 4-5; the middle one mirrored
    const int expect[6] = {0, 10, 30, 20, 40, 50};
    for (int32_t x = 0; x < w; ++x) EXPECT_EQ(at(img, w, x, 0), expect[x]) << x;
}

TEST(ScriptLocalEffects, MaximumAndMinimumGrowAndShrinkABrightSpotByTheRadius) {
    const int32_t w = 9, h = 9;
    struct MorphCase {
        int32_t effect, radius;
        int32_t lo, hi;  // the spot before: a square lo..hi
        int32_t expectLo, expectHi;
    };
    const MorphCase cases[] = {
        {25, 1, 4, 4, 3, 5}, {25, 2, 4, 4, 2, 6}, {25, 3, 0, 0, 0, 3},  // clipped at the border
        {26, 1, 2, 6, 3, 5}, {26, 2, 2, 6, 4, 4}, {26, 3, 2, 6, 9, -1},  // gone
    };
    for (const MorphCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.effect << " r=" << c.radius);
        Image img(w * h * 4, 10);
        for (int32_t y = c.lo; y <= c.hi; ++y)
            for (int32_t x = c.lo; x <= c.hi; ++x) std::memset(&img[(y * w + x) * 4], 200, 4);
        ASSERT_TRUE(run(c.effect, {c.radius}, img, w, h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const bool in = x >= c.expectLo && x <= c.expectHi && y >= c.expectLo && y <= c.expectHi;
                for (int ch = 0; ch < 4; ++ch) ASSERT_EQ(at(img, w, x, y, ch), in ? 200 : 10) << x << "," << y;
            }
    }
}

TEST(ScriptLocalEffects, EdgeFindsAStepAndKeepsAlpha) {
    const int32_t w = 8, h = 3;
    Image img(w * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &img[(y * w + x) * 4];
            p[0] = p[1] = p[2] = x < 4 ? 0 : 255;
            p[3] = 77;
        }
    ASSERT_TRUE(run(19, {64, 0, 0}, img, w, h));
    // Beside the step the Sobel difference is 4 x 255, magnitude 1020 / 4 = 255, times 64 / 64.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int expect = (x == 3 || x == 4) ? 255 : 0;
            for (int c = 0; c < 3; ++c) EXPECT_EQ(at(img, w, x, y, c), expect) << x << "," << y;
            EXPECT_EQ(at(img, w, x, y, 3), 77);
        }
}

TEST(ScriptLocalEffects, ColorizeKeepsLuminance) {
    // Grey tint (saturation 0) at full strength: red 200, green 100, blue 50 has
    // luminance (299 x 200 + 587 x 100 + 114 x 50 + 500) / 1000 = 124.
    Image img = {50, 100, 200, 99};  // blue first
    ASSERT_TRUE(run(28, {0, 0, 255}, img, 1, 1));
    EXPECT_EQ(img, (Image{124, 124, 124, 99}));
    // A saturated tint: the pixel's luminance stays within rounding.
    img = {50, 100, 200, 99};
    ASSERT_TRUE(run(28, {170, 255, 255}, img, 1, 1));  // blue
    EXPECT_GT(img[0], img[2]);
    EXPECT_NEAR((299 * img[2] + 587 * img[1] + 114 * img[0]) / 1000.0, 124, 1.5);
    EXPECT_EQ(img[3], 99);
}

TEST(ScriptLocalEffects, BumpKeepsFlatAreasAndShadesSlopes) {
    const int32_t w = 10, h = 10;
    Image flat(w * h * 4, 100);
    ASSERT_TRUE(run(27, {128, 45, 10}, flat, w, h));  // flat: light factor 1, then + 25.5
    for (size_t i = 0; i < flat.size(); ++i) ASSERT_EQ(flat[i], i % 4 == 3 ? 100 : 126) << i;
    // Light at 45 degrees. Depth 13: a slope of 20 levels a pixel tilts the normal by 20 x 13 / 256 = 1.016. A ramp
    // rising to the right faces the light from the top left: (0.508 + 0.707) / 1.425
    // against 0.707 flat, factor 1.206; falling to the right: (-0.508 + 0.707) / 1.425,
    // factor 0.198.
    Image ramp = columns(w, h);
    ASSERT_TRUE(run(27, {13, 45, 0}, ramp, w, h));
    EXPECT_EQ(at(ramp, w, 5, 5), 60);  // 50 x 1.206 = 60.3
    EXPECT_EQ(at(ramp, w, 5, 5, 3), 50);
    Image falling(w * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) std::memset(&falling[(y * w + x) * 4], 10 * (w - 1 - x), 4);
    ASSERT_TRUE(run(27, {13, 45, 0}, falling, w, h));
    EXPECT_EQ(at(falling, w, 5, 5), 8);  // 40 x 0.198 = 7.9
}

TEST(ScriptLocalEffects, VoxelLightsAndShadesTheBevels) {
    const int32_t w = 4, h = 4;
    Image img(w * h * 4, 100);
    ASSERT_TRUE(run(22, {4}, img, w, h));
    // Bevel 1: 255 (100 / 255)^0.6 = 145.4 on the top-left faces, 255 (100 / 255)^1.8 = 47.3 on the others.
    EXPECT_EQ(at(img, w, 0, 0), 145);
    EXPECT_EQ(at(img, w, 2, 0), 145);
    EXPECT_EQ(at(img, w, 3, 3), 47);
    EXPECT_EQ(at(img, w, 3, 1), 47);
    EXPECT_EQ(at(img, w, 1, 1), 100);
    EXPECT_EQ(at(img, w, 2, 2), 100);
}

TEST(ScriptLocalEffects, SeedsRepeatAndDifferAndLeaveTheEngineSequence) {
    const int32_t w = 40, h = 30;
    for (int32_t effect : {39, 56}) {
        SCOPED_TRACE(effect);
        auto once = [&](int32_t seed) {
            Image img = busy(w, h);
            const std::vector<int32_t> slots =
                effect == 39 ? std::vector<int32_t>{seed, 8, 3} : std::vector<int32_t>{seed, 30, 25, 40, 0, 0, 1};
            mrv::seedRandom(99);
            EXPECT_TRUE(run(effect, slots, img, w, h));
            EXPECT_EQ(mrv::nextRandom(), (static_cast<int32_t>((99u * 214013u + 2531011u) >> 16) & 0x7FFF));
            return img;
        };
        EXPECT_EQ(once(5), once(5));
        EXPECT_NE(once(5), once(6));
    }
}

TEST(ScriptEffects, RefusalsLeaveTheImage) {
    const int32_t w = 6, h = 5;
    const Case refused[] = {
        {7, {1, 2, 3}},  {100, {1}},      {-1, {}},     {6, {90, 0, 1}}, {13, {-1, 4, 2, 2}}, {16, {10, -1}},
        {49, {0, 0, 0}}, {50, {0}},       {50, {-100}}, {52, {0}},       {18, {1, 5}},        {22, {1}},
        {25, {0}},       {26, {-3}},      {27, {10, 0}}, {27, {-1, 1}},  {39, {1, 1, 3}},     {39, {1, 5, -1}},
        {56, {1, 0, 20}}, {56, {1, 10, 0}}, {17, {-1, 2}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.effect);
        Image img = busy(w, h);
        const Image before = img;
        EXPECT_FALSE(applyEffect(c.effect, c.slots.data(), static_cast<int32_t>(c.slots.size()), img.data(), w, h));
        EXPECT_EQ(img, before);
    }
    // Seamless needs room for a margin on one side at least.
    Image tiny = busy(3, 3);
    const Image tinyBefore = tiny;
    EXPECT_FALSE(run(52, {5}, tiny, 3, 3));
    EXPECT_EQ(tiny, tinyBefore);
}

TEST(ScriptEffects, ThinPicturesAndWildSlotsNeverCrash) {
    const int32_t numbers[] = {6, 13, 16, 17, 18, 19, 22, 25, 26, 27, 28, 39, 49, 50, 52, 54, 56};
    const int32_t wild[] = {INT32_MIN, -100000, -1, 0, 1, 2, 3, 100000, INT32_MAX};
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {1, 7}, {7, 1}, {2, 2}};
    for (auto [w, h] : sizes)
        for (int32_t n : numbers)
            for (int32_t v : wild) {
                Image img = busy(w, h);
                std::vector<int32_t> slots(8, v);
                if (n == 39 || n == 56) slots[0] = 3;  // the seed slot, then wild sizes
                run(n, slots, img, w, h);
                slots.assign({v, 1, 1, 1, v, v, 1});
                run(n, slots, img, w, h);
                EXPECT_EQ(img.size(), static_cast<size_t>(w) * h * 4);
            }
}
