// Framing filters: rings of the border, the reflection below its line, the
// fader's gradients and the vignette's two extremes and its soft edge.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include "engine/engine_state.h"
#include "filter_fixture.h"

using namespace filter_test;

namespace {

// R = 10 x, G = 10 y: every pixel tells where it came from.
Image positions(int w, int h, int alpha) {
    Image im(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) im.set(x, y, {10 * x, 10 * y, 7, alpha});
    return im;
}

TEST(FramingFilters, BorderizeRings) {
    const Image im = positions(10, 6, 99);
    EXPECT_EQ(run(im, "Borderize", settings({0, 0})).px, im.px);  // no rings
    // min(10, 6) / 2 = 3 rings, so every pixel lies on ring min(x, y, 9 - x, 5 - y).
    // The sample point of ring k, read from the source:
    struct Case {
        int s1;
        Px ring[3];
    };
    const Case cases[] = {
        // top edge: (trunc(0 * 40), k) = (0, k)
        {0, {{0, 0, 7, 99}, {0, 10, 7, 99}, {0, 20, 7, 99}}},
        // right edge: (9 - k, trunc(0.05 * 4 * 6)) = (9 - k, 1)
        {300, {{90, 10, 7, 99}, {80, 10, 7, 99}, {70, 10, 7, 99}}},
        // bottom edge: (trunc(10 - 10 * 0.1 * 4), 5 - k) = (6, 5 - k)
        {600, {{60, 50, 7, 99}, {60, 40, 7, 99}, {60, 30, 7, 99}}},
    };
    for (const Case& c : cases) {
        const Image out = run(im, "Borderize", settings({c.s1, 1000}));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 10; ++x) {
                const int k = std::min(std::min(x, y), std::min(9 - x, 5 - y));
                EXPECT_EQ(out.at(x, y), c.ring[k]) << c.s1 << " at " << x << "," << y;
            }
    }
}

TEST(FramingFilters, ReflectionMirrorsBelowTheLowestOpaqueRow) {
    // One column of 16 rows: rows 0..9 opaque, 10..15 clear. Y0 = trunc(0.5 *
    // 15) = 7; the lowest row below it with alpha is 9. t starts at s2 = 1 and
    // falls by (1 - 0.5 * 1) / 1 = 0.5 a row; the read row starts at 8 and
    // falls by 4 * 0.25 = 1 a row. Rows 9..15 take rows 8, 7, ... 2.
    Image im(1, 16);
    for (int y = 0; y < 16; ++y) im.set(0, y, {10 * y, 1, 2, y < 10 ? 255 : 0});
    const Image out = run(im, "Reflection", settings({500, 1000, 500, 250}));
    const int alpha[7] = {255, 127, 0, 0, 0, 0, 0};
    for (int y = 0; y < 9; ++y) EXPECT_EQ(out.at(0, y), im.at(0, y)) << y;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(out.at(0, 9 + i), (Px{80 - 10 * i, 1, 2, alpha[i]})) << 9 + i;
    // f1: the line is the lowest row with alpha above 253. With row 9 at 253
    // that is row 8, so the reflection starts one row higher.
    Image faint = im;
    faint.set(0, 9, {90, 1, 2, 253});
    const Image fromLine = run(faint, "Reflection", settings({500, 1000, 500, 250}, 0, {1}));
    EXPECT_EQ(fromLine.at(0, 8), (Px{70, 1, 2, 255}));
    EXPECT_EQ(fromLine.at(0, 9), (Px{60, 1, 2, 127}));
    EXPECT_EQ(fromLine.at(0, 10), (Px{50, 1, 2, 0}));
}

TEST(FramingFilters, ReflectionOnAShortPictureFadesAtOnce) {
    // Under 16 rows the fade step is infinite: the first reflected row keeps
    // A * s2 and every further one gets alpha 0. f2: start at Y0 - 1 =
    // trunc(0.5 * 5) - 1 = 1; row step 0, so every row reads row 0.
    Image im(2, 6, {0, 0, 0, 0});
    im.set(0, 0, {11, 22, 33, 200});
    im.set(1, 0, {44, 55, 66, 100});
    const Image out = run(im, "Reflection", settings({500, 800, 500, 0}, 0, {0, 1}));
    EXPECT_EQ(out.at(0, 1), (Px{11, 22, 33, 160}));
    EXPECT_EQ(out.at(1, 1), (Px{44, 55, 66, 80}));
    for (int y = 2; y < 6; ++y) {
        EXPECT_EQ(out.at(0, y), (Px{11, 22, 33, 0})) << y;
        EXPECT_EQ(out.at(1, y), (Px{44, 55, 66, 0})) << y;
    }
}

TEST(FramingFilters, FaderAlphaGradient) {
    // cx runs 1, 1.5, 2 across, cy 1, 0.5 down: alpha 100 becomes c * 100.
    Image im(3, 2, {40, 50, 60, 100});
    const Image out = run(im, "Fader", settings({500, 250, 500, 1000}, 0, {0, 0, 0, 1}));
    const int want[6] = {100, 150, 200, 50, 75, 100};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out.at(i % 3, i / 3), (Px{40, 50, 60, want[i]})) << i;
    // One column: the start value only (no division by a zero width).
    Image column(1, 2, {40, 50, 60, 100});
    const Image outColumn = run(column, "Fader", settings({500, 250, 500, 1000}, 0, {0, 0, 0, 1}));
    EXPECT_EQ(outColumn.at(0, 0).a, 100);
    EXPECT_EQ(outColumn.at(0, 1).a, 50);
}

TEST(FramingFilters, FaderOverAnEmptyLayerDoesNothing) {
    MRV_CreateImage(nullptr, 3, 2, 8, 0);
    MRV_CreateLayer(2, 3, 2);  // transparent
    MRV_SetLayer(2);
    Image im(3, 2, {40, 50, 60, 100});
    EXPECT_EQ(run(im, "Fader", settings({0, 0, 0, 0}, 0, {1, 1, 1, 1})).px, im.px);
    MRV_DeleteImage();
}

TEST(FramingFilters, VignetteExtremes) {
    Image im(8, 8, {10, 20, 30, 200});
    im.set(3, 3, {0, 0, 0, 0});
    // Shape plane 255 everywhere (s6 = 0): w = 1, nothing changes, except
    // that with f1 a fully transparent pixel takes the colour (1, 0.5, 0).
    Image same = im;
    same.set(3, 3, {255, 127, 0, 0});
    EXPECT_EQ(run(im, "Vignette", settings({1000, 500, 0, 0, 500, 0}, 0, {1})).px, same.px);
    EXPECT_EQ(run(im, "Vignette", settings({1000, 500, 0, 0, 500, 0})).px, im.px);
    // Plane 0 everywhere (s6 = 1, a rectangle of no width, no blur): w = 0,
    // every pixel takes alpha 1 and, with f1, the colour (1, 0.5, 0) ->
    // (255, 127, 0).
    const Image tinted = run(im, "Vignette", settings({1000, 500, 0, 0, 0, 1000}, 0, {1, 0, 0, 1}));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(tinted.at(i % 8, i / 8), (Px{255, 127, 0, 255})) << i;
    // f2 makes that alpha 0; f6 takes the brush colour's high bytes instead.
    mrv::engine().brush.brushColor[0] = 200 << 8;
    mrv::engine().brush.brushColor[1] = (100 << 8) | 0xFF;
    mrv::engine().brush.brushColor[2] = 50 << 8;
    const Image brush = run(im, "Vignette", settings({1000, 500, 0, 0, 0, 1000}, 0, {1, 1, 0, 1, 0, 1}));
    for (int i = 0; i < 64; ++i) EXPECT_EQ(brush.at(i % 8, i / 8), (Px{200, 100, 50, 0})) << i;
    // Inverted (f3) with s6 = 0: plane 0, w = 1 - 0 = 1: unchanged again.
    EXPECT_EQ(run(im, "Vignette", settings({0, 0, 0, 1000, 400, 0}, 0, {1, 0, 1})).px, im.px);
    // Slider 1 at 0 is nudged to one step.
    EXPECT_DOUBLE_EQ(mrv::engine().imaging.filterParams.slider[0], 0.001);
}

TEST(FramingFilters, VignetteSoftEdge) {
    // 40 x 40, ellipse with insets 4 (radius 16), plane 0 outside (s6 = 1),
    // f2: alpha falls to 0 outside. Blur sigma 40 * 0.1 * 0.5 = 2, which
    // reaches a few pixels: the centre and the corners stay at 255 and 0.
    Image im(40, 40, {90, 80, 70, 255});
    const Image out = run(im, "Vignette", settings({0, 0, 0, 500, 400, 1000}, 0, {0, 1}));
    EXPECT_EQ(out.at(20, 20), im.at(20, 20));  // deep inside: w = 1
    EXPECT_EQ(out.at(0, 0), (Px{90, 80, 70, 0}));  // far outside: alpha k = 0
    // Along the middle row alpha rises from the edge to the centre, and it is
    // strictly between 0 and 255 at the ellipse's rim (x = 4).
    for (int x = 0; x < 20; ++x) EXPECT_LE(out.at(x, 20).a, out.at(x + 1, 20).a) << x;
    EXPECT_GT(out.at(4, 20).a, 0);
    EXPECT_LT(out.at(4, 20).a, 255);
    // Colour is untouched without f1.
    for (int i = 0; i < 1600; i += 37) EXPECT_EQ(out.at(i % 40, i / 40).r, 90);
}

}  // namespace
