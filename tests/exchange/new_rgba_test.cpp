// The NewRGBA buffer and the three readers: what reaches the buffer, what the
// getters copy out, refusals that must leave buffers alone, and the
// resolution query with its snapping.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "exchange/image_files.h"
#include "exchange/new_rgba.h"
#include "reference_io.h"

namespace {

// 3 x 2 RGBA with one half-transparent pixel.
refio::Image smallRgba() {
    // The pixel at (0,1) has alpha 128, which is what makes the transparency query return 1.
    refio::Image img;
    img.width = 3;
    img.height = 2;
    img.channels = 4;
    img.pixels = {255, 0, 0, 255,   0, 255, 0, 255,  0, 0, 255, 255,
                  10, 20, 30, 128,  40, 50, 60, 255, 70, 80, 90, 255};
    return img;
}

class NewRGBATest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own scratch folder named after the test. The 0 passed to `writePng`
        // stores no resolution.
        dir = refio::scratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        png = dir + "/small.png";
        ASSERT_TRUE(refio::writePng(png, smallRgba(), 0));
    }
    void TearDown() override { MRV_DeleteNewRGBA(); }
    std::string dir, png;
};

TEST_F(NewRGBATest, ReadFillsBufferAndGettersCopyIt) {
    ASSERT_EQ(MRV_ReadFromFile(png.c_str()), 1);
    EXPECT_EQ(MRV_GetNewRGBAWidth(), 3);
    EXPECT_EQ(MRV_GetNewRGBAHeight(), 2);
    std::vector<uint8_t> rgba(24);
    MRV_GetNewRGBA32(rgba.data());
    EXPECT_EQ(rgba, smallRgba().pixels);
    std::vector<uint8_t> rgb(18);
    MRV_GetNewRGBA24(rgb.data());
    // The 24-bit getter drops alpha without blending: the half-transparent pixel's 10, 20, 30 come
    // out unchanged.
    EXPECT_EQ(rgb, (std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
    EXPECT_EQ(MRV_IsNewRGBA32Transparent(), 1);
}

TEST_F(NewRGBATest, OpaqueJpegIsNotTransparentAndDeleteKeepsSize) {
    refio::Image img;
    img.width = 4;
    img.height = 4;
    img.channels = 3;
    img.pixels.assign(48, 200);
    ASSERT_TRUE(refio::writeJpeg(dir + "/opaque.jpg", img, 1, 72));
    ASSERT_EQ(MRV_ReadFromFile((dir + "/opaque.jpg").c_str()), 1);
    EXPECT_EQ(MRV_IsNewRGBA32Transparent(), 0);
    // After the delete, the width and height still read 4 × 4, but both getters copy nothing. The
    // destination keeps its filler 7s.
    MRV_DeleteNewRGBA();
    EXPECT_EQ(MRV_GetNewRGBAWidth(), 4);
    EXPECT_EQ(MRV_GetNewRGBAHeight(), 4);
    EXPECT_EQ(MRV_IsNewRGBA32Transparent(), 0);
    std::vector<uint8_t> untouched(64, 7);
    MRV_GetNewRGBA32(untouched.data());
    MRV_GetNewRGBA24(untouched.data());
    EXPECT_EQ(untouched, std::vector<uint8_t>(64, 7));
}

TEST_F(NewRGBATest, FailedReadsLeaveTheBufferAsItWas) {
    ASSERT_EQ(MRV_ReadFromFile(png.c_str()), 1);
    refio::writeBytes(dir + "/empty.png", {});
    std::vector<uint8_t> truncated = refio::readBytes(png);
    truncated.resize(truncated.size() / 2);
    refio::writeBytes(dir + "/truncated.png", truncated);
    refio::writeBytes(dir + "/text.png", {'h', 'e', 'l', 'l', 'o'});
    // Covers a missing file, a zero-byte file, half a PNG, five bytes of text, a folder and an
    // empty path. Each must return 0 and leave the 3 × 2 picture held.
    for (const std::string& p : {dir + "/missing.png", dir + "/empty.png", dir + "/truncated.png", dir + "/text.png",
                                dir, std::string()})
        EXPECT_EQ(MRV_ReadFromFile(p.c_str()), 0) << p;
    EXPECT_EQ(MRV_ReadFromFile(nullptr), 0);
    EXPECT_EQ(MRV_GetNewRGBAWidth(), 3);
    std::vector<uint8_t> rgba(24);
    MRV_GetNewRGBA32(rgba.data());
    EXPECT_EQ(rgba, smallRgba().pixels);
}

TEST_F(NewRGBATest, SizedReadersCopyOnlyAnExactSize) {
    const uint8_t one[4] = {1, 2, 3, 4};
    // A distinct 1 × 1 picture is held first, so the last check can tell whether the sized readers
    // touched the buffer.
    ASSERT_TRUE(mrv::exchange::setNewRGBA(one, 1, 1));
    std::vector<uint8_t> rgba(24, 9), rgb(18, 9);
    // 2 × 3 has the same pixel count as the file's 3 × 2 but is still refused. The size must match
    // exactly, not just the byte count.
    EXPECT_EQ(MRV_ReadFromFileRGBA32(rgba.data(), 2, 3, png.c_str()), 0);
    EXPECT_EQ(MRV_ReadFromFileRGB24(rgb.data(), 3, 1, png.c_str()), 0);
    EXPECT_EQ(rgba, std::vector<uint8_t>(24, 9));
    EXPECT_EQ(rgb, std::vector<uint8_t>(18, 9));
    EXPECT_EQ(MRV_ReadFromFileRGBA32(nullptr, 3, 2, png.c_str()), 0);
    ASSERT_EQ(MRV_ReadFromFileRGBA32(rgba.data(), 3, 2, png.c_str()), 1);
    EXPECT_EQ(rgba, smallRgba().pixels);
    ASSERT_EQ(MRV_ReadFromFileRGB24(rgb.data(), 3, 2, png.c_str()), 1);
    // rgb[9] is the red of pixel (0,1) and rgb[17] the blue of the last pixel.
    EXPECT_EQ(rgb[9], 10);
    EXPECT_EQ(rgb[17], 90);
    EXPECT_EQ(MRV_GetNewRGBAWidth(), 1);  // the sized readers never touch the holding buffer
}

TEST_F(NewRGBATest, ResizedCopyAveragesWhenBothSidesShrinkAndStretchesOtherwise) {
    // 4 x 2 of two flat halves: 2 x 1 by area average keeps each half exactly.
    std::vector<uint8_t> px;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) px.insert(px.end(), {uint8_t(x < 2 ? 100 : 20), 50, uint8_t(y ? 0 : 8), 255});
    ASSERT_TRUE(mrv::exchange::setNewRGBA(px.data(), 4, 2));
    std::vector<uint8_t> out(6, 0);
    MRV_GetResizedNewRGBA24(out.data(), 2, 1);
    // Each output pixel averages a 2 × 2 block: red 100 or 20, green 50, blue (8 + 0) / 2 = 4.
    EXPECT_EQ(out, (std::vector<uint8_t>{100, 50, 4, 20, 50, 4}));
    // One flat pixel stretched stays flat.
    const uint8_t one[4] = {9, 99, 199, 255};
    ASSERT_TRUE(mrv::exchange::setNewRGBA(one, 1, 1));
    std::vector<uint8_t> big(3 * 2 * 3, 0);
    MRV_GetResizedNewRGBA24(big.data(), 3, 2);
    for (size_t i = 0; i < big.size(); i += 3) EXPECT_EQ((std::vector<uint8_t>{big[i], big[i + 1], big[i + 2]}),
                                                         (std::vector<uint8_t>{9, 99, 199}));
    // The error is cleared first so the message checked below can only come from the zero-width
    // call.
    MRV_SetLastError("");
    MRV_GetResizedNewRGBA24(big.data(), 0, 2);
    EXPECT_STREQ(MRV_GetLastError(), "GetResizedNewRGB24 Excpt");
}

TEST_F(NewRGBATest, CreateRefusesImpossibleSizes) {
    MRV_SetLastError("");
    // A refused create leaves the width at 0.
    EXPECT_EQ(mrv::exchange::createNewRGBA(-1, 5), nullptr);
    EXPECT_STREQ(MRV_GetLastError(), "CreateNewRGBA Excpt");
    EXPECT_EQ(MRV_GetNewRGBAWidth(), 0);
    // 70000 × 70000 × 4 bytes is about 19.6 GB and is refused. 2 × 2 gives 2 × 2 × 4 = 16 bytes.
    EXPECT_EQ(mrv::exchange::createNewRGBA(70000, 70000), nullptr);
    EXPECT_NE(mrv::exchange::createNewRGBA(2, 2), nullptr);
    EXPECT_EQ(mrv::exchange::newRGBABytes(), 16u);
}

TEST_F(NewRGBATest, SetInLoadsTheCurrentLayerClipped) {
    // A 2 × 2 canvas at 16 bits, so the 3 × 2 file is clipped to its first two columns when set
    // into the layer.
    MRV_CreateImage(nullptr, 2, 2, 16, 0);
    ASSERT_EQ(MRV_CreateLayer(1, 2, 2), 1);
    MRV_SetLayer(1);
    MRV_SetInNewRGBA();  // nothing held: the layer stays white
    ASSERT_EQ(MRV_ReadFromFile(png.c_str()), 1);
    MRV_SetInNewRGBA();
    const mrv::LayerSlot& s = mrv::engine().core.layers[1];
    const uint16_t* p = s.pixels;
    // Each 8-bit value is scaled by 256 into the 16-bit layer: 255 becomes 65280. Index 5 is the
    // green of pixel (1,0), because there are four channels per pixel.
    EXPECT_EQ(p[0], 255 * 256);  // (0,0) red
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[4 + 1], 255 * 256);  // (1,0) green
    // `stride` is counted in `uint16_t` elements, since it is added to a `uint16_t` pointer.
    // second[3] is the alpha of pixel (0,1).
    const uint16_t* second = p + s.stride;
    EXPECT_EQ(second[0], 10 * 256);
    EXPECT_EQ(second[3], 128 * 256);
    MRV_DeleteImage();
}

TEST(ResolutionTest, StoredResolutionsSnap) {
    const std::string dir = refio::scratchDir("dpi");
    refio::Image img;
    img.width = img.height = 2;
    img.channels = 3;
    img.pixels.assign(12, 128);
    struct Case {
        std::string name;
        bool made;
        int32_t dpi;
    };
    // In `writeJpeg` the unit argument means 1 per inch, 2 per cm and 0 aspect only. In
    // `writeTiff`, 2 means inch and 3 means cm. 100, 452 and aspect-only are not snapped to a
    // standard value and fall back to 72.
    const Case cases[] = {
        {"jpeg300.jpg", refio::writeJpeg(dir + "/jpeg300.jpg", img, 1, 300), 300},
        {"jpeg100.jpg", refio::writeJpeg(dir + "/jpeg100.jpg", img, 1, 100), 72},
        // 118 dots per cm: trunc(118 * 2.54) = 299, snapped to 300.
        {"jpegcm.jpg", refio::writeJpeg(dir + "/jpegcm.jpg", img, 2, 118), 300},
        {"jpegaspect.jpg", refio::writeJpeg(dir + "/jpegaspect.jpg", img, 0, 1), 72},
        // 11811 pixels per metre: trunc(299.99...) = 299, snapped to 300.
        {"png300.png", refio::writePng(dir + "/png300.png", img, 11811), 300},
        {"pngnone.png", refio::writePng(dir + "/pngnone.png", img, 0), 72},
        {"tif150.tif", refio::writeTiff(dir + "/tif150.tif", img, 150.f, 2), 150},
        // 236.2 per cm is stored as a rational; trunc to 236, * 2.54 = 599.44 -> 599 -> 600.
        {"tifcm.tif", refio::writeTiff(dir + "/tifcm.tif", img, 236.2f, 3), 600},
        {"tif451.tif", refio::writeTiff(dir + "/tif451.tif", img, 451.f, 2), 450},
        {"tif452.tif", refio::writeTiff(dir + "/tif452.tif", img, 452.f, 2), 72},
    };
    for (const Case& c : cases) {
        // Checked first so a failed write is not reported as a wrong resolution.
        ASSERT_TRUE(c.made) << c.name;
        EXPECT_EQ(MRV_GetDPIFromFile((dir + "/" + c.name).c_str()), c.dpi) << c.name;
    }
    // A missing file and a null path both give the default 72.
    EXPECT_EQ(MRV_GetDPIFromFile((dir + "/missing.png").c_str()), 72);
    EXPECT_EQ(MRV_GetDPIFromFile(nullptr), 72);
}

TEST(ResolutionTest, SnapTable) {
    // Each standard value (96, 150, 200, 300, 450, 600) accepts inputs within 1 of it, so 95 to 97
    // gives 96. 94, 98, 152 and 602 fall outside and give 72, as do 0, negative numbers and 10^10,
    // which is beyond int32.
    const int64_t inputs[] = {94, 95, 97, 98, 149, 151, 152, 199, 201, 299, 301, 449, 451, 599, 601, 602, 72, 0, -5,
                              10000000000ll};
    const int32_t expected[] = {72, 96, 96, 72, 150, 150, 72, 200, 200, 300, 300, 450, 450, 600, 600, 72, 72, 72, 72, 72};
    for (size_t i = 0; i < std::size(inputs); ++i) EXPECT_EQ(mrv::exchange::snapDpi(inputs[i]), expected[i]) << inputs[i];
}

}  // namespace
