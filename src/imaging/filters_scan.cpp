// Scan-pass smoothers: "Anti Alias", "Value Blur", "Noise Reduction" and
// "Noise Reduction RGB". Each runs in place: eight passes (four along rows,
// then four along columns) walk the image in the four diagonal directions and
// let a pixel q be pulled toward the pixel p before it, so a change travels
// along the pass. The passes deliberately leave out the last row (or column)
// of their direction as p; a one-row or one-column image has no pairs at all.
//
// A pair step only ever blends two bytes with fixed weights, so each weight
// becomes a 256 x 256 table of trunc(a * p + b * q) built with the very same
// double expression; the pass loops then do no floating point.
//
// Where a pass only touches p and q (every filter here but "Anti Alias",
// which also reads the diagonal pixel), rows of a row pass and columns of a
// column pass are independent, and such passes split over two threads.
#include <cstring>
#include <memory>

#include "imaging/filter_access.h"

namespace mrv::filters {

namespace {

constexpr int kTableSize = 256 * 256;

// table[p * 256 + q] = the blend of a channel p (previous) and q (next).
struct BlendTable {
    uint8_t v[kTableSize];
};

// trunc(wq * q + wp * p) with the weights as given, clamped to a byte.
void fillBlend(BlendTable& t, double wq, double wp) {
    for (int p = 0; p < 256; ++p)
        for (int q = 0; q < 256; ++q) t.v[p * 256 + q] = truncByte(wq * q + wp * p);
}

inline void blendAll(const BlendTable& t, const uint8_t* p, uint8_t* q) {
    q[0] = t.v[p[0] * 256 + q[0]];
    q[1] = t.v[p[1] * 256 + q[1]];
    q[2] = t.v[p[2] * 256 + q[2]];
    q[3] = t.v[p[3] * 256 + q[3]];
}

struct Pass {
    int32_t x0, x1, dx, y0, y1, dy;
};

// The four pass settings, in the order they run.
void passSettings(int32_t w1, int32_t h1, Pass out[4]) {
    out[0] = {0, w1, +1, 0, h1, +1};
    out[1] = {w1, 0, -1, h1, 0, -1};
    out[2] = {w1, 0, -1, 0, h1, +1};
    out[3] = {0, w1, +1, h1, 0, -1};
}

// One pass over rows y0 (included) .. y1 (excluded) in steps of dy, and within
// each row columns x0 .. x1 (excluded) in steps of dx, applying step(p, q, d)
// with p = (x, y), d = (x + dx, y + dy) and q = (x + dx, y) along rows or
// (x, y + dy) along columns. The callers narrow x0..x1 or y0..y1 to split
// independent work; the order within each part stays the plain order.
template <bool kColumns, class Step>
void runPass(uint8_t* img, int32_t stride, const Pass& ps, const Step& step) {
    const int64_t dxBytes = int64_t{ps.dx} * 4;
    for (int32_t y = ps.y0; y != ps.y1; y += ps.dy) {
        uint8_t* row = img + static_cast<int64_t>(y) * stride;
        uint8_t* next = row + static_cast<int64_t>(ps.dy) * stride;
        uint8_t* p = row + static_cast<int64_t>(ps.x0) * 4;
        uint8_t* d = next + static_cast<int64_t>(ps.x0) * 4 + dxBytes;
        for (int32_t x = ps.x0; x != ps.x1; x += ps.dx, p += dxBytes, d += dxBytes) {
            uint8_t* q = kColumns ? d - dxBytes : p + dxBytes;
            step(p, q, d);
        }
    }
}

// Along rows each pair's q is the next pair's p, a chain the processor must
// follow pixel by pixel. Walking kLanes consecutive rows of the pass side by
// side gives it independent chains to overlap. The result is the plain
// order's: a row writes only itself and reads its own pixels and, for the
// diagonal, the row after it at a column that row reaches only later in the
// same step (it is one lane further and starts no earlier).
constexpr int kLanes = 4;

template <class Step>
void runRowPassInterleaved(uint8_t* img, int32_t stride, const Pass& ps, const Step& step) {
    const int32_t rows = ps.y0 < ps.y1 ? ps.y1 - ps.y0 : ps.y0 - ps.y1;
    const int64_t dxBytes = int64_t{ps.dx} * 4;
    int32_t done = 0;
    for (; done + kLanes <= rows; done += kLanes) {
        uint8_t* p[kLanes];
        uint8_t* d[kLanes];
        for (int l = 0; l < kLanes; ++l) {
            const int32_t y = ps.y0 + (done + l) * ps.dy;
            uint8_t* row = img + static_cast<int64_t>(y) * stride;
            p[l] = row + static_cast<int64_t>(ps.x0) * 4;
            d[l] = row + static_cast<int64_t>(ps.dy) * stride + static_cast<int64_t>(ps.x0) * 4 + dxBytes;
        }
        for (int32_t x = ps.x0; x != ps.x1; x += ps.dx) {
            for (int l = 0; l < kLanes; ++l) {
                step(p[l], p[l] + dxBytes, d[l]);
                p[l] += dxBytes;
                d[l] += dxBytes;
            }
        }
    }
    Pass rest = ps;
    rest.y0 = ps.y0 + done * ps.dy;
    runPass<false>(img, stride, rest, step);
}

// Number of steps from a to b (excluded) in steps of +-1.
inline int32_t span(int32_t a, int32_t b) { return a < b ? b - a : a - b; }

// The eight passes. With independent set, each row pass is split by rows and
// each column pass by columns over two threads.
template <class Step>
void runScanPasses(FilterParams& fp, const Step& step, bool independent) {
    const int32_t w1 = fp.width - 1;
    const int32_t h1 = fp.height - 1;
    if (w1 <= 0 || h1 <= 0) return;  // no pair has both p and q in a visited row and column
    uint8_t* img = fp.destination;
    const int32_t stride = fp.stride;
    const size_t pixels = static_cast<size_t>(fp.width) * static_cast<size_t>(fp.height);
    Pass ps[4];
    passSettings(w1, h1, ps);
    for (int kind = 0; kind < 2; ++kind) {
        for (const Pass& pass : ps) {
            if (!independent) {
                if (kind == 0) runRowPassInterleaved(img, stride, pass, step);
                else runPass<true>(img, stride, pass, step);
                continue;
            }
            if (kind == 0) {
                // Rows y0 .. y1 split into two runs of consecutive rows.
                splitRange(span(pass.y0, pass.y1), pixels, [&](int32_t begin, int32_t end) {
                    Pass part = pass;
                    part.y0 = pass.y0 + begin * pass.dy;
                    part.y1 = pass.y0 + end * pass.dy;
                    runRowPassInterleaved(img, stride, part, step);
                });
            } else {
                splitRange(span(pass.x0, pass.x1), pixels, [&](int32_t begin, int32_t end) {
                    Pass part = pass;
                    part.x0 = pass.x0 + begin * pass.dx;
                    part.x1 = pass.x0 + end * pass.dx;
                    runPass<true>(img, stride, part, step);
                });
            }
        }
    }
}

// Tables live on the heap: 64 KiB each is too much for a worker's stack.
std::unique_ptr<BlendTable[]> makeTables(int count) { return std::unique_ptr<BlendTable[]>(new BlendTable[count]); }

}  // namespace

void antiAlias(FilterParams& fp) {
    fp.inPlace = true;
    const double s1 = fp.slider[0], s2 = fp.slider[1];
    const double darkLimit = (1.0 - fp.slider[2]) * kByteMax;   // p darker than q by more than this
    const double lightLimit = (1.0 - fp.slider[3]) * kByteMax;  // q lighter than p by more than this
    auto tables = makeTables(2);
    const BlendTable& toDark = tables[0];
    const BlendTable& toLight = tables[1];
    // trunc((1 - s) * p + s * q); IEEE addition commutes, so the table's
    // order of the two products gives the same bits.
    fillBlend(tables[0], s1, 1.0 - s1);
    fillBlend(tables[1], s2, 1.0 - s2);
    runScanPasses(
        fp,
        [&](const uint8_t* p, uint8_t* q, const uint8_t* d) {
            const int32_t a = greyOf(p);
            const int32_t b = greyOf(q);
            if (a - b > darkLimit) {
                if (greyOf(d) >= a) blendAll(toDark, p, q);
            } else if (b - a > lightLimit) {
                if (greyOf(d) <= a) blendAll(toLight, p, q);
            }
        },
        false);
}

void valueBlur(FilterParams& fp) {
    fp.inPlace = true;
    const double s1 = fp.slider[0], s2 = fp.slider[1];
    const bool down = s1 > 0.0;  // p lighter than q
    const bool up = s2 > 0.0;    // q lighter than p
    if (!down && !up) return;
    auto tables = makeTables(2);
    const BlendTable& whenLighter = tables[0];
    const BlendTable& whenDarker = tables[1];
    fillBlend(tables[0], s1, 1.0 - s1);
    fillBlend(tables[1], s2, 1.0 - s2);
    runScanPasses(
        fp,
        [&](const uint8_t* p, uint8_t* q, const uint8_t*) {
            const int32_t a = greyOf(p);
            const int32_t b = greyOf(q);
            if (a > b) {
                if (down) blendAll(whenLighter, p, q);
            } else if (b > a) {
                if (up) blendAll(whenDarker, p, q);
            }
        },
        true);
}

void noiseReduction(FilterParams& fp) {
    fp.inPlace = true;
    fp.slider[0] = 1.0 - fp.slider[0] * 0.5;
    const double k = fp.slider[0];
    const double limit = fp.slider[1] * kByteMax;
    auto tables = makeTables(1);
    const BlendTable& mix = tables[0];
    fillBlend(tables[0], k, 1.0 - k);
    runScanPasses(
        fp,
        [&](const uint8_t* p, uint8_t* q, const uint8_t*) {
            const int32_t diff = greyOf(p) - greyOf(q);
            if ((diff < 0 ? -diff : diff) < limit) blendAll(mix, p, q);
        },
        true);
}

void noiseReductionRgb(FilterParams& fp) {
    fp.inPlace = true;
    fp.slider[0] = 1.0 - fp.slider[0] * 0.5;
    fp.slider[2] = 1.0 - fp.slider[2] * 0.5;
    fp.slider[4] = 1.0 - fp.slider[4] * 0.5;
    auto tables = makeTables(3);
    double limit[3];
    for (int c = 0; c < 3; ++c) {
        const double k = fp.slider[c * 2];
        fillBlend(tables[c], k, 1.0 - k);
        limit[c] = fp.slider[c * 2 + 1] * kByteMax;
    }
    const BlendTable* t = tables.get();
    runScanPasses(
        fp,
        [&](const uint8_t* p, uint8_t* q, const uint8_t*) {
            for (int c = 0; c < 3; ++c) {
                const int32_t diff = p[c] - q[c];
                if ((diff < 0 ? -diff : diff) < limit[c]) q[c] = t[c].v[p[c] * 256 + q[c]];
            }
        },
        true);
}

}  // namespace mrv::filters
