// Selection tools: the tolerance forms, the marker colour, shape stamps, the
// wand's eight modes and the fill's six on a small two-region picture, and a
// connected region far too long for a recursive flood.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "engine/engine_state.h"
#include "imaging/working_buffers.h"
#include "platform/imaging/regions.h"
#include "selection/mask_tools.h"

using mrv::engine;

namespace {

TEST(MaskToolForms, TolerancesAndLevels) {
    struct Case { int32_t in, lib, percent; double fraction; };
    // lib = trunc(t * 0.00002 * 195075); percent = t / 500; out-of-range t clamps first.
    const Case cases[] = {{50000, 195075, 100, 1.0}, {25000, 97537, 50, 0.5}, {5000, 19507, 10, 0.1},
                          {103, 401, 0, 0.00206},    {102, 397, 0, 0.00204}, {1, 3, 0, 0.00002},
                          {-7, 0, 0, 0.0},           {90000, 195075, 100, 1.0}};
    for (const Case& c : cases) {
        EXPECT_EQ(mrv::libraryTolerance(c.in), c.lib) << c.in;
        EXPECT_EQ(mrv::percentTolerance(c.in), c.percent) << c.in;
        EXPECT_NEAR(mrv::fractionTolerance(c.in), c.fraction, 1e-12) << c.in;
    }
    // trunc(level * 2.559).
    const std::pair<int32_t, int32_t> levels[] = {{100, 255}, {50, 127}, {39, 99}, {1, 2}, {0, 0}, {-3, 0}, {250, 255}};
    for (auto [level, level8] : levels) EXPECT_EQ(mrv::toolLevel8(level), level8) << level;
}

TEST(MaskToolForms, AbsentColourIsTheSmallestMissingBlueGreenRed) {
    std::vector<uint8_t> img(300 * 4, 0);
    for (int i = 0; i < 256; ++i) img[i * 4] = static_cast<uint8_t>(i);  // every red at green 0, blue 0
    img[5 * 4 + 3] = 77;                                                   // alpha is not part of the colour
    EXPECT_EQ(mrv::findAbsentColour(img.data(), 300, 1), 256u);            // green 1, red 0
    img[5 * 4] = 6;  // red 5 now missing
    EXPECT_EQ(mrv::findAbsentColour(img.data(), 300, 1), 5u);
    // Every red at green 0 and 1, blue 0: the marker has green 2.
    std::vector<uint8_t> two(512 * 4, 0);
    for (int i = 0; i < 512; ++i) {
        two[i * 4] = static_cast<uint8_t>(i & 255);
        two[i * 4 + 1] = static_cast<uint8_t>(i >> 8);
    }
    EXPECT_EQ(mrv::findAbsentColour(two.data(), 32, 16), 0x200u);
    EXPECT_EQ(mrv::findAbsentColour(nullptr, 4, 4), 0u);
}

// A 20 x 12 canvas, layer 2 current.
class MaskTools : public ::testing::Test {
protected:
    static constexpr int kW = 20, kH = 12;
    void SetUp() override {
        MRV_CreateImage(nullptr, kW, kH, 8, 0);
        ASSERT_EQ(MRV_CreateLayer(1, kW, kH), 1);
        ASSERT_EQ(MRV_CreateLayer(2, kW, kH), 1);
        // Layer options outlive the canvas: start every test unlocked.
        MRV_SetLayerOptions(2, 1, 0, 100, "Normal");
        MRV_SetLayer(2);
    }
    void TearDown() override { MRV_DeleteImage(); }
    static uint16_t* mask() { return engine().selection.maskPlane; }
    static void fillMask(uint16_t v) { std::fill(mask(), mask() + kW * kH, v); }
};

TEST_F(MaskTools, RectangleCornersInEitherOrderAndTheHighByteRule) {
    fillMask(0x80FF);
    mask()[0] = 0xFF12;  // outside the shape: high byte 255 opens fully
    MRV_IPLMaskRectangle(10, 10, 3, 2, 100);
    std::vector<uint16_t> first(mask(), mask() + kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool inside = x >= 3 && x <= 10 && y >= 2 && y <= 10;
            const uint16_t want = inside ? 0 : (x == 0 && y == 0 ? 0xFFFF : 0x8000);
            ASSERT_EQ(first[y * kW + x], want) << x << "," << y;
        }
    fillMask(0x80FF);
    mask()[0] = 0xFF12;
    MRV_IPLMaskRectangle(3, 2, 10, 10, 100);
    EXPECT_EQ(std::vector<uint16_t>(mask(), mask() + kW * kH), first);
    // Level 0 opens the shape; level 50 (level8 127) writes (255 - 127) * 256.
    MRV_IPLMaskRectangle(0, 0, 1, 1, 0);
    EXPECT_EQ(mask()[kW + 1], 0xFFFF);
    MRV_IPLMaskRectangle(0, 0, 1, 1, 50);
    EXPECT_EQ(mask()[kW + 1], 0x8000);
    // Partly outside the canvas: clipped.
    MRV_IPLMaskRectangle(15, 8, 40, 30, 100);
    EXPECT_EQ(mask()[kH * kW - 1], 0);
}

TEST_F(MaskTools, EllipseOfAFlatBoxHasRadiusTwo) {
    // x0 = x1 = 5: rx = 2 around x = 7; y 1..11 gives ry = 5 around y = 6.
    MRV_IPLMaskEllipse(5, 1, 5, 11, 100);
    for (int x = 0; x < kW; ++x) EXPECT_EQ(mask()[6 * kW + x], (x >= 5 && x <= 9) ? 0 : 0xFFFF) << x;
    for (int y = 0; y < kH; ++y) EXPECT_EQ(mask()[y * kW + 7], (y >= 1 && y <= 11) ? 0 : 0xFFFF) << y;
    // (x - 7)^2 / 4 + (y - 6)^2 / 25 <= 1: (9, 3) is in (1 + 9/25), (9, 2) is out (1 + 16/25 > 1).
    EXPECT_EQ(mask()[3 * kW + 9], 0xFFFF);  // 4/4 + 9/25 > 1
    EXPECT_EQ(mask()[6 * kW + 9], 0);
    EXPECT_EQ(mask()[4 * kW + 8], 0);       // 1/4 + 4/25 <= 1
}

// The two-region picture: colour A on the left (x < 8), B on the right, a lone
// A pixel at (15, 0) cut off from the left, and a near-A pixel at (8, 5)
// touching the left region (squared distance 400 from A).
constexpr uint8_t kA[4] = {200, 10, 10, 255};
constexpr uint8_t kNearA[4] = {220, 10, 10, 255};
constexpr uint8_t kB[4] = {10, 10, 200, 255};

class TwoRegions : public MaskTools {
protected:
    void SetUp() override {
        MaskTools::SetUp();
        picture.assign(kW * kH * 4, 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) std::memcpy(at(x, y), x < 8 ? kA : kB, 4);
        std::memcpy(at(15, 0), kA, 4);
        std::memcpy(at(8, 5), kNearA, 4);
        load();
    }
    uint8_t* at(int x, int y) { return &picture[(y * kW + x) * 4]; }
    void load(int n = 2) { MRV_LoadRGBA32Layer(picture.data(), kW * 4, n, 0, 0, kW, kH, 0); }
    // Pixels whose weight is 0 after a wand at level 100.
    static std::set<int> selected() {
        std::set<int> s;
        for (int i = 0; i < kW * kH; ++i)
            if (mask()[i] == 0) s.insert(i);
        return s;
    }
    static std::set<int> leftRegion() {
        std::set<int> s;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < 8; ++x) s.insert(y * kW + x);
        return s;
    }
    std::vector<uint8_t> picture;
};

TEST_F(TwoRegions, WandModes) {
    std::set<int> left = leftRegion(), leftAndLone = left, leftAndNear = left, every;
    leftAndLone.insert(15);
    leftAndNear.insert(5 * kW + 8);
    std::set<int> allA = leftAndLone;
    allA.insert(5 * kW + 8);
    for (int i = 0; i < kW * kH; ++i) every.insert(i);
    struct Case { const char* mode; int32_t tolerance; std::set<int> want; };
    const Case cases[] = {
        {"Connected", 0, left},
        {"Connected", 102, left},           // Tlib 397 < 400
        {"Connected", 103, leftAndNear},    // Tlib 401
        {"Non-connected", 0, leftAndLone},
        {"Non-connected", 103, allA},
        {"Color Range", 5000, allA},        // percent 10: T = 25 >= 20
        {"Color Range", 3000, leftAndLone}, // percent 6: T = 15 < 20
        {"Luminance Range", 50000, every},
        {"Hue Range", 0, allA},             // near-A has A's hue
        {"HSL Range", 50000, every},
        {"connected", 50000, {}},           // names match case and all
        {"Connected ", 50000, {}},
    };
    for (const Case& c : cases) {
        fillMask(0xFFFF);
        MRV_IPLMaskWand(0, 0, c.tolerance, 100, c.mode);
        EXPECT_EQ(selected(), c.want) << c.mode << " " << c.tolerance;
        EXPECT_FALSE(mrv::workingBuffer(mrv::WorkingBufferId::kSrc32)) << c.mode;
    }
    // The level: 39 gives level8 99, weight (255 - 99) * 256.
    fillMask(0xFFFF);
    MRV_IPLMaskWand(0, 0, 0, 39, "Connected");
    EXPECT_EQ(mask()[0], (255 - 99) * 256);
    EXPECT_EQ(mask()[15], 0xFFFF);
}

TEST_F(TwoRegions, AlphaWandModesOnlyAboveTheBackground) {
    // Alpha 255 on the left and at (15, 0), 64 elsewhere.
    for (int y = 0; y < kH; ++y)
        for (int x = 8; x < kW; ++x) at(x, y)[3] = 64;
    at(15, 0)[3] = 255;
    load(2);
    load(1);
    std::set<int> left = leftRegion(), leftAndLone = left;
    leftAndLone.insert(15);
    fillMask(0xFFFF);
    MRV_IPLMaskWand(0, 0, 0, 100, "Alpha Connected");
    EXPECT_EQ(selected(), left);
    fillMask(0xFFFF);
    MRV_IPLMaskWand(0, 0, 0, 100, "Alpha Non-connected");
    EXPECT_EQ(selected(), leftAndLone);
    MRV_SetLayer(1);
    fillMask(0xFFFF);
    MRV_IPLMaskWand(0, 0, 0, 100, "Alpha Connected");
    EXPECT_TRUE(selected().empty());
    // Seeds outside the canvas do nothing.
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{kW, 0}, std::pair{0, kH}}) {
        MRV_IPLMaskWand(x, y, 50000, 100, "Non-connected");
        MRV_IPLFloodFill(1, 2, 3, x, y, 50000, "Paint Non-connected");
    }
    EXPECT_TRUE(selected().empty());
}

// Layer n's pixels in 8 bits.
std::vector<uint8_t> layer8(int n) {
    std::vector<uint8_t> out(20 * 12 * 4);
    MRV_GetRGBA32Layer(out.data(), 20 * 4, n);
    return out;
}

TEST_F(TwoRegions, FillModesPaintOrErase) {
    const uint8_t green[4] = {0, 255, 0, 255};
    const uint8_t clear[4] = {0, 0, 0, 0};
    std::set<int> left = leftRegion(), leftAndLone = left;
    leftAndLone.insert(15);
    struct Case { const char* mode; int layer; std::set<int> region; const uint8_t* becomes; };
    const Case cases[] = {
        {"Paint Connected", 2, left, green},
        {"Erase Connected", 2, left, clear},
        {"Erase Connected", 1, left, green},  // the background cannot become transparent
        {"Paint Non-connected", 2, leftAndLone, green},
        {"Erase Non-connected", 2, leftAndLone, clear},
        {"Erase Non-connected", 1, leftAndLone, green},
        {"Paint Alpha Non-Connected", 2, std::set<int>{}, green},  // every alpha is 255: all of it
        {"Paint Alpha Connected", 1, std::set<int>{}, nullptr},    // not on the background
        {"Paint connected", 2, std::set<int>{}, nullptr},          // unknown name
    };
    for (const Case& c : cases) {
        load(c.layer);
        MRV_SetLayer(c.layer);
        MRV_IPLFloodFill(0, 255, 0, 0, 0, 0, c.mode);
        const std::vector<uint8_t> got = layer8(c.layer);
        const bool everything = c.becomes && c.region.empty();
        for (int i = 0; i < kW * kH; ++i) {
            const uint8_t* want = (everything || c.region.count(i)) ? c.becomes : &picture[i * 4];
            ASSERT_EQ(std::memcmp(&got[i * 4], want, 4), 0) << c.mode << " layer " << c.layer << " pixel " << i;
        }
        EXPECT_FALSE(mrv::workingBuffer(mrv::WorkingBufferId::kSrc32));
    }
}

TEST_F(TwoRegions, FillHonoursTheMaskAndTheAlphaLock) {
    MRV_IPLMaskRectangle(0, 0, 3, 11, 100);  // protect x 0..3 of the left region
    MRV_IPLFloodFill(0, 255, 0, 6, 6, 0, "Paint Connected");
    std::vector<uint8_t> got = layer8(2);
    EXPECT_EQ(std::memcmp(&got[0], kA, 4), 0);
    EXPECT_EQ(got[(6 * kW + 6) * 4 + 1], 255);
    // An alpha-locked layer cannot be erased; it keeps its colours too.
    MRV_IPLMaskRectangle(0, 0, 3, 11, 0);
    load(2);
    MRV_SetLayerOptions(2, 1, 1, 100, "Normal");
    MRV_IPLFloodFill(0, 255, 0, 6, 6, 0, "Erase Connected");
    EXPECT_EQ(layer8(2), picture);
}

TEST_F(TwoRegions, PaintAlphaConnectedFollowsTheAlphaRegion) {
    for (int y = 0; y < kH; ++y)
        for (int x = 8; x < kW; ++x) at(x, y)[3] = 64;
    at(15, 0)[3] = 255;
    load(2);
    MRV_IPLFloodFill(1, 2, 3, 0, 0, 0, "Paint Alpha Connected");
    const std::vector<uint8_t> got = layer8(2);
    const uint8_t painted[4] = {1, 2, 3, 255};
    for (int i = 0; i < kW * kH; ++i) {
        const bool in = (i % kW) < 8;
        ASSERT_EQ(std::memcmp(&got[i * 4], in ? painted : &picture[i * 4], 4), 0)
            << i << ": " << int(got[i * 4]) << " " << int(got[i * 4 + 1]) << " " << int(got[i * 4 + 2]) << " "
            << int(got[i * 4 + 3]);
    }
}

TEST(MaskToolRegions, ColourFromRegionMap) {
    MRV_CreateImage(nullptr, 3, 2, 8, 0);
    std::vector<uint8_t> img(3 * 2 * 4, 9);
    const uint8_t map[6] = {1, 0, 2, 0, 1, 1};
    MRV_ColorRGBA32FromFloodMask(img.data(), map, 0x101, 0x202, 0x303, 0x404);  // low bytes only
    for (int i = 0; i < 6; ++i) {
        const bool in = map[i] == 1;
        EXPECT_EQ(img[i * 4 + 0], in ? 1 : 9) << i;
        EXPECT_EQ(img[i * 4 + 3], in ? 4 : 9) << i;
    }
    MRV_ColorRGBA32FromFloodMask(nullptr, map, 0, 0, 0, 0);
    MRV_ColorRGBA32FromFloodMask(img.data(), nullptr, 0, 0, 0, 0);
    MRV_DeleteImage();
}

TEST(MaskToolRegions, LongSerpentineRegionFloodsWithoutRecursion) {
    // A 1-pixel corridor snaking through a 4000 x 4000 grey picture: walls on
    // odd rows with one gap alternating between the ends. Its 8 million
    // pixels form a single path, the deepest case for a recursive flood.
    constexpr int32_t n = 4000;
    std::vector<uint8_t> img(static_cast<size_t>(n) * n, 0), map(static_cast<size_t>(n) * n, 7);
    size_t corridor = 0;
    for (int32_t y = 0; y < n; ++y) {
        if (y % 2 == 0) {
            corridor += n;
            continue;
        }
        std::fill_n(&img[static_cast<size_t>(y) * n], n, uint8_t{255});
        const int32_t gap = (y / 2) % 2 == 0 ? n - 1 : 0;
        img[static_cast<size_t>(y) * n + gap] = 0;
        ++corridor;
    }
    ASSERT_TRUE(mrv::platform::floodRegionMap(img.data(), n, n, 1, n, 0, 0, 0, mrv::platform::kConnect4, map.data(), n));
    size_t count = 0;
    for (uint8_t m : map) count += m;
    EXPECT_EQ(count, corridor);
    EXPECT_EQ(map[static_cast<size_t>(n - 2) * n + 5], 1);  // the far end is reached
    EXPECT_EQ(map[static_cast<size_t>(1) * n + 5], 0);      // walls are not
}

TEST(MaskToolRegions, EightConnectivityCrossesCorners) {
    // Diagonal pixels of 0 on 255: 4-connected the seed stays alone.
    const uint8_t img[9] = {0, 255, 255, 255, 0, 255, 255, 255, 0};
    uint8_t map[9];
    ASSERT_TRUE(mrv::platform::floodRegionMap(img, 3, 3, 1, 3, 0, 0, 0, mrv::platform::kConnect4, map, 3));
    EXPECT_EQ(map[0] + map[4] + map[8], 1);
    ASSERT_TRUE(mrv::platform::floodRegionMap(img, 3, 3, 1, 3, 0, 0, 0, mrv::platform::kConnect8, map, 3));
    EXPECT_EQ(map[0] + map[4] + map[8], 3);
    EXPECT_EQ(map[1], 0);
    EXPECT_FALSE(mrv::platform::floodRegionMap(img, 3, 3, 1, 3, 3, 0, 0, mrv::platform::kConnect4, map, 3));
    EXPECT_FALSE(mrv::platform::floodRegionMap(img, 3, 3, 1, 3, 0, 0, 0, 5, map, 3));
}

}  // namespace
