// The fourteen named resampling filters and the seam carver: kernel values
// worked out by hand, flat pictures, identity sizes, widening when shrinking,
// bit-identical threads, and seams taken in order of their energy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/imaging/imaging.h"
#include "platform/imaging/resample_kernels.h"
#include "platform/imaging/seam_carve.h"

using namespace mrv::platform;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<uint8_t> noise(size_t bytes, uint32_t seed) {
    std::vector<uint8_t> v(bytes);
    for (uint8_t& b : v) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return v;
}

struct KernelValue {
    int32_t filter;
    double t;
    double expected;
};

TEST(ResampleFilters, KernelValuesWorkedByHand) {
    const double sinc05 = 2.0 / kPi;  // sin(pi/2) / (pi/2)
    const KernelValue cases[] = {
        {0, 0.25, 1.0},                                            // box
        {0, 0.75, 0.0},
        {1, 0.5, 0.5},                                             // triangle
        {2, 0.5, sinc05 * (0.54 + 0.46 * std::cos(kPi / 4))},      // Hamming over two pixels
        {2, 1.0, 0.0},
        {3, 0.0, std::sqrt(2.0 / kPi)},                            // Gaussian exp(-2t^2) sqrt(2/pi)
        {3, 0.5, std::exp(-0.5) * std::sqrt(2.0 / kPi)},
        {4, 0.0, 0.75},                                            // bell
        {4, 1.0, 0.125},
        {5, 0.0, 2.0 / 3.0},                                       // cubic B-spline
        {5, 1.0, 1.0 / 6.0},
        {6, 0.5, 1.25 * 0.125 - 2.25 * 0.25 + 1.0},                // a = -0.75
        {7, 0.5, 0.125 - 2.0 * 0.25 + 1.0},                        // a = -1
        {7, 1.5, -3.375 + 11.25 - 12.0 + 4.0},
        {8, 0.5, 6.0 / (kPi * kPi)},                               // sinc(1/2) sinc(1/6)
        {8, 2.0, 0.0},
        {9, 0.0, 16.0 / 18.0},                                     // Mitchell B = C = 1/3
        {9, 1.0, 1.0 / 18.0},
        {10, 0.5, sinc05 * (0.42 + 0.5 * std::cos(kPi / 8) + 0.08 * std::cos(kPi / 4))},  // Blackman over 4
        {11, 0.5, 0.5},                                            // Hermite 2t^3 - 3t^2 + 1
        {11, 0.25, 2.0 / 64.0 - 3.0 / 16.0 + 1.0},
        {12, 0.5, sinc05 * (0.5 + 0.5 * std::cos(kPi / 4))},       // Hann over two pixels
        {13, 0.5, 1.5 * 0.125 - 2.5 * 0.25 + 1.0},                 // Catmull-Rom
        {13, 1.5, -0.5 * 3.375 + 2.5 * 2.25 - 4.0 * 1.5 + 2.0},
    };
    for (const KernelValue& c : cases) {
        const ResampleKernel* k = resampleKernel(c.filter);
        ASSERT_NE(k, nullptr);
        EXPECT_NEAR(k->weight(c.t), c.expected, 1e-12) << "filter " << c.filter << " at " << c.t;
        EXPECT_NEAR(k->weight(-c.t), c.expected, 1e-12) << "filter " << c.filter << " is even";
        EXPECT_EQ(k->weight(k->support), 0.0) << "filter " << c.filter << " ends at its support";
    }
    EXPECT_EQ(resampleKernel(-1), nullptr);
    EXPECT_EQ(resampleKernel(14), nullptr);
}

TEST(ResampleFilters, FlatPicturesStayFlatForEveryFilterAndPixelSize) {
    const uint8_t pixel8[8] = {0xFF, 0xFF, 0x39, 0x30, 0x01, 0x00, 0x40, 0x9C};  // 65535, 12345, 1, 40000
    const uint8_t pixel4[4] = {173, 255, 0, 91};
    const int32_t sizes[][4] = {{7, 5, 16, 11}, {16, 11, 5, 3}, {9, 9, 1, 1}, {1, 1, 6, 4}, {12, 3, 4, 9}};
    for (int32_t filter = 0; filter < kResampleFilterCount; ++filter)
        for (int32_t bpp : {1, 3, 4, 8})
            for (const auto& sz : sizes) {
                const uint8_t* px = bpp == 8 ? pixel8 : pixel4;
                std::vector<uint8_t> src(static_cast<size_t>(sz[0]) * sz[1] * bpp);
                for (size_t i = 0; i < src.size(); i += bpp) std::memcpy(&src[i], px, bpp);
                std::vector<uint8_t> dst(static_cast<size_t>(sz[2]) * sz[3] * bpp, 0xAA);
                ASSERT_TRUE(resizeFilterImage(src.data(), sz[0], sz[1], sz[0] * bpp, dst.data(), sz[2], sz[3],
                                              sz[2] * bpp, bpp, filter));
                for (size_t i = 0; i < dst.size(); i += bpp)
                    ASSERT_EQ(std::memcmp(&dst[i], px, bpp), 0)
                        << "filter " << filter << " bpp " << bpp << " " << sz[0] << "x" << sz[1] << " to " << sz[2]
                        << "x" << sz[3] << " at byte " << i;
            }
}

TEST(ResampleFilters, IdentitySizeGivesThePictureBackForInterpolatingFilters) {
    const int32_t w = 13, h = 7;
    for (int32_t bpp : {4, 8}) {
        const std::vector<uint8_t> src = noise(static_cast<size_t>(w) * h * bpp, 99);
        for (int32_t filter = 0; filter < kResampleFilterCount; ++filter) {
            std::vector<uint8_t> dst(src.size());
            ASSERT_TRUE(resizeFilterImage(src.data(), w, h, w * bpp, dst.data(), w, h, w * bpp, bpp, filter));
            if (resampleKernel(filter)->interpolating)
                EXPECT_EQ(dst, src) << "filter " << filter << " bpp " << bpp;
            else
                EXPECT_NE(dst, src) << "smoothing filter " << filter << " must smooth noise";
        }
    }
}

TEST(ResampleFilters, TriangleValuesWhenEnlargingAndWidenedWhenShrinking) {
    // 2 -> 4: output centres 0.25, 0.75, 1.25, 1.75 over source centres 0.5 and
    // 1.5; the outer ones see one pixel only (weights renormalised).
    const uint8_t two[2] = {0, 200};
    uint8_t four[4] = {};
    ASSERT_TRUE(resizeFilterImage(two, 2, 1, 2, four, 4, 1, 4, 1, 1));
    EXPECT_EQ(four[0], 0);
    EXPECT_EQ(four[1], 50);   // 0.75 * 0 + 0.25 * 200
    EXPECT_EQ(four[2], 150);
    EXPECT_EQ(four[3], 200);
    // 12 -> 6: the triangle widens to two source pixels a side, so an output
    // pixel mixes four sources 1/8, 3/8, 3/8, 1/8. An impulse of 240 at
    // source 5 reaches output 2 (centre 5) with 3/8 and output 3 (centre 7)
    // with 1/8; an unwidened triangle would give 120 and 0.
    uint8_t twelve[12] = {};
    twelve[5] = 240;
    uint8_t six[6] = {};
    ASSERT_TRUE(resizeFilterImage(twelve, 12, 1, 12, six, 6, 1, 6, 1, 1));
    const uint8_t expected[6] = {0, 0, 90, 30, 0, 0};
    EXPECT_EQ(std::memcmp(six, expected, 6), 0);
    // The box shrinking by two is the mean of each pair.
    const uint8_t ramp[4] = {10, 30, 50, 70};
    uint8_t half[2] = {};
    ASSERT_TRUE(resizeFilterImage(ramp, 4, 1, 4, half, 2, 1, 2, 1, 0));
    EXPECT_EQ(half[0], 20);
    EXPECT_EQ(half[1], 60);
}

TEST(ResampleFilters, TwoThreadsGiveTheBytesOfOne) {
    const int32_t w = 700, h = 500;
    for (int32_t bpp : {4, 8}) {
        const std::vector<uint8_t> src = noise(static_cast<size_t>(w) * h * bpp, 7);
        for (int32_t filter : {8, 3, 13}) {
            std::vector<uint8_t> one(static_cast<size_t>(w) * 2 * h * 2 * bpp), two(one.size(), 1);
            setResampleThreads(1);
            ASSERT_TRUE(resizeFilterImage(src.data(), w, h, w * bpp, one.data(), w * 2, h * 2, w * 2 * bpp, bpp,
                                          filter));
            setResampleThreads(2);
            ASSERT_TRUE(resizeFilterImage(src.data(), w, h, w * bpp, two.data(), w * 2, h * 2, w * 2 * bpp, bpp,
                                          filter));
            EXPECT_EQ(one, two) << "filter " << filter << " bpp " << bpp;
        }
        setResampleThreads(2);
        std::vector<uint8_t> one(static_cast<size_t>(w / 3) * (h / 3) * bpp), two(one.size(), 1);
        ASSERT_TRUE(resizeImageBicubic(src.data(), w, h, w * bpp, two.data(), w / 3, h / 3, w / 3 * bpp, bpp));
        setResampleThreads(1);
        ASSERT_TRUE(resizeImageBicubic(src.data(), w, h, w * bpp, one.data(), w / 3, h / 3, w / 3 * bpp, bpp));
        EXPECT_EQ(one, two);
    }
    setResampleThreads(0);
}

TEST(ResampleFilters, Refusals) {
    uint8_t px[16] = {};
    EXPECT_FALSE(resizeFilterImage(px, 2, 2, 8, px + 0, 2, 2, 8, 4, 14));
    EXPECT_FALSE(resizeFilterImage(px, 2, 2, 8, px, 2, 2, 8, 4, -1));
    EXPECT_FALSE(resizeFilterImage(px, 2, 2, 8, px, 0, 2, 8, 4, 8));
    EXPECT_FALSE(resizeFilterImage(px, 2, 2, 8, px, 2, -3, 8, 4, 8));
    EXPECT_FALSE(resizeFilterImage(nullptr, 2, 2, 8, px, 2, 2, 8, 4, 8));
    EXPECT_FALSE(resizeFilterImage(px, 2, 2, 8, px, 100000, 100000, 400000, 4, 8));  // not allocated
}

// ---- Seam carving ---------------------------------------------------------------

// Rows of the same values in red (one byte a pixel) with the row number
// times 10 in green, so that rows can be told apart; every row then ranks
// its columns alike and seams run straight down.
constexpr int32_t kRows = 4;
const std::vector<uint8_t> kValues = {0, 200, 0, 200, 60, 50, 40, 200, 0, 200};

std::vector<uint8_t> striped() {
    const int32_t w = static_cast<int32_t>(kValues.size());
    std::vector<uint8_t> px(static_cast<size_t>(w) * kRows * 4);
    for (int32_t y = 0; y < kRows; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = kValues[x];
            p[1] = static_cast<uint8_t>(y * 10);
            p[2] = 0;
            p[3] = 255;
        }
    return px;
}

struct CarveCase {
    const char* what;
    int32_t seams;
    bool protectColumn5;
    std::vector<uint8_t> reds;
};

TEST(SeamCarve, TakesTheLowestEnergySeamsFirstAndKeepsRowOrder) {
    // Energies (sum of differences to the neighbours) of the values
    // 0 200 0 200 60 50 40 200 0 200: 200 400 400 340 150 20 170 360 400 200.
    // Column 5 goes first; then 0 200 0 200 60 40 200 0 200 has 160 at the 60,
    // the least. Protecting column 5 makes column 4 (150) the first seam.
    // Insertion doubles the seams removal would take (5, then 4) with the
    // mean of the pixel and its right neighbour: (50 + 40 + 1) / 2 = 45,
    // (60 + 50 + 1) / 2 = 55.
    const CarveCase cases[] = {
        {"remove one", -1, false, {0, 200, 0, 200, 60, 40, 200, 0, 200}},
        {"remove two", -2, false, {0, 200, 0, 200, 40, 200, 0, 200}},
        {"remove one, column 5 protected", -1, true, {0, 200, 0, 200, 50, 40, 200, 0, 200}},
        {"insert one", 1, false, {0, 200, 0, 200, 60, 50, 45, 40, 200, 0, 200}},
        {"insert two", 2, false, {0, 200, 0, 200, 60, 55, 50, 45, 40, 200, 0, 200}},
        {"nothing", 0, false, kValues},
    };
    const int32_t w = static_cast<int32_t>(kValues.size());
    const std::vector<uint8_t> src = striped();
    std::vector<uint16_t> map(static_cast<size_t>(w) * kRows, 65535);
    for (int32_t y = 0; y < kRows; ++y) map[static_cast<size_t>(y) * w + 5] = 0;
    for (const CarveCase& c : cases) {
        const int32_t nw = w + c.seams;
        std::vector<uint8_t> dst(static_cast<size_t>(nw) * kRows * 4, 0xEE);
        ASSERT_TRUE(seamCarve(src.data(), w, kRows, 4, w * 4, c.protectColumn5 ? map.data() : nullptr,
                              c.protectColumn5 ? w : 0, dst.data(), nw * 4, c.seams, 1000))
            << c.what;
        ASSERT_EQ(static_cast<int32_t>(c.reds.size()), nw) << c.what;
        for (int32_t y = 0; y < kRows; ++y)
            for (int32_t x = 0; x < nw; ++x) {
                const uint8_t* p = &dst[(static_cast<size_t>(y) * nw + x) * 4];
                EXPECT_EQ(p[0], c.reds[x]) << c.what << " at " << x << "," << y;
                EXPECT_EQ(p[1], y * 10) << c.what << ": row " << y << " out of place";
                EXPECT_EQ(p[3], 255) << c.what;
            }
    }
}

TEST(SeamCarve, FollowsACrookedValleyRowByRow) {
    // A busy picture with one smooth pixel per row, drifting one column at a
    // time: the seam takes exactly those pixels, and every row loses its own.
    const int32_t w = 9, h = 6;
    const int32_t valley[h] = {2, 3, 4, 4, 5, 6};
    std::vector<uint8_t> src(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) src[static_cast<size_t>(y) * w + x] = ((x + y) % 2) ? 250 : 0;
    for (int32_t y = 0; y < h; ++y) src[static_cast<size_t>(y) * w + valley[y]] = 125;  // half-way: least energy
    std::vector<uint8_t> dst(static_cast<size_t>(w - 1) * h);
    ASSERT_TRUE(seamCarve(src.data(), w, h, 1, w, nullptr, 0, dst.data(), w - 1, -1, 1000));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w - 1; ++x) {
            const int32_t from = x < valley[y] ? x : x + 1;
            EXPECT_EQ(dst[static_cast<size_t>(y) * (w - 1) + x], src[static_cast<size_t>(y) * w + from])
                << x << "," << y;
        }
}

TEST(SeamCarve, ExtremeWidthsAndRefusals) {
    const int32_t w = 5, h = 3;
    const std::vector<uint8_t> src = noise(static_cast<size_t>(w) * h * 4, 3);
    std::vector<uint8_t> one(static_cast<size_t>(h) * 4);
    EXPECT_TRUE(seamCarve(src.data(), w, h, 4, w * 4, nullptr, 0, one.data(), 4, 1 - w, 1000));  // down to 1
    // Wider than twice the picture: inserted in rounds.
    const int32_t wide = 23;
    std::vector<uint8_t> big(static_cast<size_t>(wide) * h * 4);
    EXPECT_TRUE(seamCarve(src.data(), w, h, 4, w * 4, nullptr, 0, big.data(), wide * 4, wide - w, 1000));
    // Every row of the widened picture still holds its own pixels in order:
    // each source pixel appears, left to right, in its own row.
    for (int32_t y = 0; y < h; ++y) {
        int32_t at = 0;
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* want = &src[(static_cast<size_t>(y) * w + x) * 4];
            while (at < wide && std::memcmp(&big[(static_cast<size_t>(y) * wide + at) * 4], want, 4) != 0) ++at;
            EXPECT_LT(at, wide) << "pixel " << x << " of row " << y;
            ++at;
        }
    }
    std::vector<uint8_t> dst(static_cast<size_t>(w) * h * 4);
    EXPECT_FALSE(seamCarve(src.data(), w, h, 4, w * 4, nullptr, 0, dst.data(), w * 4, -w, 1000));  // width 0
    EXPECT_FALSE(seamCarve(src.data(), w, h, 4, w * 4, nullptr, 0, dst.data(), w * 4, INT32_MAX, 1000));
    EXPECT_FALSE(seamCarve(src.data(), w, h, 4, w * 4, nullptr, 0, dst.data(), 4, -1, 1000));  // stride too short
    EXPECT_FALSE(seamCarve(nullptr, w, h, 4, w * 4, nullptr, 0, dst.data(), w * 4, -1, 1000));
    EXPECT_FALSE(seamCarve(src.data(), w, h, 2, w * 4, nullptr, 0, dst.data(), w * 4, -1, 1000));
}

}  // namespace
