// The platform's region operations beyond what the selection tools exercise:
// replacement modes, a flood whose paint colour matches its own tolerance,
// and shapes with radii far beyond the picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/imaging/regions.h"

using namespace mrv::platform;

namespace {

TEST(PlatformRegions, ReplaceColourKeepsOrWritesAlpha) {
    // Pixels (10, 0, 0, 1), (13, 4, 0, 2), (40, 0, 0, 3); old colour red 10: distances 0, 25, 900.
    std::vector<uint8_t> img = {10, 0, 0, 1, 13, 4, 0, 2, 40, 0, 0, 3};
    std::vector<uint8_t> a = img, b = img;
    ASSERT_TRUE(replaceColour(a.data(), 3, 1, 12, 10, packColour(7, 8, 9) | 0x55u << 24, 25, kReplaceColour));
    EXPECT_EQ(a, (std::vector<uint8_t>{7, 8, 9, 1, 7, 8, 9, 2, 40, 0, 0, 3}));
    ASSERT_TRUE(replaceColour(b.data(), 3, 1, 12, 10, packColour(7, 8, 9) | 0x55u << 24, 24, kReplaceColourAndAlpha));
    EXPECT_EQ(b, (std::vector<uint8_t>{7, 8, 9, 0x55, 13, 4, 0, 2, 40, 0, 0, 3}));
    EXPECT_FALSE(replaceColour(img.data(), 3, 1, 12, 10, 0, 0, 1));   // unknown mode
    EXPECT_FALSE(replaceColour(img.data(), 3, 1, 12, 10, 0, -1, 0));  // negative tolerance
    EXPECT_FALSE(replaceColour(img.data(), 3, 1, 11, 10, 0, 0, 0));   // stride below a row
    EXPECT_EQ(img, (std::vector<uint8_t>{10, 0, 0, 1, 13, 4, 0, 2, 40, 0, 0, 3}));
}

TEST(PlatformRegions, FloodPaintingAColourInsideItsOwnTolerance) {
    // Every colour matches (195075) and the paint colour too: each pixel is
    // still taken once and alpha is left alone.
    std::vector<uint8_t> img(64 * 64 * 4, 30);
    ASSERT_TRUE(floodFillColour(img.data(), 64, 64, 256, 10, 10, packColour(31, 30, 30), 195075, kConnect4));
    for (size_t i = 0; i < img.size(); i += 4) {
        ASSERT_EQ(img[i], 31);
        ASSERT_EQ(img[i + 3], 30);
    }
    EXPECT_FALSE(floodFillColour(img.data(), 64, 64, 256, 64, 0, 0, 0, kConnect4));
}

TEST(PlatformRegions, ShapesClipHugeRadiiAndRefuseEmptyOnes) {
    std::vector<uint8_t> img(5 * 4, 0);
    ASSERT_TRUE(fillEllipse(img.data(), 5, 4, 1, 5, 2, 2, 2000000000, 2000000000, 9));
    for (uint8_t v : img) EXPECT_EQ(v, 9);
    EXPECT_FALSE(fillEllipse(img.data(), 5, 4, 1, 5, 2, 2, 0, 3, 1));
    ASSERT_TRUE(fillRectangle(img.data(), 5, 4, 1, 5, -100, 3, 1, 100, 4));
    EXPECT_EQ(img[3 * 5 + 0], 4);
    EXPECT_EQ(img[3 * 5 + 1], 4);
    EXPECT_EQ(img[3 * 5 + 2], 9);
    EXPECT_EQ(img[2 * 5 + 0], 9);
    EXPECT_FALSE(fillRectangle(img.data(), 5, 4, 2, 10, 0, 0, 1, 1, 4));  // 2-byte pixels
}

}  // namespace
