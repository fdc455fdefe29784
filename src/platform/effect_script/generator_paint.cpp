// Inks, blend kinds and the antialiased coverage mask of the generators.
#include "platform/effect_script/generator_paint.h"

#include <algorithm>
#include <cmath>

namespace mrv::platform::gen {

namespace {

// In a "shades" run, shape t of the run (0 for the first, 1 for the last) is scaled by 1 - 0.85 t;
// with five shapes the middle one, t = 0.5, is scaled by 0.575.
constexpr double kShadeDepth = 0.85;  // the last shape of a "shades" run keeps 15 % of the colour
// The budget of one mask is the larger of these two: w * h * 32 pixel visits, or 65536. A 100 x
// 100 picture gets 320000 visits, while a 10 x 10 picture gets the 65536 floor.
constexpr int64_t kBudgetPerPixel = 32;
constexpr int64_t kMinimumBudget = int64_t{1} << 16;

double clamp255(double v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Arguments come in pixel byte order (blue, green, red). The weights sum to 1, so a grey of value
// v has luminosity v.
double luminosity(double b, double g, double r) { return 0.3 * r + 0.59 * g + 0.11 * b; }

// The hue and saturation of the ink with the luminosity of the pixel, brought
// back into range the usual way (towards the luminosity, not by clipping).
void colourOnly(const Ink& s, const double d[3], double out[3]) {
    // Shifts the ink so that its luminosity equals the pixel's, then scales each channel towards
    // that luminosity until the extremes fit. For example, pure red ink on grey 200 gives {123.5,
    // 123.5, 378.5}, whose hi of 378.5 scales red to 255 and blue and green to about 176.4. The lo
    // and hi are taken once before the loop, and the final clamp absorbs rounding.
    const double shift = luminosity(d[0], d[1], d[2]) - luminosity(s.b, s.g, s.r);
    double c[3] = {s.b + shift, s.g + shift, s.r + shift};
    const double l = luminosity(c[0], c[1], c[2]);
    const double lo = std::min({c[0], c[1], c[2]}), hi = std::max({c[0], c[1], c[2]});
    for (double& v : c) {
        if (lo < 0 && l - lo > 0) v = l + (v - l) * l / (l - lo);
        if (hi > 255 && hi - l > 0) v = l + (v - l) * (255 - l) / (hi - l);
    }
    for (int k = 0; k < 3; ++k) out[k] = clamp255(c[k]);
}

// Signed distance r - sqrt(d2) for the coverage ramp, without the square root
// where the answer is clear: well inside or well outside the edge band.
double radialEdge(double d2, double r, double soft) {
    // Beyond half the softness from the edge, coverage() saturates at 0 or 1. Returning ±soft
    // there gives the same result as the exact distance. The inner > 0 test keeps a radius smaller
    // than soft / 2 on the exact path.
    const double inner = r - soft * 0.5, outer = r + soft * 0.5;
    if (inner > 0 && d2 <= inner * inner) return soft;
    if (d2 >= outer * outer) return -soft;
    return r - std::sqrt(d2);
}

// Per channel, d is the pixel and s the ink. Every kind without a case here, including normal,
// shades, tints and rainbow, yields the ink itself. Overlay branches on the pixel: d = 100, s =
// 200 gives 2 * 100 * 200 / 255 ≈ 156.9.
double combine(int32_t kind, double d, double s) {
    switch (kind) {
        case kAdd: return std::min(255.0, d + s);
        case kSubtract: return std::max(0.0, d - s);
        case kMultiply: return d * s / 255.0;
        case kScreen: return 255.0 - (255.0 - d) * (255.0 - s) / 255.0;
        case kDarken: return std::min(d, s);
        case kLighten: return std::max(d, s);
        case kDifference: return std::fabs(d - s);
        case kInvert: return 255.0 - d;
        case kOverlay: return d < 128 ? 2 * d * s / 255.0 : 255.0 - 2 * (255.0 - d) * (255.0 - s) / 255.0;
        default: return s;
    }
}

}  // namespace

int32_t normaliseKind(int32_t kind) { return kind >= kReplace && kind <= kColourOnly ? kind : kNormal; }

// The result is reordered to blue, green, red, and each value is clamped first, so 300 becomes
// 255.
Ink inkFromRgb(int32_t r, int32_t g, int32_t b) {
    auto c = [](int32_t v) { return static_cast<double>(std::clamp(v, 0, 255)); };
    return {c(b), c(g), c(r)};
}

Ink hueInk(double degrees) {
    double h = std::fmod(degrees, 360.0);
    if (h < 0) h += 360.0;
    const double x = 1.0 - std::fabs(std::fmod(h / 60.0, 2.0) - 1.0);
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h / 60.0)) {
        case 0: r = 1, g = x; break;
        case 1: r = x, g = 1; break;
        case 2: g = 1, b = x; break;
        case 3: g = x, b = 1; break;
        case 4: r = x, b = 1; break;
        default: r = 1, b = x; break;
    }
    return {b * 255, g * 255, r * 255};
}

// The kind is normalised once here, so every later switch sees only 0..17.
Painter::Painter(uint8_t* bgra, int32_t w, int32_t h, int32_t kind, Ink base)
    : px_(bgra), w_(w), h_(h), kind_(normaliseKind(kind)), base_(base) {}

// How many values this takes from rnd depends on the kind: three for random colours (blue, green,
// red in that order), one for greys or tints, none otherwise. A single shade (count 1) keeps the
// base colour. Rainbow hues step by 360 / count and never reach 360; count 4 gives 0, 90, 180 and
// 270.
Ink Painter::shapeInk(int64_t index, int64_t count, const SeededRandom& rnd) const {
    switch (kind_) {
        case kRandomColours: {
            const double b = rnd.next() & 255, g = rnd.next() & 255, r = rnd.next() & 255;
            return {b, g, r};
        }
        case kRandomGreys: {
            const double v = rnd.next() & 255;
            return {v, v, v};
        }
        case kShades: {
            const double t = count > 1 ? static_cast<double>(index) / (count - 1) : 0.0;
            const double k = 1.0 - kShadeDepth * t;
            return {base_.b * k, base_.g * k, base_.r * k};
        }
        case kTints: {
            const double k = 0.5 + rnd.unit();
            return {clamp255(base_.b * k), clamp255(base_.g * k), clamp255(base_.r * k)};
        }
        case kRainbow: return hueInk(count > 0 ? 360.0 * static_cast<double>(index) / count : 0.0);
        default: return base_;
    }
}

// At v = 1, tints reach 255 minus the base in each channel, while shades reach white.
Ink Painter::fieldInk(double v, const double* rgb) const {
    v = std::clamp(v, 0.0, 1.0);
    switch (kind_) {
        case kRandomColours:
            return {255 * std::clamp(rgb[0], 0.0, 1.0), 255 * std::clamp(rgb[1], 0.0, 1.0),
                    255 * std::clamp(rgb[2], 0.0, 1.0)};
        case kRandomGreys: return {255 * v, 255 * v, 255 * v};
        case kShades:  // from the colour up to white
            return {base_.b + (255 - base_.b) * v, base_.g + (255 - base_.g) * v, base_.r + (255 - base_.r) * v};
        case kTints:  // from the colour to its complement
            return {base_.b + (255 - 2 * base_.b) * v, base_.g + (255 - 2 * base_.g) * v,
                    base_.r + (255 - 2 * base_.r) * v};
        case kRainbow: return hueInk(360.0 * v);
        default:  // from black up to the colour
            return {base_.b * v, base_.g * v, base_.r * v};
    }
}

void Painter::put(int32_t x, int32_t y, const Ink& ink, double coverage) {
    // The !(coverage > 0) test also drops a NaN coverage.
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || !(coverage > 0)) return;
    coverage = std::min(coverage, 1.0);
    uint8_t* p = px_ + (static_cast<size_t>(y) * w_ + x) * 4;
    // Replace ignores antialiasing and writes the ink opaque only where coverage is at least one
    // half.
    if (kind_ == kReplace) {
        if (coverage < 0.5) return;
        p[0] = static_cast<uint8_t>(std::lround(ink.b));
        p[1] = static_cast<uint8_t>(std::lround(ink.g));
        p[2] = static_cast<uint8_t>(std::lround(ink.r));
        p[3] = 255;
        return;
    }
    // For these kinds combine() returns the ink itself, so at full coverage both mix paths below
    // would also give the ink with full alpha.
    if (coverage >= 1.0 && kind_ >= kRandomColours && kind_ != kErase && kind_ != kColourOnly) {
        // Full coverage of plain ink: the pixel simply becomes the ink.
        p[0] = static_cast<uint8_t>(ink.b + 0.5);
        p[1] = static_cast<uint8_t>(ink.g + 0.5);
        p[2] = static_cast<uint8_t>(ink.r + 0.5);
        p[3] = 255;
        return;
    }
    const double da = p[3] / 255.0;
    // Erase leaves the colour and scales alpha by what is not covered: alpha 200 at coverage 0.25
    // becomes 150.
    if (kind_ == kErase) {
        p[3] = static_cast<uint8_t>(std::lround(255.0 * da * (1.0 - coverage)));
        return;
    }
    const double d[3] = {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
    double s[3];
    if (kind_ == kColourOnly) {
        colourOnly(ink, d, s);
    } else {
        const double in[3] = {ink.b, ink.g, ink.r};
        for (int k = 0; k < 3; ++k) s[k] = combine(kind_, d[k], in[k]);
    }
    if (p[3] == 255) {  // opaque ground: a plain mix, alpha stays full
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(clamp255(d[k] + (s[k] - d[k]) * coverage) + 0.5);
        return;
    }
    // Source-over of the combined colour, so shapes also show on transparent ground.
    const double oa = coverage + da * (1.0 - coverage);
    for (int k = 0; k < 3; ++k)
        p[k] = static_cast<uint8_t>(std::lround(clamp255((s[k] * coverage + d[k] * da * (1.0 - coverage)) / oa)));
    p[3] = static_cast<uint8_t>(std::lround(255.0 * oa));
}

// Row extents start empty (min w, max -1, likewise for the rows), so lay() visits nothing until
// add() touches a row.
ShapeMask::ShapeMask(int32_t w, int32_t h)
    : w_(w), h_(h), mask_(static_cast<size_t>(w) * h, 0), rowMin_(h, w), rowMax_(h, -1), minY_(h), maxY_(-1),
      budget_(std::max(kMinimumBudget, static_cast<int64_t>(w) * h * kBudgetPerPixel)) {}

// The edge itself (d = 0) gets coverage 0.5, and the ramp is soft pixels wide. With softness 1, d
// = 0.25 gives 0.75.
double ShapeMask::coverage(double d) const {
    // d: signed distance from the edge, positive inside.
    return std::clamp(d / soft_ + 0.5, 0.0, 1.0);
}

template <class Dist, class Span>
void ShapeMask::add(double x0, double y0, double x1, double y1, Dist dist, Span span) {
    // The budget is checked only on entry, so a shape that starts with budget left is rasterised
    // whole even if it drives the budget negative.
    if (budget_ <= 0) return;
    --budget_;  // every part costs something, also when it falls outside the picture
    const double pad = soft_ + 1.0;
    auto column = [&](double x) { return static_cast<int32_t>(std::clamp(x, -1.0, static_cast<double>(w_))); };
    // Clamping to -1..h before the conversion keeps the value within int32_t range for far-off or
    // huge shapes.
    const int32_t iy0 = std::max(0, static_cast<int32_t>(std::floor(std::clamp(y0 - pad, -1.0, double(h_)))));
    const int32_t iy1 = std::min(h_ - 1, static_cast<int32_t>(std::ceil(std::clamp(y1 + pad, -1.0, double(h_)))));
    for (int32_t y = iy0; y <= iy1; ++y) {
        // The shape's extent on this row, widened by the edge.
        double lo = x0, hi = x1;
        // The span may narrow lo and hi. Columns are then limited to both the span and the box,
        // widened by the edge pad.
        if (!span(y + 0.5, pad, &lo, &hi)) continue;
        const int32_t ix0 = std::max(0, column(std::floor(std::max(lo, x0) - pad)));
        const int32_t ix1 = std::min(w_ - 1, column(std::ceil(std::min(hi, x1) + pad)));
        if (ix0 > ix1) continue;
        budget_ -= ix1 - ix0 + 1;
        for (int32_t x = ix0; x <= ix1; ++x) {
            const double c = coverage(dist(x + 0.5, y + 0.5));
            if (c <= 0) continue;
            uint8_t& m = mask_[static_cast<size_t>(y) * w_ + x];
            // Keeping the maximum, not a sum, means overlapping parts of one shape cover a pixel
            // no more than once.
            m = std::max<uint8_t>(m, static_cast<uint8_t>(std::lround(c * 255)));
        }
        // Extents grow even when every pixel on the row got zero coverage. lay() skips those zero
        // entries.
        rowMin_[y] = std::min(rowMin_[y], ix0), rowMax_[y] = std::max(rowMax_[y], ix1);
        minY_ = std::min(minY_, y), maxY_ = std::max(maxY_, y);
    }
}

template <class Dist>
void ShapeMask::add(double x0, double y0, double x1, double y1, Dist dist) {
    add(x0, y0, x1, y1, dist, [](double, double, double*, double*) { return true; });
}

void ShapeMask::disc(double cx, double cy, double radius) {
    add(cx - radius, cy - radius, cx + radius, cy + radius,
        [&](double x, double y) { return radialEdge((x - cx) * (x - cx) + (y - cy) * (y - cy), radius, soft_); });
}

// The distance is measured to the circle of this radius, so the ring is a band of halfWidth on
// each side of it.
void ShapeMask::ring(double cx, double cy, double radius, double halfWidth) {
    const double r = radius + halfWidth;
    add(cx - r, cy - r, cx + r, cy + r,
        [&](double x, double y) { return halfWidth - std::fabs(std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - radius); });
}

void ShapeMask::segment(double x0, double y0, double x1, double y1, double halfWidth) {
    const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    const double r = halfWidth;
    // On a row, only points within r (plus the edge) of the segment can be
    // covered: those lie within that distance of the part of the segment whose
    // height is within it of the row, so slanted lines visit a narrow band.
    auto span = [&](double yc, double pad, double* lo, double* hi) {
        const double reach = r + pad;
        double t0 = 0.0, t1 = 1.0;
        if (dy != 0) {
            // This solves for the part of the segment whose height lies within reach of the row
            // centre. For (0,0)-(100,100) with r = 2, soft 1 and row 50.5, t runs 0.465..0.545, lo
            // and hi are 44.5 and 56.5, and add() visits columns 42..59 instead of the whole box.
            t0 = (yc - reach - y0) / dy, t1 = (yc + reach - y0) / dy;
            if (t0 > t1) std::swap(t0, t1);
            t0 = std::max(t0, 0.0), t1 = std::min(t1, 1.0);
            if (t0 > t1) return false;
        } else if (std::fabs(yc - y0) > reach) {
            return false;
        }
        *lo = std::min(x0 + dx * t0, x0 + dx * t1) - r;
        *hi = std::max(x0 + dx * t0, x0 + dx * t1) + r;
        return true;
    };
    add(std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r,
        [&](double x, double y) {
            // Distance is measured to the nearest point of the segment, so the ends come out
            // round. A zero-length segment becomes a disc at (x0, y0).
            const double t = len2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0, 1.0) : 0.0;
            const double ex = x - x0 - t * dx, ey = y - y0 - t * dy;
            return radialEdge(ex * ex + ey * ey, r, soft_);
        },
        span);
}

void ShapeMask::box(double cx, double cy, double hx, double hy, double angle, double halfWidth) {
    const double c = std::cos(angle), s = std::sin(angle);
    // The half extents of the turned box's bounding rectangle, widened by the outline.
    const double ex = std::fabs(hx * c) + std::fabs(hy * s) + halfWidth;
    const double ey = std::fabs(hx * s) + std::fabs(hy * c) + halfWidth;
    add(cx - ex, cy - ey, cx + ex, cy + ey, [&](double x, double y) {
        const double u = (x - cx) * c + (y - cy) * s, v = -(x - cx) * s + (y - cy) * c;
        const double qx = std::fabs(u) - hx, qy = std::fabs(v) - hy;
        const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
        const double outside = std::sqrt(ox * ox + oy * oy);
        const double sd = outside + std::min(std::max(qx, qy), 0.0);  // negative inside
        // sd is the box's signed distance, negative inside. An outline returns a band of halfWidth
        // centred on the edge; a filled box returns -sd. For example, with hx 10, hy 5 and no
        // turn, a point 12 to the right has sd = 2, which gives zero coverage.
        return halfWidth > 0 ? halfWidth - std::fabs(sd) : -sd;
    });
}

// Opacity scales each stored coverage, and put() caps the product at 1. Clearing the entries and
// extents as they are painted readies the mask for the next shape without a full sweep.
void ShapeMask::lay(Painter& painter, const Ink& ink, double opacity) {
    for (int32_t y = minY_; y <= maxY_; ++y) {
        for (int32_t x = rowMin_[y]; x <= rowMax_[y]; ++x) {
            uint8_t& m = mask_[static_cast<size_t>(y) * w_ + x];
            if (!m) continue;
            painter.put(x, y, ink, m / 255.0 * opacity);
            m = 0;
        }
        rowMin_[y] = w_, rowMax_[y] = -1;
    }
    minY_ = h_, maxY_ = -1;
}

}  // namespace mrv::platform::gen
