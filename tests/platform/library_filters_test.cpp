// The platform's neighbourhood filters, tonal operations and noise
// generators: properties every filter of a family must keep, and small
// pictures whose results follow by hand from the documented formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/random.h"
#include "platform/imaging/effects.h"
#include "platform/imaging/local_filters.h"
#include "platform/imaging/noise.h"
#include "platform/imaging/tone.h"

using namespace mrv::platform;

namespace {

using Bytes = std::vector<uint8_t>;

// Each byte takes the list entry at its channel position (index modulo bpp), so every pixel
// repeats the list; with bpp 4 and {90, 140, 200, 255} every pixel becomes that colour.
Bytes flat(int w, int h, int bpp, std::initializer_list<int> px) {
    Bytes b(static_cast<size_t>(w) * h * bpp);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(px.begin()[i % bpp]);
    return b;
}

// Grain over a ramp: values from 20 to 230, opaque.
Bytes grainy(int w, int h, int bpp, uint32_t seed = 5) {
    // The same seed always gives the same picture, so filter results on it are repeatable from run
    // to run.
    Bytes b(static_cast<size_t>(w) * h * bpp);
    uint32_t s = seed;
    for (size_t i = 0; i < b.size(); ++i) {
        // A linear congruential step; its upper bits, taken modulo 211, give 0..210, which the
        // plus 20 shifts to 20..230.
        s = s * 1103515245u + 12345u;
        // With 4-byte pixels the alpha byte is forced to 255, so only the three colour channels
        // carry grain.
        b[i] = (bpp == 4 && i % 4 == 3) ? 255 : static_cast<uint8_t>(20 + (s >> 16) % 211);
    }
    return b;
}

// A filter from src into dst on 4-byte pixels, all channels.
using Filter = std::function<bool(const uint8_t*, int, int, uint8_t*)>;

// The name feeds SCOPED_TRACE so a failure says which filter broke; run hides each filter's own
// argument order behind one call shape.
struct FilterCase {
    const char* name;
    Filter run;
};

// Every entry runs on 4-byte pixels with both strides w * 4 and mask 15, which selects all four
// channels (bit n stands for channel n, as the mask test below shows).
std::vector<FilterCase> smoothingFilters() {
    // Adapts the windowed filters, whose arguments are (src, w, h, dst, bpp, src stride, dst
    // stride, radius, mask), to the common shape; f is captured by value, so the returned lambda
    // outlives this one.
    auto window = [](auto f, int radius) {
        return [f, radius](const uint8_t* s, int w, int h, uint8_t* d) { return f(s, w, h, d, 4, w * 4, w * 4, radius, 15); };
    };
    return {
        {"light blur", [](const uint8_t* s, int w, int h, uint8_t* d) { return blurImageLight(s, w, h, 4, w * 4, d, w * 4, 100, 15); }},
        {"gaussian small", [](const uint8_t* s, int w, int h, uint8_t* d) { return gaussianBlurImage(s, w, h, 4, w * 4, d, w * 4, 1.5, 15); }},
        {"gaussian boxes", [](const uint8_t* s, int w, int h, uint8_t* d) { return gaussianBlurImage(s, w, h, 4, w * 4, d, w * 4, 6.0, 15); }},
        {"arithmetic mean", window(arithmeticMeanFilter, 2)},
        {"geometric mean", window(geometricMeanFilter, 2)},
        {"harmonic mean", window(harmonicMeanFilter, 2)},
        {"midpoint", window(midpointFilter, 2)},
        {"median", window(medianFilter, 2)},
        {"motion", [](const uint8_t* s, int w, int h, uint8_t* d) { return motionBlur(s, w, h, w * 4, d, w * 4, 4, 30.0, 7.0, 0, kPathMotion); }},
        {"motion faded", [](const uint8_t* s, int w, int h, uint8_t* d) { return motionBlur(s, w, h, w * 4, d, w * 4, 4, -100.0, 5.0, 100, kPathMotion); }},
        {"radial", [](const uint8_t* s, int w, int h, uint8_t* d) { return motionBlur(s, w, h, w * 4, d, w * 4, 4, 0.0, 40.0, 0, kPathRadial); }},
        {"zoom", [](const uint8_t* s, int w, int h, uint8_t* d) { return motionBlur(s, w, h, w * 4, d, w * 4, 4, 0.0, 30.0, 50, kPathZoom); }},
        {"mosaic", [](const uint8_t* s, int w, int h, uint8_t* d) {
             // Mosaic works on one buffer in place, so the source is first copied into the output
             // and filtered there, leaving the source intact for comparison.
             std::copy_n(s, w * h * 4, d);
             return mosaicImage(d, w, h, 4, w * 4, 3);
         }},
        {"despeckle", [](const uint8_t* s, int w, int h, uint8_t* d) {
             // Despeckle is in place as well, so it gets the same copy first.
             std::copy_n(s, w * h * 4, d);
             return despeckleImage(d, w, h, 4, w * 4, 15);
         }},
    };
}

// Returns max minus min of channel c, stepping one pixel (bpp bytes) at a time; on an empty buffer
// the start values remain and the result is -255.
int channelSpread(const Bytes& b, int bpp, int c) {
    int lo = 255, hi = 0;
    for (size_t i = c; i < b.size(); i += bpp) lo = std::min<int>(lo, b[i]), hi = std::max<int>(hi, b[i]);
    return hi - lo;
}

}  // namespace

// Two properties every smoothing filter must keep: a uniform picture comes back byte for byte, and
// on grain each colour channel stays inside the input's own range while its spread strictly
// shrinks.
TEST(LocalFilters, KeepAFlatPictureFlatAndNarrowTheRange) {
    for (const FilterCase& f : smoothingFilters()) {
        SCOPED_TRACE(f.name);
        // The 1 x 1, single-column and single-row pictures make every window and path reach past
        // the edges on some side.
        for (auto [w, h] : {std::pair{9, 7}, std::pair{1, 1}, std::pair{1, 6}, std::pair{6, 1}}) {
            const Bytes in = flat(w, h, 4, {90, 140, 200, 255});
            // The output starts at zero, so a pixel the filter never writes shows up as a
            // mismatch.
            Bytes out(in.size(), 0);
            ASSERT_TRUE(f.run(in.data(), w, h, out.data()));
            EXPECT_EQ(out, in) << w << "x" << h;
        }
        const int w = 24, h = 18;
        const Bytes in = grainy(w, h, 4);
        Bytes out(in.size(), 0);
        ASSERT_TRUE(f.run(in.data(), w, h, out.data()));
        // Alpha is skipped: it is 255 everywhere, so its spread is zero and cannot narrow.
        for (int c = 0; c < 3; ++c) {
            int inLo = 255, inHi = 0;
            // The input's low and high are needed separately for the bounds, so they are gathered
            // here rather than through channelSpread.
            for (size_t i = c; i < in.size(); i += 4) inLo = std::min<int>(inLo, in[i]), inHi = std::max<int>(inHi, in[i]);
            for (size_t i = c; i < out.size(); i += 4) {
                EXPECT_GE(out[i], inLo);
                EXPECT_LE(out[i], inHi);
            }
            // Strict: a filter that only copies its input fails here even though it passes the
            // bounds above.
            EXPECT_LT(channelSpread(out, 4, c), channelSpread(in, 4, c)) << "channel " << c;
        }
    }
}

// One-channel 5 x 5 picture, so a pixel's index is y * 5 + x.
TEST(LocalFilters, WindowStatisticsOfOneBrightPixel) {
    // 5 x 5 grey picture of 3 with 255 in the middle; a radius-1 window round
    // the middle holds eight 3s and the 255.
    Bytes in(25, 3);
    // Index 12 is (2, 2), the centre.
    in[12] = 255;
    // The function pointer matches the windowed filters' common signature, so each case names its
    // filter directly.
    struct Case {
        const char* name;
        bool (*f)(const uint8_t*, int32_t, int32_t, uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t);
        int middle;  // expected at (2, 2)
        int corner;  // expected at (0, 0): its window holds only 3s
        int next;    // expected at (1, 1): its window holds the 255 and eight 3s too
    };
    // The midpoint value uses integer halving of max plus min plus one, so 259 / 2 gives 129; the
    // geometric and harmonic comments add one to every level before averaging and subtract it
    // afterwards.
    const Case cases[] = {
        {"arithmetic", arithmeticMeanFilter, 31, 3, 31},  // (8 * 3 + 255) / 9 = 31
        // 4^(8/9) * 256^(1/9) - 1 = 2^(24/9) - 1 = 5.35
        {"geometric", geometricMeanFilter, 5, 3, 5},
        // 9 / (8 / 4 + 1 / 256) - 1 = 3.49
        {"harmonic", harmonicMeanFilter, 3, 3, 3},
        {"maximum", maximumFilter, 255, 3, 255},
        {"minimum", minimumFilter, 3, 3, 3},
        {"midpoint", midpointFilter, 129, 3, 129},  // (255 + 3 + 1) / 2
        {"median", medianFilter, 3, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out(25, 0);
        // Arguments: bpp 1, both strides 5, radius 1, mask 15; with one-byte pixels only channel 0
        // exists.
        ASSERT_TRUE(c.f(in.data(), 5, 5, out.data(), 1, 5, 5, 1, 15));
        EXPECT_EQ(out[12], c.middle);
        // Index 0 is (0, 0): its radius-1 window covers (0..1, 0..1), which does not reach the
        // bright pixel.
        EXPECT_EQ(out[0], c.corner);
        // Index 6 is (1, 1): its window (0..2, 0..2) includes the centre.
        EXPECT_EQ(out[6], c.next);
        // Radius 0 counts as 1: the same result.
        Bytes again(25, 0);
        // Radius 0 must give the radius-1 result.
        ASSERT_TRUE(c.f(in.data(), 5, 5, again.data(), 1, 5, 5, 0, 15));
        EXPECT_EQ(again, out);
    }
}

// Mask 0b0101 selects channels 0 and 2; channels 1 and 3 must come out equal to the input.
TEST(LocalFilters, ChannelMaskLeavesOtherChannelsAlone) {
    const int w = 10, h = 8;
    const Bytes in = grainy(w, h, 4);
    Bytes out(in.size(), 0);
    // The output starts zeroed, so equal bytes in channels 1 and 3 prove the filter copied them,
    // not that it left the destination alone.
    ASSERT_TRUE(medianFilter(in.data(), w, h, out.data(), 4, w * 4, w * 4, 2, 0b0101));
    bool changed = false;
    for (size_t i = 0; i < in.size(); ++i) {
        if (i % 4 == 1 || i % 4 == 3)
            EXPECT_EQ(out[i], in[i]);
        else
            changed |= out[i] != in[i];
    }
    // Guards against a filter that copies every channel unchanged.
    EXPECT_TRUE(changed);
}

TEST(LocalFilters, MosaicCellsTakeTheirMean) {
    // 4 x 4 picture, cells of 3: a 3 x 3 cell, two strips and a single pixel.
    Bytes img(16);
    // Value = index times 10, so row r, column c holds (4r + c) * 10.
    for (int i = 0; i < 16; ++i) img[i] = static_cast<uint8_t>(i * 10);
    // bpp 1, stride 4, cell size 3: columns 0..2 and rows 0..2 form full cells, and column 3 and
    // row 3 are the leftover strips.
    ASSERT_TRUE(mosaicImage(img.data(), 4, 4, 1, 4, 3));
    // top left cell: 0 10 20 / 40 50 60 / 80 90 100 -> 450 / 9 = 50
    EXPECT_EQ(img[0], 50);
    // Index 10 is (row 2, column 2), still inside the top-left cell.
    EXPECT_EQ(img[10], 50);
    // Index 3 is column 3 of row 0; the strip's rows 0..2 hold 30, 70, 110, whose mean is 70.
    EXPECT_EQ(img[3], 70);    // right strip 30, 70, 110
    // Index 13 is row 3, column 1; the strip holds 120, 130, 140.
    EXPECT_EQ(img[13], 130);  // bottom strip 120, 130, 140
    EXPECT_EQ(img[15], 150);  // the corner alone
}

TEST(LocalFilters, DespeckleRemovesADotAndKeepsAnEdge) {
    Bytes dot = flat(5, 5, 4, {50, 60, 70, 255});
    // Pixel 12 is the centre of the 5 x 5; its red jumps to 250 against 50 everywhere else.
    dot[12 * 4 + 0] = 250;
    dot[12 * 4 + 3] = 10;  // alpha is outside the mask below
    // Stride 20 is 5 pixels of 4 bytes; mask 7 covers red, green and blue, so the centre's odd
    // alpha must survive while its red returns to the neighbours' 50.
    ASSERT_TRUE(despeckleImage(dot.data(), 5, 5, 4, 20, 7));
    EXPECT_EQ(dot[12 * 4 + 0], 50);
    EXPECT_EQ(dot[12 * 4 + 3], 10);

    // 6 x 4 one-channel picture; i % 6 is the column, so columns 0..2 are 0 and 3..5 are 255, a
    // straight vertical edge.
    Bytes edge(6 * 4);
    for (int i = 0; i < 24; ++i) edge[i] = i % 6 < 3 ? 0 : 255;
    const Bytes before = edge;
    // Mask 1 selects the only channel; an edge is not a speck, so nothing may move.
    ASSERT_TRUE(despeckleImage(edge.data(), 6, 4, 1, 6, 1));
    EXPECT_EQ(edge, before);
}

TEST(LocalFilters, PathBlursFollowTheirPath) {
    const int w = 21, h = 21;
    // A vertical line smeared at 90 degrees stays a line; at 0 it spreads.
    Bytes line(w * h, 0);
    // Column 10 carries 200 in every row: a vertical line through the middle.
    for (int y = 0; y < h; ++y) line[y * w + 10] = 200;
    Bytes along(line.size()), across(line.size());
    // motionBlur's order differs from the windowed filters: (src, w, h, src stride, dst, dst
    // stride, bpp, angle, amount, fade, path).
    ASSERT_TRUE(motionBlur(line.data(), w, h, w, along.data(), w, 1, 90.0, 8.0, 0, kPathMotion));
    ASSERT_TRUE(motionBlur(line.data(), w, h, w, across.data(), w, 1, 0.0, 8.0, 0, kPathMotion));
    // At 90 degrees every sample along the path lands on the line itself, so the result is exact.
    EXPECT_EQ(along, line);
    // At 0 degrees the path is horizontal: the centre mixes with black and loses brightness, 3
    // pixels off picks some up, 6 pixels off is out of reach.
    EXPECT_LT(across[10 * w + 10], 200);
    EXPECT_GT(across[10 * w + 13], 0);
    EXPECT_EQ(across[10 * w + 16], 0);  // beyond half the 8-pixel path

    // A dot right of the centre: the spin smears it up and down (along its
    // circle), the zoom outward (right), never toward the centre.
    Bytes dot(w * h, 0);
    // The dot sits at (16, 10), six pixels right of the centre (10, 10).
    dot[10 * w + 16] = 255;
    Bytes spin(dot.size()), zoom(dot.size());
    ASSERT_TRUE(motionBlur(dot.data(), w, h, w, spin.data(), w, 1, 0.0, 40.0, 0, kPathRadial));
    ASSERT_TRUE(motionBlur(dot.data(), w, h, w, zoom.data(), w, 1, 0.0, 30.0, 0, kPathZoom));
    // Rows 8 and 12 of the dot's column lie along its circle around the centre, so the spin
    // reaches them; it must reach them more than the point two pixels further out along the
    // radius.
    EXPECT_GT(spin[8 * w + 16], 0);
    EXPECT_GT(spin[12 * w + 16], 0);
    EXPECT_GT(spin[8 * w + 16], spin[10 * w + 18]);
    // Zoom moves along the radius: outward to column 18 gets light, inward to column 14 gets none.
    EXPECT_GT(zoom[10 * w + 18], 0);
    EXPECT_EQ(zoom[10 * w + 14], 0);
    EXPECT_EQ(zoom[10 * w + 10], dot[10 * w + 10]);  // the centre does not move

    // An amount of 0 gives the picture back.
    for (int mode : {kPathMotion, kPathRadial, kPathZoom}) {
        // Prefilled with 9, so an output left unwritten fails the comparison.
        Bytes out(dot.size(), 9);
        // Angle 45 and fade 30 are set on purpose: only amount 0 may decide that the picture is
        // copied.
        ASSERT_TRUE(motionBlur(dot.data(), w, h, w, out.data(), w, 1, 45.0, 0.0, 30, mode));
        EXPECT_EQ(out, dot) << mode;
    }
    // Short paths with a full fade: the sample on the pixel keeps its weight.
    const Bytes grey = flat(w, h, 1, {77});
    for (int mode : {kPathMotion, kPathRadial, kPathZoom}) {
        Bytes out(grey.size(), 0);
        // On a flat picture any average of samples with correctly summed weights gives 77, so a
        // different value means the weights went wrong under a short path with full fade.
        ASSERT_TRUE(motionBlur(grey.data(), w, h, w, out.data(), w, 1, 10.0, 0.4, 100, mode));
        EXPECT_EQ(out, grey) << mode;
    }
    // Source and destination must be different buffers here, unlike gaussianBlurImage below, which
    // accepts working in place.
    EXPECT_FALSE(motionBlur(dot.data(), w, h, w, dot.data(), w, 1, 0.0, 5.0, 0, kPathMotion));  // needs two pictures
    // Path mode 3 is outside the three known modes and is refused.
    EXPECT_FALSE(motionBlur(dot.data(), w, h, w, spin.data(), w, 1, 0.0, 5.0, 0, 3));
}

// Each call breaks one rule: null source, zero width, bpp 2, source stride 15 where 4 pixels of 4
// bytes need 16, negative height, null image.
TEST(LocalFilters, RefuseBadPictures) {
    Bytes a(64, 1), b(64, 2);
    EXPECT_FALSE(medianFilter(nullptr, 4, 4, b.data(), 4, 16, 16, 1, 15));
    EXPECT_FALSE(arithmeticMeanFilter(a.data(), 0, 4, b.data(), 4, 16, 16, 1, 15));
    EXPECT_FALSE(maximumFilter(a.data(), 4, 4, b.data(), 2, 16, 16, 1, 15));
    EXPECT_FALSE(minimumFilter(a.data(), 4, 4, b.data(), 4, 15, 16, 1, 15));
    EXPECT_FALSE(mosaicImage(a.data(), 4, -1, 4, 16, 2));
    EXPECT_FALSE(despeckleImage(nullptr, 4, 4, 4, 16, 7));
    // The destination still holds its fill, so a refusal writes nothing.
    EXPECT_EQ(b, Bytes(64, 2));
}

TEST(GaussianBlur, ThreadedBandsMatchOneThreadByteForByte) {
    // Large enough (over 4 x 65536 pixels) for four bands of rows.
    const int w = 800, h = 400;
    const Bytes in = grainy(w, h, 4, 11);
    for (double sigma : {2.0, 10.0}) {
        for (int mask : {15, 7}) {
            Bytes one(in.size(), 0), many(in.size(), 0), inPlace = in;
            // The thread count is a global setting, so each blur runs under the count set just
            // before it.
            setImagingThreads(1);
            ASSERT_TRUE(gaussianBlurImage(in.data(), w, h, 4, w * 4, one.data(), w * 4, sigma, mask));
            setImagingThreads(4);
            ASSERT_TRUE(gaussianBlurImage(in.data(), w, h, 4, w * 4, many.data(), w * 4, sigma, mask));
            // Same buffer as source and destination: the blur must not read back rows it has
            // already overwritten.
            ASSERT_TRUE(gaussianBlurImage(inPlace.data(), w, h, 4, w * 4, inPlace.data(), w * 4, sigma, mask));
            // Set back to 0 so later tests do not inherit four threads.
            setImagingThreads(0);
            EXPECT_EQ(many, one) << sigma << " " << mask;
            EXPECT_EQ(inPlace, one) << sigma << " " << mask;
            // Guards against a blur that merely copies.
            EXPECT_NE(one, in);
        }
    }
}

TEST(Tone, FormulasOnGreyLevels) {
    // Each case: an operation on a row of grey pixels and the levels it must give.
    struct Case {
        const char* name;
        std::vector<int> in, out;
        // The lambda fills in bpp 4, stride w * 4 and the operation's own parameters.
        std::function<bool(uint8_t*, int)> run;  // (image, width), 4-byte pixels, one row
    };
    // Threshold: levels inside 100..150 inclusive become 255, all others 0. Stretch with 25%
    // clipping: the lowest and highest quarter of four pixels (one each) fall outside the cut
    // points, so 10 and 20 map to 0 and 30 and 40 to 255. Equalize with an empty range (127, 127)
    // must act as the full 0..255.
    const Case cases[] = {
        {"brightness and contrast neutral", {0, 100, 255}, {0, 100, 255},
         [](uint8_t* p, int w) { return adjustBrightnessContrast(p, w, 1, 4, w * 4, 0.0, 0.0, 1); }},
        // (100 - 127.5) + 127.5 + 0.5 * 255 = 227.5, rounded up
        {"brightness +0.5", {100, 0}, {228, 128},
         [](uint8_t* p, int w) { return adjustBrightnessContrast(p, w, 1, 4, w * 4, 0.5, 0.0, 1); }},
        // k = 1.5 / 0.5 = 3: (100 - 127.5) * 3 + 127.5 = 45
        {"contrast +0.5", {100, 127, 200}, {45, 126, 255},
         [](uint8_t* p, int w) { return adjustBrightnessContrast(p, w, 1, 4, w * 4, 0.0, 0.5, 1); }},
        {"contrast -1", {0, 77, 255}, {128, 128, 128},
         [](uint8_t* p, int w) { return adjustBrightnessContrast(p, w, 1, 4, w * 4, 0.0, -1.0, 1); }},
        // 255 * (64 / 255)^(1 / 2) = 127.75
        {"gamma 2", {64, 0, 255}, {128, 0, 255}, [](uint8_t* p, int w) { return adjustGamma(p, w, 1, 4, w * 4, 2.0, 0); }},
        {"gamma 1", {64, 200}, {64, 200}, [](uint8_t* p, int w) { return adjustGamma(p, w, 1, 4, w * 4, 1.0, 0); }},
        // four levels, equally many pixels: cdf 1/4 .. 1 spread over 0..255 as 0, 1/3, 2/3, 1
        {"brightness equalize", {10, 20, 30, 40}, {0, 85, 170, 255},
         [](uint8_t* p, int w) { return brightnessHistogramEqualize(p, w, 1, 4, w * 4, 0, 255, 15); }},
        {"equalize into 100..160", {10, 20, 30, 40}, {100, 120, 140, 160},
         [](uint8_t* p, int w) { return histogramEqualize(p, w, 1, 4, w * 4, 160, 100, 15); }},
        {"equalize empty range = full", {10, 20, 30, 40}, {0, 85, 170, 255},
         [](uint8_t* p, int w) { return histogramEqualize(p, w, 1, 4, w * 4, 127, 127, 15); }},
        {"equalize one level", {77, 77}, {77, 77},
         [](uint8_t* p, int w) { return histogramEqualize(p, w, 1, 4, w * 4, 0, 255, 15); }},
        // 100..150 onto 0..255: 125 -> 127.5
        {"brightness stretch", {100, 125, 150}, {0, 128, 255},
         [](uint8_t* p, int w) { return brightnessHistogramStretch(p, w, 1, 4, w * 4, 0.0, 0.0, 0, 0); }},
        // 25% of four pixels cut at each end: cut points 20 and 30
        {"stretch with clipping", {10, 20, 30, 40}, {0, 0, 255, 255},
         [](uint8_t* p, int w) { return histogramStretch(p, w, 1, 4, w * 4, 25.0, 25.0, 0, 15); }},
        {"stretch one level", {90, 90}, {90, 90},
         [](uint8_t* p, int w) { return histogramStretch(p, w, 1, 4, w * 4, 0.0, 0.0, 0, 15); }},
        {"threshold 100..150", {99, 100, 150, 151}, {0, 255, 255, 0},
         [](uint8_t* p, int w) { return thresholdImage(p, w, 1, 4, w * 4, 150, 100, 15); }},
        // grey 51: Y = 0.2, 2 Y ink; the ink's green is 50% = 127.5
        {"duotone dark", {51}, {102},
         [](uint8_t* p, int w) { return duotoneImage(p, w, 1, 4, w * 4, 100 | 50 << 8 | 0 << 16, 0); }},
        {"tint keeps grey", {0, 90, 255}, {0, 90, 255},
         [](uint8_t* p, int w) { return adjustTint(p, w, 1, 4, w * 4, 120, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = static_cast<int>(c.in.size());
        Bytes img(w * 4);
        // Red, green and blue take the grey level and alpha is set to 200, an arbitrary value the
        // check below expects unchanged.
        for (int i = 0; i < w; ++i) img[i * 4] = img[i * 4 + 1] = img[i * 4 + 2] = static_cast<uint8_t>(c.in[i]), img[i * 4 + 3] = 200;
        ASSERT_TRUE(c.run(img.data(), w));
        for (int i = 0; i < w; ++i) {
            // Duotone output is not grey, so its channels are checked one by one: the ink packs
            // red 100, green 50, blue 0 from the low byte up, and 2 * 0.2 * 255 gives the expected
            // red of 102.
            if (std::string(c.name).rfind("duotone", 0) == 0) {
                EXPECT_EQ(img[i * 4], c.out[i]);
                EXPECT_EQ(img[i * 4 + 1], 51);  // 2 * 0.2 * 127.5
                EXPECT_EQ(img[i * 4 + 2], 0);
            } else {
                for (int k = 0; k < 3; ++k) EXPECT_EQ(img[i * 4 + k], c.out[i]) << i << "," << k;
            }
            EXPECT_EQ(img[i * 4 + 3], 200);  // coverage never changes
        }
    }
}

TEST(Tone, HistogramsIgnoreTransparentPixels) {
    // 10..40 equalised as before; the transparent pixel at 250 would have
    // moved the cut points if it were counted.
    Bytes img = {10, 10, 10, 255, 20, 20, 20, 255, 30, 30, 30, 255, 40, 40, 40, 255, 250, 250, 250, 0};
    // With the transparent pixel left out, the range is 10..40, so 10 maps to 0, 40 (index 12) to
    // 255 and 20 to 85.
    ASSERT_TRUE(brightnessHistogramStretch(img.data(), 5, 1, 4, 20, 0.0, 0.0, 0, 0));
    EXPECT_EQ(img[0], 0);
    EXPECT_EQ(img[12], 255);
    EXPECT_EQ(img[4], 85);  // (20 - 10) * 255 / 30
}

// L is (max + min) / 2. At L 0.5 and saturation 1/3, max + min = 1 and max − min = 1/3, so max =
// 2/3 (170) and min = 1/3 (85), matching the original (150, 75, 75), whose saturation is 75 / 225.
TEST(Tone, LightnessStretchKeepsHueAndSaturation) {
    // L of (200,100,100) is 150, of (100,50,50) 75, of (150,75,75) 112.5:
    // stretched to 1, 0 and 0.5; the last keeps hue 0 and saturation 1/3.
    Bytes img = {200, 100, 100, 255, 100, 50, 50, 255, 150, 75, 75, 255};
    ASSERT_TRUE(brightnessHistogramStretchHsl(img.data(), 3, 1, 4, 12, 0.0, 0.0, 0));
    EXPECT_EQ(Bytes(img.begin(), img.begin() + 3), (Bytes{255, 255, 255}));
    EXPECT_EQ(Bytes(img.begin() + 4, img.begin() + 7), (Bytes{0, 0, 0}));
    EXPECT_EQ(Bytes(img.begin() + 8, img.begin() + 11), (Bytes{170, 85, 85}));
}

TEST(Tone, TintTurnsHuesAndKeepsLuma) {
    // A muted red, far enough from the cube's faces that a third of a turn
    // clamps nothing.
    Bytes img = {140, 90, 90, 255};
    const Bytes before = img;
    // A full turn must return the exact bytes.
    ASSERT_TRUE(adjustTint(img.data(), 1, 1, 4, 4, 360, 0));
    EXPECT_EQ(img, before);
    ASSERT_TRUE(adjustTint(img.data(), 1, 1, 4, 4, 120, 0));
    EXPECT_LT(img[0], std::max(img[1], img[2]));  // no longer a red
    // Luma before the turn: 41.86 + 52.83 + 10.26 = 104.95; the turned colour must keep it within
    // 1.5.
    const double lumaBefore = 0.299 * 140 + 0.587 * 90 + 0.114 * 90;
    EXPECT_NEAR(0.299 * img[0] + 0.587 * img[1] + 0.114 * img[2], lumaBefore, 1.5);
    // Turning back by the same angle must return each channel within 2 of the original.
    ASSERT_TRUE(adjustTint(img.data(), 1, 1, 4, 4, -120, 0));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(img[k], before[k], 2);
}

TEST(Tone, DeinterlaceRebuildsOneField) {
    struct Case {
        int mode;
        Bytes out;
    };
    const Case cases[] = {
        {kDeinterlaceBlend, {10, 20, 30, 30}},                          // odd lines: means, last copies above
        {kDeinterlaceBlend | kDeinterlaceEvenLines, {20, 20, 30, 40}},  // even lines: first copies below
        {0, {10, 10, 30, 30}},
        {kDeinterlaceEvenLines, {20, 20, 20, 40}},
    };
    for (const Case& c : cases) {
        Bytes img = {10, 20, 30, 40};  // four one-pixel lines
        // Width 1, height 4, bpp 1, stride 1.
        ASSERT_TRUE(deinterlaceImage(img.data(), 1, 4, 1, 1, c.mode));
        EXPECT_EQ(img, c.out) << c.mode;
    }
    Bytes one = {7, 8, 9};
    // A picture of one line has no other field to rebuild from, so it stays as it is.
    ASSERT_TRUE(deinterlaceImage(one.data(), 3, 1, 1, 3, kDeinterlaceEvenLines));
    EXPECT_EQ(one, (Bytes{7, 8, 9}));
}

// Null image, bpp 1, stride 7 short of 2 pixels of 4 bytes, zero width: each call must be refused
// and leave the buffer alone.
TEST(Tone, RefuseBadPictures) {
    Bytes a(16, 5);
    EXPECT_FALSE(adjustGamma(nullptr, 2, 2, 4, 8, 2.0, 0));
    EXPECT_FALSE(histogramEqualize(a.data(), 2, 2, 1, 2, 0, 255, 15));
    EXPECT_FALSE(thresholdImage(a.data(), 2, 2, 4, 7, 0, 255, 15));
    EXPECT_FALSE(deinterlaceImage(a.data(), 0, 2, 4, 8, 1));
    EXPECT_EQ(a, Bytes(16, 5));
}

namespace {

using NoiseFn = std::function<bool(uint8_t*, int, int, int amount, int mono)>;

struct NoiseCase {
    const char* name;
    NoiseFn run;
};

// Each adder runs on 4-byte pixels with mask 7 (colour only) and draws from mrv::nextRandom, so
// mrv::seedRandom fixes the grain it lays down.
std::vector<NoiseCase> noiseCases() {
    return {
        {"gaussian", [](uint8_t* p, int w, int h, int a, int m) { return addGaussianNoise(p, w, h, 4, w * 4, a, 0, m, 7, mrv::nextRandom); }},
        {"uniform", [](uint8_t* p, int w, int h, int a, int m) { return addUniformNoise(p, w, h, 4, w * 4, a, 0, m, 7, mrv::nextRandom); }},
        {"negative exponential", [](uint8_t* p, int w, int h, int a, int m) { return addNegativeExpNoise(p, w, h, 4, w * 4, a, m, 7, mrv::nextRandom); }},
        {"rayleigh", [](uint8_t* p, int w, int h, int a, int m) { return addRayleighNoise(p, w, h, 4, w * 4, a, m, 7, mrv::nextRandom); }},
    };
}

}  // namespace

TEST(Noise, SeedRepeatsTheGrainAndTheStrengthFollowsTheAmount) {
    const int w = 64, h = 64;
    // 128 lies about 13 deviations from both 0 and 255, so the noise hardly ever clips and the
    // measured mean and spread stay true; alpha 77 exposes any write to channel 3.
    const Bytes grey = flat(w, h, 4, {128, 128, 128, 77});
    for (const NoiseCase& n : noiseCases()) {
        SCOPED_TRACE(n.name);
        Bytes a = grey, b = grey, c = grey;
        mrv::seedRandom(42);
        ASSERT_TRUE(n.run(a.data(), w, h, 2000, 0));  // standard deviation 10 levels
        mrv::seedRandom(42);
        ASSERT_TRUE(n.run(b.data(), w, h, 2000, 0));
        mrv::seedRandom(43);
        ASSERT_TRUE(n.run(c.data(), w, h, 2000, 0));
        EXPECT_EQ(a, b);
        EXPECT_NE(a, c);
        double sum = 0, sq = 0;
        // Three colour samples per pixel; alpha is left out of the statistics.
        const int count = w * h * 3;
        for (size_t i = 0; i < a.size(); ++i) {
            if (i % 4 == 3) {
                EXPECT_EQ(a[i], 77);  // outside the mask
                continue;
            }
            sum += a[i] - 128.0;
            sq += (a[i] - 128.0) * (a[i] - 128.0);
        }
        // Population deviation from the mean of squares minus the squared mean.
        const double mean = sum / count, sd = std::sqrt(sq / count - mean * mean);
        EXPECT_NEAR(mean, 0.0, 1.0);
        EXPECT_NEAR(sd, 10.0, 1.0);

        Bytes none = grey;
        ASSERT_TRUE(n.run(none.data(), w, h, 0, 0));
        // Amount 0 must change nothing.
        EXPECT_EQ(none, grey);

        Bytes mono = grey;
        // With mono set, each pixel's red, green and blue must get the same offset, so they stay
        // equal.
        ASSERT_TRUE(n.run(mono.data(), w, h, 4000, 1));
        for (size_t i = 0; i < mono.size(); i += 4) {
            EXPECT_EQ(mono[i], mono[i + 1]);
            EXPECT_EQ(mono[i], mono[i + 2]);
        }
        // The grain must still change something.
        EXPECT_NE(mono, grey);
        EXPECT_FALSE(n.run(nullptr, w, h, 10, 0));
    }
}
