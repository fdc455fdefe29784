// What the built-in filter families share: reads that give zeros outside the
// image, the kinds of write (integer, colour only, HSL, Lab, fractional), the
// grey measure, the row splitter, and each family's entry
// points for the dispatcher in builtin_filters.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <thread>

#include "core/progress.h"
#include "imaging/colour_models.h"
#include "imaging/filter_params.h"

namespace mrv::filters {

constexpr int32_t kByteMax = 255;
constexpr double kOneNinth = 1.0 / 9.0;

// The image a run reads from: the destination in place, the source otherwise.
inline const uint8_t* readBase(const FilterParams& fp) { return fp.inPlace ? fp.destination : fp.source; }

inline bool inside(const FilterParams& fp, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < fp.width && y < fp.height;
}

inline size_t pixelOffset(const FilterParams& fp, int32_t x, int32_t y) {
    return static_cast<size_t>(y) * static_cast<size_t>(fp.stride) + static_cast<size_t>(x) * 4;
}

// read(x, y): the pixel, or (0, 0, 0, 0) outside the image.
inline void readPixel(const FilterParams& fp, int32_t x, int32_t y, int32_t out[4]) {
    if (!inside(fp, x, y)) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    const uint8_t* p = readBase(fp) + pixelOffset(fp, x, y);
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
    out[3] = p[3];
}

inline int32_t greyOf(const uint8_t* p) { return (p[0] + p[1] + p[2]) / 3; }

inline uint8_t clampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > kByteMax ? kByteMax : v)); }

// trunc(v) clamped to 0..255. Truncation and clamping agree on every value
// (-1 < v < 0 truncates to 0 anyway); a NaN, which a degenerate fade can
// produce, counts as 0.
inline uint8_t truncByte(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= kByteMax) return kByteMax;
    return static_cast<uint8_t>(static_cast<int32_t>(v));
}

// trunc(v) as an int32, saturating instead of overflowing; NaN gives 0.
inline int32_t truncInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

// Integer write of all four channels, dropped outside the image.
inline void writeRGBA(const FilterParams& fp, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t a) {
    if (!inside(fp, x, y)) return;
    uint8_t* p = fp.destination + pixelOffset(fp, x, y);
    p[0] = clampByte(r);
    p[1] = clampByte(g);
    p[2] = clampByte(b);
    p[3] = clampByte(a);
}

// Integer write of the colour; the destination keeps its alpha.
inline void writeColour(const FilterParams& fp, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) {
    if (!inside(fp, x, y)) return;
    uint8_t* p = fp.destination + pixelOffset(fp, x, y);
    p[0] = clampByte(r);
    p[1] = clampByte(g);
    p[2] = clampByte(b);
}

inline double clampUnit(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// HSL write: hue limited to 0..359, saturation and lightness to 0..1; colour only.
inline void writeHsl(const FilterParams& fp, int32_t x, int32_t y, double h, double s, double l) {
    h = h < 0.0 ? 0.0 : (h > 359.0 ? 359.0 : h);
    uint8_t r = 0, g = 0, b = 0;
    HslToRgb(h, clampUnit(s), clampUnit(l), r, g, b);
    if (!inside(fp, x, y)) return;
    uint8_t* p = fp.destination + pixelOffset(fp, x, y);
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

// Lab write: colour only.
inline void writeLab(const FilterParams& fp, int32_t x, int32_t y, double lStar, double aStar, double bStar) {
    if (!inside(fp, x, y)) return;
    uint8_t r = 0, g = 0, b = 0;
    LabToRgb(lStar, aStar, bStar, r, g, b);
    uint8_t* p = fp.destination + pixelOffset(fp, x, y);
    p[0] = r;
    p[1] = g;
    p[2] = b;
}

// Fractional write: each channel limited to 0..1, then trunc(v * 255).
inline void writeFractional(const FilterParams& fp, int32_t x, int32_t y, double r, double g, double b, double a) {
    if (!inside(fp, x, y)) return;
    uint8_t* p = fp.destination + pixelOffset(fp, x, y);
    p[0] = static_cast<uint8_t>(static_cast<int32_t>(clampUnit(r) * kByteMax));
    p[1] = static_cast<uint8_t>(static_cast<int32_t>(clampUnit(g) * kByteMax));
    p[2] = static_cast<uint8_t>(static_cast<int32_t>(clampUnit(b) * kByteMax));
    p[3] = static_cast<uint8_t>(static_cast<int32_t>(clampUnit(a) * kByteMax));
}

// ---- Splitting independent work over the two cores -------------------------

// Work below this many pixels stays on the caller's thread.
constexpr size_t kFilterParallelMinPixels = size_t{1} << 16;
int32_t filterThreadLimit();

// Rows handed to a body at a time, so that a long pass can report progress
// and stop when its operation is cancelled.
constexpr int32_t kProgressBandRows = 32;

// Calls body over [begin, end) in bands of kProgressBandRows. The band that
// reports (the caller's) ticks progress; the other only looks at the cancel
// flag. Stops after the band in which the operation was cancelled.
template <class Body>
void runBands(int32_t begin, int32_t end, bool reports, Body& body) {
    for (int32_t b = begin; b < end;) {
        const int32_t e = end - b > kProgressBandRows ? b + kProgressBandRows : end;
        body(b, e);
        if (reports ? progressTick(e - begin, int64_t{end} - begin) : cancelRequested()) return;
        b = e;
    }
}

// Calls body(begin, end) over two halves of 0..count when the work is large
// enough and a second thread is allowed; otherwise over all of 0..count. The
// body must not throw; if the worker cannot start the caller does everything.
// Either way the range goes in bands (the results do not depend on where a
// range is cut). A cancelled operation stops here, on the caller's thread,
// once both halves have stopped.
template <class Body>
void splitRange(int32_t count, size_t pixels, Body&& body) {
    if (pixels < kFilterParallelMinPixels || filterThreadLimit() < 2 || count < 2) {
        runBands(0, count, true, body);
    } else {
        const int32_t half = count / 2;
        std::thread worker;
        try {
            worker = std::thread([&body, half, count] { runBands(half, count, false, body); });
        } catch (...) {
            runBands(0, count, true, body);
            progressCheckpoint(0, 0);
            return;
        }
        runBands(0, half, true, body);
        worker.join();
    }
    progressCheckpoint(0, 0);
}

// Calls pixel(src, dst) for every pixel, rows split over the two cores. Each
// pixel reads only itself, so in-place runs split as safely as the others.
template <class Pixel>
void forEachPixel(const FilterParams& fp, const Pixel& pixel) {
    const uint8_t* base = readBase(fp);
    const size_t pixels = static_cast<size_t>(fp.width) * static_cast<size_t>(fp.height);
    splitRange(fp.height, pixels, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            const uint8_t* s = base + pixelOffset(fp, 0, y);
            uint8_t* d = fp.destination + pixelOffset(fp, 0, y);
            for (int32_t x = 0; x < fp.width; ++x, s += 4, d += 4) pixel(s, d);
        }
    });
}

// ---- Families -----------------------------------------------------------------
// Each takes the filled parameter block of the run.

// Scan-pass smoothers (filters_scan.cpp).
void antiAlias(FilterParams& fp);
void valueBlur(FilterParams& fp);
void noiseReduction(FilterParams& fp);
void noiseReductionRgb(FilterParams& fp);

// Edge-aware neighbourhood filters (filters_edge.cpp).
void adaptiveBlur(FilterParams& fp);
void detailBlur(FilterParams& fp);
void basRelief(FilterParams& fp);
void maskDetail(FilterParams& fp);

// Line art and thresholds (filters_line_art.cpp).
void lineArtCleaner(FilterParams& fp);
void basicThreshold(FilterParams& fp);
void clampChannels(FilterParams& fp);

// Colour and lightness (filters_colour.cpp).
void adjustLab(FilterParams& fp);
void hyperContrast(FilterParams& fp);
void grayscale(FilterParams& fp);
void invert(FilterParams& fp);
void channel(FilterParams& fp);

// Framing (filters_framing.cpp).
void vignette(FilterParams& fp);
void reflection(FilterParams& fp);
void fader(FilterParams& fp);
void borderize(FilterParams& fp);

}  // namespace mrv::filters
