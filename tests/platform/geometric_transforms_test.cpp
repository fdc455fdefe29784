// The transform chain and the polygon warp of the imaging platform: where
// each transform takes a pixel from (worked out from its formula), the edge
// modes of the offset, exact identities, repeatable randomness, and warps
// that cannot be formed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/imaging/geometric_transforms.h"
#include "platform/imaging/polygon_warp.h"

using namespace mrv::platform;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A deterministic generator for the transforms that draw a seed.
uint32_t gState = 1;
int32_t testNext() {
    gState = gState * 214013u + 2531011u;
    return static_cast<int32_t>((gState >> 16) & 0x7FFF);
}

std::vector<uint8_t> numbered(int32_t w, int32_t h, int32_t bpp) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * h * bpp);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7 + i / 5);
    return p;
}

struct PositionCase {
    const char* what;
    std::function<bool(TransformList&)> add;
    double x, y;           // destination position
    double wantX, wantY;   // worked out by hand from the transform's formula
};

}  // namespace

TEST(GeometricTransforms, EachTransformTakesPixelsFromWhereItsFormulaSays) {
    // A 101 x 101 picture: the middle is (50, 50).
    const double s = std::sin(22.5 * kPi / 180), c = std::cos(22.5 * kPi / 180);
    const PositionCase cases[] = {
        // Inside a lens of radius 10 a point 5 out comes from 10 (2 / pi) asin(1/2) = 10 / 3.
        {"lens", [](TransformList& t) { return addLensTransform(t, 101, 101, 10, 0, 0); }, 55, 50, 50 + 10.0 / 3, 50},
        {"lens outside", [](TransformList& t) { return addLensTransform(t, 101, 101, 10, 0, 0); }, 70, 50, 70, 50},
        // Pinch 100 % over radius 16: r' = r (r / 16)^-0.75, so r = 1 comes from 8.
        {"pinch", [](TransformList& t) { return addPinchTransform(t, 101, 101, 16, 100, 0, 0); }, 50, 51, 50, 58},
        // Pushing out (-100 %): r = 1 comes from 1 / 8.
        {"pinch out", [](TransformList& t) { return addPinchTransform(t, 101, 101, 16, -100, 0, 0); }, 51, 50,
         50.125, 50},
        // Ripple of wavelength 20, amplitude 3, no fading: r = 5 comes from 5 + 3 sin(pi / 2) = 8.
        {"ripple", [](TransformList& t) { return addRippleTransform(t, 101, 101, 100, 20, 3, 0, 0, 1); }, 45, 50, 42,
         50},
        // Faded toward radius 10: r = 5 comes from 5 + 3 * 0.5 = 6.5; the centre moved by (+10, 0).
        {"ripple faded", [](TransformList& t) { return addRippleTransform(t, 101, 101, 10, 20, 3, 10, 0, 0); }, 60,
         55, 60, 56.5},
        // Spin of 90 degrees over radius 10: r = 5 turns by 90 (1/2)^2 = 22.5 degrees.
        {"spin", [](TransformList& t) { return addSpinTransform(t, 101, 101, 10, 90, 0, 0); }, 55, 50, 50 + 5 * c,
         50 - 5 * s},
        // Spin wave: 90 sin(2 pi 5 / 20) (1 - 1/2) = 45 degrees at r = 5.
        {"spin wave", [](TransformList& t) { return addSpinWaveTransform(t, 101, 101, 10, 90, 20, 0, 0); }, 55, 50,
         50 + 5 * std::cos(kPi / 4), 50 - 5 * std::sin(kPi / 4)},
        // Waves of amplitude 4, wavelength 8: row 2 shifts by 4 sin(pi / 2) = 4.
        {"wave rows", [](TransformList& t) { return addWaveTransform(t, 101, 101, 4, 8, 0); }, 10, 2, 14, 2},
        {"wave columns", [](TransformList& t) { return addWaveTransform(t, 101, 101, 4, 8, 1); }, 2, 10, 2, 14},
        {"wave both", [](TransformList& t) { return addWaveTransform(t, 101, 101, 4, 8, 5); }, 2, 2, 6, 6},
        // Zig zag: a triangle wave, a quarter of the way up at an eighth of the period: 4 * 0.5.
        {"zig zag", [](TransformList& t) { return addZigZagTransform(t, 101, 101, 4, 8, 0); }, 10, 1, 12, 1},
        // Wow with 5 lobes over radius 100: at angle pi / 10 and r = 50, r' = 50 (1 + 0.25 * 0.5).
        {"wow", [](TransformList& t) { return addWowTransform(t, 101, 101, 100, 0); },
         50 + 50 * std::cos(kPi / 10), 50 + 50 * std::sin(kPi / 10), 50 + 56.25 * std::cos(kPi / 10),
         50 + 56.25 * std::sin(kPi / 10)},
        // The elliptical map sends the middle to the middle and the ellipse's right end to the right edge.
        {"ellipse middle", [](TransformList& t) { return addEllipticalTransform(t, 101, 101, 20, 10, 0, 0, 0); },
         50, 50, 50, 50},
        {"ellipse edge", [](TransformList& t) { return addEllipticalTransform(t, 101, 101, 20, 10, 0, 0, 0); }, 70,
         50, 100, 50},
        {"ellipse cut", [](TransformList& t) { return addEllipticalTransform(t, 101, 101, 20, 10, 0, 0, 1); }, 60,
         50, 75, 50},
        // A push from (10, 10) to (20, 10) brings (10, 10) to (20, 10); far away nothing moves.
        {"push", [](TransformList& t) { return addPushTransform(t, 101, 101, 10, 10, 20, 10); }, 20, 10, 10, 10},
        {"push far", [](TransformList& t) { return addPushTransform(t, 101, 101, 10, 10, 20, 10); }, 80, 80, 80, 80},
        // Offsets: fill, wrap and repeated edges.
        {"offset", [](TransformList& t) { return addOffsetTransform(t, 101, 101, 3, -2, kOffsetFill); }, 0, 0, -3, 2},
        {"offset wrap", [](TransformList& t) { return addOffsetTransform(t, 101, 101, 3, -2, kOffsetWrap); }, 0, 0,
         98, 2},
        {"offset edge", [](TransformList& t) { return addOffsetTransform(t, 101, 101, 3, -2, kOffsetRepeatEdge); }, 0,
         100, 0, 100},
        // Two offsets in a chain add up.
        {"chain", [](TransformList& t) {
             return addOffsetTransform(t, 101, 101, 3, 0, 0) && addOffsetTransform(t, 101, 101, 4, 1, 0);
         }, 20, 20, 13, 19},
    };
    for (const PositionCase& pc : cases) {
        SCOPED_TRACE(pc.what);
        TransformList t;
        clearAllTransforms(t);
        ASSERT_TRUE(pc.add(t));
        double x = 0, y = 0;
        ASSERT_TRUE(transformPosition(t, pc.x, pc.y, &x, &y));
        EXPECT_NEAR(x, pc.wantX, 1e-9);
        EXPECT_NEAR(y, pc.wantY, 1e-9);
    }
    TransformList t;
    clearAllTransforms(t);
    ASSERT_TRUE(addEllipticalTransform(t, 101, 101, 20, 10, 0, 0, 0));
    EXPECT_FALSE(transformPosition(t, 50, 65, nullptr, nullptr));  // outside the ellipse: the fill
}

TEST(GeometricTransforms, ZeroAmountsAreExactIdentities) {
    const int32_t w = 9, h = 7;
    const std::vector<uint8_t> src = numbered(w, h, 4);
    const std::function<bool(TransformList&)> adds[] = {
        [&](TransformList& t) { return addLensTransform(t, w, h, 0, 0, 0); },
        [&](TransformList& t) { return addPinchTransform(t, w, h, 5, 0, 0, 0); },
        [&](TransformList& t) { return addRippleTransform(t, w, h, 5, 4, 0, 0, 0, 0); },
        [&](TransformList& t) { return addSpinTransform(t, w, h, 5, 0, 0, 0); },
        [&](TransformList& t) { return addSpinWaveTransform(t, w, h, 5, 0, 4, 0, 0); },
        [&](TransformList& t) { return addWaveTransform(t, w, h, 0, 4, 0); },
        [&](TransformList& t) { return addZigZagTransform(t, w, h, 0, 4, 2); },
        [&](TransformList& t) { return addWowTransform(t, w, h, 0, 0); },
        [&](TransformList& t) { return addRandomTransform(t, w, h, 0, testNext); },
        [&](TransformList& t) { return addMarbleTransform(t, w, h, 2, 10, 0, testNext); },
        [&](TransformList& t) { return addPushTransform(t, w, h, 3, 3, 3, 3); },
        [&](TransformList& t) { return addOffsetTransform(t, w, h, 0, 0, 0); },
    };
    for (size_t i = 0; i < std::size(adds); ++i) {
        SCOPED_TRACE(i);
        TransformList t;
        clearAllTransforms(t);
        ASSERT_TRUE(adds[i](t));
        for (int32_t interpolation : {0, 2}) {
            std::vector<uint8_t> dst(src.size(), 0);
            ASSERT_TRUE(transformProcess(t, src.data(), w, h, w * 4, dst.data(), w * 4, 4, interpolation, 0));
            EXPECT_EQ(dst, src);
        }
    }
}

TEST(GeometricTransforms, WholePixelOffsetsMoveBytesExactlyInEveryEdgeMode) {
    const int32_t w = 5, h = 4;
    for (int32_t bpp : {1, 3, 4}) {
        const std::vector<uint8_t> src = numbered(w, h, bpp);
        for (int32_t mode : {kOffsetFill, kOffsetWrap, kOffsetRepeatEdge, 7}) {
            SCOPED_TRACE(testing::Message() << "bpp " << bpp << " mode " << mode);
            TransformList t;
            clearAllTransforms(t);
            ASSERT_TRUE(addOffsetTransform(t, w, h, 2, -1, mode));
            std::vector<uint8_t> dst(src.size());
            ASSERT_TRUE(transformProcess(t, src.data(), w, h, w * bpp, dst.data(), w * bpp, bpp, 2, 0x44332211u));
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    int32_t sx = x - 2, sy = y + 1;
                    bool fill = false;
                    if (mode == kOffsetWrap) {
                        sx = (sx + w) % w;
                        sy = sy % h;
                    } else if (mode == kOffsetRepeatEdge) {
                        sx = std::max(sx, 0);
                        sy = std::min(sy, h - 1);
                    } else {
                        fill = sx < 0 || sy >= h;
                    }
                    for (int32_t k = 0; k < bpp; ++k) {
                        const uint8_t want = fill ? static_cast<uint8_t>(0x11 * (k + 1))
                                                  : src[(static_cast<size_t>(sy) * w + sx) * bpp + k];
                        EXPECT_EQ(dst[(static_cast<size_t>(y) * w + x) * bpp + k], want) << x << "," << y;
                    }
                }
        }
    }
}

TEST(GeometricTransforms, RandomAndMarbleRepeatForTheSameSeedOnly) {
    const int32_t w = 24, h = 20;
    const std::vector<uint8_t> src = numbered(w, h, 4);
    auto run = [&](uint32_t seed, bool marble) {
        gState = seed;
        TransformList t;
        clearAllTransforms(t);
        EXPECT_TRUE(marble ? addMarbleTransform(t, w, h, 2.5, 8, 4, testNext)
                           : addRandomTransform(t, w, h, 3, testNext));
        std::vector<uint8_t> dst(src.size());
        EXPECT_TRUE(transformProcess(t, src.data(), w, h, w * 4, dst.data(), w * 4, 4, marble ? 2 : 0, 0));
        return dst;
    };
    for (bool marble : {false, true}) {
        EXPECT_EQ(run(5, marble), run(5, marble));
        EXPECT_NE(run(5, marble), run(6, marble));
        EXPECT_NE(run(5, marble), src);
    }
    // Frosting takes whole pixels from within the radius, never from outside the picture.
    gState = 9;
    TransformList t;
    clearAllTransforms(t);
    ASSERT_TRUE(addRandomTransform(t, w, h, 3, testNext));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            double sx, sy;
            ASSERT_TRUE(transformPosition(t, x, y, &sx, &sy));
            EXPECT_EQ(sx, std::floor(sx));
            EXPECT_LE(std::fabs(sx - x), 3);
            EXPECT_LE(std::fabs(sy - y), 3);
            EXPECT_TRUE(sx >= 0 && sx < w && sy >= 0 && sy < h);
        }
}

TEST(GeometricTransforms, BumpMapMovesPixelsByTheSlope) {
    // A ramp rising 2 grey levels a pixel to the right: strength 10 moves every
    // pixel by 10 / 10 * 2 = 2 pixels; a flat map moves nothing.
    const int32_t w = 8, h = 3;
    std::vector<uint8_t> ramp(w * h), flat(w * h, 90);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) ramp[y * w + x] = static_cast<uint8_t>(100 + 2 * x);
    TransformList t;
    clearAllTransforms(t);
    ASSERT_TRUE(addBumpMapDisplacementTransform(t, w, h, 10.0f, ramp.data(), w, h, w));
    double x, y;
    ASSERT_TRUE(transformPosition(t, 3, 1, &x, &y));
    EXPECT_DOUBLE_EQ(x, 5);
    EXPECT_DOUBLE_EQ(y, 1);
    clearAllTransforms(t);
    ASSERT_TRUE(addBumpMapDisplacementTransform(t, w, h, 10.0f, flat.data(), w, h, w));
    ASSERT_TRUE(transformPosition(t, 3, 1, &x, &y));
    EXPECT_DOUBLE_EQ(x, 3);
    EXPECT_FALSE(addBumpMapDisplacementTransform(t, w, h, 10.0f, nullptr, w, h, w));
}

TEST(GeometricTransforms, RefusesWhatItCannotDo) {
    TransformList t;
    clearAllTransforms(t);
    const uint8_t src[4] = {1, 2, 3, 4};
    uint8_t dst[4] = {9, 9, 9, 9};
    EXPECT_FALSE(transformProcess(t, src, 1, 1, 4, dst, 4, 4, 2, 0));  // empty chain
    EXPECT_FALSE(addOffsetTransform(t, 3, 1, 1000, 0, 0));             // beyond ten sizes
    EXPECT_FALSE(addOffsetTransform(t, 0, 1, 1, 0, 0));                // empty picture
    EXPECT_FALSE(addOffsetTransform(t, 3, 1, NAN, 0, 0));
    ASSERT_TRUE(addOffsetTransform(t, 1, 1, 1, 0, 0));
    EXPECT_FALSE(addOffsetTransform(t, 2, 1, 1, 0, 0));                // a different size
    EXPECT_FALSE(transformProcess(t, src, 1, 1, 4, const_cast<uint8_t*>(src), 4, 4, 2, 0));  // in place
    EXPECT_FALSE(transformProcess(t, src, 1, 1, 4, dst, 4, 2, 2, 0));  // 2-byte pixels
    EXPECT_EQ(dst[0], 9);
    for (int i = 1; i < kMaxTransforms; ++i) ASSERT_TRUE(addWaveTransform(t, 1, 1, 1, 4, 0));
    EXPECT_FALSE(addWaveTransform(t, 1, 1, 1, 4, 0));  // the chain is full
    // Extreme parameters are clamped, never refused, and 1 x 1 pictures work.
    clearAllTransforms(t);
    ASSERT_TRUE(addRippleTransform(t, 1, 1, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, 3));
    ASSERT_TRUE(addSpinTransform(t, 1, 1, INT32_MAX, INT32_MIN, 0, 0));
    ASSERT_TRUE(addPushTransform(t, 1, 1, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    ASSERT_TRUE(addMarbleTransform(t, 1, 1, 1e300, -1e300, 1e300, nullptr));
    ASSERT_TRUE(addRandomTransform(t, 1, 1, INT32_MAX, testNext));
    EXPECT_TRUE(transformProcess(t, src, 1, 1, 4, dst, 4, 4, 2, 0));
}

TEST(PolygonWarp, MapsCornersOntoCornersAndLeavesTheRestAlone) {
    const int32_t w = 8, h = 6;
    const std::vector<uint8_t> src = numbered(w, h, 4);
    const int32_t box[8] = {0, 5, 0, 0, 7, 0, 7, 5};  // bottom left, top left, top right, bottom right
    std::vector<uint8_t> dst(src.size(), 0xAB);
    ASSERT_TRUE(polygonWarpImage(src.data(), w, h, w * 4, dst.data(), w, h, w * 4, box, box, 32, 0, 0, 2));
    EXPECT_EQ(dst, src);  // the same corners: an exact copy
    // Left and right exchanged: a mirror image.
    const int32_t mirrored[8] = {7, 5, 7, 0, 0, 0, 0, 5};
    ASSERT_TRUE(polygonWarpImage(src.data(), w, h, w * 4, dst.data(), w, h, w * 4, box, mirrored, 32, 0, 0, 2));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            EXPECT_EQ(0, std::memcmp(&dst[(y * w + x) * 4], &src[(y * w + (w - 1 - x)) * 4], 4)) << x << "," << y;
    // Onto the top-left 4 x 3 pixels (every other pixel): the rest keeps the pre-fill.
    const int32_t small[8] = {0, 2, 0, 0, 3, 0, 3, 2};
    const int32_t whole[8] = {0, 4, 0, 0, 6, 0, 6, 4};
    std::fill(dst.begin(), dst.end(), 0xAB);
    ASSERT_TRUE(polygonWarpImage(src.data(), w, h, w * 4, dst.data(), w, h, w * 4, whole, small, 32, 0, 0, 0));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* d = &dst[(y * w + x) * 4];
            if (x <= 3 && y <= 2)
                EXPECT_EQ(0, std::memcmp(d, &src[(2 * y * w + 2 * x) * 4], 4)) << x << "," << y;
            else
                EXPECT_EQ(d[0], 0xAB) << x << "," << y;
        }
}

TEST(PolygonWarp, CrossingOrCollapsedCornersAreRefusedWithoutTouchingTheOutput) {
    const int32_t w = 8, h = 6;
    const std::vector<uint8_t> src = numbered(w, h, 4);
    const int32_t box[8] = {0, 5, 0, 0, 7, 0, 7, 5};
    const int32_t bad[][8] = {
        {0, 5, 7, 0, 0, 0, 7, 5},        // crossing (a bow tie)
        {3, 3, 3, 3, 7, 0, 7, 5},        // two corners on one point
        {0, 0, 3, 0, 7, 0, 7, 5},        // three corners on a line
        {4, 2, 4, 2, 4, 2, 4, 2},        // everything on one point
        {0, 5, 0, 0, 7, 0, 2, 2},        // not convex
        {0, 5, 0, 0, 7, 0, INT32_MAX, 5},  // far beyond any picture
    };
    for (const auto& corners : bad) {
        std::vector<uint8_t> dst(src.size(), 0xAB);
        EXPECT_FALSE(polygonWarpImage(src.data(), w, h, w * 4, dst.data(), w, h, w * 4, box, corners, 32, 0, 0, 2));
        EXPECT_FALSE(polygonWarpImage(src.data(), w, h, w * 4, dst.data(), w, h, w * 4, corners, box, 32, 0, 0, 2));
        EXPECT_EQ(dst, std::vector<uint8_t>(src.size(), 0xAB));
    }
    // A source box wholly outside the picture, and 1 x 1 pictures.
    const int32_t outside[8] = {20, 25, 20, 20, 27, 20, 27, 25};
    std::vector<uint8_t> dst(src.size(), 0xAB);
    EXPECT_FALSE(polygonWarpImage(src.data(), w, h, w * 4, dst.data(), w, h, w * 4, outside, box, 32, 0, 0, 2));
    const int32_t one[8] = {0, 1, 0, 0, 1, 0, 1, 1};
    EXPECT_TRUE(polygonWarpImage(src.data(), 1, 1, 4, dst.data(), 1, 1, 4, one, one, 32, 0, 0, 2));
    EXPECT_EQ(0, std::memcmp(dst.data(), src.data(), 4));
}
