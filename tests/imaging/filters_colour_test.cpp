// Colour and lightness filters on one- and few-pixel pictures worked by hand.
#include <gtest/gtest.h>

#include <cstdlib>

#include "filter_fixture.h"

using namespace filter_test;

namespace {

TEST(ColourFilters, PixelByPixel) {
    struct Case {
        const char* name;
        mrv::FilterSettings s;
        Px in, want;
    };
    const Case cases[] = {
        {"Grayscale", settings({}), {10, 20, 60, 7}, {30, 30, 30, 7}},
        {"Grayscale", settings({}), {255, 255, 254, 0}, {254, 254, 254, 0}},  // 764 / 3
        {"Invert", settings({}), {0, 100, 255, 9}, {255, 155, 0, 9}},
        // Hyper Contrast, slider 0: e = 255. Black and white keep, grey 128:
        // hi 255 - 16129 / 255 = 192, lo 16384 / 255 = 64, L = 128/255:
        // 192 * 127/255 + 64 * 128/255 = 127.7 -> 127.
        {"Hyper Contrast", settings({0}), {0, 0, 0, 255}, {0, 0, 0, 255}},
        {"Hyper Contrast", settings({0}), {255, 255, 255, 255}, {255, 255, 255, 255}},
        {"Hyper Contrast", settings({0}), {128, 128, 128, 255}, {127, 127, 127, 255}},
        // (200, 100, 0): L = 100/255. Red: hi 255 - 3025/255 = 244, lo 40000/255
        // = 156: (244 * 155 + 156 * 100) / 255 = 209.5 -> 209. Green: hi 255 -
        // 94 = 161, lo 39: (161 * 155 + 39 * 100) / 255 = 113.2 -> 113.
        {"Hyper Contrast", settings({0}), {200, 100, 0, 3}, {209, 113, 0, 3}},
        // Slider 1: e would be 0 and becomes 1: grey 128 -> 8224 - 7905 = 318, white.
        {"Hyper Contrast", settings({1000}), {128, 128, 128, 255}, {255, 255, 255, 255}},
        // Adjust Lab: L* + 100 on a grey is past white (clamped); L* - 100 is
        // below black (negative XYZ set to 0).
        {"Adjust Lab", settings({1000, 500, 500}), {100, 100, 100, 40}, {255, 255, 255, 40}},
        {"Adjust Lab", settings({0, 500, 500}), {100, 100, 100, 40}, {0, 0, 0, 40}},
        // Channel: the edge cases, then two flags, then none.
        {"Channel", settings({}, 0, {1}), {100, 10, 20, 255}, {255, 0, 0, 100}},
        {"Channel", settings({}, 0, {1}), {0, 10, 20, 255}, {0, 0, 0, 0}},
        {"Channel", settings({}, 0, {0, 1}), {100, 10, 20, 255}, {0, 255, 0, 10}},
        {"Channel", settings({}, 0, {0, 0, 1}), {100, 10, 20, 255}, {0, 0, 255, 20}},
        {"Channel", settings({}, 0, {1, 0, 1}), {100, 10, 20, 255}, {0, 0, 0, 0}},
        {"Channel", settings({}), {100, 10, 20, 255}, {100, 10, 20, 255}},
    };
    for (const Case& c : cases) {
        const Image out = run(Image(1, 1, c.in), c.name, c.s);
        EXPECT_EQ(out.at(0, 0), c.want) << c.name << " " << c.in;
    }
}

TEST(ColourFilters, InvertTwiceGivesBackTheColours) {
    Image im(16, 16);
    for (int i = 0; i < 256; ++i) im.set(i % 16, i / 16, {i, 255 - i, (i * 7) % 256, (i * 3) % 256});
    const Image once = run(im, "Invert", settings({}));
    const Image twice = run(once, "Invert", settings({}));
    EXPECT_EQ(twice.px, im.px);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(once.at(i % 16, i / 16).a, im.at(i % 16, i / 16).a);
}

TEST(ColourFilters, AdjustLabAtTheMiddleOnlyTruncates) {
    // Sliders at 500 add nothing: the two conversions' truncations move a
    // channel by a few units at most, and alpha stays.
    Image im(8, 8);
    for (int i = 0; i < 64; ++i) im.set(i % 8, i / 8, {(i * 37) % 256, (i * 91) % 256, (i * 13) % 256, i});
    const Image out = run(im, "Adjust Lab", settings({500, 500, 500}));
    for (int i = 0; i < 64; ++i) {
        const Px a = im.at(i % 8, i / 8), b = out.at(i % 8, i / 8);
        EXPECT_LE(std::abs(a.r - b.r), 3) << i;
        EXPECT_LE(std::abs(a.g - b.g), 3) << i;
        EXPECT_LE(std::abs(a.b - b.b), 3) << i;
        EXPECT_EQ(a.a, b.a);
    }
}

}  // namespace
