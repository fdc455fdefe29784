// The example scripts of data/filters (the ones docs/filter-scripts.md shows)
// run on the 4 x 4 picture.
#include <gmock/gmock.h>

#include "fixture.h"

using namespace scripting_test;

namespace {

class Examples : public ScriptCanvas {
protected:
    std::string example(const char* name) { return std::string(MORVANE_TEST_DATA) + "/filters/" + name; }
};

TEST_F(Examples, InvertComplementsEveryChannelAndKeepsAlpha) {
    const std::vector<uint8_t> before(src(), src() + kW * kH * 4);
    runFile(example("invert.lua"));
    ASSERT_EQ(lastError(), "");
    const std::vector<uint16_t> layer = layerPixels();
    for (int i = 0; i < kW * kH; ++i) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(layer[i * 4 + c], (255 - before[i * 4 + c]) << 8) << i << "/" << c;
        EXPECT_EQ(layer[i * 4 + 3], before[i * 4 + 3] << 8) << i;
    }
}

TEST_F(Examples, HueShiftTurnsColoursAndLeavesGreys) {
    uint8_t* red = srcPixel(0, 0);
    red[0] = 255, red[1] = 0, red[2] = 0, red[3] = 255;
    uint8_t* grey = srcPixel(1, 0);
    grey[0] = grey[1] = grey[2] = 77, grey[3] = 255;
    const int32_t sliders[6] = {500, 0, 0, 0, 0, 0};  // half a turn, saturation kept
    runFile(example("hue_shift.lua"), sliders);
    ASSERT_EQ(lastError(), "");
    const std::vector<uint16_t> layer = layerPixels();
    // Red (hue 0) turned by 180 degrees is cyan.
    EXPECT_EQ(std::vector<uint16_t>(layer.begin(), layer.begin() + 4),
              (std::vector<uint16_t>{0, 65280, 65280, 65280}));
    EXPECT_EQ(std::vector<uint16_t>(layer.begin() + 4, layer.begin() + 8),
              (std::vector<uint16_t>{77 << 8, 77 << 8, 77 << 8, 65280}));
}

TEST_F(Examples, VignetteDarkensTheCornersThroughMerge) {
    // Over the white layer: a corner gets grey 1 - 0.6 = 0.4, trunc(0.4 * 255) = 102,
    // multiplied onto white (the kernel works in floats: one step either way);
    // the centre pixels (d^2 = 1/9) get trunc((1 - 0.6 / 9) * 255) = 238.
    runFile(example("vignette.lua"));
    ASSERT_EQ(lastError(), "");
    const std::vector<uint16_t> layer = layerPixels();
    EXPECT_NEAR(layer[0] >> 8, 102, 1);
    EXPECT_NEAR(layer[((kH - 1) * kW + kW - 1) * 4] >> 8, 102, 1);
    EXPECT_NEAR(layer[(1 * kW + 1) * 4] >> 8, 238, 1);
    // The final write-back lays exactly what merge left (copied with half a step).
    for (int i = 0; i < kW * kH * 4; ++i) {
        ASSERT_EQ(dst()[i], src()[i]) << i;
        ASSERT_EQ(layer[i], dst()[i] << 8) << i;
    }
}

TEST_F(Examples, RecordStrokesWritesAPaintScript) {
    MRV_SetColor(255, 0, 0);
    runFile(example("record_strokes.lua"));
    ASSERT_EQ(lastError(), "");
    const std::string text = readFile(dir + "scripts/luapaint.srp");
    EXPECT_THAT(text, ::testing::StartsWith("1554\r\nDescription\r\n1\r\n \r\nRandomSeed\r\n1234\r\n"
                                            "SelectBrush\r\nRound\r\nSoft\r\n1\r\nSetBrushSize\r\n12\r\n"
                                            "SetBrushOpacity\r\n80\r\nSetColor\r\n255\r\n0\r\n0\r\n"
                                            "DrawStart\r\n0\r\n0\r\n-1\r\nSmoothPlot2\r\n0\r\n0\r\n0\r\n1\r\n0\r\n"
                                            // first point of the spiral: the centre (2, 2), pressure 1
                                            "SmoothPlot2\r\n2\r\n2\r\n1\r\n0\r\n0\r\n"));
    EXPECT_THAT(text, ::testing::EndsWith("SmoothPlot2\r\n0\r\n0\r\n0\r\n0\r\n1\r\nDrawStop\r\n1\r\n"
                                          "Dab\r\n2\r\n2\r\n1\r\nScriptEnd\r\n"));
    size_t points = 0;
    for (size_t at = text.find("SmoothPlot2"); at != std::string::npos; at = text.find("SmoothPlot2", at + 1))
        ++points;
    EXPECT_EQ(points, 1u + 65u + 1u);  // opening point, 65 spiral points, closing point
}

}  // namespace
