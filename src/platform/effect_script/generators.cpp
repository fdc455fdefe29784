// Shape generators: lines, points, circles, rectangles, splines, worms,
// fibers, trees and blobs, scattered at random over the picture and drawn
// with antialiased edges under the drawing kind. Counts, sizes and the work
// of one call are bounded, so slider values far outside their range finish
// quickly instead of hanging.
#include "platform/effect_script/generators.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "platform/effect_script/generator_paint.h"
#include "platform/effect_script/seeded_random.h"

namespace mrv::platform {

namespace gen {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int32_t kMaxShapes = 1000000;
constexpr int32_t kMaxSize = 100000;
constexpr int32_t kMaxWidth = 1000;
constexpr double kWormStep = 1.5;     // pixels a worm moves each step
constexpr double kFiberStep = 4.0;    // pixels between a fiber's points
constexpr int32_t kMaxTreeDepth = 10;
constexpr int32_t kMaxSplinePoints = 64;
constexpr int32_t kSplineSteps = 12;  // segments between two control points

int32_t count(int32_t v) { return std::clamp(v, 0, kMaxShapes); }
double size(int32_t v) { return std::clamp(v, 0, kMaxSize); }
double percent(int32_t v) { return std::clamp(v, 0, 100) / 100.0; }
// A stroke of w pixels: half width at least half a pixel (a hairline).
double halfWidth(int32_t w) { return std::max(0.5, std::clamp(w, 0, kMaxWidth) / 2.0); }

// Everything a shape generator needs: the painter, the mask, the random
// sequence, and the scattering helpers.
struct Scene {
    Scene(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h, int32_t kindSlot, int32_t seedSlot,
          int32_t colourSlot)
        : rnd(s(seedSlot)),
          painter(bgra, w, h, s(kindSlot), inkFromRgb(s(colourSlot), s(colourSlot + 1), s(colourSlot + 2))),
          mask(w, h) {}
    SeededRandom rnd;
    Painter painter;
    ShapeMask mask;

    double x() const { return rnd.unit() * painter.width(); }
    double y() const { return rnd.unit() * painter.height(); }
    // A size of at most `max`, shrunk at random by up to `variation` (0..1).
    double varied(double max, double variation) const { return max * (1.0 - variation * rnd.unit()); }
};

// Catmull-Rom point between p1 and p2 at t.
double catmull(double p0, double p1, double p2, double p3, double t) {
    return 0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                  (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
}

}  // namespace

// Lines: count, longest length, length variation %, direction in degrees,
// width, opacity %; flag 15 random directions, flag 16 soft edges.
void lines(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h) {
    Scene sc(s, bgra, w, h, 14, 3, 8);
    const int32_t n = count(s(4));
    const double length = size(s(5)), variation = percent(s(18)), opacity = percent(s(17));
    const double direction = s(6) * kPi / 180.0, hw = halfWidth(s(7));
    if (s(16)) sc.mask.setSoftness(std::max(2.0, hw));
    for (int32_t i = 0; i < n && !sc.mask.spent(); ++i) {
        const Ink ink = sc.painter.shapeInk(i, n, sc.rnd);
        const double cx = sc.x(), cy = sc.y(), len = sc.varied(length, variation);
        const double a = s(15) ? sc.rnd.unit() * 2 * kPi : direction;
        // Angles count counter-clockwise on screen, where rows run down.
        const double dx = std::cos(a) * len / 2, dy = -std::sin(a) * len / 2;
        sc.mask.segment(cx - dx, cy - dy, cx + dx, cy + dy, hw);
        sc.mask.lay(sc.painter, ink, opacity);
    }
}

// Points: count, radius, opacity %; flag 13 soft dots.
void points(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h) {
    Scene sc(s, bgra, w, h, 12, 3, 6);
    const int32_t n = count(s(4));
    const double radius = std::max(0.5, size(s(5))), opacity = percent(s(14));
    if (s(13)) sc.mask.setSoftness(std::max(1.0, radius));
    for (int32_t i = 0; i < n && !sc.mask.spent(); ++i) {
        const Ink ink = sc.painter.shapeInk(i, n, sc.rnd);
        const double cx = sc.x(), cy = sc.y();
        sc.mask.disc(cx, cy, radius);
        sc.mask.lay(sc.painter, ink, opacity);
    }
}

// Circles: count, largest radius, radius variation %, outline width (0:
// filled), opacity %; flag 15 filled, flag 16 soft edges.
void circles(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h) {
    Scene sc(s, bgra, w, h, 14, 3, 8);
    const int32_t n = count(s(4));
    const double radius = size(s(5)), variation = percent(s(18)), opacity = percent(s(17));
    const bool filled = s(15) || s(7) <= 0;
    const double hw = halfWidth(s(7));
    if (s(16)) sc.mask.setSoftness(std::max(2.0, filled ? radius / 4 : hw));
    for (int32_t i = 0; i < n && !sc.mask.spent(); ++i) {
        const Ink ink = sc.painter.shapeInk(i, n, sc.rnd);
        const double cx = sc.x(), cy = sc.y(), r = std::max(0.5, sc.varied(radius, variation));
        if (filled)
            sc.mask.disc(cx, cy, r);
        else
            sc.mask.ring(cx, cy, r, hw);
        sc.mask.lay(sc.painter, ink, opacity);
    }
}

// Rectangles: count, largest width and height, size variation %, outline
// width (0: filled), opacity %; flag 15 filled, flag 16 turned at random.
void rectangles(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h) {
    Scene sc(s, bgra, w, h, 14, 3, 8);
    const int32_t n = count(s(4));
    const double bw = size(s(5)), bh = size(s(6)), variation = percent(s(18)), opacity = percent(s(17));
    const bool filled = s(15) || s(7) <= 0;
    const double hw = filled ? 0.0 : halfWidth(s(7));
    for (int32_t i = 0; i < n && !sc.mask.spent(); ++i) {
        const Ink ink = sc.painter.shapeInk(i, n, sc.rnd);
        const double cx = sc.x(), cy = sc.y();
        const double k = 1.0 - variation * sc.rnd.unit();
        const double angle = s(16) ? sc.rnd.unit() * kPi : 0.0;
        sc.mask.box(cx, cy, std::max(0.5, bw * k / 2), std::max(0.5, bh * k / 2), angle, hw);
        sc.mask.lay(sc.painter, ink, opacity);
    }
}

// Splines: count, control points (3..64), extent, extent variation %, width,
// opacity %; flag 16 closed curves. Each spline is a Catmull-Rom curve
// through random points within its extent around a random centre.
void splines(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h) {
    Scene sc(s, bgra, w, h, 15, 3, 9);
    const int32_t n = count(s(4));
    const int32_t pointsPer = std::clamp(s(5), 3, kMaxSplinePoints);
    const double extent = size(s(7)), variation = percent(s(18)), opacity = percent(s(17));
    const double hw = halfWidth(s(8));
    const bool closed = s(16) != 0;
    std::vector<double> px(pointsPer), py(pointsPer);
    for (int32_t i = 0; i < n && !sc.mask.spent(); ++i) {
        const Ink ink = sc.painter.shapeInk(i, n, sc.rnd);
        const double cx = sc.x(), cy = sc.y(), e = sc.varied(extent, variation);
        for (int32_t k = 0; k < pointsPer; ++k) {
            px[k] = cx + (sc.rnd.unit() - 0.5) * e;
            py[k] = cy + (sc.rnd.unit() - 0.5) * e;
        }
        auto at = [&](int32_t k, const std::vector<double>& v) {
            return closed ? v[(k % pointsPer + pointsPer) % pointsPer] : v[std::clamp(k, 0, pointsPer - 1)];
        };
        const int32_t spans = closed ? pointsPer : pointsPer - 1;
        double lx = px[0], ly = py[0];
        for (int32_t k = 0; k < spans; ++k)
            for (int32_t t = 1; t <= kSplineSteps; ++t) {
                const double u = static_cast<double>(t) / kSplineSteps;
                const double x = catmull(at(k - 1, px), at(k, px), at(k + 1, px), at(k + 2, px), u);
                const double y = catmull(at(k - 1, py), at(k, py), at(k + 1, py), at(k + 2, py), u);
                sc.mask.segment(lx, ly, x, y, hw);
                lx = x, ly = y;
            }
        sc.mask.lay(sc.painter, ink, opacity);
    }
}

// Worms: count, length in pixels, curl (0..1000: how sharply they wander),
// width, opacity %; flag 15 tapered tails.
void worms(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h) {
    Scene sc(s, bgra, w, h, 14, 3, 8);
    const int32_t n = count(s(4));
    const double length = size(s(5)), curl = std::clamp(s(6), 0, 1000) / 1000.0, opacity = percent(s(16));
    const double hw = halfWidth(s(7));
    const int32_t steps = std::max(1, static_cast<int32_t>(length / kWormStep));
    for (int32_t i = 0; i < n && !sc.mask.spent(); ++i) {
        const Ink ink = sc.painter.shapeInk(i, n, sc.rnd);
        double x = sc.x(), y = sc.y(), heading = sc.rnd.unit() * 2 * kPi, turn = 0.0;
        for (int32_t k = 0; k < steps && !sc.mask.spent(); ++k) {
            // The turning rate wanders, so worms bend smoothly instead of jittering.
            turn = std::clamp(turn + (sc.rnd.unit() - 0.5) * curl * 0.2, -curl * 0.3, curl * 0.3);
            heading += turn;
            const double nx = x + std::cos(heading) * kWormStep, ny = y - std::sin(heading) * kWormStep;
            const double width = s(15) ? std::max(0.5, hw * (1.0 - static_cast<double>(k) / steps)) : hw;
            sc.mask.segment(x, y, nx, ny, width);
            x = nx, y = ny;
        }
        sc.mask.lay(sc.painter, ink, opacity);
    }
}

// Fibers: density (strands per 25 pixels of the longer side), length,
// waviness in pixels, direction (percent of a full turn), width, opacity %.
// Long thin strands that run roughly one way, each slightly turned and waved.
void fibers(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h) {
    Scene sc(s, bgra, w, h, 16, 3, 8);
    const int64_t strands = static_cast<int64_t>(std::clamp(s(4), 0, 10000)) * std::max(w, h) / 25;
    const int32_t n = count(static_cast<int32_t>(std::min<int64_t>(strands, kMaxShapes)));
    const double length = size(s(5)), wave = std::clamp(s(6), 0, 1000), opacity = percent(s(11));
    const double direction = std::clamp(s(12), -1000, 1000) / 100.0 * 2 * kPi;
    const double hw = halfWidth(s(7));
    const int32_t steps = std::max(1, static_cast<int32_t>(length / kFiberStep));
    for (int32_t i = 0; i < n && !sc.mask.spent(); ++i) {
        const Ink ink = sc.painter.shapeInk(i, n, sc.rnd);
        const double x0 = sc.x(), y0 = sc.y();
        const double a = direction + (sc.rnd.unit() - 0.5) * 0.35;
        const double phase = sc.rnd.unit() * 2 * kPi, waves = 0.5 + sc.rnd.unit() * 1.5;
        const double ux = std::cos(a), uy = -std::sin(a);
        double lx = x0, ly = y0;
        for (int32_t k = 1; k <= steps; ++k) {
            const double along = k * kFiberStep;
            const double side = wave * std::sin(phase + 2 * kPi * waves * k / steps) * 0.5;
            const double x = x0 + ux * along - uy * side, y = y0 + uy * along + ux * side;
            sc.mask.segment(lx, ly, x, y, hw);
            lx = x, ly = y;
        }
        sc.mask.lay(sc.painter, ink, opacity);
    }
}

namespace {

struct TreeShape {
    Scene& sc;
    double spread;
    int32_t depth;
    bool leaves;
    double leafRadius;

    void branch(double x, double y, double angle, double length, double half, int32_t level) {
        if (sc.mask.spent()) return;
        const double ex = x + std::cos(angle) * length, ey = y - std::sin(angle) * length;
        sc.mask.segment(x, y, ex, ey, half);
        if (level >= depth) {
            if (leaves) sc.mask.disc(ex, ey, leafRadius);
            return;
        }
        for (int side = -1; side <= 1; side += 2) {
            const double turn = spread * (0.7 + 0.6 * sc.rnd.unit());
            const double shrink = 0.65 + 0.15 * sc.rnd.unit();
            branch(ex, ey, angle + side * turn, length * shrink, std::max(0.5, half * 0.7), level + 1);
        }
    }
};

}  // namespace

// Trees: count, branch spread (percent of a right angle), trunk length,
// branching depth (0..10), trunk width, opacity %; flag 16 leaves at the tips.
void trees(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h) {
    Scene sc(s, bgra, w, h, 15, 3, 9);
    const int32_t n = count(s(4));
    const double spread = percent(s(19)) * kPi / 2, trunk = size(s(5)), opacity = percent(s(17));
    const double hw = halfWidth(s(8));
    TreeShape tree{sc, spread, std::clamp(s(6), 0, kMaxTreeDepth), s(16) != 0, std::max(1.5, hw * 1.5)};
    for (int32_t i = 0; i < n && !sc.mask.spent(); ++i) {
        const Ink ink = sc.painter.shapeInk(i, n, sc.rnd);
        const double x = sc.x(), y = sc.y();
        const double lean = (sc.rnd.unit() - 0.5) * 0.3;
        tree.branch(x, y, kPi / 2 + lean, trunk * (0.6 + 0.4 * sc.rnd.unit()), hw, 0);
        sc.mask.lay(sc.painter, ink, opacity);
    }
}

// Blobs: count and largest radius; flag 14 soft glow. Metaballs: each blob
// adds a smooth bump (1 - d^2 / R^2)^2 with R twice its radius; where the sum
// passes one half the picture is inked, so near blobs melt together. Every
// pixel takes the ink of the blob that contributes most to it.
void blobs(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h) {
    const SeededRandom rnd(s(3));
    Painter painter(bgra, w, h, s(13), inkFromRgb(s(7), s(8), s(9)));
    const int32_t n = count(s(4));
    const double radius = std::max(0.5, size(s(5)));
    const bool soft = s(14) != 0;
    const size_t pixels = static_cast<size_t>(w) * h;
    std::vector<float> field(pixels, 0.0f), strongest(pixels, 0.0f);
    std::vector<int32_t> owner(pixels, -1);
    std::vector<Ink> inks;
    int64_t budget = std::max<int64_t>(int64_t{1} << 16, static_cast<int64_t>(pixels) * 32);
    double sumR = 0;
    for (int32_t i = 0; i < n && budget > 0; ++i) {
        inks.push_back(painter.shapeInk(i, n, rnd));
        const double cx = rnd.unit() * w, cy = rnd.unit() * h;
        const double R = 2.0 * radius * (0.3 + 0.7 * rnd.unit());
        sumR += R;
        --budget;  // also a blob wholly outside the picture costs something
        const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(cx - R)));
        const int32_t x1 = std::min(w - 1, static_cast<int32_t>(std::ceil(cx + R)));
        const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(cy - R)));
        const int32_t y1 = std::min(h - 1, static_cast<int32_t>(std::ceil(cy + R)));
        if (x0 > x1 || y0 > y1) continue;
        budget -= static_cast<int64_t>(x1 - x0 + 1) * (y1 - y0 + 1);
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                const double q = 1.0 - (dx * dx + dy * dy) / (R * R);
                if (q <= 0) continue;
                const size_t p = static_cast<size_t>(y) * w + x;
                const float v = static_cast<float>(q * q);
                field[p] += v;
                if (v > strongest[p]) strongest[p] = v, owner[p] = i;
            }
    }
    if (inks.empty()) return;
    // The field falls by about 1.53 / R a pixel where it crosses one half, so
    // this scale gives an edge about a pixel wide.
    const double edge = (sumR / static_cast<double>(inks.size())) / 1.53;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t p = static_cast<size_t>(y) * w + x;
            if (owner[p] < 0) continue;
            const double cover = soft ? std::min(1.0, static_cast<double>(field[p]))
                                      : std::clamp((field[p] - 0.5) * edge + 0.5, 0.0, 1.0);
            painter.put(x, y, inks[owner[p]], cover);
        }
}

}  // namespace gen

bool runGeneratorEffect(int32_t effect, const int32_t* slots, int32_t slotCount, uint8_t* bgra, int32_t width,
                        int32_t height, bool* ran) {
    using Draw = void (*)(const gen::SlotValues&, uint8_t*, int32_t, int32_t);
    Draw draw = nullptr;
    switch (effect) {
        case 1: draw = gen::lines; break;
        case 2: draw = gen::circles; break;
        case 3: draw = gen::rectangles; break;
        case 4: draw = gen::splines; break;
        case 5: draw = gen::plasma; break;
        case 11: draw = gen::perlinNoise; break;
        case 20: draw = gen::blobs; break;
        case 21: draw = gen::noise; break;
        case 24: draw = gen::sinePlasma; break;
        case 37: draw = gen::worms; break;
        case 42: draw = gen::pattern; break;
        case 43: draw = gen::points; break;
        case 55: draw = gen::fractalPlasma; break;
        case 58: draw = gen::trees; break;
        case 59: draw = gen::fibers; break;
        default: return false;
    }
    *ran = false;
    if (!bgra || width <= 0 || height <= 0 || slotCount < 0 || (slotCount > 0 && !slots)) return true;
    try {
        draw(gen::SlotValues{slots, slotCount}, bgra, width, height);
        *ran = true;
    } catch (const std::bad_alloc&) {
        // Every generator takes its scratch memory before it touches the
        // picture, so a refusal leaves the picture as it was.
        *ran = false;
    }
    return true;
}

}  // namespace mrv::platform
