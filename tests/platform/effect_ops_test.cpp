// The imaging platform's effect operations: blurs, sharpening, colour
// operations, noise, hatching, the offset transform, shapes, gradients, text
// and the emboss effect of the effect-script platform.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/random.h"
#include "platform/effect_script/effect_script.h"
#include "platform/imaging/effects.h"

using namespace mrv::platform;

namespace {

std::vector<uint8_t> flat(int w, int h, int bpp, std::vector<uint8_t> px) {
    std::vector<uint8_t> v;
    for (int i = 0; i < w * h; ++i) v.insert(v.end(), px.begin(), px.begin() + bpp);
    return v;
}

}  // namespace

TEST(PlatformBlur, FlatStaysFlatAndMaskedChannelsAreCopied) {
    auto img = flat(5, 4, 4, {10, 20, 30, 40});
    img[(1 * 5 + 2) * 4 + 3] = 200;  // one alpha spike outside the mask
    std::vector<uint8_t> out(img.size());
    ASSERT_TRUE(gaussianBlurImage(img.data(), 5, 4, 4, 20, out.data(), 20, 2.0, 7));
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(out[i * 4 + 0], 10);
        EXPECT_EQ(out[i * 4 + 1], 20);
        EXPECT_EQ(out[i * 4 + 2], 30);
        EXPECT_EQ(out[i * 4 + 3], img[i * 4 + 3]);
    }
}

TEST(PlatformBlur, GaussianSpreadsAnImpulseSymmetrically) {
    std::vector<uint8_t> img(9 * 9, 0), out(81);
    img[4 * 9 + 4] = 255;
    ASSERT_TRUE(gaussianBlurImage(img.data(), 9, 9, 1, 9, out.data(), 9, 1.0, kAllChannels));
    EXPECT_LT(out[40], 255);
    EXPECT_GT(out[40], out[41]);
    EXPECT_GT(out[41], 0);
    EXPECT_EQ(out[41], out[39]);
    EXPECT_EQ(out[31], out[49]);
}

TEST(PlatformBlur, BoxBlurMixesByStrength) {
    // 3 x 3 box around a lone 90 gives 10; half strength gives (90 + 10) / 2.
    std::vector<uint8_t> img(9, 0), out(9);
    img[4] = 90;
    ASSERT_TRUE(blurImage(img.data(), 3, 3, out.data(), 1, 3, 3, 1, 1.0f, kAllChannels));
    EXPECT_EQ(out[4], 10);
    ASSERT_TRUE(blurImage(img.data(), 3, 3, out.data(), 1, 3, 3, 0, 0.5f, kAllChannels));
    EXPECT_EQ(out[4], 50);
}

TEST(PlatformBlur, SharpenFollowsTheLaplacian) {
    // Centre 100 among 50s: 100 + k (4 * 100 - 4 * 50) with k = level / 8.
    std::vector<uint8_t> img(9, 50), out(9);
    img[4] = 100;
    ASSERT_TRUE(sharpenImage(img.data(), 3, 3, 1, 3, out.data(), 3, 4, kAllChannels));
    EXPECT_EQ(out[4], 200);
    ASSERT_TRUE(sharpenImage(img.data(), 3, 3, 1, 3, out.data(), 3, 8, kAllChannels));
    EXPECT_EQ(out[4], 255);
    ASSERT_TRUE(sharpenImage(img.data(), 3, 3, 1, 3, out.data(), 3, 0, kAllChannels));
    EXPECT_EQ(out, img);
}

TEST(PlatformBlur, ContrastMaskLiftsShadowsAndTamesHighlights) {
    // Left half dark, right half light: the blurred negative pulls both toward the middle.
    const int w = 16, h = 4;
    std::vector<uint8_t> img(w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img[(y * w + x) * 4];
            p[0] = p[1] = p[2] = x < w / 2 ? 40 : 220;
            p[3] = 77;
        }
    ASSERT_TRUE(contrastMaskImage(img.data(), w, h, 4, w * 4, 0, 1.0, 0));
    EXPECT_GT(img[0], 40);
    EXPECT_LT(img[(w - 1) * 4], 220);
    EXPECT_EQ(img[3], 77);
}

TEST(PlatformColour, SaturationScalesAroundLuma) {
    // luma(200, 100, 50) = (299*200 + 587*100 + 114*50 + 500) / 1000 = 124.
    struct Case { double factor; uint8_t r, g, b; } cases[] = {
        {1.0, 200, 100, 50}, {0.0, 124, 124, 124}, {2.0, 255, 76, 0}, {-1.0, 48, 148, 198}};
    for (const Case& c : cases) {
        uint8_t px[3] = {200, 100, 50};
        ASSERT_TRUE(modifyImageSaturation(px, 1, 1, 3, 3, c.factor));
        EXPECT_EQ(px[0], c.r) << c.factor;
        EXPECT_EQ(px[1], c.g) << c.factor;
        EXPECT_EQ(px[2], c.b) << c.factor;
    }
}

TEST(PlatformColour, LookupTablesOnlyTouchTheirChannels) {
    uint8_t invert[256];
    for (int i = 0; i < 256; ++i) invert[i] = static_cast<uint8_t>(255 - i);
    uint8_t px[8] = {0, 10, 20, 30, 255, 128, 1, 2};
    ASSERT_TRUE(applyLUTsToImage(px, 2, 1, 4, 8, invert, nullptr, invert, nullptr));
    const uint8_t want[8] = {255, 10, 235, 30, 0, 128, 254, 2};
    EXPECT_EQ(0, std::memcmp(px, want, 8));
    EXPECT_FALSE(applyLUTsToImage(nullptr, 2, 1, 4, 8, invert, invert, invert, invert));
}

TEST(PlatformColour, ColourBalanceWeighsTheTonalRanges) {
    // A mid grey (l = 128/255) has midtone weight 2 l (1 - l) = 0.49999: red + 1.28 * 0.5 * 50 = 160.
    uint8_t px[4] = {128, 128, 128, 9};
    ASSERT_TRUE(adjustImageColorBalance(px, 1, 1, 4, 4, 0, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(px[0], 160);
    EXPECT_EQ(px[1], 128);
    EXPECT_EQ(px[3], 9);
    // Shadows barely touch white (weight 0).
    uint8_t white[3] = {255, 255, 255};
    ASSERT_TRUE(adjustImageColorBalance(white, 1, 1, 3, 3, -100, -100, -100, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(white[0], 255);
}

TEST(PlatformColour, GaussianNoiseRepeatsForASeedAndHonoursItsFlags) {
    auto run = [](int32_t amount, int32_t mono) {
        std::vector<uint8_t> img = flat(8, 8, 4, {128, 128, 128, 255});
        mrv::seedRandom(7);
        EXPECT_TRUE(addGaussianNoise(img.data(), 8, 8, 4, 32, amount, 0, mono, 7, mrv::nextRandom));
        return img;
    };
    const auto a = run(4000, 0), b = run(4000, 0);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, flat(8, 8, 4, {128, 128, 128, 255}));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(a[i * 4 + 3], 255);
    EXPECT_EQ(run(0, 0), flat(8, 8, 4, {128, 128, 128, 255}));
    const auto m = run(4000, 1);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(m[i * 4], m[i * 4 + 1]);
        EXPECT_EQ(m[i * 4], m[i * 4 + 2]);
    }
}

TEST(PlatformScribble, DarkAreasGetStrokesAndWhiteStaysPaper) {
    const int w = 12, h = 12;
    auto white = flat(w, h, 3, {255, 255, 255});
    auto black = flat(w, h, 3, {0, 0, 0});
    std::vector<uint8_t> out(w * h * 3);
    ASSERT_TRUE(scribbleImage(white.data(), w, h, out.data(), 0, 0, 100));
    EXPECT_EQ(out, white);
    ASSERT_TRUE(scribbleImage(black.data(), w, h, out.data(), 0, 0, 100));
    EXPECT_EQ(out[0], 24);           // (0, 0) lies on the first diagonal family
    EXPECT_EQ(out[1 * 3], 255);      // (1, 0) on none of the four
    int inked = 0;
    for (int i = 0; i < w * h; ++i) inked += out[i * 3] == 24;
    EXPECT_GT(inked, w * h / 4);
    EXPECT_FALSE(scribbleImage(black.data(), w, h, black.data(), 0, 0, 100));
}

TEST(PlatformTransform, OffsetMovesPixelsAndFillsTheRest) {
    TransformList t;
    clearAllTransforms(t);
    const uint8_t src[3] = {1, 2, 3};
    uint8_t dst[3] = {};
    EXPECT_FALSE(transformProcess(t, src, 3, 1, 3, dst, 3, 1, 2, 0));  // empty list
    ASSERT_TRUE(addOffsetTransform(t, 3, 1, 1, 0, 0));
    ASSERT_TRUE(transformProcess(t, src, 3, 1, 3, dst, 3, 1, 2, 0x99));
    const uint8_t want[3] = {0x99, 1, 2};
    EXPECT_EQ(0, std::memcmp(dst, want, 3));
    EXPECT_FALSE(addOffsetTransform(t, 3, 1, 1000, 0, 0));
}

TEST(PlatformDraw, RectangleIncludesBothEndsAndClips) {
    std::vector<uint8_t> img(16, 0);
    ASSERT_TRUE(fillSolidRect(img.data(), 4, 4, 1, 4, 1, 1, 2, 2, 9, 0));
    int count = 0;
    for (uint8_t v : img) count += v == 9;
    EXPECT_EQ(count, 4);
    EXPECT_EQ(img[1 * 4 + 1], 9);
    EXPECT_EQ(img[2 * 4 + 2], 9);
    ASSERT_TRUE(fillSolidRect(img.data(), 4, 4, 1, 4, -5, -5, 100, 0, 7, 0));
    EXPECT_EQ(img[3], 7);
    EXPECT_EQ(img[4], 0);
    ASSERT_TRUE(fillSolidRect(img.data(), 4, 4, 1, 4, 3, 0, 2, 0, 5, 0));  // empty
    std::vector<uint8_t> rgba(4, 0);
    ASSERT_TRUE(fillSolidRect(rgba.data(), 1, 1, 4, 4, 0, 0, 0, 0, 0x04030201u, 0));
    EXPECT_EQ(rgba, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(PlatformDraw, EllipseReadsItsColourThirdByteFirstAndSmoothsTheEdge) {
    const int w = 21;
    std::vector<uint8_t> img(w * w * 4, 0);
    ASSERT_TRUE(drawEllipseOnImage(img.data(), w, w, 4, w * 4, 0xFF0000FFu, 10, 10, 6, 4, 1, 100.0, 0, 0, 4));
    const uint8_t* centre = &img[(10 * w + 10) * 4];
    EXPECT_EQ(centre[0], 0);  // byte 2 of the word
    EXPECT_EQ(centre[2], 255);  // byte 0
    EXPECT_EQ(centre[3], 255);
    EXPECT_EQ(img[3], 0);  // corner untouched
    bool partial = false;
    for (int i = 0; i < w * w; ++i) partial |= img[i * 4 + 3] > 0 && img[i * 4 + 3] < 255;
    EXPECT_TRUE(partial);
    EXPECT_EQ(img[(10 * w + 18) * 4 + 3], 0);  // beyond rx and its smoothed edge
    // Far outside the picture: nothing drawn, still a success.
    EXPECT_TRUE(drawEllipseOnImage(img.data(), w, w, 4, w * 4, 0xFFFFFFFFu, -500, -500, 5, 5, 1, 100.0, 0, 0, 4));
}

TEST(PlatformDraw, LinearGradientInterpolatesAtPixelCentres) {
    // t at centres 0.5..3.5 of a 4-pixel line: 0.125, 0.375, 0.625, 0.875 of 255.
    const uint32_t stops[2] = {0x00000000u, 0xFFFFFFFFu};
    const double pos[2] = {0.0, 100.0};
    std::vector<uint8_t> img(16);
    ASSERT_TRUE(gradientFillImageLinear(img.data(), 4, 1, 4, 16, 0, 0, 4, 0, stops, pos, 2, 1, 1.0, 0));
    const uint8_t want[4] = {32, 96, 159, 223};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(img[i * 4], want[i]);
        EXPECT_EQ(img[i * 4 + 3], want[i]);
    }
    // Radial: the centre pixel takes the first stop, pixels beyond the radius the last.
    ASSERT_TRUE(gradientFillImageRadial(img.data(), 4, 1, 4, 16, 2.0, 0, 0, stops, pos, 2, 0, 1.0, 0));
    EXPECT_EQ(img[0], 0);
    EXPECT_EQ(img[3 * 4], 255);
    EXPECT_FALSE(gradientFillImageLinear(img.data(), 4, 1, 4, 16, 0, 0, 4, 0, stops, pos, 0, 1, 1.0, 0));
}

TEST(PlatformText, DefaultRecordFindsASansFaceAndDrawsInTheColour) {
    FontRecord font{};
    char path[512];
    int32_t index = -1;
    ASSERT_TRUE(resolveFontFile(font, path, sizeof path, &index));
    EXPECT_NE(std::string(path).find(".ttf"), std::string::npos);

    const int w = 40, h = 24;
    auto img = flat(w, h, 4, {255, 255, 255, 100});
    ASSERT_TRUE(drawSmoothText(img.data(), w, h, w * 4, "HI", font, kTextModeColour, 2, 2, w, h, 0x0000FF00u));
    int green = 0;
    for (int i = 0; i < w * h; ++i) {
        const uint8_t* p = &img[i * 4];
        green += p[0] == 0 && p[1] == 255 && p[2] == 0;
        EXPECT_EQ(p[3], 100);
    }
    EXPECT_GT(green, 10);

    // Premultiplied mode writes alpha too; bad UTF-8 is read as Latin-1; empty text draws nothing.
    auto clear = flat(w, h, 4, {0, 0, 0, 0});
    ASSERT_TRUE(drawSmoothText(clear.data(), w, h, w * 4, "\xE9\xFF\xC3", font, kTextModePremultiplied, 0, 0, w, h,
                               0x000000FFu));
    int opaque = 0;
    for (int i = 0; i < w * h; ++i) opaque += clear[i * 4 + 3] == 255;
    EXPECT_GT(opaque, 0);
    auto before = img;
    ASSERT_TRUE(drawSmoothText(img.data(), w, h, w * 4, "", font, kTextModeColour, 0, 0, w, h, 0));
    EXPECT_EQ(img, before);
    // Clipped to the rectangle: nothing below row 2 when the rectangle ends there.
    auto strip = flat(w, h, 4, {255, 255, 255, 255});
    ASSERT_TRUE(drawSmoothText(strip.data(), w, h, w * 4, "HI\nHI", font, kTextModeColour, 0, 0, w, 2, 0));
    for (int i = 2 * w; i < w * h; ++i) EXPECT_EQ(strip[i * 4], 255);
}

TEST(PlatformEmboss, FlatAreasTakeTheLightsElevation) {
    // Flat grey: brightness sin(elevation) * 255 -> 255 at 90 degrees, 180 at 45.
    for (auto [elev, want] : {std::pair{90, 255}, std::pair{45, 180}}) {
        auto img = flat(4, 4, 4, {90, 90, 90, 33});
        const int32_t slots[5] = {100, 0, elev, 0, 0};
        ASSERT_TRUE(applyEffect(23, slots, 5, img.data(), 4, 4));
        EXPECT_EQ(img[5 * 4], want);
        EXPECT_EQ(img[5 * 4 + 3], 33);
    }
    // An edge is lit on one side and shaded on the other.
    std::vector<uint8_t> step(8 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) std::memset(&step[(y * 8 + x) * 4], x < 4 ? 0 : 255, 3);
    const int32_t slots[5] = {64, 0, 45, 0, 0};
    ASSERT_TRUE(applyEffect(23, slots, 5, step.data(), 8, 4));
    EXPECT_NE(step[(8 + 3) * 4], step[(8 + 0) * 4]);
}

TEST(PlatformBlur, WideGaussianKeepsItsSpreadAndMass) {
    // A wide blur (sigma 6, the three-box path) of a bright square: the mass is
    // kept (edges repeated, the square far from them), the profile is
    // symmetric, and its spread matches sigma: the variance of a blurred
    // impulse along one axis is sigma^2.
    const int n = 81, c = 40;
    std::vector<uint8_t> img(n * n, 0), out(n * n);
    for (int y = c - 2; y <= c + 2; ++y)
        for (int x = c - 2; x <= c + 2; ++x) img[y * n + x] = 250;
    ASSERT_TRUE(gaussianBlurImage(img.data(), n, n, 1, n, out.data(), n, 6.0, kAllChannels));
    double mass = 0, var = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            mass += out[y * n + x];
            var += out[y * n + x] * double(x - c) * (x - c);
        }
    EXPECT_NEAR(mass, 25 * 250.0, 25 * 250.0 * 0.03);
    // The square itself has variance (4 + 1 + 0 + 1 + 4) / 5 = 2 along x.
    EXPECT_NEAR(var / mass, 36.0 + 2.0, 3.0);
    EXPECT_EQ(out[c * n + c - 7], out[c * n + c + 7]);
}
