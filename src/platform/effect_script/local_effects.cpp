// The numbered local effects: divider (17), carpet (18), edge (19), voxel (22),
// maximum and minimum (25, 26), bump (27), colorize (28), glass (39) and
// scratch (56). The geometric ones (divider, carpet, glass) resample through
// the shared warp sampler; voxel, maximum, minimum and scratch treat every
// channel alike, so a plane carried in one channel follows the colours; edge,
// bump and colorize read the colour and keep alpha. Random draws come from
// the engine's generator, seeded from the seed slot, and leave its sequence
// where it was.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/random.h"
#include "platform/effect_script/numbered_effects.h"
#include "platform/effect_script/warp_sampler.h"
#include "platform/imaging/imaging.h"

namespace mrv::platform {

namespace {

constexpr double kPi = 3.141592653589793;

uint8_t toByte(double v) { return static_cast<uint8_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0)); }

// Seeds the engine's generator for one effect and restores its state after,
// so an effect repeats for its seed without moving the engine's own sequence.
class SeededRandom {
public:
    explicit SeededRandom(int32_t seed) : saved_(randomState()) { seedRandom(static_cast<uint32_t>(seed)); }
    ~SeededRandom() { seedRandom(saved_); }
    SeededRandom(const SeededRandom&) = delete;
    SeededRandom& operator=(const SeededRandom&) = delete;
    // 0..n-1 for n up to 2^30.
    int32_t below(int32_t n) const {
        const int64_t r = (static_cast<int64_t>(nextRandom()) << 15) | nextRandom();
        return static_cast<int32_t>(r % n);
    }

private:
    uint32_t saved_;
};

// ---- 17: divider -------------------------------------------------------------------
// Slots 3 and 4: panels across and down (0 counts as 1, negative refused, at
// most one panel per pixel). Every other panel across is mirrored left to
// right and every other panel down top to bottom, each over its own part of
// the picture, so the panel borders become mirror lines.
bool divider(const EffectSlots& s, uint8_t* img, int32_t w, int32_t h) {
    int32_t across = s(3), down = s(4);
    if (across < 0 || down < 0) return false;
    across = std::clamp(across, 1, w);
    down = std::clamp(down, 1, h);
    auto mirrored = [](int32_t i, int32_t n, int32_t panels) {
        const int32_t p = static_cast<int32_t>(static_cast<int64_t>(i) * panels / n);
        if ((p & 1) == 0) return i;
        // The panel's bounds are the rows or columns whose panel index is p.
        const int32_t begin = static_cast<int32_t>((static_cast<int64_t>(p) * n + panels - 1) / panels);
        const int32_t end = static_cast<int32_t>((static_cast<int64_t>(p + 1) * n + panels - 1) / panels);
        return begin + end - 1 - i;
    };
    std::vector<double> col(static_cast<size_t>(w));
    for (int32_t x = 0; x < w; ++x) col[x] = mirrored(x, w, across);
    warpImage(img, w, h, WarpEdge::Clamp, [&](int32_t y, double* sx, double* sy) {
        const double row = mirrored(y, h, down);
        for (int32_t x = 0; x < w; ++x) {
            sx[x] = col[x];
            sy[x] = row;
        }
    });
    return true;
}

// ---- 18: carpet --------------------------------------------------------------------
// Slots 3 and 4: the carpet tile's width and height in pixels (below 2:
// refused; at most the picture's size). Each tile shows the top-left quarter
// of the picture under it, mirrored into the other three quarters and folded
// about the quarter's diagonal, so every tile has the eight-fold symmetry of a
// woven carpet.
bool carpet(const EffectSlots& s, uint8_t* img, int32_t w, int32_t h) {
    if (s(3) < 2 || s(4) < 2) return false;
    const int32_t tw = std::min(s(3), w), th = std::min(s(4), h);
    const double qw = tw / 2.0, qh = th / 2.0;
    warpImage(img, w, h, WarpEdge::Clamp, [&](int32_t y, double* sx, double* sy) {
        const int32_t ty = y / th * th;
        int32_t v = y - ty;
        if (v >= th - th / 2) v = th - 1 - v;  // fold the lower half up
        for (int32_t x = 0; x < w; ++x) {
            const int32_t tx = x / tw * tw;
            int32_t u = x - tx;
            if (u >= tw - tw / 2) u = tw - 1 - u;
            double nu = (u + 0.5) / qw, nv = (v + 0.5) / qh;
            if (nu > nv) std::swap(nu, nv);  // fold about the diagonal
            sx[x] = tx + nu * qw - 0.5;
            sy[x] = ty + nv * qh - 0.5;
        }
    });
    return true;
}

// ---- 19: edge ----------------------------------------------------------------------
// Slot 3: the gain 0..255 (an edge of Sobel magnitude m becomes m x gain / 64,
// capped at 255); slot 4: a threshold in percent of full scale below which
// edges are dropped; slot 5: the percentage of the picture's own colour added
// under the edges (0: edges on black). Each colour channel is detected on its
// own (edges repeated at the border); alpha is kept.
bool edge(const EffectSlots& s, uint8_t* img, int32_t w, int32_t h) {
    const int32_t gain = std::clamp(s(3), 0, 255);
    const int32_t threshold = std::clamp(s(4), 0, 100) * 255 / 100;
    const int32_t keep = std::clamp(s(5), 0, 100);
    const size_t stride = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> src(img, img + stride * h);
    forRowBands(h, static_cast<int64_t>(w) * h, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            const uint8_t* up = &src[static_cast<size_t>(std::max(y - 1, 0)) * stride];
            const uint8_t* mid = &src[static_cast<size_t>(y) * stride];
            const uint8_t* down = &src[static_cast<size_t>(std::min(y + 1, h - 1)) * stride];
            for (int32_t x = 0; x < w; ++x) {
                const size_t l = static_cast<size_t>(std::max(x - 1, 0)) * 4, c = static_cast<size_t>(x) * 4,
                             r = static_cast<size_t>(std::min(x + 1, w - 1)) * 4;
                uint8_t* out = img + static_cast<size_t>(y) * stride + c;
                for (int ch = 0; ch < 3; ++ch) {
                    const int32_t gx = (up[r + ch] + 2 * mid[r + ch] + down[r + ch]) - (up[l + ch] + 2 * mid[l + ch] + down[l + ch]);
                    const int32_t gy = (down[l + ch] + 2 * down[c + ch] + down[r + ch]) - (up[l + ch] + 2 * up[c + ch] + up[r + ch]);
                    const double m = std::sqrt(static_cast<double>(gx) * gx + static_cast<double>(gy) * gy) / 4.0;
                    int32_t e = static_cast<int32_t>(std::min(255.0, m * gain / 64.0));
                    if (e < threshold) e = 0;
                    out[ch] = static_cast<uint8_t>(std::min(255, e + mid[c + ch] * keep / 100));
                }
            }
        }
    });
    return true;
}

// ---- 22: voxel ---------------------------------------------------------------------
// Slot 3: the cube size in pixels (below 2: refused). The picture becomes a
// grid of cubes seen from the front: each block takes its average in every
// channel, and a bevel of a quarter of the size is lit on the top and left
// faces (v -> 255 (v / 255)^0.6) and shaded on the bottom and right faces
// (v -> 255 (v / 255)^1.8). Both curves keep 0 and 255, so fully opaque and
// fully clear areas stay so when alpha is carried along.
bool voxel(const EffectSlots& s, uint8_t* img, int32_t w, int32_t h) {
    if (s(3) < 2) return false;
    const int32_t size = std::min(s(3), std::max(w, h));
    const int32_t bevel = size / 4;
    uint8_t lit[256], shaded[256];
    for (int v = 0; v < 256; ++v) {
        lit[v] = toByte(255.0 * std::pow(v / 255.0, 0.6));
        shaded[v] = toByte(255.0 * std::pow(v / 255.0, 1.8));
    }
    const int32_t bandsDown = (h + size - 1) / size;
    const size_t stride = static_cast<size_t>(w) * 4;
    forRowBands(bandsDown, static_cast<int64_t>(w) * h, [&](int32_t begin, int32_t end) {
        for (int32_t by = begin; by < end; ++by) {
            const int32_t y0 = by * size, bh = std::min(size, h - y0);
            for (int32_t x0 = 0; x0 < w; x0 += size) {
                const int32_t bw = std::min(size, w - x0);
                uint64_t sum[4] = {};
                for (int32_t y = y0; y < y0 + bh; ++y)
                    for (int32_t x = x0; x < x0 + bw; ++x)
                        for (int c = 0; c < 4; ++c) sum[c] += img[y * stride + static_cast<size_t>(x) * 4 + c];
                const uint64_t n = static_cast<uint64_t>(bw) * bh;
                uint8_t face[4];
                for (int c = 0; c < 4; ++c) face[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
                for (int32_t v = 0; v < bh; ++v)
                    for (int32_t u = 0; u < bw; ++u) {
                        const int32_t toLight = std::min(u, v), toShade = std::min(bw - 1 - u, bh - 1 - v);
                        const uint8_t* table = nullptr;
                        if (toLight < bevel && toLight <= toShade)
                            table = lit;
                        else if (toShade < bevel)
                            table = shaded;
                        uint8_t* p = img + (static_cast<size_t>(y0 + v)) * stride + static_cast<size_t>(x0 + u) * 4;
                        for (int c = 0; c < 4; ++c) p[c] = table ? table[face[c]] : face[c];
                    }
            }
        }
    });
    return true;
}

// ---- 25, 26: maximum and minimum -----------------------------------------------------
// Slot 3: the radius r (below 1: refused). Every channel takes the largest
// (25) or smallest (26) value within the (2r + 1) x (2r + 1) square around the
// pixel, clipped to the picture: a bright spot grows (25) or shrinks (26) by r
// pixels on each side. Separable, with the van Herk running extremes, so the
// cost does not depend on r.
template <bool kMax>
void extremeLine(const uint8_t* in, uint8_t* out, int32_t n, int32_t r, std::vector<uint8_t>& pad,
                 std::vector<uint8_t>& fwd, std::vector<uint8_t>& bwd) {
    const uint8_t neutral = kMax ? 0 : 255;
    const int32_t k = 2 * r + 1;
    const int32_t len = n + 2 * r;
    auto op = [](uint8_t a, uint8_t b) { return kMax ? std::max(a, b) : std::min(a, b); };
    for (int32_t j = 0; j < len; ++j) pad[j] = (j >= r && j < r + n) ? in[j - r] : neutral;
    for (int32_t j = 0; j < len; ++j) fwd[j] = (j % k == 0) ? pad[j] : op(fwd[j - 1], pad[j]);
    for (int32_t j = len - 1; j >= 0; --j) bwd[j] = (j % k == k - 1 || j == len - 1) ? pad[j] : op(bwd[j + 1], pad[j]);
    for (int32_t i = 0; i < n; ++i) out[i] = op(bwd[i], fwd[i + k - 1]);
}

template <bool kMax>
bool extreme(const EffectSlots& s, uint8_t* img, int32_t w, int32_t h) {
    if (s(3) < 1) return false;
    const int32_t r = std::min(s(3), std::max(w, h));
    const size_t stride = static_cast<size_t>(w) * 4;
    // Rows: each channel of each row on its own.
    forRowBands(h, static_cast<int64_t>(w) * h, [&](int32_t begin, int32_t end) {
        const size_t len = static_cast<size_t>(w) + 2 * static_cast<size_t>(r);
        std::vector<uint8_t> in(w), out(w), pad(len), fwd(len), bwd(len);
        for (int32_t y = begin; y < end; ++y)
            for (int c = 0; c < 4; ++c) {
                uint8_t* row = img + static_cast<size_t>(y) * stride;
                for (int32_t x = 0; x < w; ++x) in[x] = row[static_cast<size_t>(x) * 4 + c];
                extremeLine<kMax>(in.data(), out.data(), w, r, pad, fwd, bwd);
                for (int32_t x = 0; x < w; ++x) row[static_cast<size_t>(x) * 4 + c] = out[x];
            }
    });
    // Columns, a byte lane at a time.
    const int32_t lanes = w * 4;
    forRowBands(lanes, static_cast<int64_t>(w) * h, [&](int32_t begin, int32_t end) {
        const size_t len = static_cast<size_t>(h) + 2 * static_cast<size_t>(r);
        std::vector<uint8_t> in(h), out(h), pad(len), fwd(len), bwd(len);
        for (int32_t lane = begin; lane < end; ++lane) {
            for (int32_t y = 0; y < h; ++y) in[y] = img[static_cast<size_t>(y) * stride + lane];
            extremeLine<kMax>(in.data(), out.data(), h, r, pad, fwd, bwd);
            for (int32_t y = 0; y < h; ++y) img[static_cast<size_t>(y) * stride + lane] = out[y];
        }
    });
    return true;
}

// ---- 27: bump ----------------------------------------------------------------------
// Slot 3: the depth 0..1024 (negative refused); slot 4: the light's elevation
// in degrees above the picture (1..90, more counts as 90; below 1 refused),
// a low light giving a strong relief; slot 5: a brightness shift in percent
// (-100..100). The picture's grey is a height field lit from the top left;
// the slope comes from central differences (edges repeated) scaled by
// depth / 256, and each colour is multiplied by the light its slope receives
// relative to a flat area (so flat areas keep their colour), then shifted.
// Alpha is kept.
bool bump(const EffectSlots& s, uint8_t* img, int32_t w, int32_t h) {
    if (s(3) < 0 || s(4) < 1) return false;
    const double depth = std::min(s(3), 1024);
    const double el = std::min(s(4), 90) * kPi / 180.0, az = 3 * kPi / 4;  // from the top left
    const double shift = std::clamp(s(5), -100, 100) * 2.55;
    const size_t count = static_cast<size_t>(w) * h;
    std::vector<float> height(count);
    for (size_t i = 0; i < count; ++i) height[i] = (img[i * 4] + img[i * 4 + 1] + img[i * 4 + 2]) / 3.0f;
    const double lx = std::cos(az) * std::cos(el), ly = -std::sin(az) * std::cos(el), lz = std::sin(el);
    const double scale = depth / 256.0;
    forRowBands(h, static_cast<int64_t>(count), [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            const float* up = &height[static_cast<size_t>(std::max(y - 1, 0)) * w];
            const float* mid = &height[static_cast<size_t>(y) * w];
            const float* down = &height[static_cast<size_t>(std::min(y + 1, h - 1)) * w];
            for (int32_t x = 0; x < w; ++x) {
                const double gx = mid[std::min(x + 1, w - 1)] - mid[std::max(x - 1, 0)];
                const double gy = down[x] - up[x];
                const double nx = -gx * scale, ny = -gy * scale;
                const double light = std::max(0.0, (nx * lx + ny * ly + lz) / std::sqrt(nx * nx + ny * ny + 1.0));
                const double factor = light / lz;
                uint8_t* p = img + (static_cast<size_t>(y) * w + x) * 4;
                for (int c = 0; c < 3; ++c) p[c] = toByte(p[c] * factor + shift);
            }
        }
    });
    return true;
}

// ---- 28: colorize ------------------------------------------------------------------
// Slot 3: the hue 0..255 (a full turn; 0 red, 85 green, 170 blue); slot 4: the
// saturation 0..255; slot 5: the strength 0..255 (255 replaces the colour,
// 0 keeps it). Each pixel takes the tint's colour at its own luminance
// (luminance = (299 R + 587 G + 114 B) / 1000): the tint is darkened towards
// black below the tint's own luminance and lightened towards white above it,
// so the grey levels of the picture are kept. Alpha is kept.
bool colorize(const EffectSlots& s, uint8_t* img, int32_t w, int32_t h) {
    const double hue = (std::clamp(s(3), 0, 255) / 256.0) * 6.0;
    const double sat = std::clamp(s(4), 0, 255) / 255.0;
    const int32_t strength = std::clamp(s(5), 0, 255);
    // The tint at full lightness range: HSL with lightness 0.5.
    const double chroma = sat, xh = chroma * (1 - std::abs(std::fmod(hue, 2.0) - 1));
    double rgb[3] = {0, 0, 0};
    const int sector = static_cast<int>(hue) % 6;
    const double table[6][3] = {{chroma, xh, 0}, {xh, chroma, 0}, {0, chroma, xh},
                                {0, xh, chroma}, {xh, 0, chroma}, {chroma, 0, xh}};
    for (int c = 0; c < 3; ++c) rgb[c] = (table[sector][c] + (0.5 - chroma / 2)) * 255.0;
    const double tintLum = (299 * rgb[0] + 587 * rgb[1] + 114 * rgb[2]) / 1000.0;
    uint8_t tint[256][3];  // red, green, blue for each luminance
    for (int l = 0; l < 256; ++l)
        for (int c = 0; c < 3; ++c) {
            double v;
            if (l <= tintLum)
                v = tintLum > 0 ? rgb[c] * l / tintLum : 0.0;
            else
                v = rgb[c] + (255.0 - rgb[c]) * (l - tintLum) / (255.0 - tintLum);
            tint[l][c] = toByte(v);
        }
    const size_t count = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = img + i * 4;  // blue, green, red
        const int32_t lum = (299 * p[2] + 587 * p[1] + 114 * p[0] + 500) / 1000;
        const uint8_t target[3] = {tint[lum][2], tint[lum][1], tint[lum][0]};
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] + ((target[c] - p[c]) * strength + (target[c] >= p[c] ? 127 : -127)) / 255);
    }
    return true;
}

// ---- 39: glass ---------------------------------------------------------------------
// Slot 3: the seed; slot 4: the size of the glass blocks in pixels (below 2
// refused); slot 5: the jitter in pixels (0..100; negative refused). Each
// block refracts like a ribbed glass brick: across a block the source point
// runs t - 0.1 sin(2 pi t) of the block (t = 0..1), squeezing the middle and
// stretching the sides, and every pixel is further displaced by a random
// offset of up to the jitter in each direction, drawn from the engine's
// generator seeded with slot 3 (row by row), so the same seed gives the same
// glass.
bool glass(const EffectSlots& s, uint8_t* img, int32_t w, int32_t h) {
    if (s(4) < 2 || s(5) < 0) return false;
    const int32_t block = std::min(s(4), std::max(w, h));
    const int32_t jitter = std::min(s(5), 100);
    const size_t count = static_cast<size_t>(w) * h;
    std::vector<int8_t> jx, jy;
    if (jitter > 0) {
        jx.resize(count);
        jy.resize(count);
        SeededRandom random(s(3));
        for (size_t i = 0; i < count; ++i) {
            jx[i] = static_cast<int8_t>(random.below(2 * jitter + 1) - jitter);
            jy[i] = static_cast<int8_t>(random.below(2 * jitter + 1) - jitter);
        }
    }
    auto refract = [block](int32_t i) {
        const int32_t start = i / block * block;
        const double t = (i - start + 0.5) / block;
        return start + (t - 0.1 * std::sin(2 * kPi * t)) * block - 0.5;
    };
    std::vector<double> col(static_cast<size_t>(w));
    for (int32_t x = 0; x < w; ++x) col[x] = refract(x);
    warpImage(img, w, h, WarpEdge::Clamp, [&](int32_t y, double* sx, double* sy) {
        const double row = refract(y);
        const size_t base = static_cast<size_t>(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            sx[x] = col[x] + (jitter > 0 ? jx[base + x] : 0);
            sy[x] = row + (jitter > 0 ? jy[base + x] : 0);
        }
    });
    return true;
}

// ---- 56: scratch -------------------------------------------------------------------
// Slot 3: the seed; slot 4: the density, scratches per 256 x 256 pixels (at
// least one block's worth; 0 or less: nothing to do, refused); slot 5: the
// length in pixels (each scratch 50..100 % of it; 0 or less refused); slot 6:
// the direction in degrees (counter-clockwise on screen), each scratch within
// 5 degrees of it; slot 7 = 1 draws wide scratches (a soft second pixel
// beside the line); slot 9 = 1 gives every scratch its own random direction.
// A scratch lightens what it crosses towards white in every channel by a
// random strength; positions, lengths and strengths come from the engine's
// generator seeded with slot 3.
bool scratch(const EffectSlots& s, uint8_t* img, int32_t w, int32_t h) {
    const int32_t density = s(4), length = s(5);
    if (density <= 0 || length <= 0) return false;
    const bool wide = s(7) != 0, anyDirection = s(9) != 0;
    const int64_t blocks = std::max<int64_t>(1, static_cast<int64_t>(w) * h / 65536);
    const int64_t scratches = std::min<int64_t>(static_cast<int64_t>(std::min(density, 1000)) * blocks, 1000000);
    const int32_t maxLength = std::min(length, 2 * (w + h));
    SeededRandom random(s(3));
    auto lighten = [&](int32_t x, int32_t y, int32_t strength) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = img + (static_cast<size_t>(y) * w + x) * 4;
        for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(p[c] + ((255 - p[c]) * strength + 127) / 255);
    };
    for (int64_t k = 0; k < scratches; ++k) {
        const int32_t x0 = random.below(w), y0 = random.below(h);
        const int32_t len = std::max(1, maxLength * (50 + random.below(51)) / 100);
        const int64_t degrees = anyDirection ? random.below(360) : static_cast<int64_t>(s(6)) + random.below(11) - 5;
        const int32_t strength = 96 + random.below(160);
        const double a = std::fmod(static_cast<double>(degrees), 360.0) * kPi / 180.0;
        const double dx = std::cos(a), dy = -std::sin(a);
        // The soft side pixel sits across the line.
        const int32_t sideX = std::abs(dx) >= std::abs(dy) ? 0 : 1, sideY = 1 - sideX;
        for (int32_t t = 0; t < len; ++t) {
            const int32_t x = static_cast<int32_t>(std::floor(x0 + t * dx + 0.5));
            const int32_t y = static_cast<int32_t>(std::floor(y0 + t * dy + 0.5));
            lighten(x, y, strength);
            if (wide) lighten(x + sideX, y + sideY, strength / 2);
        }
    }
    return true;
}

}  // namespace

std::optional<bool> runLocalEffect(int32_t effect, const EffectSlots& slots, uint8_t* bgra, int32_t width,
                                   int32_t height) {
    switch (effect) {
        case 17: return divider(slots, bgra, width, height);
        case 18: return carpet(slots, bgra, width, height);
        case 19: return edge(slots, bgra, width, height);
        case 22: return voxel(slots, bgra, width, height);
        case 25: return extreme<true>(slots, bgra, width, height);
        case 26: return extreme<false>(slots, bgra, width, height);
        case 27: return bump(slots, bgra, width, height);
        case 28: return colorize(slots, bgra, width, height);
        case 39: return glass(slots, bgra, width, height);
        case 56: return scratch(slots, bgra, width, height);
        default: return std::nullopt;
    }
}

std::optional<bool> runNumberedEffect(int32_t effect, const EffectSlots& slots, uint8_t* bgra, int32_t width,
                                      int32_t height) {
    if (auto r = runDistortion(effect, slots, bgra, width, height)) return r;
    return runLocalEffect(effect, slots, bgra, width, height);
}

}  // namespace mrv::platform
