// The library-filter effects through MRV_IPLImageProcess: what each family
// keeps (flat pictures, ranges, mirrors, seeds, the selection) and where the
// sliders' arithmetic shows in the result.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effects_fixture.h"

using namespace effectstest;

namespace {

// These are the thirteen names expected to keep a flat picture flat and keep each channel inside
// the input's range. Maximum2 and Minimum2 are not listed here; their own test checks that they
// move values one way.
const char* const kSmoothing[] = {"Blur",          "Blur More",       "Gaussian Blur", "Motion Blur", "Radial Blur",
                                  "Zoom Blur",     "Arithmetic Mean", "Midpoint",      "Mosaic",      "Geometric Mean",
                                  "Harmonic Mean", "Median",          "Despeckle"};

// Every name the selection test and the bad-slider test go through, including the two PHASED OUT
// variants.
const char* const kAllNames[] = {
    "Blur", "Blur More", "Gaussian Blur", "Motion Blur", "Radial Blur", "Zoom Blur", "Arithmetic Mean", "Midpoint",
    "Mosaic", "Geometric Mean", "Harmonic Mean", "Maximum2", "Minimum2", "Median", "Brightness and Contrast", "Gamma",
    "Histogram Equalize", "Histogram Stretch", "Histogram Equalize PHASED OUT", "Histogram Stretch PHASED OUT",
    "Brightness Histogram Stretch HSL", "Duotone", "Hyper Saturation", "Threshold", "Tint", "Despeckle",
    "Add Gaussian Noise", "Add Negative Exponential Noise", "Add Rayleigh Noise", "Add Uniform Noise",
    "Horizontal Flip", "Vertical Flip", "Deinterlace"};

// Sets every alpha byte to 255 on the fixture's picture. The noise test relies on this when it
// expects alpha 255 after the effect.
Picture opaque(int w, int h) {
    Picture p = makePicture(w, h);
    for (size_t i = 3; i < p.size(); i += 4) p[i] = 255;
    return p;
}

// Each level v becomes the pixel (v, v, v, 255), so the vector's length is the pixel count. The
// same bytes serve as one row (layer(n, 1)) or one column (layer(1, n)).
Picture greyRow(const std::vector<int>& levels) {
    Picture p;
    for (int v : levels) p.insert(p.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v), 255});
    return p;
}

// Fills sliders and flags from index 0 in order and leaves the rest as Args starts them. Callers
// here pass at most four sliders and one flag.
Args sliders(std::initializer_list<int> s, std::initializer_list<int> f = {}) {
    Args a;
    int k = 0;
    for (int v : s) a.s[k++] = v;
    k = 0;
    for (int v : f) a.f[k++] = v;
    return a;
}

}  // namespace

TEST(LibraryFilters, SmoothingKeepsAFlatPictureFlatAndNarrowsTheRange) {
    const int w = 12, h = 10;
    const Picture flatPic(static_cast<size_t>(w) * h * 4, 0);
    Picture flat = flatPic;
    // The flat colour (60, 130, 210, 255) has three different channel values, so mixing channels
    // would show up as well as mixing pixels.
    for (size_t i = 0; i < flat.size(); i += 4) flat[i] = 60, flat[i + 1] = 130, flat[i + 2] = 210, flat[i + 3] = 255;
    const Picture pic = opaque(w, h);
    for (const char* name : kSmoothing) {
        SCOPED_TRACE(name);
        // The same three sliders go to every smoothing name. The third slider is 0 and the others
        // are left as Args starts them.
        const Args a = sliders({300, 600, 0});
        makeCanvas(w, h, flat);
        ASSERT_EQ(run(name, a), 1);
        EXPECT_EQ(layer(w, h), flat);

        makeCanvas(w, h, pic);
        ASSERT_EQ(run(name, a), 1);
        const Picture out = layer(w, h);
        // For each colour channel the lowest and highest output must lie within the input's lowest
        // and highest. An averaging filter cannot leave that range, but a sharpening one would.
        for (int c = 0; c < 3; ++c) {
            int inLo = 255, inHi = 0, outLo = 255, outHi = 0;
            for (size_t i = c; i < pic.size(); i += 4) {
                inLo = std::min<int>(inLo, pic[i]), inHi = std::max<int>(inHi, pic[i]);
                outLo = std::min<int>(outLo, out[i]), outHi = std::max<int>(outHi, out[i]);
            }
            EXPECT_GE(outLo, inLo) << c;
            EXPECT_LE(outHi, inHi) << c;
        }
        // Without this check an effect that did nothing would pass both range tests.
        EXPECT_NE(out, pic);
    }
}

TEST(LibraryFilters, MaximumAndMinimumMoveEveryPixelOneWay) {
    const int w = 9, h = 7;
    const Picture pic = opaque(w, h);
    for (const char* name : {"Maximum2", "Minimum2"}) {
        makeCanvas(w, h, pic);
        ASSERT_EQ(run(name, sliders({100})), 1);  // radius trunc(10 * 0.2) = 2
        const Picture out = layer(w, h);
        const bool up = std::string(name) == "Maximum2";
        // The loop covers all four bytes of each pixel, so alpha must not move the wrong way
        // either.
        for (size_t i = 0; i < pic.size(); ++i) {
            if (up)
                EXPECT_GE(out[i], pic[i]) << name << i;
            else
                EXPECT_LE(out[i], pic[i]) << name << i;
        }
        EXPECT_NE(out, pic) << name;
    }
}

TEST(LibraryFilters, FlipsTwiceGiveThePictureBack) {
    const int w = 5, h = 3;
    const Picture pic = makePicture(w, h);
    for (const char* name : {"Horizontal Flip", "Vertical Flip"}) {
        makeCanvas(w, h, pic);
        ASSERT_EQ(run(name), 1);
        const Picture once = layer(w, h);
        const bool horizontal = std::string(name) == "Horizontal Flip";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The horizontal flip reads from the mirrored column and the vertical flip from
                // the mirrored row; with w = 5, output x = 0 comes from x = 4.
                const int from = horizontal ? y * w + (w - 1 - x) : (h - 1 - y) * w + x;
                for (int k = 0; k < 4; ++k) EXPECT_EQ(once[(y * w + x) * 4 + k], pic[from * 4 + k]) << name;
            }
        ASSERT_EQ(run(name), 1);
        // A second flip must restore the picture, so a flip that dropped or doubled a row or
        // column would fail here.
        EXPECT_EQ(layer(w, h), pic) << name;
    }
}

TEST(LibraryFilters, NoiseRepeatsForASeedAndChangesWithIt) {
    const int w = 8, h = 6;
    const Picture pic = opaque(w, h);
    for (const char* name :
         {"Add Gaussian Noise", "Add Negative Exponential Noise", "Add Rayleigh Noise", "Add Uniform Noise"}) {
        SCOPED_TRACE(name);
        auto noisy = [&](int32_t seed) {
            makeCanvas(w, h, pic);
            // Only the first slider is set, to 300; seeds 77 and 78 are compared on freshly reset
            // canvases.
            MRV_IPLImageProcess(0, name, seed, 300, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
            return layer(w, h);
        };
        const Picture a = noisy(77), b = noisy(77), c = noisy(78);
        EXPECT_EQ(a, b);
        EXPECT_NE(a, c);
        EXPECT_NE(a, pic);
        for (size_t i = 3; i < a.size(); i += 4) EXPECT_EQ(a[i], 255);  // colour only
    }
}

TEST(LibraryFilters, HistogramStretchSpansTheRange) {
    const Picture pic = greyRow({100, 110, 125, 150});
    for (const char* name : {"Histogram Stretch", "Histogram Stretch PHASED OUT", "Brightness Histogram Stretch HSL"}) {
        makeCanvas(4, 1, pic);
        // Both sliders at 0. The expected row maps (v - 100) * 255 / 50, so 110 gives exactly 51
        // and 150 gives 255.
        ASSERT_EQ(run(name, sliders({0, 0})), 1);
        // 100..150 onto 0..255: 110 -> 51, 125 -> 127.5 -> 128
        EXPECT_EQ(layer(4, 1), greyRow({0, 51, 128, 255})) << name;
    }
}

TEST(LibraryFilters, SliderArithmeticShowsInTheResult) {
    struct Case {
        const char* name;
        Args args;
        std::vector<int> in, out;  // grey levels of a one-row canvas
    };
    // Each case feeds a one-row grey canvas and compares the whole row. Threshold's 101 and 154
    // sit just outside 102..153 and become 0, while the ends 102 and 153 become 255. Four equally
    // frequent levels under Histogram Equalize spread evenly in steps of 85. Brightness turns 0
    // into 127.5, which rounds to 128.
    const Case cases[] = {
        // lo = trunc(40 * 2.55) = 102, hi = trunc(60 * 2.55) = 153
        {"Threshold", sliders({400, 600}), {101, 102, 153, 154}, {0, 255, 255, 0}},
        // gamma = 100 * 0.01 * 2 = 2: 255 * sqrt(64 / 255) = 127.75
        {"Gamma", sliders({1000}), {64, 255}, {128, 255}},
        // brightness 75 * 0.02 - 1 = 0.5, contrast 0: 100 + 127.5 = 227.5
        {"Brightness and Contrast", sliders({750, 500}), {100, 0}, {228, 128}},
        // lo = trunc(0 * 2.559) = 0, hi = trunc(100 * 2.559) = 255
        {"Histogram Equalize", sliders({0, 1000}), {10, 20, 30, 40}, {0, 85, 170, 255}},
        {"Histogram Equalize PHASED OUT", sliders({0, 1000}), {10, 20, 30, 40}, {0, 85, 170, 255}},
        // factor (90 - 50) * 0.02 * 9 + 1 = 8.2: greys have no colour to strengthen
        {"Hyper Saturation", sliders({900}), {0, 90, 255}, {0, 90, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The width comes from the input row, so in and out must have the same length.
        const int w = static_cast<int>(c.in.size());
        makeCanvas(w, 1, greyRow(c.in));
        ASSERT_EQ(run(c.name, c.args), 1);
        EXPECT_EQ(layer(w, 1), greyRow(c.out));
    }

    // Duotone: ink (100, 50, 0) percent from sliders 1000, 500, 0; grey 51 has
    // luma 0.2 and becomes 0.4 of the ink.
    makeCanvas(1, 1, greyRow({51}));
    ASSERT_EQ(run("Duotone", sliders({1000, 500, 0})), 1);
    // Full ink is 255 for red, 127.5 for green and 0 for blue; 0.4 of that gives 102, 51 and 0,
    // and alpha stays 255.
    EXPECT_EQ(layer(1, 1), (Picture{102, 51, 0, 255}));

    // Mosaic: slider 40 gives cells of max(1, trunc(4 * 0.5)) = 2 pixels.
    const Picture ramp = greyRow({0, 10, 20, 30});
    makeCanvas(4, 1, ramp);
    ASSERT_EQ(run("Mosaic", sliders({40})), 1);
    // Cells of 2 pixels average (0, 10) to 5 and (20, 30) to 25.
    EXPECT_EQ(layer(4, 1), greyRow({5, 5, 25, 25}));

    // Deinterlace: flag 1 rebuilds odd lines as means of their neighbours,
    // without it the even lines.
    for (int flag : {1, 0}) {
        makeCanvas(1, 4, greyRow({10, 20, 30, 40}));
        ASSERT_EQ(run("Deinterlace", sliders({}, {flag})), 1);
        EXPECT_EQ(layer(1, 4), flag ? greyRow({10, 20, 30, 30}) : greyRow({20, 20, 30, 40})) << flag;
    }
}

TEST(LibraryFilters, SelectionHoldsBackTheUnselectedHalf) {
    const int w = 8, h = 6;
    const Picture pic = opaque(w, h);
    for (const char* name : kAllNames) {
        SCOPED_TRACE(name);
        makeCanvas(w, h, pic);
        std::vector<uint16_t> mask(w * h, 0xFFFF);
        for (int y = 0; y < h; ++y)
            for (int x = w / 2; x < w; ++x) mask[y * w + x] = 0;  // right half protected
        MRV_SetMaskData16(mask.data());
        // Every name gets the same four sliders and flag 1. These values only need to make the
        // effects act; the test asserts just the protected half.
        ASSERT_EQ(run(name, sliders({700, 300, 200, 500}, {1})), 1);
        const Picture out = layer(w, h);
        // Only the protected right half is checked, all four bytes of each pixel; the left half
        // may change or not.
        for (int y = 0; y < h; ++y)
            for (int x = w / 2; x < w; ++x)
                for (int k = 0; k < 4; ++k) ASSERT_EQ(out[(y * w + x) * 4 + k], pic[(y * w + x) * 4 + k]) << x << "," << y;
    }
}

TEST(LibraryFilters, BadSlidersAndTinyCanvasesNeverCrash) {
    // Five slider sets: all zero, all 1000, all far below zero, all far above 1000, and a mixed
    // set.
    const std::vector<std::vector<int>> sliderSets = {
        {0, 0, 0, 0, 0, 0}, {1000, 1000, 1000, 1000, 1000, 1000}, {-5000, -5000, -5000, -5000, -5000, -5000},
        {100000, 100000, 100000, 100000, 100000, 100000}, {-5000, 100000, 0, 1000, -1, 500}};
    for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}, std::pair{5, 4}}) {
        const Picture pic = makePicture(w, h);
        for (const char* name : kAllNames) {
            for (const auto& s : sliderSets) {
                for (int flag : {0, 1}) {
                    makeCanvas(w, h, pic);
                    Args a;
                    // All six flags share one value per run, so each name runs with every flag off
                    // and with every flag on.
                    for (int k = 0; k < 6; ++k) a.s[k] = s[k], a.f[k] = flag;
                    ASSERT_EQ(run(name, a), 1) << name << " " << w << "x" << h;
                    const Picture out = layer(w, h);
                    // Only the size of the result is checked; the pixel values are not constrained
                    // here.
                    ASSERT_EQ(out.size(), pic.size());
                }
            }
        }
    }
}
