// The imaging platform's artistic and grey-plane operations on small
// pictures whose results are worked out by hand from each formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/random.h"
#include "platform/imaging/artistic.h"
#include "platform/imaging/grey_plane.h"

using namespace mrv::platform;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes rgbRow(std::initializer_list<int> greys) {
    Bytes v;
    for (int g : greys) v.insert(v.end(), 3, static_cast<uint8_t>(g));
    return v;
}

Bytes flatRgb(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    Bytes v;
    for (int i = 0; i < w * h; ++i) v.insert(v.end(), {r, g, b});
    return v;
}

int32_t seeded() { return mrv::nextRandom(); }

}  // namespace

TEST(PlatformArtistic, GreyConversionIsRoundedLuma) {
    const Bytes rgba = {255, 0, 0, 9, 0, 255, 0, 9, 0, 0, 255, 9, 77, 77, 77, 0};
    Bytes grey(4, 1);
    ASSERT_TRUE(imageToGrayScale8Bit(rgba.data(), 4, 1, 4, 16, grey.data(), 4, 0));
    // (299 * 255 + 500) / 1000 = 76, (587 * 255 + 500) / 1000 = 150, (114 * 255 + 500) / 1000 = 29.
    EXPECT_EQ(grey, (Bytes{76, 150, 29, 77}));
    EXPECT_FALSE(imageToGrayScale8Bit(rgba.data(), 4, 1, 2, 16, grey.data(), 4, 0));
    EXPECT_FALSE(imageToGrayScale8Bit(rgba.data(), 4, 1, 4, 15, grey.data(), 4, 0));
}

TEST(PlatformArtistic, OilPaintTakesTheFullestBinsMeanColour) {
    // Radius 1, two bins (luma below 128 and above), one row so every brush
    // row repeats it three times. At x = 1 the brush holds 10, 20 (dark) and
    // 200: the dark bin wins with mean (30 * 3 + 3) / 6 = 15.
    const Bytes src = rgbRow({10, 20, 200, 30, 40});
    Bytes dst(src.size());
    ASSERT_TRUE(oilPaintRGB(src.data(), 5, 1, 15, dst.data(), 15, 1, 2, 0));
    EXPECT_EQ(dst[3], 15);
    // x = 2 holds 20, 200, 30: the lone bright pixel is painted over with 25.
    EXPECT_EQ(dst[6], 25);
    // x = 0 repeats the edge: 10, 10, 20 -> (40 * 3 + 4.5) / 9 -> 13.
    EXPECT_EQ(dst[0], 13);
    // A flat picture stays flat at any radius and bin count, zero and huge included.
    const Bytes flat = flatRgb(6, 5, 70, 120, 30);
    for (int radius : {0, 3, 1000})
        for (int levels : {-4, 0, 9, 100000}) {
            Bytes out(flat.size());
            ASSERT_TRUE(oilPaintRGB(flat.data(), 6, 5, 18, out.data(), 18, radius, levels, 3));
            EXPECT_EQ(out, flat);
        }
}

TEST(PlatformArtistic, PosterizeSolarizeAndInvertPerValue) {
    Bytes img = rgbRow({0, 63, 64, 100, 127, 128, 200, 255});
    Bytes p = img, s = img, n = img;
    ASSERT_TRUE(posterizeRGB(p.data(), 8, 1, 24, 0));  // the default four levels
    ASSERT_TRUE(solarizeImage(s.data(), 8, 1, 3, 24, 0));
    ASSERT_TRUE(invertImage(n.data(), 8, 1, 3, 24, 0));
    const int post[] = {0, 0, 85, 85, 85, 170, 255, 255};
    const int sol[] = {0, 63, 64, 100, 127, 127, 55, 0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(p[i * 3], post[i]) << i;
        EXPECT_EQ(s[i * 3], sol[i]) << i;
        EXPECT_EQ(n[i * 3], 255 - img[i * 3]) << i;
    }
    Bytes two = img;
    ASSERT_TRUE(posterizeRGB(two.data(), 8, 1, 24, 2));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(two[i * 3], img[i * 3] < 128 ? 0 : 255) << i;
}

TEST(PlatformArtistic, HalftoneDotAreaFollowsTone) {
    // A 4 x 4 cell of grey 128: darkness 1 - 128 / 255, dot radius^2 =
    // 16 * 0.498 / pi = 2.54; pixel centres lie at squared distances 0.5 (4),
    // 2.5 (8) and 4.5 (4) from the middle, so 12 pixels are ink.
    Bytes grey = flatRgb(4, 4, 128, 128, 128);
    ASSERT_TRUE(halftoneImage(grey.data(), 4, 4, 3, 12, 4, 0));
    EXPECT_EQ(std::count(grey.begin(), grey.end(), 0), 12 * 3);
    EXPECT_EQ(std::count(grey.begin(), grey.end(), 255), 4 * 3);
    Bytes white = flatRgb(4, 4, 255, 255, 255), black = flatRgb(4, 4, 0, 0, 0);
    ASSERT_TRUE(halftoneImage(white.data(), 4, 4, 3, 12, 4, 0));
    ASSERT_TRUE(halftoneImage(black.data(), 4, 4, 3, 12, 4, 0));
    EXPECT_EQ(white, flatRgb(4, 4, 255, 255, 255));
    EXPECT_EQ(black, flatRgb(4, 4, 0, 0, 0));
    // Colour dots: red channel full (no dot), blue empty (full cell of ink).
    Bytes red = flatRgb(4, 4, 255, 128, 0);
    ASSERT_TRUE(halftoneImage(red.data(), 4, 4, 3, 12, 4, 1));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(red[i * 3], 255);
        EXPECT_EQ(red[i * 3 + 2], 0);
    }
}

TEST(PlatformArtistic, BevelLightsTheSideFacingTheLight) {
    // Light from the left (half a turn), level with the picture, slope 1:
    // the left border's slope faces it (shade change 1 / sqrt 2, doubled and
    // capped at 1: full highlight), the right border's faces away (full
    // shadow); the top and bottom slopes are side-on and keep their value.
    Bytes img = flatRgb(6, 6, 100, 100, 100);
    ASSERT_TRUE(shadeBevelEdge(img.data(), 6, 6, 18, 1, 3, 0, 255, 255, 128, 0, 100));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const int expected = x == 0 ? 255 : (x == 5 ? 0 : 100);
            EXPECT_EQ(img[(y * 6 + x) * 3], expected) << x << "," << y;
        }
    // Width 0 draws nothing.
    Bytes same = flatRgb(6, 6, 100, 100, 100);
    ASSERT_TRUE(shadeBevelEdge(same.data(), 6, 6, 18, 0, 3, 0, 255, 255, 128, 0, 100));
    EXPECT_EQ(same, flatRgb(6, 6, 100, 100, 100));
}

TEST(PlatformArtistic, DustAndScratchesReplacesOnlyOutliers) {
    Bytes img = flatRgb(5, 5, 50, 50, 50);
    img[12 * 3] = 250;  // one speck in the middle (red only)
    Bytes out(img.size());
    ASSERT_TRUE(dustAndScratches(img.data(), 5, 5, out.data(), 3, 15, 15, 1, 100, 1.0, 7));
    EXPECT_EQ(out, flatRgb(5, 5, 50, 50, 50));
    // Half the amount: 250 + (50 - 250) / 2 = 150.
    ASSERT_TRUE(dustAndScratches(img.data(), 5, 5, out.data(), 3, 15, 15, 1, 100, 0.5, 7));
    EXPECT_EQ(out[12 * 3], 150);
    // A difference of 200 is not above a threshold of 200.
    ASSERT_TRUE(dustAndScratches(img.data(), 5, 5, out.data(), 3, 15, 15, 1, 200, 1.0, 7));
    EXPECT_EQ(out, img);
}

TEST(PlatformArtistic, BilateralKeepsEdgesWithASmallColourDeviation) {
    Bytes img = flatRgb(8, 4, 20, 20, 20);
    for (int y = 0; y < 4; ++y)
        for (int x = 4; x < 8; ++x) img[(y * 8 + x) * 3] = img[(y * 8 + x) * 3 + 1] = img[(y * 8 + x) * 3 + 2] = 220;
    Bytes out(img.size());
    ASSERT_TRUE(bilateralFilterImage(img.data(), 8, 4, 24, 3, out.data(), 24, 3, 0, 0.1, 135));
    EXPECT_EQ(out, img);
    ASSERT_TRUE(bilateralFilterImage(img.data(), 8, 4, 24, 3, out.data(), 24, 3, 0, 500.0, 135));
    EXPECT_GT(out[3 * 3], 20);  // a wide deviation blurs across the edge
    EXPECT_LT(out[4 * 3], 220);
}

TEST(PlatformArtistic, EmbossShadesSlopesAndKeepsLevelAreas) {
    // Plane 0, 0, 255 in one row; light overhead. x = 0 is level (Sobel 0)
    // and keeps its colour; at x = 1 and 2 the Sobel response is 4 * 255, so
    // with depth 4 the normal is (-4, 0, 1) / sqrt 17 and the shade falls by
    // 1 - 1 / sqrt 17 = 0.7575: 200 - 255 * 0.7575 = 6.85 -> 7.
    const Bytes plane = {0, 0, 255};
    const Bytes colour = rgbRow({200, 200, 200});
    Bytes out(9);
    ASSERT_TRUE(embossRGB(plane.data(), 3, 1, 3, 0.0f, 1.5707964f, 4, colour.data(), 9, out.data(), 9));
    EXPECT_EQ(out, rgbRow({200, 7, 7}));
    // Depth 0 leaves the colour as it is whatever the light.
    ASSERT_TRUE(embossRGB(plane.data(), 3, 1, 3, 1.0f, 0.3f, 0, colour.data(), 9, out.data(), 9));
    EXPECT_EQ(out, colour);
    // Lit from the right at a low angle, a slope rising to the right faces
    // away from the light and darkens; lit from the left it brightens.
    Bytes fromRight(9), fromLeft(9);
    const Bytes mid = rgbRow({100, 100, 100});
    ASSERT_TRUE(embossRGB(plane.data(), 3, 1, 3, 0.0f, 0.5f, 4, mid.data(), 9, fromRight.data(), 9));
    ASSERT_TRUE(embossRGB(plane.data(), 3, 1, 3, 3.14159f, 0.5f, 4, mid.data(), 9, fromLeft.data(), 9));
    EXPECT_LT(fromRight[3], 100);
    EXPECT_GT(fromLeft[3], 100);
}

TEST(PlatformArtistic, CannyFindsTheStepAndNothingOnFlat) {
    const int w = 12, h = 8;
    Bytes step(w * h, 0), edges(w * h, 7);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x) step[y * w + x] = 255;
    ASSERT_TRUE(cannyEdgeDetector(step.data(), w, h, edges.data(), 1.0, 0.3, 0.1));
    for (int y = 0; y < h; ++y) {
        int count = 0;
        for (int x = 0; x < w; ++x) {
            EXPECT_TRUE(edges[y * w + x] == 0 || edges[y * w + x] == 255);
            if (edges[y * w + x]) {
                ++count;
                EXPECT_GE(x, w / 2 - 2);
                EXPECT_LE(x, w / 2 + 1);
            }
        }
        EXPECT_GE(count, 1) << y;
    }
    const Bytes flat(w * h, 90);
    ASSERT_TRUE(cannyEdgeDetector(flat.data(), w, h, edges.data(), 1.0, 0.3, 0.0));
    EXPECT_EQ(edges, Bytes(w * h, 0));
}

TEST(PlatformArtistic, FingerprintRingsWithoutToneInfluenceAreSymmetric) {
    const int n = 15;
    Bytes grey(n * n), print(n * n);
    for (int i = 0; i < n * n; ++i) grey[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(fingerprint(grey.data(), n, n, n, print.data(), n, 0, 2, 1));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            EXPECT_TRUE(print[y * n + x] == 0 || print[y * n + x] == 255);
            EXPECT_EQ(print[y * n + x], print[y * n + (n - 1 - x)]);
            EXPECT_EQ(print[y * n + x], print[x * n + y]);
        }
    // The centre pixel is at distance 0: phase 0, cos 1, a ridge.
    EXPECT_EQ(print[(n / 2) * n + n / 2], 0);
    Bytes bent(n * n);
    ASSERT_TRUE(fingerprint(grey.data(), n, n, n, bent.data(), n, 100, 2, 1));
    EXPECT_NE(bent, print);
}

TEST(PlatformArtistic, RandomOperationsRepeatForASeed) {
    const int w = 16, h = 12;
    const Bytes src = [] {
        Bytes v;
        for (int i = 0; i < 16 * 12; ++i) v.insert(v.end(), {uint8_t(i * 5), uint8_t(i * 3), uint8_t(200 - i)});
        return v;
    }();
    auto twice = [&](auto op) {
        Bytes a(src.size()), b(src.size());
        mrv::seedRandom(9);
        op(a);
        mrv::seedRandom(9);
        op(b);
        EXPECT_EQ(a, b);
        EXPECT_NE(a, src);
    };
    twice([&](Bytes& out) { ASSERT_TRUE(stipple(src.data(), w, h, w * 3, out.data(), w * 3, 50, 0, 0, seeded)); });
    twice([&](Bytes& out) { ASSERT_TRUE(crackleRGB(src.data(), w, h, w * 3, out.data(), w * 3, 0, 100, 1, seeded)); });
    twice([&](Bytes& out) {
        ASSERT_TRUE(gauzyRGB(src.data(), w, h, w * 3, out.data(), w * 3, 0.5, 0.5, 0.5, 1, seeded));
    });
    twice([&](Bytes& out) {
        out = src;
        ASSERT_TRUE(generateColoredNoise(out.data(), w, h, w * 3, 0x3060C0, 50, 1, seeded));
    });
    twice([&](Bytes& out) {
        Bytes plane(w * h);
        ASSERT_TRUE(generateHugoNoise(plane.data(), w, h, w, 3, 2.0, 0.5, seeded));
        std::copy(plane.begin(), plane.end(), out.begin());
    });
    twice([&](Bytes& out) {
        Bytes plane(w * h);
        ASSERT_TRUE(generatePerlinNoise(plane.data(), w, h, w, 0.5, seeded));
        std::copy(plane.begin(), plane.end(), out.begin());
    });
}

TEST(PlatformArtistic, StippleInkFollowsDarkness) {
    // White paper takes no dot (chance 0); black at full density takes one at
    // every pixel (chance 1).
    const Bytes white = flatRgb(5, 5, 255, 255, 255), black = flatRgb(5, 5, 0, 0, 0);
    Bytes out(white.size(), 7);
    mrv::seedRandom(3);
    ASSERT_TRUE(stipple(white.data(), 5, 5, 15, out.data(), 15, 100, 0, 0, seeded));
    EXPECT_EQ(out, white);
    ASSERT_TRUE(stipple(black.data(), 5, 5, 15, out.data(), 15, 100, 0, 0, seeded));
    EXPECT_EQ(out, black);
}

TEST(PlatformArtistic, ColouredNoiseAmountZeroKeepsAndFullReplaces) {
    const Bytes src = rgbRow({10, 60, 110, 160, 210});
    Bytes img = src;
    ASSERT_TRUE(generateColoredNoise(img.data(), 5, 1, 15, 0, 0, 0, seeded));
    EXPECT_EQ(img, src);
    // Full amount, black word (white noise), one draw a pixel: grey noise.
    ASSERT_TRUE(generateColoredNoise(img.data(), 5, 1, 15, 0, 100, 0, seeded));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(img[i * 3], img[i * 3 + 1]);
        EXPECT_EQ(img[i * 3], img[i * 3 + 2]);
    }
}

TEST(PlatformArtistic, SharpenersLeaveFlatAloneAndSteepenSteps) {
    const Bytes flat = flatRgb(6, 4, 90, 90, 90);
    Bytes out(flat.size());
    ASSERT_TRUE(sharpenRadiusImage(flat.data(), 6, 4, out.data(), 3, 18, 18, 2, 3.0, 7));
    EXPECT_EQ(out, flat);
    ASSERT_TRUE(unsharpMaskImage(flat.data(), 6, 4, 3, 18, out.data(), 18, 200, 0.0, 1.0, 7));
    EXPECT_EQ(out, flat);
    // Row 50 50 50 150 150 150, radius 1, strength 1: x = 2 has box mean
    // (50 * 6 + 150 * 3) / 9 = 83.3 -> 83, so 50 + (50 - 83) = 17.
    Bytes step;
    for (int y = 0; y < 3; ++y) {
        Bytes r = rgbRow({50, 50, 50, 150, 150, 150});
        step.insert(step.end(), r.begin(), r.end());
    }
    Bytes sharp(step.size());
    ASSERT_TRUE(sharpenRadiusImage(step.data(), 6, 3, sharp.data(), 3, 18, 18, 1, 1.0, 7));
    EXPECT_EQ(sharp[2 * 3], 17);
    EXPECT_EQ(sharp[0], 50);
}

TEST(PlatformArtistic, RefusesBadBuffersAndSizes) {
    Bytes img(12, 0);
    EXPECT_FALSE(oilPaintRGB(nullptr, 2, 2, 6, img.data(), 6, 2, 10, 0));
    EXPECT_FALSE(oilPaintRGB(img.data(), 2, 2, 5, img.data(), 6, 2, 10, 0));
    EXPECT_FALSE(posterizeRGB(img.data(), 0, 2, 6, 4));
    EXPECT_FALSE(halftoneImage(img.data(), 2, 2, 2, 4, 2, 0));
    EXPECT_FALSE(bilateralFilterImage(img.data(), 2, 2, 6, 4, img.data(), 6, 2, 0, 1.0, 135));
    EXPECT_FALSE(generatePerlinNoise(img.data(), -1, 2, 2, 0.5, seeded));
    EXPECT_FALSE(generateHugoNoise(img.data(), 2, 2, 2, 3, 1.0, 0.5, nullptr));
    EXPECT_FALSE(embossRGB(img.data(), 2, 2, 2, NAN, 0.5f, 4, img.data(), 6, img.data(), 6));
}
