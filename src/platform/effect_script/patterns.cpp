// Field generators: block noise, plasma (diamond-square midpoint
// displacement), sine plasma, fractal plasma and Perlin noise (gradient noise
// summed over octaves), and geometric patterns. Each computes a value 0..1 for
// every pixel (three of them for the random-colours kind) and paints the ink
// of that value under the drawing kind.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/effect_script/generator_paint.h"
#include "platform/effect_script/generators.h"
#include "platform/effect_script/seeded_random.h"

namespace mrv::platform::gen {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int32_t kMaxPlasmaGrid = 4096;
constexpr int32_t kMaxLattice = 4096;
constexpr int32_t kMaxOctaves = 10;
constexpr int32_t kPatternStyles = 10;

using Field = std::vector<float>;

int32_t wrap(int64_t i, int32_t n) { return static_cast<int32_t>(((i % n) + n) % n); }
double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Stretches a field to 0..1 (a flat field becomes 0.5).
void normalise(Field& f) {
    const auto [lo, hi] = std::minmax_element(f.begin(), f.end());
    const float l = *lo, range = *hi - *lo;
    for (float& v : f) v = range > 0 ? (v - l) / range : 0.5f;
}

// How many fields a kind needs: three independent ones for random colours.
int32_t fieldCount(const Painter& p) { return p.kind() == kRandomColours ? 3 : 1; }

void paintFields(Painter& p, const std::vector<Field>& fields, double opacity) {
    const int32_t w = p.width(), h = p.height();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            double rgb[3];
            for (int k = 0; k < 3; ++k) rgb[k] = fields[std::min<size_t>(k, fields.size() - 1)][i];
            p.put(x, y, p.fieldInk(rgb[0], rgb), opacity);
        }
}

// One octave of periodic Perlin gradient noise with cx x cy lattice cells
// across the picture, added with amplitude amp (folded when turbulent).
void gradientOctave(const SeededRandom& rnd, int32_t cx, int32_t cy, int32_t w, int32_t h, double amp,
                    bool turbulent, Field& field) {
    std::vector<double> gx(static_cast<size_t>(cx) * cy), gy(gx.size());
    for (size_t i = 0; i < gx.size(); ++i) {
        const double a = rnd.unit() * 2 * kPi;
        gx[i] = std::cos(a), gy[i] = std::sin(a);
    }
    // Per column: the lattice column to the left and right (wrapped), the
    // offset into the cell and its faded weight; the same per row.
    std::vector<int32_t> i0(w), i1(w);
    std::vector<double> fxs(w), txs(w);
    for (int32_t x = 0; x < w; ++x) {
        const double u = (x + 0.5) * cx / w;
        const int32_t i = static_cast<int32_t>(u);
        i0[x] = wrap(i, cx), i1[x] = wrap(i + 1, cx);
        fxs[x] = u - i, txs[x] = fade(u - i);
    }
    for (int32_t y = 0; y < h; ++y) {
        const double v = (y + 0.5) * cy / h;
        const int32_t j = static_cast<int32_t>(v);
        const double fy = v - j, ty = fade(fy);
        const size_t r0 = static_cast<size_t>(wrap(j, cy)) * cx, r1 = static_cast<size_t>(wrap(j + 1, cy)) * cx;
        float* out = field.data() + static_cast<size_t>(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            const double fx = fxs[x], tx = txs[x];
            const size_t a0 = r0 + i0[x], b0 = r0 + i1[x], c0 = r1 + i0[x], d0 = r1 + i1[x];
            const double a = gx[a0] * fx + gy[a0] * fy, b = gx[b0] * (fx - 1) + gy[b0] * fy;
            const double c = gx[c0] * fx + gy[c0] * (fy - 1), d = gx[d0] * (fx - 1) + gy[d0] * (fy - 1);
            const double top = a + (b - a) * tx, bottom = c + (d - c) * tx;
            const double n = top + (bottom - top) * ty;
            out[x] += static_cast<float>(amp * (turbulent ? std::fabs(n) : n));
        }
    }
}

// Octaves of gradient noise from `cells` lattice cells across the longer side,
// doubling until a cell is about two pixels wide; normalised to 0..1.
Field fractalField(const SeededRandom& rnd, int32_t w, int32_t h, double cells, double persistence, bool turbulent) {
    Field f(static_cast<size_t>(w) * h, 0.0f);
    const double side = std::max(w, h);
    double amp = 1.0;
    for (int32_t o = 0; o < kMaxOctaves; ++o) {
        const double c = cells * std::pow(2.0, o);
        if (o > 0 && side / c < 2.0) break;
        const int32_t cx = std::clamp(static_cast<int32_t>(std::lround(c * w / side)), 1, kMaxLattice);
        const int32_t cy = std::clamp(static_cast<int32_t>(std::lround(c * h / side)), 1, kMaxLattice);
        gradientOctave(rnd, cx, cy, w, h, amp, turbulent, f);
        amp *= persistence;
    }
    normalise(f);
    return f;
}

// Diamond-square on an n x n grid (n a power of two), wrapping around so the
// plasma can tile, or on (n + 1) x (n + 1) with free edges. Each level's
// random displacement is `decay` times the previous one.
Field plasmaGrid(const SeededRandom& rnd, int32_t n, bool seamless, double decay) {
    const int32_t side = seamless ? n : n + 1;
    Field g(static_cast<size_t>(side) * side, 0.0f);
    auto at = [&](int32_t x, int32_t y) -> float& {
        if (seamless) x = wrap(x, n), y = wrap(y, n);
        return g[static_cast<size_t>(y) * side + x];
    };
    auto inside = [&](int32_t x, int32_t y) { return seamless || (x >= 0 && y >= 0 && x <= n && y <= n); };
    at(0, 0) = static_cast<float>(rnd.unit());
    if (!seamless) {
        at(n, 0) = static_cast<float>(rnd.unit());
        at(0, n) = static_cast<float>(rnd.unit());
        at(n, n) = static_cast<float>(rnd.unit());
    }
    double amp = 0.5;
    for (int32_t step = n; step > 1; step /= 2) {
        const int32_t half = step / 2;
        for (int32_t y = 0; y < n; y += step)
            for (int32_t x = 0; x < n; x += step)
                at(x + half, y + half) = static_cast<float>(
                    (at(x, y) + at(x + step, y) + at(x, y + step) + at(x + step, y + step)) / 4.0 +
                    rnd.signedUnit() * amp);
        for (int32_t y = 0; y <= (seamless ? n - 1 : n); y += half)
            for (int32_t x = ((y / half) % 2 == 0) ? half : 0; x <= (seamless ? n - 1 : n); x += step) {
                double sum = 0;
                int count = 0;
                const int32_t nx[4] = {x - half, x + half, x, x};
                const int32_t ny[4] = {y, y, y - half, y + half};
                for (int k = 0; k < 4; ++k)
                    if (inside(nx[k], ny[k])) sum += at(nx[k], ny[k]), ++count;
                at(x, y) = static_cast<float>(sum / count + rnd.signedUnit() * amp);
            }
        amp *= decay;
    }
    return g;
}

}  // namespace

// Noise: random blocks of slot 4 x slot 5 pixels at opacity slot 6 %; flag
// 14 blends smoothly between the blocks instead of leaving them square.
void noise(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h) {
    const SeededRandom rnd(s(3));
    Painter painter(bgra, w, h, s(13), inkFromRgb(s(7), s(8), s(9)));
    const int32_t bw = std::clamp(s(4), 1, w), bh = std::clamp(s(5), 1, h);
    const double opacity = std::clamp(s(6), 0, 100) / 100.0;
    const bool smooth = s(14) != 0;
    const int32_t cols = (w + bw - 1) / bw + 1, rows = (h + bh - 1) / bh + 1;
    std::vector<Field> fields(fieldCount(painter), Field(static_cast<size_t>(w) * h));
    for (Field& f : fields) {
        std::vector<double> table(static_cast<size_t>(cols) * rows);
        for (double& v : table) v = rnd.unit();
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const int32_t i = x / bw, j = y / bh;
                double v = table[static_cast<size_t>(j) * cols + i];
                if (smooth) {
                    // Block values sit at block centres; interpolate between them.
                    const double u = (x + 0.5) / bw - 0.5, t = (y + 0.5) / bh - 0.5;
                    const int32_t i0 = std::max(0, static_cast<int32_t>(std::floor(u)));
                    const int32_t j0 = std::max(0, static_cast<int32_t>(std::floor(t)));
                    const double fx = std::clamp(u - i0, 0.0, 1.0), fy = std::clamp(t - j0, 0.0, 1.0);
                    auto tv = [&](int32_t a, int32_t b) { return table[static_cast<size_t>(b) * cols + a]; };
                    const double top = tv(i0, j0) + (tv(i0 + 1, j0) - tv(i0, j0)) * fx;
                    const double bottom = tv(i0, j0 + 1) + (tv(i0 + 1, j0 + 1) - tv(i0, j0 + 1)) * fx;
                    v = top + (bottom - top) * fy;
                }
                f[static_cast<size_t>(y) * w + x] = static_cast<float>(v);
            }
    }
    paintFields(painter, fields, opacity);
}

// Plasma: diamond-square midpoint displacement; slot 4 roughness (0..500:
// smooth clouds to grainy), flag 12 seamless (the plasma wraps around the
// picture's edges and tiles).
void plasma(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h) {
    const SeededRandom rnd(s(3));
    Painter painter(bgra, w, h, s(11), inkFromRgb(s(5), s(6), s(7)));
    const double decay = 0.5 * (1.0 + std::clamp(s(4), 0, 500) / 500.0);
    const bool seamless = s(12) != 0;
    int32_t n = 2;
    while (n < std::max(w, h) && n < kMaxPlasmaGrid) n *= 2;
    std::vector<Field> fields;
    for (int32_t c = 0; c < fieldCount(painter); ++c) {
        const Field g = plasmaGrid(rnd, n, seamless, decay);
        const int32_t side = seamless ? n : n + 1;
        Field f(static_cast<size_t>(w) * h);
        // Pixel centres spread over the whole grid, read bilinearly; the
        // seamless grid wraps, the free one is read up to its far edge.
        auto cellAt = [&](int32_t gx, int32_t gy) {
            if (seamless) gx %= n, gy %= n;
            return static_cast<double>(g[static_cast<size_t>(gy) * side + gx]);
        };
        auto gridPos = [&](int32_t p, int32_t extent) {
            return seamless ? (p + 0.5) * n / extent : (extent > 1 ? static_cast<double>(p) * n / (extent - 1) : 0.0);
        };
        for (int32_t y = 0; y < h; ++y) {
            const double gy = gridPos(y, h);
            const int32_t y0 = std::min(static_cast<int32_t>(gy), n);
            const int32_t y1 = seamless ? y0 + 1 : std::min(y0 + 1, n);
            const double fy = gy - y0;
            for (int32_t x = 0; x < w; ++x) {
                const double gx = gridPos(x, w);
                const int32_t x0 = std::min(static_cast<int32_t>(gx), n);
                const int32_t x1 = seamless ? x0 + 1 : std::min(x0 + 1, n);
                const double fx = gx - x0;
                const double top = cellAt(x0, y0) + (cellAt(x1, y0) - cellAt(x0, y0)) * fx;
                const double bottom = cellAt(x0, y1) + (cellAt(x1, y1) - cellAt(x0, y1)) * fx;
                f[static_cast<size_t>(y) * w + x] = static_cast<float>(top + (bottom - top) * fy);
            }
        }
        normalise(f);
        fields.push_back(std::move(f));
    }
    paintFields(painter, fields, 1.0);
}

// Sine plasma: slot 3 and 4 the waves across and down the picture, slots 5
// and 6 their phases in degrees; four interfering sine waves (across, down,
// diagonal and circular), no randomness. Random colours shift the phase of
// each channel by a third of a turn.
void sinePlasma(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h) {
    Painter painter(bgra, w, h, s(13), inkFromRgb(s(7), s(8), s(9)));
    const double fx = std::clamp(s(3), -10000, 10000), fy = std::clamp(s(4), -10000, 10000);
    const double px = std::fmod(s(5), 360) * kPi / 180.0, py = std::fmod(s(6), 360) * kPi / 180.0;
    std::vector<Field> fields(fieldCount(painter), Field(static_cast<size_t>(w) * h));
    for (size_t c = 0; c < fields.size(); ++c) {
        const double shift = c * 2 * kPi / 3;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const double u = (x + 0.5) / w, v = (y + 0.5) / h;
                const double r = std::sqrt(fx * (u - 0.5) * fx * (u - 0.5) + fy * (v - 0.5) * fy * (v - 0.5));
                const double sum = std::sin(2 * kPi * fx * u + px + shift) + std::sin(2 * kPi * fy * v + py + shift) +
                                   std::sin(kPi * (fx * u + fy * v) + px + py + shift) + std::sin(2 * kPi * r + shift);
                fields[c][static_cast<size_t>(y) * w + x] = static_cast<float>(0.5 + sum / 8.0);
            }
    }
    paintFields(painter, fields, 1.0);
}

// Fractal plasma: gradient noise summed over octaves from four cells across
// the longer side, each octave half as strong; flag 11 turbulent (folded
// octaves: veined, flame-like).
void fractalPlasma(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h) {
    const SeededRandom rnd(s(3));
    Painter painter(bgra, w, h, s(10), inkFromRgb(s(4), s(5), s(6)));
    std::vector<Field> fields;
    for (int32_t c = 0; c < fieldCount(painter); ++c) fields.push_back(fractalField(rnd, w, h, 4.0, 0.5, s(11) != 0));
    paintFields(painter, fields, 1.0);
}

// Perlin noise: slot 4 the feature size (percent of the longer side, 1..100),
// slot 5 the persistence (percent of strength kept from one octave to the
// next), flag 13 turbulent.
void perlinNoise(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h) {
    const SeededRandom rnd(s(3));
    Painter painter(bgra, w, h, s(12), inkFromRgb(s(6), s(7), s(8)));
    const double cells = 100.0 / std::clamp(s(4), 1, 100);
    const double persistence = std::clamp(s(5), 0, 100) / 100.0;
    std::vector<Field> fields;
    for (int32_t c = 0; c < fieldCount(painter); ++c)
        fields.push_back(fractalField(rnd, w, h, cells, persistence, s(13) != 0));
    paintFields(painter, fields, 1.0);
}

namespace {

// Signed distance (pixels, positive on the pattern) of geometric pattern
// `style` at cell coordinates (u, v) for a cell of `cell` pixels; fill 0..1
// sets how much of each cell the pattern covers.
double patternDistance(int32_t style, double u, double v, double cell, double fill, double cu, double cv) {
    const double fu = u - std::floor(u), fv = v - std::floor(v);
    const double du = std::min(fu, 1 - fu), dv = std::min(fv, 1 - fv);  // to the nearest cell line
    auto stripes = [&](double t) {  // bands covering `fill` of each period
        const double f = t - std::floor(t);
        return (f < fill ? std::min(f, fill - f) : -std::min(f - fill, 1 - f)) * cell;
    };
    switch (style) {
        case 0: {  // checkerboard
            const int64_t parity = (static_cast<int64_t>(std::floor(u)) + static_cast<int64_t>(std::floor(v))) & 1;
            return (parity ? 1 : -1) * std::min(du, dv) * cell;
        }
        case 1: return stripes(u);  // stripes
        case 2: return (fill * 0.5 - std::hypot(fu - 0.5, fv - 0.5)) * cell;  // dots
        case 3: return (fill * 0.25 - std::min(du, dv)) * cell;  // grid lines
        case 4: return (fill * 0.5 - (std::fabs(fu - 0.5) + std::fabs(fv - 0.5))) * cell / std::sqrt(2.0);  // diamonds
        case 5: {  // crosses
            const double a = std::fabs(fu - 0.5), b = std::fabs(fv - 0.5), arm = 0.35, half = fill * 0.2;
            return std::max(std::min(half - b, arm - a), std::min(half - a, arm - b)) * cell;
        }
        case 6: return stripes(v + std::fabs(2 * fu - 1) * 0.5);  // zigzag
        case 7: return stripes(std::hypot(u - cu, v - cv));        // concentric rings
        case 8: {  // brick joints: rows of bricks twice as wide as high
            const double row = std::floor(v);
            const double bu = (u + (static_cast<int64_t>(row) & 1 ? 1.0 : 0.0)) / 2;
            const double fb = bu - std::floor(bu);
            return (fill * 0.25 - std::min(dv, std::min(fb, 1 - fb) * 2)) * cell;
        }
        default: return stripes(v + 0.25 * std::sin(2 * kPi * u));  // waves
    }
}

}  // namespace

// Pattern: slot 6 the style (0 checkerboard, 1 stripes, 2 dots, 3 grid, 4
// diamonds, 5 crosses, 6 zigzag, 7 rings, 8 brick joints, 9 waves; others
// wrap), slot 3 the cell size (percent of half the longer side), slot 4 the
// turn (percent of a full turn), slot 11 the fill (percent of each cell),
// slot 5 the edge softness in pixels, slot 12 the opacity %, flag 13 swaps
// the pattern and the ground. The pattern is white on black in the field's
// ink (so multiply darkens the picture with it, add lightens it).
void pattern(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h) {
    Painter painter(bgra, w, h, s(10), inkFromRgb(255, 255, 255));
    const int32_t style = static_cast<int32_t>(std::abs(static_cast<int64_t>(s(6))) % kPatternStyles);
    const double cell = 2.0 + std::clamp(s(3), 0, 100) / 100.0 * std::max(w, h) / 2.0;
    const double turn = std::clamp(s(4), -1000, 1000) / 100.0 * 2 * kPi;
    const double fill = std::clamp(s(11), 0, 100) / 100.0;
    const double soft = 1.0 + std::clamp(s(5), 0, 1000);
    const double opacity = std::clamp(s(12), 0, 100) / 100.0;
    const bool invert = s(13) != 0;
    const double c = std::cos(turn), sn = std::sin(turn);
    const double cx = w / 2.0, cy = h / 2.0;
    std::vector<Field> fields(1, Field(static_cast<size_t>(w) * h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double u = (dx * c - dy * sn) / cell, v = (dx * sn + dy * c) / cell;
            const double d = patternDistance(style, u, v, cell, fill, 0.0, 0.0);
            double on = std::clamp(d / soft + 0.5, 0.0, 1.0);
            if (invert) on = 1.0 - on;
            fields[0][static_cast<size_t>(y) * w + x] = static_cast<float>(on);
        }
    paintFields(painter, fields, opacity);
}

}  // namespace mrv::platform::gen
