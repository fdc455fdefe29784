// Line art and thresholds: the threshold levels, the speck cleaner with its
// load into the current layer, and the per-channel clamp.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <vector>

#include "filter_fixture.h"

using namespace filter_test;

namespace {

TEST(LineArtFilters, BasicThresholdLevels) {
    struct Case {
        int slider;
        Px in, want;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 9}, {255, 255, 255, 9}},            // level 0: everything white
        {1000, {255, 255, 254, 9}, {0, 0, 0, 9}},         // grey 254 < 255: black
        {1000, {255, 255, 255, 9}, {255, 255, 255, 9}},   // pure white stays
        {500, {127, 127, 128, 200}, {0, 0, 0, 200}},      // grey 127 < 127.5
        {500, {128, 128, 127, 200}, {0, 0, 0, 200}},      // grey (128 + 128 + 127) / 3 = 127
        {500, {129, 128, 128, 0}, {255, 255, 255, 0}},    // grey 128
    };
    for (const Case& c : cases) {
        Image im(1, 1, c.in);
        EXPECT_EQ(run(im, "Basic Threshold", settings({c.slider})).at(0, 0), c.want) << c.slider << " " << c.in;
    }
}

TEST(LineArtFilters, ClampFloorsAndCeilings) {
    // f1 only, sliders 0.1, 0.2, 0.9, 0.95: below 25.5 -> 51, above 229.5 -> 242.
    const mrv::FilterSettings s = settings({100, 200, 900, 950}, 0, {1});
    Image im(3, 1);
    im.set(0, 0, {10, 10, 10, 10});
    im.set(1, 0, {240, 240, 240, 240});
    im.set(2, 0, {150, 0, 255, 7});
    const Image out = run(im, "Clamp", s);
    EXPECT_EQ(out.at(0, 0), (Px{51, 10, 10, 10}));
    EXPECT_EQ(out.at(1, 0), (Px{242, 240, 240, 240}));
    EXPECT_EQ(out.at(2, 0), (Px{150, 0, 255, 7}));
    // All four flags, floor value 242 above the ceiling level 127.5: the
    // ceiling test sees the floored value, so 10 -> 242 -> 51; 150 and 255
    // are above the ceiling level (-> 51).
    Image mixed(2, 1);
    mixed.set(0, 0, {10, 150, 255, 100});
    mixed.set(1, 0, {26, 127, 128, 0});
    const Image both = run(mixed, "Clamp", settings({100, 950, 500, 200}, 0, {1, 1, 1, 1}));
    EXPECT_EQ(both.at(0, 0), (Px{51, 51, 51, 100}));
    EXPECT_EQ(both.at(1, 0), (Px{26, 127, 51, 51}));
    // No flag: a plain copy.
    EXPECT_EQ(run(mixed, "Clamp", settings({100, 950, 500, 200})).px, mixed.px);
}

class LineArtCleanerTest : public ::testing::Test {
protected:
    void SetUp() override {
        MRV_CreateImage(nullptr, 3, 3, 8, 0);
        MRV_CreateLayer(1, 3, 3);
        MRV_SetLayer(1);
    }
    void TearDown() override { MRV_DeleteImage(); }
};

TEST_F(LineArtCleanerTest, ThresholdsIntoTheLayerThenRemovesSpecks) {
    // Level 0.5 (127.5), lift 0.8 (204). A lone dark pixel: its box grey is
    // 8 * 255 / 9 = 226, and 226 - 204 > 0: a speck, turned white.
    Image speck(3, 3, {240, 240, 240, 255});
    speck.set(1, 1, {20, 20, 20, 255});
    Image source = speck;
    Image dst(3, 3);
    mrv::runBuiltInFilterOn(source.data(), dst.data(), 3, 3, "Line Art Cleaner", 0, settings({500, 800}));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(dst.at(i % 3, i / 3), (Px{255, 255, 255, 255})) << i;
    // The source received the thresholded image, and so did the current
    // layer, before the speck was cleaned.
    EXPECT_EQ(source.at(1, 1), (Px{0, 0, 0, 255}));
    EXPECT_EQ(source.at(0, 0), (Px{255, 255, 255, 255}));
    std::vector<uint8_t> layer(3 * 3 * 4);
    ASSERT_EQ(MRV_GetRGBA32Layer(layer.data(), 12, 1), 1);
    EXPECT_EQ(layer[(1 * 3 + 1) * 4 + 0], 0);
    EXPECT_EQ(layer[(0 * 3 + 0) * 4 + 0], 255);
}

TEST_F(LineArtCleanerTest, AStrokeIsKept) {
    // A dark middle column: box grey 6 * 255 / 9 = 170, and 170 - 204 < 0:
    // a line, not a speck.
    Image line(3, 3, {240, 240, 240, 255});
    for (int y = 0; y < 3; ++y) line.set(1, y, {20, 20, 20, 255});
    const Image out = run(line, "Line Art Cleaner", settings({500, 800}));
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(out.at(1, y), (Px{0, 0, 0, 255}));
        EXPECT_EQ(out.at(0, y), (Px{255, 255, 255, 255}));
    }
}

TEST(LineArtFilters, CleanerWithoutACanvasStillCleans) {
    // No current layer: the load is skipped, the rest runs.
    Image speck(3, 3, {240, 240, 240, 255});
    speck.set(1, 1, {20, 20, 20, 255});
    const Image out = run(speck, "Line Art Cleaner", settings({500, 800}));
    EXPECT_EQ(out.at(1, 1), (Px{255, 255, 255, 255}));
}

}  // namespace
