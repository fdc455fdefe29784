// Texture commands: a float height field filled from periodic generators
// (fractal value noise, turbulence, cells, bricks, weave, speckle), reshaped
// (bands, power, normalize, smooth), then turned into colour (map) and shaded
// (light). Everything is computed on a torus: lattices, feature points,
// bricks and threads repeat with the picture's width and height and every
// neighbourhood wraps, so a rendered texture continues across its own edges.
#include "platform/effect_script/textures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/effect_script/seeded_random.h"

namespace mrv::platform::texture {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int32_t kMaxLattice = 4096;
constexpr int32_t kMaxOctaves = 8;
constexpr int32_t kMaxCells = 256;
constexpr int32_t kMaxWeight = 1000;
constexpr int32_t kMaxPasses = 64;
constexpr int32_t kMaxDepth = 1000;

int32_t wrapIndex(int64_t i, int32_t n) { return static_cast<int32_t>(((i % n) + n) % n); }

double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

double weightOf(int32_t percent) { return std::clamp(percent, -kMaxWeight, kMaxWeight) / 100.0; }

// Wrapped 3 x 3 binomial blur of a float plane.
void smoothPlane(std::vector<float>& f, int32_t w, int32_t h, int32_t passes) {
    std::vector<float> tmp(f.size());
    for (int32_t p = 0; p < passes; ++p) {
        for (int32_t y = 0; y < h; ++y) {
            const float* row = &f[static_cast<size_t>(y) * w];
            float* out = &tmp[static_cast<size_t>(y) * w];
            for (int32_t x = 0; x < w; ++x)
                out[x] = (row[wrapIndex(x - 1, w)] + 2 * row[x] + row[wrapIndex(x + 1, w)]) * 0.25f;
        }
        for (int32_t y = 0; y < h; ++y) {
            const float* up = &tmp[static_cast<size_t>(wrapIndex(y - 1, h)) * w];
            const float* mid = &tmp[static_cast<size_t>(y) * w];
            const float* down = &tmp[static_cast<size_t>(wrapIndex(y + 1, h)) * w];
            float* out = &f[static_cast<size_t>(y) * w];
            for (int32_t x = 0; x < w; ++x) out[x] = (up[x] + 2 * mid[x] + down[x]) * 0.25f;
        }
    }
}

// Fractal value noise on a periodic lattice: octave o has (cx << o) x (cy << o)
// cells across the picture (at most one a pixel), random values at the lattice
// points, quintic interpolation between them. turbulence folds each octave
// around its middle (|2n - 1|), which gives the sharp creases of marble veins
// and flames. The sum is divided by the total amplitude, so it stays in 0..1.
void fractalNoise(const std::vector<int32_t>& a, bool turbulence, int32_t w, int32_t h, std::vector<float>& field) {
    const SeededRandom rnd(a[0]);
    const int32_t cx = std::clamp(a[1], 1, std::min(w, kMaxLattice));
    const int32_t cy = std::clamp(a[2], 1, std::min(h, kMaxLattice));
    const int32_t octaves = std::clamp(a[3], 1, kMaxOctaves);
    const double persistence = std::clamp(a[4], 0, 100) / 100.0;
    const double weight = weightOf(a[5]);
    std::vector<double> sum(field.size(), 0.0);
    double amplitude = 1.0, total = 0.0;
    std::vector<int32_t> x0(w), x1(w), y0(h), y1(h);
    std::vector<double> tx(w), ty(h);
    for (int32_t o = 0; o < octaves; ++o) {
        const int32_t ox = std::min<int64_t>(static_cast<int64_t>(cx) << o, std::min(w, kMaxLattice));
        const int32_t oy = std::min<int64_t>(static_cast<int64_t>(cy) << o, std::min(h, kMaxLattice));
        std::vector<double> lattice(static_cast<size_t>(ox) * oy);
        for (double& v : lattice) v = rnd.unit();
        for (int32_t x = 0; x < w; ++x) {
            const double u = (x + 0.5) * ox / w;
            const double f = std::floor(u);
            x0[x] = wrapIndex(static_cast<int64_t>(f), ox);
            x1[x] = wrapIndex(static_cast<int64_t>(f) + 1, ox);
            tx[x] = fade(u - f);
        }
        for (int32_t y = 0; y < h; ++y) {
            const double v = (y + 0.5) * oy / h;
            const double f = std::floor(v);
            y0[y] = wrapIndex(static_cast<int64_t>(f), oy);
            y1[y] = wrapIndex(static_cast<int64_t>(f) + 1, oy);
            ty[y] = fade(v - f);
        }
        for (int32_t y = 0; y < h; ++y) {
            const double* r0 = &lattice[static_cast<size_t>(y0[y]) * ox];
            const double* r1 = &lattice[static_cast<size_t>(y1[y]) * ox];
            double* out = &sum[static_cast<size_t>(y) * w];
            for (int32_t x = 0; x < w; ++x) {
                const double top = r0[x0[x]] + (r0[x1[x]] - r0[x0[x]]) * tx[x];
                const double bottom = r1[x0[x]] + (r1[x1[x]] - r1[x0[x]]) * tx[x];
                double n = top + (bottom - top) * ty[y];
                if (turbulence) n = std::fabs(2 * n - 1);
                out[x] += amplitude * n;
            }
        }
        total += amplitude;
        amplitude *= persistence;
    }
    for (size_t i = 0; i < field.size(); ++i) field[i] += static_cast<float>(weight * sum[i] / total);
}

// Cellular noise: one feature point jittered inside each of cols x rows cells,
// distances measured on the torus. Mode 0: distance to the nearest point
// (round pits), 1: second nearest minus nearest (cracks between cells), 2: a
// random value for each cell (flat stones, scales). Distances are in units of
// the mean cell size and limited to 1.
void cellNoise(const std::vector<int32_t>& a, int32_t w, int32_t h, std::vector<float>& field) {
    const SeededRandom rnd(a[0]);
    const int32_t cols = std::clamp(a[1], 1, kMaxCells);
    const int32_t rows = std::clamp(a[2], 1, kMaxCells);
    const int32_t mode = std::clamp(a[3], 0, 2);
    const double weight = weightOf(a[4]);
    const double cw = static_cast<double>(w) / cols, ch = static_cast<double>(h) / rows;
    const double unit = std::sqrt(cw * ch);
    struct Point {
        double x, y, value;
    };
    std::vector<Point> points(static_cast<size_t>(cols) * rows);
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t i = 0; i < cols; ++i) {
            Point& p = points[static_cast<size_t>(j) * cols + i];
            p.x = (i + rnd.unit()) * cw;
            p.y = (j + rnd.unit()) * ch;
            p.value = rnd.unit();
        }
    // Small grids are searched whole, so no point is counted twice.
    const int32_t rx = cols <= 5 ? 0 : 2, ry = rows <= 5 ? 0 : 2;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const int32_t ci = static_cast<int32_t>(px / cw), cj = static_cast<int32_t>(py / ch);
            double f1 = 1e300, f2 = 1e300, nearest = 0.0;
            const int32_t i0 = rx ? ci - rx : 0, i1 = rx ? ci + rx : cols - 1;
            const int32_t j0 = ry ? cj - ry : 0, j1 = ry ? cj + ry : rows - 1;
            for (int32_t j = j0; j <= j1; ++j)
                for (int32_t i = i0; i <= i1; ++i) {
                    const Point& p = points[static_cast<size_t>(wrapIndex(j, rows)) * cols + wrapIndex(i, cols)];
                    double dx = p.x - px, dy = p.y - py;
                    dx -= w * std::round(dx / w);
                    dy -= h * std::round(dy / h);
                    const double d = std::sqrt(dx * dx + dy * dy);
                    if (d < f1) {
                        f2 = f1;
                        f1 = d;
                        nearest = p.value;
                    } else if (d < f2) {
                        f2 = d;
                    }
                }
            double v;
            if (mode == 0)
                v = std::min(1.0, f1 / unit);
            else if (mode == 1)
                v = f2 >= 1e299 ? 1.0 : std::min(1.0, (f2 - f1) / unit);
            else
                v = nearest;
            field[static_cast<size_t>(y) * w + x] += static_cast<float>(weight * v);
        }
}

// Running-bond bricks: rows x cols bricks, odd rows shifted by half a brick
// (rows rounded up to an even count so the bond repeats), mortar joints of
// the given width at 0, each brick rising to its own random height 0.7..1
// over the bevel width.
void bricks(const std::vector<int32_t>& a, int32_t w, int32_t h, std::vector<float>& field) {
    const SeededRandom rnd(a[0]);
    int32_t rows = std::clamp(a[1], 1, std::max(1, h));
    rows = std::max(2, rows + (rows & 1));
    const int32_t cols = std::clamp(a[2], 1, std::max(1, w));
    const double halfMortar = std::clamp(a[3], 0, 1000) / 2.0;
    const double bevel = std::clamp(a[4], 0, 1000);
    const double weight = weightOf(a[5]);
    std::vector<double> tone(static_cast<size_t>(rows) * cols);
    for (double& t : tone) t = 0.7 + 0.3 * rnd.unit();
    const double rowH = static_cast<double>(h) / rows, brickW = static_cast<double>(w) / cols;
    for (int32_t y = 0; y < h; ++y) {
        const double py = y + 0.5;
        const int32_t r = std::min(rows - 1, static_cast<int32_t>(py / rowH));
        const double fy = py - r * rowH;
        const double shift = (r & 1) ? brickW / 2 : 0.0;
        for (int32_t x = 0; x < w; ++x) {
            double px = std::fmod(x + 0.5 + shift, static_cast<double>(w));
            const int32_t c = std::min(cols - 1, static_cast<int32_t>(px / brickW));
            const double fx = px - c * brickW;
            const double edge = std::min(std::min(fx, brickW - fx), std::min(fy, rowH - fy));
            double profile = edge <= halfMortar ? 0.0 : (bevel > 0 ? std::min(1.0, (edge - halfMortar) / bevel) : 1.0);
            field[static_cast<size_t>(y) * w + x] +=
                static_cast<float>(weight * profile * tone[static_cast<size_t>(r) * cols + c]);
        }
    }
}

// Plain weave: countX warp threads and countY weft threads (each rounded up
// to an even count so over and under alternate across the seam); at every
// crossing one thread lies on top and bulges, the other dips below.
void weave(const std::vector<int32_t>& a, int32_t w, int32_t h, std::vector<float>& field) {
    auto even = [](int32_t n, int32_t limit) {
        n = std::clamp(n, 1, std::max(1, limit));
        return std::max(2, n + (n & 1));
    };
    const int32_t nx = even(a[0], w), ny = even(a[1], h);
    const double weight = weightOf(a[2]);
    for (int32_t y = 0; y < h; ++y) {
        const double v = (y + 0.5) * ny / h;
        const int32_t j = static_cast<int32_t>(v);
        const double fy = v - j;
        for (int32_t x = 0; x < w; ++x) {
            const double u = (x + 0.5) * nx / w;
            const int32_t i = static_cast<int32_t>(u);
            const double fx = u - i;
            const double across = std::sin(kPi * fy), along = std::sin(kPi * fx);
            const bool weftOnTop = ((i + j) & 1) == 0;
            const double weft = across * (weftOnTop ? 0.6 + 0.4 * along : 0.45);
            const double warp = along * (weftOnTop ? 0.45 : 0.6 + 0.4 * across);
            field[static_cast<size_t>(y) * w + x] += static_cast<float>(weight * std::max(weft, warp));
        }
    }
}

// Bands: t = fx x / W + fy y / H + phase% x height; the height becomes a
// periodic function of t (0 sine, 1 sawtooth for growth rings, 2 triangle).
// Whole band counts keep the picture periodic.
void bands(const std::vector<int32_t>& a, int32_t w, int32_t h, std::vector<float>& field) {
    const double fx = std::clamp(a[0], -1000, 1000), fy = std::clamp(a[1], -1000, 1000);
    const double phase = weightOf(a[2]);
    const int32_t shape = std::clamp(a[3], 0, 2);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            float& f = field[static_cast<size_t>(y) * w + x];
            const double t = fx * (x + 0.5) / w + fy * (y + 0.5) / h + phase * f;
            const double frac = t - std::floor(t);
            double v;
            if (shape == 0)
                v = 0.5 + 0.5 * std::sin(2 * kPi * t);
            else if (shape == 1)
                v = frac;
            else
                v = 1.0 - std::fabs(2 * frac - 1);
            f = static_cast<float>(v);
        }
}

// Gradient map: stops (position 0..255, red, green, blue) in any order; the
// height (limited to 0..1) picks a colour between the neighbouring stops.
void colourMap(const std::vector<int32_t>& a, uint8_t* rgba, const std::vector<float>& field) {
    struct Stop {
        double at;
        double c[3];
    };
    std::vector<Stop> stops;
    for (size_t k = 0; k + 3 < a.size(); k += 4)
        stops.push_back({static_cast<double>(std::clamp(a[k], 0, 255)),
                         {static_cast<double>(std::clamp(a[k + 1], 0, 255)),
                          static_cast<double>(std::clamp(a[k + 2], 0, 255)),
                          static_cast<double>(std::clamp(a[k + 3], 0, 255))}});
    std::stable_sort(stops.begin(), stops.end(), [](const Stop& l, const Stop& r) { return l.at < r.at; });
    uint8_t table[256][3];
    for (int32_t i = 0; i < 256; ++i) {
        size_t k = 0;
        while (k + 1 < stops.size() && stops[k + 1].at <= i) ++k;
        const Stop& lo = stops[k];
        const Stop& hi = k + 1 < stops.size() ? stops[k + 1] : stops[k];
        const double t = (hi.at > lo.at && i > lo.at) ? std::min(1.0, (i - lo.at) / (hi.at - lo.at)) : 0.0;
        for (int c = 0; c < 3; ++c) table[i][c] = static_cast<uint8_t>(std::lround(lo.c[c] + (hi.c[c] - lo.c[c]) * t));
    }
    for (size_t i = 0; i < field.size(); ++i) {
        const double v = std::clamp(static_cast<double>(field[i]), 0.0, 1.0);
        const int32_t idx = static_cast<int32_t>(std::lround(v * 255));
        for (int c = 0; c < 3; ++c) rgba[i * 4 + c] = table[idx][c];
        rgba[i * 4 + 3] = 255;
    }
}

// Shades the colour by the height field's slope under a light at azimuth
// (degrees, 0 = from the right, counter-clockwise on screen) and elevation;
// depth is how many pixels high the full height range stands. A flat area
// keeps its colour; ambient% of the light reaches every pixel.
void light(const std::vector<int32_t>& a, uint8_t* rgba, int32_t w, int32_t h, const std::vector<float>& field) {
    const double az = a[0] * kPi / 180.0;
    const double el = std::clamp(a[1], 0, 90) * kPi / 180.0;
    const double depth = std::clamp(a[2], 0, kMaxDepth);
    const double ambient = std::clamp(a[3], 0, 100) / 100.0;
    const double lx = std::cos(az) * std::cos(el), ly = -std::sin(az) * std::cos(el);
    const double lz = std::max(std::sin(el), 0.05);
    for (int32_t y = 0; y < h; ++y) {
        const float* up = &field[static_cast<size_t>(wrapIndex(y - 1, h)) * w];
        const float* down = &field[static_cast<size_t>(wrapIndex(y + 1, h)) * w];
        const float* row = &field[static_cast<size_t>(y) * w];
        for (int32_t x = 0; x < w; ++x) {
            const double nx = -(row[wrapIndex(x + 1, w)] - row[wrapIndex(x - 1, w)]) * 0.5 * depth;
            const double ny = -(down[x] - up[x]) * 0.5 * depth;
            const double dot = (nx * lx + ny * ly + lz) / std::sqrt(nx * nx + ny * ny + 1.0);
            const double k = ambient + (1.0 - ambient) * std::max(0.0, dot) / lz;
            uint8_t* p = rgba + (static_cast<size_t>(y) * w + x) * 4;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::clamp(std::lround(p[c] * k), 0L, 255L));
        }
    }
}

// Wrapped 3 x 3 binomial blur of all four channels.
void wrapBlur(int32_t passes, uint8_t* rgba, int32_t w, int32_t h) {
    std::vector<float> plane(static_cast<size_t>(w) * h);
    for (int c = 0; c < 4; ++c) {
        for (size_t i = 0; i < plane.size(); ++i) plane[i] = rgba[i * 4 + c];
        smoothPlane(plane, w, h, passes);
        for (size_t i = 0; i < plane.size(); ++i)
            rgba[i * 4 + c] = static_cast<uint8_t>(std::clamp(std::lround(plane[i]), 0L, 255L));
    }
}

}  // namespace

int argumentCount(const std::string& name) {
    if (name == "fractal" || name == "turbulence") return 6;
    if (name == "cells") return 5;
    if (name == "bricks") return 6;
    if (name == "weave") return 3;
    if (name == "speckle") return 2;
    if (name == "bands") return 4;
    if (name == "normalize" || name == "reset") return 0;
    if (name == "power") return 1;
    if (name == "smooth") return 1;
    if (name == "map") return kVariadicStops;
    if (name == "light") return 4;
    if (name == "wrap-blur") return 1;
    return -1;
}

bool run(const std::string& name, const std::vector<int32_t>& a, uint8_t* rgba, int32_t w, int32_t h,
         std::vector<float>& field) {
    const int expected = argumentCount(name);
    if (expected == -1) return false;
    if (expected == kVariadicStops ? (a.size() < 8 || a.size() % 4 != 0) : static_cast<int>(a.size()) != expected)
        return false;
    const size_t count = static_cast<size_t>(w) * h;
    if (field.size() != count) field.assign(count, 0.0f);
    if (name == "fractal" || name == "turbulence") {
        fractalNoise(a, name == "turbulence", w, h, field);
    } else if (name == "cells") {
        cellNoise(a, w, h, field);
    } else if (name == "bricks") {
        bricks(a, w, h, field);
    } else if (name == "weave") {
        weave(a, w, h, field);
    } else if (name == "speckle") {
        const SeededRandom rnd(a[0]);
        const double weight = weightOf(a[1]);
        for (float& f : field) f += static_cast<float>(weight * rnd.unit());
    } else if (name == "bands") {
        bands(a, w, h, field);
    } else if (name == "normalize") {
        const auto [lo, hi] = std::minmax_element(field.begin(), field.end());
        const float l = *lo, range = *hi - *lo;
        for (float& f : field) f = range > 0 ? (f - l) / range : 0.0f;
    } else if (name == "reset") {
        std::fill(field.begin(), field.end(), 0.0f);
    } else if (name == "power") {
        const double e = std::clamp(a[0], 1, 1000) / 100.0;
        for (float& f : field) f = static_cast<float>(std::pow(std::clamp(static_cast<double>(f), 0.0, 1.0), e));
    } else if (name == "smooth") {
        smoothPlane(field, w, h, std::clamp(a[0], 0, kMaxPasses));
    } else if (name == "map") {
        colourMap(a, rgba, field);
    } else if (name == "light") {
        light(a, rgba, w, h, field);
    } else if (name == "wrap-blur") {
        wrapBlur(std::clamp(a[0], 0, kMaxPasses), rgba, w, h);
    }
    return true;
}

}  // namespace mrv::platform::texture
