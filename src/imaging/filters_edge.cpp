// Edge-aware neighbourhood filters: "Adaptive Blur", "Detail Blur", "Bas
// Relief" and "Mask Detail". Each looks at a pixel's neighbours, so each
// visits only the pixels that have all of them (1 <= x <= width - 2,
// 1 <= y <= height - 2): the outermost rows and columns never change.
//
// Run in place, a pixel already sees its rewritten left and upper neighbours,
// which is part of the result; the rows are then walked strictly in order.
// Reading from a separate source, rows are independent and split over the
// two cores.
#include <cstdlib>

#include "engine/engine_state.h"
#include "imaging/filter_access.h"

namespace mrv::filters {

namespace {

// Calls row(y) for y = 1 .. height - 2, split when rows are independent.
template <class Row>
void forInteriorRows(const FilterParams& fp, const Row& row) {
    const int32_t rows = fp.height - 2;
    if (rows <= 0 || fp.width < 3) return;
    const auto run = [&](int32_t begin, int32_t end) {
        for (int32_t i = begin; i < end; ++i) row(i + 1);
    };
    if (fp.inPlace || fp.source == fp.destination) {
        run(0, rows);
        return;
    }
    splitRange(rows, static_cast<size_t>(fp.width) * static_cast<size_t>(fp.height), run);
}

}  // namespace

void adaptiveBlur(FilterParams& fp) {
    const double limit = (1.0 - fp.slider[0]) * kByteMax;
    const double weightDarker = fp.slider[1];  // the pixel is darker than a neighbour's limit allows
    const double weightLighter = fp.slider[2];
    const uint8_t* base = readBase(fp);
    const int64_t stride = fp.stride;
    forInteriorRows(fp, [&](int32_t y) {
        for (int32_t x = 1; x + 1 < fp.width; ++x) {
            const uint8_t* c = base + pixelOffset(fp, x, y);
            // Left, right, above, below: the order in which the neighbours count.
            const uint8_t* n[4] = {c - 4, c + 4, c - stride, c + stride};
            const int32_t v = greyOf(c);
            int kind = 0;
            for (const uint8_t* nb : n) {
                const int32_t g = greyOf(nb);
                if (v - g > limit) {
                    kind = 1;
                    break;
                }
                if (g - v > limit) {
                    kind = 2;
                    break;
                }
            }
            if (kind == 0) continue;
            const double w = kind == 1 ? weightDarker : weightLighter;
            int32_t out[4];
            for (int ch = 0; ch < 4; ++ch) {
                const int32_t b = truncInt((1.0 - w) * c[ch]);
                int32_t s = 0;
                for (const uint8_t* nb : n) s = truncInt(b + s + w * nb[ch]);
                out[ch] = s / 4;
            }
            writeRGBA(fp, x, y, out[0], out[1], out[2], out[3]);
        }
    });
}

void detailBlur(FilterParams& fp) {
    const double limit = fp.slider[0] * kByteMax;
    const uint8_t* base = readBase(fp);
    const int64_t stride = fp.stride;
    forInteriorRows(fp, [&](int32_t y) {
        for (int32_t x = 1; x + 1 < fp.width; ++x) {
            const uint8_t* c = base + pixelOffset(fp, x, y);
            int32_t greySum = 0;
            int32_t sum[4] = {0, 0, 0, 0};
            for (int32_t dy = -1; dy <= 1; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const uint8_t* p = c + dy * stride + dx * 4;
                    greySum += greyOf(p);
                    for (int ch = 0; ch < 4; ++ch) sum[ch] += p[ch];
                }
            }
            const int32_t diff = greyOf(c) - greySum / 9;
            if ((diff < 0 ? -diff : diff) > limit) {
                writeRGBA(fp, x, y, truncInt(kOneNinth * sum[0]), truncInt(kOneNinth * sum[1]),
                          truncInt(kOneNinth * sum[2]), truncInt(kOneNinth * sum[3]));
            }
        }
    });
}

void basRelief(FilterParams& fp) {
    // The neighbour each pixel is raised or sunk against.
    int32_t ox = 0, oy = 0;
    switch (fp.style) {
        case 0: ox = -1; break;
        case 1: oy = -1; break;
        case 2: ox = -1; oy = -1; break;
        default: break;  // the pixel itself: nothing is raised, the colour only round-trips through HSL
    }
    const double s1 = fp.slider[0];
    const uint8_t* base = readBase(fp);
    const int64_t offset = oy * static_cast<int64_t>(fp.stride) + ox * 4;
    forInteriorRows(fp, [&](int32_t y) {
        for (int32_t x = 1; x + 1 < fp.width; ++x) {
            const uint8_t* c = base + pixelOffset(fp, x, y);
            const uint8_t* n = c + offset;
            double h, s, l, h2, s2, l2;
            RgbToHsl(c[0], c[1], c[2], h, s, l);
            RgbToHsl(n[0], n[1], n[2], h2, s2, l2);
            // Two tests in a row, the second seeing the first's result: with a
            // negative strength a raised value can sink below its neighbour's.
            if (l > l2) l = l + s1 * (1.0 - l);
            if (l < l2) l = l - s1 * l;
            if (s > s2) s = s + s1 * (1.0 - s);
            if (s < s2) s = s - s1 * s;
            writeHsl(fp, x, y, h, s, l);
        }
    });
}

void maskDetail(FilterParams& fp) {
    EngineState& e = engine();
    uint16_t* plane = e.selection.maskPlane;
    if (!plane) return;
    // The plane is canvas-sized while the image may be any size: marks whose
    // index falls beyond the plane are dropped.
    const int64_t planeSize = static_cast<int64_t>(e.core.canvasWidth) * e.core.canvasHeight;
    const int32_t d = truncInt(fp.slider[0] * kByteMax);
    const double weight = (1.0 - fp.slider[1]) * 65535.0;
    const uint16_t mark = static_cast<uint16_t>(weight <= 0.0 ? 0 : (weight >= 65535.0 ? 65535 : truncInt(weight)));
    const uint8_t* base = readBase(fp);
    const int64_t stride = fp.stride;
    const auto differs = [d](int32_t a, int32_t b) { return std::abs(a - b) > d; };
    forInteriorRows(fp, [&](int32_t y) {
        for (int32_t x = 1; x + 1 < fp.width; ++x) {
            const uint8_t* c = base + pixelOffset(fp, x, y);
            const uint8_t* above = c - stride;
            const uint8_t* below = c + stride;
            const uint8_t* left = c - 4;
            const uint8_t* right = c + 4;
            bool detail = false;
            for (int ch = 0; ch < 3 && !detail; ++ch) {
                detail = (differs(c[ch], above[ch]) && differs(c[ch], below[ch])) ||
                         (differs(c[ch], right[ch]) && differs(c[ch], left[ch]));
            }
            const int64_t index = static_cast<int64_t>(y) * fp.width + x;
            if (detail && index < planeSize) plane[index] = mark;
        }
    });
}

}  // namespace mrv::filters
