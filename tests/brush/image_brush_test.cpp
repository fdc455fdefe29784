// Image brushes on tiny pictures: loading (and the size limit), strips,
// fill and colour, the round trip through a PNG, sizing, the mixes into the
// BlendBuffer and the rotation.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "brush/image_brush.h"
#include "engine/engine_state.h"

namespace {

using mrv::engine;

class ImageBrush : public ::testing::Test {
protected:
    void SetUp() override {
        MRV_CreateImage(nullptr, 8, 8, 4, 0);  // brushMaxSize 4
        MRV_SetSize(2);
        path = std::string(::testing::TempDir()) + "image_brush_" + std::to_string(getpid()) + ".png";
    }
    void TearDown() override {
        mrv::releaseImageBrush();
        MRV_DeleteImage();
        std::remove(path.c_str());
    }
    const mrv::ImageBrushState& s() const { return engine().imageBrush; }
    uint16_t* blendPixel(int row, int col) const {
        return engine().brush.blendBuffer.pixels + row * engine().core.brushMaxStride + col * 4;
    }
    std::string path;
};

std::vector<uint8_t> picture(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int i = 0; i < w * h; ++i) {
        px[i * 4] = uint8_t(i * 10);
        px[i * 4 + 1] = uint8_t(255 - i);
        px[i * 4 + 2] = uint8_t(i * 3);
        px[i * 4 + 3] = uint8_t(i % 2 ? 0 : 255);
    }
    return px;
}

TEST_F(ImageBrush, LoadWidensBy256AndRefusesTooLarge) {
    const std::vector<uint8_t> px = picture(3, 2);
    MRV_LoadImageBrushFromRGBA32(px.data(), 3, 2);
    ASSERT_NE(s().imageBrush, nullptr);
    EXPECT_EQ(s().imageBrushWidth, 3);
    EXPECT_EQ(s().imageBrushHeight, 2);
    EXPECT_EQ(s().imageBrush[1], 255 * 256);  // 255 becomes 65280
    EXPECT_EQ(s().imageBrush[5 * 4], 50 * 256);
    const std::vector<uint8_t> big = picture(5, 1);
    MRV_LoadImageBrushFromRGBA32(big.data(), 5, 1);  // wider than brushMaxSize 4: ignored
    MRV_LoadImageBrushFromRGBA32(nullptr, 2, 2);
    MRV_LoadImageBrushFromRGBA32(px.data(), 0, 2);
    MRV_LoadImageBrushFromRGBA32(px.data(), -3, 2);
    MRV_LoadImageBrush("/no/such/file.png");
    MRV_LoadImageBrush(nullptr);
    EXPECT_EQ(s().imageBrushWidth, 3);
    EXPECT_EQ(s().imageBrush[1], 255 * 256);
}

TEST_F(ImageBrush, SaveThenLoadClearsTheLowBytes) {
    MRV_FillImageBrush(255, 0, 128);
    ASSERT_EQ(s().imageBrushWidth, 2);
    EXPECT_EQ(s().imageBrush[0], 65535);
    EXPECT_EQ(s().imageBrush[2], 32896);  // 128 * 257
    EXPECT_EQ(s().imageBrush[3], 65535);
    MRV_SaveImageBrush(path.c_str());
    ASSERT_EQ(MRV_GetDPIFromFile(path.c_str()), 72);  // 2834 pixels per metre
    mrv::releaseImageBrush();
    MRV_LoadImageBrush(path.c_str());
    ASSERT_NE(s().imageBrush, nullptr);
    EXPECT_EQ(s().imageBrush[0], 65280);
    EXPECT_EQ(s().imageBrush[2], 32768);
    EXPECT_EQ(s().imageBrush[3], 65280);
}

TEST_F(ImageBrush, ColourKeepsAlphaAndMakesABrushWhenNone) {
    MRV_ColorImageBrush(1, 2, 3);  // none yet: brushSize square of 65535, recoloured
    ASSERT_EQ(s().imageBrushWidth, 2);
    EXPECT_EQ(s().imageBrush[0], 257);
    EXPECT_EQ(s().imageBrush[3], 65535);
    const std::vector<uint8_t> px = picture(2, 1);  // second pixel has alpha 0
    MRV_LoadImageBrushFromRGBA32(px.data(), 2, 1);
    MRV_ColorImageBrush(10, 20, 30);
    EXPECT_EQ(s().imageBrush[4 + 0], 2570);
    EXPECT_EQ(s().imageBrush[4 + 3], 0);
    EXPECT_EQ(s().imageBrush[3], 65280);
}

TEST_F(ImageBrush, StripCellsAreCopiedAndPositionsClamped) {
    // 12 x 3 strip, brushMaxSize 4: four 3 x 3 cells; cell c has red 60 * c.
    std::vector<uint8_t> strip;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 12; ++x) strip.insert(strip.end(), {uint8_t(60 * (x / 3)), uint8_t(y), 0, 255});
    MRV_CreateImage(nullptr, 8, 8, 4, 0);
    ASSERT_EQ(MRV_WriteToFileRGBA32(strip.data(), 12, 3, path.c_str(), ".png", 72), 1);
    MRV_LoadImageBrushArray(path.c_str());
    ASSERT_EQ(s().stripCells, 4);
    ASSERT_EQ(s().imageBrushWidth, 3);
    EXPECT_EQ(s().imageBrush[3], 0);  // empty until a cell is picked
    struct Case {
        float position;
        int cell;
    };
    // trunc(4 * 0.5) = 2; 0.99 -> 3; out-of-range positions stay inside the strip.
    for (const Case c : {Case{0.5f, 2}, Case{0.0f, 0}, Case{0.99f, 3}, Case{1.0f, 3}, Case{7.5f, 3}, Case{-2.0f, 0}}) {
        MRV_CopyFromImageBrushArray(c.position);
        EXPECT_EQ(s().imageBrush[0], 60 * c.cell * 256) << c.position;
        EXPECT_EQ(s().imageBrush[(2 * 3 + 2) * 4 + 1], 2 * 256) << c.position;  // row 2 of the cell
    }
    // A strip narrower than a cell, or taller than brushMaxSize, is ignored.
    ASSERT_EQ(MRV_WriteToFileRGBA32(strip.data(), 2, 3, path.c_str(), ".png", 72), 1);
    MRV_LoadImageBrushArray(path.c_str());
    EXPECT_EQ(s().stripCells, 4);
}

TEST_F(ImageBrush, SizingAndMixingIntoTheBlendBuffer) {
    const std::vector<uint8_t> px = picture(2, 2);
    MRV_LoadImageBrushFromRGBA32(px.data(), 2, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 4; ++k) blendPixel(r, c)[k] = 1000;
    MRV_CopyFromImageBrush(0);  // d = 0: an exact copy of the sized brush (same size here)
    EXPECT_EQ(blendPixel(1, 1)[0], 30 * 256);
    EXPECT_EQ(blendPixel(1, 0)[1], 253 * 256);
    for (int k = 0; k < 4; ++k) blendPixel(0, 0)[k] = 1000;
    MRV_CopyFromImageBrush(100);  // d = trunc(255.9) = 255: (255 * 1000 + 0) >> 8 = 996
    EXPECT_EQ(blendPixel(0, 0)[0], 996);
    MRV_CopyFromImageBrush(50);  // d = trunc(127.95) = 127: (127 * 996 + 128 * 0) >> 8 = 494
    EXPECT_EQ(blendPixel(0, 0)[0], 494);
    // Sizing up to 4 resamples; a flat brush stays flat.
    MRV_FillImageBrush(9, 9, 9);
    MRV_SetSize(4);
    MRV_SizeImageBrush();
    ASSERT_EQ(s().imageBrushSizedWidth, 4);
    for (int i = 0; i < 16 * 4; ++i) ASSERT_EQ(s().imageBrushSized[i], i % 4 == 3 ? 65535 : 9 * 257) << i;
    // The BlendBuffer square, back into the brush.
    blendPixel(3, 3)[2] = 4242;
    MRV_CopyToImageBrush();
    EXPECT_EQ(s().imageBrushWidth, 4);
    EXPECT_EQ(s().imageBrush[(3 * 4 + 3) * 4 + 2], 4242);
}

TEST_F(ImageBrush, RotationTurnsColourAndAlphaTogether) {
    // 2 x 2: only the top-left pixel is opaque red.
    const uint8_t px[16] = {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    MRV_LoadImageBrushFromRGBA32(px, 2, 2);
    MRV_SizeImageBrush();
    MRV_RotateImageBrush(180);  // a half turn puts it bottom right
    ASSERT_TRUE(s().rotationValid);
    const uint8_t* r = s().rotationResult;
    EXPECT_EQ(r[(1 * 2 + 1) * 4 + 0], 255);
    EXPECT_EQ(r[(1 * 2 + 1) * 4 + 3], 255);
    EXPECT_EQ(r[3], 0);
    MRV_CopyFromImageBrushRotate(0);  // d = 0: byte * 256
    EXPECT_EQ(blendPixel(1, 1)[0], 255 * 256);
    EXPECT_EQ(blendPixel(1, 1)[3], 255 * 256);
    EXPECT_EQ(blendPixel(0, 0)[3], 0);
    // Sizing again invalidates the rotation until the next turn.
    MRV_SizeImageBrush();
    blendPixel(0, 0)[0] = 7;
    MRV_CopyFromImageBrushRotate(0);
    EXPECT_EQ(blendPixel(0, 0)[0], 7);
}

}  // namespace
