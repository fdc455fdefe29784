// Edge-aware neighbourhood filters on 3 x 3 pictures worked by hand: only the
// centre has all four (or eight) neighbours, so the border must never change.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <vector>

#include "engine/engine_state.h"
#include "filter_fixture.h"
#include "imaging/colour_models.h"

using namespace filter_test;

namespace {

Px q(int v) { return {v, v, v, v}; }  // every channel, alpha included

// A 3 x 3 with the centre and its left, right, above and below neighbours
// given; the corners are 0.
Image cross(Px centre, Px left, Px right, Px above, Px below) {
    Image im(3, 3);
    im.set(1, 1, centre);
    im.set(0, 1, left);
    im.set(2, 1, right);
    im.set(1, 0, above);
    im.set(1, 2, below);
    return im;
}

void expectBorderKept(const Image& out, const Image& in, const char* what) {
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x)
            if (x == 0 || y == 0 || x == in.w - 1 || y == in.h - 1) {
                EXPECT_EQ(out.at(x, y), in.at(x, y)) << what;
            }
}

TEST(EdgeFilters, CentreOfAThreeByThree) {
    struct Case {
        const char* what;
        const char* name;
        mrv::FilterSettings s;
        Image in;
        Px want;
    };
    const Case cases[] = {
        // T = 0.2 * 255 = 51. Left differs by 20, right by 100 (the centre is
        // lighter): kind 1, w = s2 = 0.5. b = 100; s = 190, 340, 460, 560; 560 / 4.
        {"adaptive, lighter than right", "Adaptive Blur", settings({800, 500, 250}),
         cross(q(200), q(180), q(100), q(40), q(0)), q(140)},
        // The left neighbour is 150 lighter: kind 2, w = s3 = 0.25. b = 37;
        // s = 87, 126, 163, 225; 225 / 4 = 56.
        {"adaptive, darker than left", "Adaptive Blur", settings({800, 500, 250}),
         cross(q(50), q(200), q(10), q(0), q(100)), q(56)},
        {"adaptive, no step", "Adaptive Blur", settings({800, 500, 250}),
         cross(q(50), q(60), q(40), q(20), q(80)), q(50)},
        // Sum 204 + 8 * 20 = 364: box grey 40 is 164 away (> 25.5): the box
        // mean trunc(364 / 9) = 40 replaces all four channels.
        {"detail, outlier", "Detail Blur", settings({100}),
         [] {
             Image im(3, 3, q(20));
             im.set(1, 1, q(204));
             return im;
         }(),
         q(40)},
        // Sum 190: box grey 21 is 9 away: kept.
        {"detail, within", "Detail Blur", settings({100}),
         [] {
             Image im(3, 3, q(20));
             im.set(1, 1, q(30));
             return im;
         }(),
         q(30)},
        // (200, 100, 100): L = 10/17, S = 10/21 against a grey left neighbour
        // (L 50/255, S 0). Both rise halfway to 1: L = 27/34, S = 31/42;
        // m2 = 1351/1428 -> red 241, m1 = 917/1428 -> green and blue 163.
        {"bas relief, raised", "Bas Relief", settings({500}, 0),
         [] {
             Image im(3, 3, {50, 50, 50, 77});
             im.set(1, 1, {200, 100, 100, 77});
             return im;
         }(),
         {241, 163, 163, 77}},
    };
    for (const Case& c : cases) {
        const Image out = run(c.in, c.name, c.s);
        EXPECT_EQ(out.at(1, 1), c.want) << c.what;
        expectBorderKept(out, c.in, c.what);
    }
}

TEST(EdgeFilters, BasReliefAgainstItselfOnlyRoundTripsThroughHsl) {
    // A style other than 0..2 compares each pixel with itself: nothing is
    // raised or sunk, but the pixel still goes through the HSL write.
    Image im(3, 3, {50, 50, 50, 77});
    im.set(1, 1, {30, 140, 220, 77});
    double h, s, l;
    mrv::RgbToHsl(30, 140, 220, h, s, l);
    uint8_t r, g, b;
    mrv::HslToRgb(h, s, l, r, g, b);
    const Image out = run(im, "Bas Relief", settings({700}, 7));
    EXPECT_EQ(out.at(1, 1), (Px{r, g, b, 77}));
    expectBorderKept(out, im, "bas relief, style 7");
}

TEST(EdgeFilters, InPlaceRunsSeeTheirOwnWrites) {
    // Two outliers side by side in a 4 x 3 of 20s, Detail Blur with s1 = 0.1.
    // From the source both become trunc((204 + 204 + 7 * 20) / 9) = 60. In
    // place, (2, 1) sees (1, 1) already at 60: sum 60 + 204 + 7 * 20 = 404,
    // box grey 44, 160 away: 404 / 9 = 44.
    Image im(4, 3, q(20));
    im.set(1, 1, q(204));
    im.set(2, 1, q(204));
    const mrv::FilterSettings s = settings({100});
    const Image apart = run(im, "Detail Blur", s);
    EXPECT_EQ(apart.at(1, 1), q(60));
    EXPECT_EQ(apart.at(2, 1), q(60));
    const Image inPlace = runInPlace(im, "Detail Blur", s);
    EXPECT_EQ(inPlace.at(1, 1), q(60));
    EXPECT_EQ(inPlace.at(2, 1), q(44));
}

class MaskDetailTest : public ::testing::Test {
protected:
    void SetUp() override { MRV_CreateImage(nullptr, 4, 3, 8, 0); }
    void TearDown() override { MRV_DeleteImage(); }
    const uint16_t* plane() const { return mrv::engine().selection.maskPlane; }
};

TEST_F(MaskDetailTest, MarksDetailPixelsOnlyAndLeavesTheImage) {
    ASSERT_NE(plane(), nullptr);
    std::vector<uint16_t> before(plane(), plane() + 12);
    // Two interior pixels: (1, 1) differs in red by 100 from both the pixel
    // above and the one below; (2, 1) differs in blue from the pixel above
    // but not the one below, and from the left but not the right: no detail.
    Image im(4, 3, {0, 0, 0, 255});
    im.set(1, 1, {100, 0, 0, 255});
    im.set(2, 1, {0, 0, 90, 255});
    im.set(2, 2, {0, 0, 90, 255});
    im.set(3, 1, {0, 0, 90, 255});
    const Image out = run(im, "Mask Detail", settings({100, 250}));
    EXPECT_EQ(out.px, im.px);
    for (int i = 0; i < 12; ++i) {
        const uint16_t want = i == 1 * 4 + 1 ? 49151 : before[i];  // trunc(0.75 * 65535)
        EXPECT_EQ(plane()[i], want) << i;
    }
}

TEST_F(MaskDetailTest, AnImageLargerThanTheCanvasNeverWritesPastThePlane) {
    // Detail everywhere in a 9 x 9 checkerboard: only indices inside the
    // 12-value plane may be marked (the sanitizer build checks the rest).
    Image im(9, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) im.set(x, y, (x + y) % 2 ? Px{255, 255, 255, 255} : Px{0, 0, 0, 255});
    run(im, "Mask Detail", settings({100, 1000}));
    // Index y * 9 + x below 12: only (1, 1) = 10 and (2, 1) = 11 are interior.
    EXPECT_EQ(plane()[10], 0);
    EXPECT_EQ(plane()[11], 0);
    EXPECT_EQ(plane()[9], 65535);  // (0, 1) is on the image border
}

}  // namespace
