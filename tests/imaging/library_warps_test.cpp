// The geometric catalogue names and the current-layer warps through the
// public entry: four-corner warps at rest give the layer back, whole-pixel
// offsets move pixels exactly, zero amounts keep the picture, warps that
// cannot be formed change nothing, pan strips, push premultiplying, and the
// displacement's script handling. Bad sizes and sliders never crash.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "effects_fixture.h"
#include "imaging/working_buffers.h"

using namespace effectstest;

namespace {

const char* const kFourCornerWarps[] = {"Perspective",    "Warp",           "Stretch", "Stretch Edge",
                                        "Vertical Pivot", "Horizontal Pivot", "Skew",  "Warp Edge",
                                        "Warp 3 Point"};
const char* const kTransforms[] = {"Elliptical", "Lens", "Marble",  "Offset", "Pinch", "Ripple",
                                   "Spin",       "Spin Wave", "Wave", "Wow",   "Zig Zag", "Frosted Glass"};
const char* const kDisplacements[] = {"Displacement Bump Material", "Displacement Bump Nature",
                                      "Displacement Bump Surface", "Displacement Bump Other",
                                      "Displacement Bump Utility"};
const char* const kGrain = MORVANE_TEST_DATA "/paper_grain.mfx";

Picture opaque(int32_t w, int32_t h) {
    Picture p = makePicture(w, h);
    for (size_t i = 3; i < p.size(); i += 4) p[i] = 255;
    return p;
}

const uint8_t* px(const Picture& p, int32_t w, int32_t x, int32_t y) { return &p[(static_cast<size_t>(y) * w + x) * 4]; }

uint8_t* sourceBuffer() { return mrv::workingBuffer(mrv::WorkingBufferId::kSrc32).pixels; }

}  // namespace

TEST(LibraryWarps, FourCornerWarpsAtRestGiveTheLayerBackApartFromPremultiplying) {
    const int32_t w = 12, h = 10;
    Picture pic = makePicture(w, h);
    // A see-through corner and a half-transparent pixel, so flag 1 has extents
    // smaller than the canvas and the round trip through premultiplying shows.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (x < 2 || y > 7) pic[(y * w + x) * 4 + 3] = 0;
    pic[(3 * w + 5) * 4 + 3] = 100;
    // Premultiplied then unpremultiplied: trunc(a / 255 (c + 1)) then trunc(c' 255 / a).
    Picture want = pic;
    for (size_t i = 0; i < want.size(); i += 4) {
        const int a = want[i + 3];
        if (a == 0) {
            want[i] = want[i + 1] = want[i + 2] = 0;  // loads as transparent black
            continue;
        }
        if (a == 255) continue;
        for (int k = 0; k < 3; ++k) {
            const int pre = static_cast<int>(a / 255.0 * (want[i + k] + 1));
            want[i + k] = static_cast<uint8_t>(std::min(255, pre * 255 / a));
        }
    }
    ASSERT_NE(want, pic);  // the fixture really shows the round trip
    for (const char* name : kFourCornerWarps) {
        for (int32_t extents : {0, 1}) {
            SCOPED_TRACE(testing::Message() << name << " flag 1 = " << extents);
            makeCanvas(w, h, pic);
            Args a;
            a.f[0] = extents;
            // The pivots rest with slider 2 at 0 and slider 4 at 1000; Warp 3 Point moves no corner without flags.
            if (std::string(name).find("Pivot") != std::string::npos) a.s[1] = 0, a.s[3] = 1000;
            a.r = 200, a.g = 10, a.b = 10;
            ASSERT_EQ(run(name, a), 1);
            const Picture got = layer(w, h);
            for (size_t i = 0; i < got.size(); i += 4) {
                if (got[i + 3] || want[i + 3]) {
                    ASSERT_EQ(0, std::memcmp(&got[i], &want[i], 4)) << i / 4;
                }
            }
        }
    }
}

TEST(LibraryWarps, FourCornerWarpsThatCannotBeFormedChangeNothing) {
    // 11 x 9: spans sx = 10, sy = 8, so d(s, 0) = s / 2 exactly and corners can meet.
    const int32_t w = 11, h = 9;
    const Picture pic = makePicture(w, h);
    struct Case {
        const char* name;
        std::vector<int32_t> sliders;
        int32_t style1;
    };
    const Case cases[] = {
        {"Perspective", {0, 0, 0, 0}, 0},             // a = 4, b = 5, c = 4, e = 5: every corner on (5, 4)
        {"Stretch", {0, 500}, 0},                     // left and right edges meet on column 5
        {"Warp", {0, 1000, 0, 1000}, 0},              // (5, 4), (-5, -4), (5, 4), (15, 12): on one line
        {"Stretch Edge", {0, 0, 500, 500}, 0},        // top and bottom meet on row 4
        {"Vertical Pivot", {500, 500, 500, 500}, 0},  // both sides on column 5
        // h(10, 30) = trunc(10 * 0.04f * 20) = 7, h(8, 30) = 6: the left edge runs
        // from (-7, 2) up to (-7, 6), upside down against the right one.
        {"Warp Edge", {300, 300, 500}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeCanvas(w, h, pic);
        const Picture before = layer(w, h);
        Args a;
        for (size_t k = 0; k < c.sliders.size(); ++k) a.s[k] = c.sliders[k];
        a.style1 = c.style1;
        ASSERT_EQ(run(c.name, a), 1);
        EXPECT_EQ(layer(w, h), before);
    }
}

TEST(LibraryWarps, FlagOneOnAnEmptyLayerChangesNothing) {
    // The extents of an empty layer are (W, H, 0, 0): negative spans.
    const int32_t w = 9, h = 7;
    const Picture empty(static_cast<size_t>(w) * h * 4, 0);
    for (const char* name : kFourCornerWarps) {
        SCOPED_TRACE(name);
        makeCanvas(w, h, empty);
        for (int32_t s : {0, 300, 500, 1000}) {
            Args a;
            for (int32_t& v : a.s) v = s;
            a.f[0] = 1;
            for (int32_t& f : a.f) f = 1;
            ASSERT_EQ(run(name, a), 1);
            EXPECT_EQ(layer(w, h), empty);
        }
    }
}

TEST(LibraryWarps, OffsetMovesWholePixelsInEachEdgeMode) {
    // Sliders 600 and 400 on 12 x 10: dx = trunc(12 * 60 * 0.01 * 2 - 12) = 2,
    // dy = trunc(10 * 40 * 0.01 * 2 - 10) = -2.
    const int32_t w = 12, h = 10;
    const Picture pic = opaque(w, h);
    for (int32_t style : {0, 1, 2}) {
        SCOPED_TRACE(style);
        makeCanvas(w, h, pic);
        Args a;
        a.s[0] = 600, a.s[1] = 400;
        a.style1 = style;
        a.r = 7, a.g = 8, a.b = 9;
        ASSERT_EQ(run("Offset", a), 1);
        const Picture got = layer(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                int32_t sx = x - 2, sy = y + 2;
                if (style == 1) sx = (sx + w) % w, sy %= h;
                if (style == 2) sx = std::max(sx, 0), sy = std::min(sy, h - 1);
                const uint8_t* g = px(got, w, x, y);
                if (sx < 0 || sy >= h)
                    EXPECT_EQ(g[3], 0) << x << "," << y;  // the fill colour came in at alpha 0
                else
                    EXPECT_EQ(0, std::memcmp(g, px(pic, w, sx, sy), 4)) << x << "," << y;
            }
    }
}

TEST(LibraryWarps, ZeroAmountsKeepThePicture) {
    struct Case {
        const char* name;
        std::vector<int32_t> sliders;
    };
    const Case cases[] = {
        {"Lens", {0}},           {"Pinch", {500, 0}},          {"Ripple", {500, 100, 0}},
        {"Spin", {500, 500}},    {"Spin Wave", {500, 500, 100}}, {"Wave", {0, 100}},
        {"Zig Zag", {0, 100}},   {"Wow", {0}},                 {"Offset", {500, 500}},
        {"Frosted Glass", {0}},  {"Ripple", {0, 100, 50}},
    };
    const int32_t w = 11, h = 9;
    const Picture pic = opaque(w, h);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeCanvas(w, h, pic);
        Args a;
        for (size_t k = 0; k < c.sliders.size(); ++k) a.s[k] = c.sliders[k];
        ASSERT_EQ(run(c.name, a), 1);
        EXPECT_EQ(layer(w, h), pic);
    }
}

TEST(LibraryWarps, FrostedGlassRepeatsForTheSameSeed) {
    const int32_t w = 24, h = 20;
    const Picture pic = opaque(w, h);
    auto frost = [&](int32_t seed) {
        makeCanvas(w, h, pic);
        MRV_IPLImageProcess(0, "Frosted Glass", seed, 60, 500, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            nullptr);
        return layer(w, h);
    };
    const Picture first = frost(77);
    EXPECT_NE(first, pic);
    EXPECT_EQ(frost(77), first);
    EXPECT_NE(frost(78), first);
    // Every frosted pixel is one of the picture's own, from within 3 pixels (radius trunc(6 * 0.5)).
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            bool found = false;
            for (int32_t dy = -3; dy <= 3 && !found; ++dy)
                for (int32_t dx = -3; dx <= 3 && !found; ++dx) {
                    const int32_t sx = x + dx, sy = y + dy;
                    found = sx >= 0 && sy >= 0 && sx < w && sy < h &&
                            !std::memcmp(px(first, w, x, y), px(pic, w, sx, sy), 4);
                }
            EXPECT_TRUE(found) << x << "," << y;
        }
}

TEST(LibraryWarps, SlidersFarOutsideTheirRangeAndTinyCanvasesNeverCrash) {
    const int32_t sizes[][2] = {{1, 1}, {1, 7}, {7, 1}, {5, 4}};
    const int32_t values[] = {0, 1000, -1000, 100000, INT32_MAX, INT32_MIN};
    std::vector<const char*> names(std::begin(kTransforms), std::end(kTransforms));
    names.insert(names.end(), std::begin(kFourCornerWarps), std::end(kFourCornerWarps));
    names.insert(names.end(), std::begin(kDisplacements), std::end(kDisplacements));
    for (const auto& size : sizes) {
        const Picture pic = makePicture(size[0], size[1]);
        for (const char* name : names) {
            SCOPED_TRACE(testing::Message() << name << " " << size[0] << "x" << size[1]);
            makeCanvas(size[0], size[1], pic);
            for (int32_t v : values) {
                Args a;
                for (int32_t& s : a.s) s = v;
                a.style1 = v;
                for (int32_t& f : a.f) f = 1;
                a.path = kGrain;
                ASSERT_EQ(run(name, a), 1);
            }
            // The layer still reads back: nothing was written outside it.
            EXPECT_EQ(layer(size[0], size[1]).size(), pic.size());
        }
    }
}

TEST(LayerWarps, PanLeavesAStripWhereTheLayerShowsThrough) {
    const int32_t w = 16, h = 4;
    const Picture layerPic = opaque(w, h);
    Picture shifted(layerPic.size());
    for (size_t i = 0; i < shifted.size(); ++i) shifted[i] = static_cast<uint8_t>(255 - layerPic[i]);
    for (size_t i = 3; i < shifted.size(); i += 4) shifted[i] = 255;
    struct Case {
        int32_t edgeMode;
        uint8_t fill[4];
    };
    const Case cases[] = {{0, {0, 0, 0, 0}}, {1, {0, 0, 0, 0}}, {2, {0, 0, 0, 0}}, {3, {1, 2, 3, 255}},
                          {3, {1, 2, 3, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "edge mode " << c.edgeMode << " fill alpha " << int(c.fill[3]));
        makeCanvas(w, h, layerPic);
        MRV_IPLSetSrcBuffer32(shifted.data());
        MRV_IPLPan(10, 0, c.edgeMode, c.fill[0], c.fill[1], c.fill[2], c.fill[3], 0);
        const Picture got = layer(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* g = px(got, w, x, y);
                const uint8_t* want = px(shifted, w, x - 10 >= 0 ? x - 10 : 0, y);
                if (x < 10) {
                    if (c.edgeMode == 1) want = px(shifted, w, x + 6, y);
                    else if (c.edgeMode == 2) want = px(shifted, w, 0, y);
                    else if (c.edgeMode == 3 && c.fill[3] == 255) want = c.fill;
                    else want = px(layerPic, w, x, y);  // transparent: the old pixels show through
                }
                EXPECT_EQ(0, std::memcmp(g, want, 4)) << x << "," << y;
            }
    }
    // An offset beyond ten canvas widths in an edge mode does nothing; mode 0 just moves everything out.
    makeCanvas(w, h, layerPic);
    MRV_IPLSetSrcBuffer32(shifted.data());
    MRV_IPLPan(w * 11, 0, 3, 1, 2, 3, 255, 0);
    EXPECT_EQ(layer(w, h), layerPic);
    MRV_IPLPan(INT32_MIN, INT32_MAX, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(layer(w, h), layerPic);
}

TEST(LayerWarps, PushCarriesThePictureAndPremultipliesTheSourceEachTime) {
    const int32_t w = 40, h = 30;
    Picture pic = opaque(w, h);
    uint8_t* far = &pic[(25 * w + 35) * 4];
    far[0] = 200, far[3] = 128;
    makeCanvas(w, h, pic);
    MRV_WarpPointToPoint(10, 10, 14, 10);
    Picture got = layer(w, h);
    // The point pushed to (14, 10) is the one that was at (10, 10).
    EXPECT_EQ(0, std::memcmp(px(got, w, 14, 10), px(pic, w, 10, 10), 4));
    EXPECT_NE(got, pic);
    // Far from the push: premultiplied trunc(128 / 255 * 201) = 100, back to 100 * 255 / 128 = 199.
    EXPECT_EQ(sourceBuffer()[(25 * w + 35) * 4], 100);
    EXPECT_EQ(px(got, w, 35, 25)[0], 199);
    // Without a refresh the source is premultiplied again: trunc(128 / 255 * 101) = 50, shown as 50 * 255 / 128 = 99.
    MRV_WarpPointToPoint(10, 10, 14, 10);
    EXPECT_EQ(sourceBuffer()[(25 * w + 35) * 4], 50);
    EXPECT_EQ(px(layer(w, h), w, 35, 25)[0], 99);
    // The same point twice pushes nothing; extreme points never crash.
    makeCanvas(w, h, opaque(w, h));
    MRV_WarpPointToPoint(5, 5, 5, 5);
    EXPECT_EQ(layer(w, h), opaque(w, h));
    MRV_WarpPointToPoint(INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN);
}

TEST(LayerWarps, DisplacementNeedsARenderableScript) {
    const int32_t w = 20, h = 16;
    const Picture pic = opaque(w, h);
    const char* const unusable[] = {nullptr, "", MORVANE_TEST_DATA "/no-such-script.mfx",
                                    MORVANE_TEST_DATA "/filters/invert.lua"};
    MRV_SetLastError("untouched");
    for (const char* path : unusable) {
        makeCanvas(w, h, pic);
        MRV_IPLDisplacementBummp(path, 50.0, 0);
        EXPECT_EQ(layer(w, h), pic) << (path ? path : "null");
        Args a;
        a.path = path;
        ASSERT_EQ(run("Displacement Bump Nature", a), 1);
        EXPECT_EQ(layer(w, h), pic);
    }
    EXPECT_STREQ(MRV_GetLastError(), "untouched");
    // With the grain script: strength 0 keeps the picture, strength 50 moves it.
    makeCanvas(w, h, pic);
    MRV_IPLDisplacementBummp(kGrain, 0.0, 0);
    EXPECT_EQ(layer(w, h), pic);
    MRV_IPLDisplacementBummp(kGrain, 50.0, 0);
    EXPECT_NE(layer(w, h), pic);
    MRV_IPLDisplacementBummp(kGrain, 1e300, 0);
    MRV_IPLDisplacementBummp(kGrain, NAN, 0);
}

TEST(LayerWarps, WithoutWorkingBuffersNothingHappens) {
    const int32_t w = 6, h = 5;
    const Picture pic = opaque(w, h);
    makeCanvas(w, h, pic);
    MRV_IPLFreeDstBuffer32();
    MRV_IPLPan(2, 1, 1, 0, 0, 0, 0, 0);
    MRV_WarpPointToPoint(1, 1, 3, 3);
    MRV_IPLDisplacementBummp(kGrain, 50.0, 0);
    EXPECT_EQ(layer(w, h), pic);
}
