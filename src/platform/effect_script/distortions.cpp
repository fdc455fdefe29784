// The numbered distortions: twirl (6), sine distortion (13), water waves (16),
// kaleidoscope and offset tiling (49), zoom (50), seamless tiling (52) and
// perspective tilt (54). Each is a backward map for the shared sampler (or,
// for seamless tiling, a blend of the picture with itself), so every channel
// moves alike and a plane carried in one channel follows the colours exactly.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/effect_script/numbered_effects.h"
#include "platform/effect_script/warp_sampler.h"

namespace mrv::platform {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kOffPicture = -1.0e9;  // a source point no edge rule reaches (transparent)

// A source point on the picture (within its outer pixel edges) reads the
// nearest pixels inside it; one beyond reads nothing. So the picture's own
// border pixels stay whole where a map leaves room around the picture,
// instead of fading half into the transparent surroundings.
void insideOrOff(double* sx, double* sy, int32_t w, int32_t h) {
    if (*sx >= -0.5 && *sx <= w - 0.5 && *sy >= -0.5 && *sy <= h - 0.5) {
        *sx = std::clamp(*sx, 0.0, w - 1.0);
        *sy = std::clamp(*sy, 0.0, h - 1.0);
    } else {
        *sx = *sy = kOffPicture;
    }
}

// ---- 6: twirl -------------------------------------------------------------------
// Slot 3: the turn at the centre in degrees (positive counter-clockwise on
// screen); slots 4 and 5: the twirl's horizontal and vertical radius in
// percent of half the picture's width and height (at least 1; 100 = the
// ellipse that fits the picture); slot 7 = 1 wraps around the picture's
// edges where a radius reaches past them, 0 repeats the edge pixels. Inside
// the ellipse about the picture's centre the turn falls off as (1 - r)^2 from
// the centre (r = 0) to the rim (r = 1), so the rim and everything outside
// stay where they were.
bool twirl(const EffectSlots& s, uint8_t* img, int32_t w, int32_t h) {
    const int32_t degrees = s(3), radiusX = s(4, 100), radiusY = s(5, 100);
    if (radiusX < 1 || radiusY < 1) return false;
    if (degrees == 0) return true;  // nothing turns
    const double rx = w / 2.0 * radiusX / 100.0, ry = h / 2.0 * radiusY / 100.0;
    const double cx = w / 2.0, cy = h / 2.0;
    const double turn = degrees * kPi / 180.0;
    warpImage(img, w, h, s(7) != 0 ? WarpEdge::Wrap : WarpEdge::Clamp, [&](int32_t y, double* sx, double* sy) {
        const double vy = (y + 0.5 - cy) / ry;
        for (int32_t x = 0; x < w; ++x) {
            const double vx = (x + 0.5 - cx) / rx;
            const double r = std::sqrt(vx * vx + vy * vy);
            sx[x] = x;
            sy[x] = y;
            if (r >= 1.0) continue;
            const double a = turn * (1.0 - r) * (1.0 - r);
            const double c = std::cos(a), sn = std::sin(a);
            // The output point looks back along the turn (as rotation does).
            sx[x] = cx + (vx * c - vy * sn) * rx - 0.5;
            sy[x] = cy + (vx * sn + vy * c) * ry - 0.5;
        }
    });
    return true;
}

// ---- 13: sine distortion -------------------------------------------------------
// Each row shifts sideways by slot 5 x sin(2 pi (y + slot 8) / slot 4) pixels and
// each column up or down by slot 6 x sin(2 pi (x + slot 7) / slot 3): slots 3 and 4
// are wavelengths in pixels (0: that shift is off; negative: refused), 5 and 6
// amplitudes in pixels, 7 and 8 phases in pixels; slot 9 = 1 wraps the picture
// around its edges (a tile stays a tile), 0 repeats the edge pixels.
bool sineDistortion(const EffectSlots& s, uint8_t* img, int32_t w, int32_t h) {
    const int32_t waveX = s(3), waveY = s(4), ampX = s(5), ampY = s(6), phaseX = s(7), phaseY = s(8);
    if (waveX < 0 || waveY < 0) return false;
    std::vector<double> rowShift(static_cast<size_t>(h), 0.0), colShift(static_cast<size_t>(w), 0.0);
    if (waveY > 0 && ampX != 0)
        for (int32_t y = 0; y < h; ++y)
            rowShift[y] = ampX * std::sin(2 * kPi * std::fmod(static_cast<double>(y) + phaseY, waveY) / waveY);
    if (waveX > 0 && ampY != 0)
        for (int32_t x = 0; x < w; ++x)
            colShift[x] = ampY * std::sin(2 * kPi * std::fmod(static_cast<double>(x) + phaseX, waveX) / waveX);
    warpImage(img, w, h, s(9) != 0 ? WarpEdge::Wrap : WarpEdge::Clamp, [&](int32_t y, double* sx, double* sy) {
        for (int32_t x = 0; x < w; ++x) {
            sx[x] = x + rowShift[y];
            sy[x] = y + colShift[x];
        }
    });
    return true;
}

// ---- 16: water waves -------------------------------------------------------------
// Slot 3: the amplitude in tenths of a pixel; slot 4: how many waves fit along
// the picture in the travel direction (negative: refused); slot 6: the
// direction in degrees (0 = towards the right, counter-clockwise on screen);
// slot 5 = 1 wraps around the edges. Each point is displaced on a circle, as
// water moves under a wave: by amp x sin(phase) along the direction and
// amp x cos(phase) across it. A whole number of waves along a side keeps a
// tile seamless.
bool waves(const EffectSlots& s, uint8_t* img, int32_t w, int32_t h) {
    const int32_t tenths = s(3), count = s(4), degrees = s(6);
    if (count < 0) return false;
    if (tenths == 0 || count == 0) return true;  // a flat sea
    const double amp = tenths / 10.0;
    const double dir = std::fmod(static_cast<double>(degrees), 360.0) * kPi / 180.0;
    const double ux = std::cos(dir), uy = -std::sin(dir);
    const double length = std::max(1.0, std::abs(w * ux) + std::abs(h * uy));
    const double k = 2 * kPi * count / length;
    warpImage(img, w, h, s(5) != 0 ? WarpEdge::Wrap : WarpEdge::Clamp, [&](int32_t y, double* sx, double* sy) {
        for (int32_t x = 0; x < w; ++x) {
            const double phase = k * (x * ux + y * uy);
            const double along = amp * std::sin(phase), across = amp * std::cos(phase);
            sx[x] = x + along * ux - across * uy;
            sy[x] = y + along * uy + across * ux;
        }
    });
    return true;
}

// ---- 49: kaleidoscope ------------------------------------------------------------
// Slots 3 and 4: a point of the picture in pixels; slot 5: the order n
// (0 or less: refused); slot 6: what the mirrors see beyond the picture (0 the
// edge pixels, 1 the picture repeated, 2 repeated mirrored). n = 1 rolls the
// picture so that the point comes to the top-left corner (wrapping around);
// n = 2 does the same over the picture tiled with mirrored copies; n >= 3
// folds the picture into 2n mirrored wedges about the point, each showing the
// wedge that starts at the point and opens towards the right.
bool kaleidoscope(const EffectSlots& s, uint8_t* img, int32_t w, int32_t h) {
    const int32_t px = s(3), py = s(4), n = s(5), style = s(6);
    if (n < 1) return false;
    if (n <= 2) {
        const double ox = px, oy = py;
        warpImage(img, w, h, n == 1 ? WarpEdge::Wrap : WarpEdge::Mirror, [&](int32_t y, double* sx, double* sy) {
            for (int32_t x = 0; x < w; ++x) {
                sx[x] = x + ox;
                sy[x] = y + oy;
            }
        });
        return true;
    }
    const double order = std::min(n, 360);
    const double wedge = kPi / order;  // one mirror image's opening angle
    const double cx = px + 0.5, cy = py + 0.5;
    const WarpEdge edge = style == 1 ? WarpEdge::Wrap : (style == 2 ? WarpEdge::Mirror : WarpEdge::Clamp);
    warpImage(img, w, h, edge, [&](int32_t y, double* sx, double* sy) {
        const double dy = y + 0.5 - cy;
        for (int32_t x = 0; x < w; ++x) {
            const double dx = x + 0.5 - cx;
            const double r = std::sqrt(dx * dx + dy * dy);
            double a = std::atan2(dy, dx);
            if (a < 0) a += 2 * kPi;
            a = std::fmod(a, 2 * wedge);
            if (a > wedge) a = 2 * wedge - a;
            sx[x] = cx + r * std::cos(a) - 0.5;
            sy[x] = cy + r * std::sin(a) - 0.5;
        }
    });
    return true;
}

// ---- 50: zoom --------------------------------------------------------------------
// Slot 3: the magnification in percent (100 none, above magnifies, below
// shrinks; 0 or less refused); slots 4 and 5: the point that stays put, in
// thousandths of half the width and height from the centre (-1000 the left or
// top edge, 1000 the right or bottom); slot 7 = 1 repeats the picture where a
// shrunken picture leaves room, 0 leaves that room transparent.
bool zoom(const EffectSlots& s, uint8_t* img, int32_t w, int32_t h) {
    const int32_t percent = s(3, 100);
    if (percent <= 0) return false;
    const double inv = 100.0 / percent;
    const double fx = w / 2.0 + s(4) / 1000.0 * (w / 2.0), fy = h / 2.0 + s(5) / 1000.0 * (h / 2.0);
    const bool repeat = s(7) != 0;
    warpImage(img, w, h, repeat ? WarpEdge::Wrap : WarpEdge::Transparent, [&](int32_t y, double* sx, double* sy) {
        const double vy = fy + (y + 0.5 - fy) * inv - 0.5;
        for (int32_t x = 0; x < w; ++x) {
            sx[x] = fx + (x + 0.5 - fx) * inv - 0.5;
            sy[x] = vy;
            if (!repeat) insideOrOff(&sx[x], &sy[x], w, h);
        }
    });
    return true;
}

// ---- 52: seamless tiling ---------------------------------------------------------
// Slot 3: the width in pixels of the margin that is blended (0 or less:
// refused). Across each side in turn, the picture is cross-faded with itself
// rolled by half its size: the weight of the rolled copy falls from 1 at the
// picture's border to 0 at the margin's inner edge, so the border pixels
// become neighbours that already met in the middle of the picture and the
// roll's own seam stays hidden under the untouched middle. A side too short
// for a margin (under 4 pixels) is left as it is; when neither side can take
// one the effect refuses.
void blendWithRoll(uint8_t* img, int32_t w, int32_t h, int32_t margin, bool across) {
    const int32_t n = across ? w : h;
    const int32_t m = std::min(margin, n / 2 - 1);
    const int32_t roll = n / 2;
    const size_t stride = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> src(img, img + stride * h);
    forRowBands(h, static_cast<int64_t>(w) * h, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const int32_t i = across ? x : y;
                const int32_t dist = std::min(i, n - 1 - i);
                if (dist >= m) continue;
                const int32_t keep = dist * 256 / m;  // weight of the picture itself, 0..255
                const int32_t j = (i + roll) % n;
                const uint8_t* a = &src[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4];
                const uint8_t* b = across ? &src[static_cast<size_t>(y) * stride + static_cast<size_t>(j) * 4]
                                          : &src[static_cast<size_t>(j) * stride + static_cast<size_t>(x) * 4];
                uint8_t* out = img + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
                for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((a[c] * keep + b[c] * (256 - keep) + 128) >> 8);
            }
    });
}

bool seamless(const EffectSlots& s, uint8_t* img, int32_t w, int32_t h) {
    const int32_t margin = s(3);
    if (margin <= 0) return false;
    const bool acrossOk = w / 2 - 1 >= 1, downOk = h / 2 - 1 >= 1;
    if (!acrossOk && !downOk) return false;
    if (acrossOk) blendWithRoll(img, w, h, margin, true);
    if (downOk) blendWithRoll(img, w, h, margin, false);
    return true;
}

// ---- 54: perspective tilt --------------------------------------------------------
// Slot 3 turns the picture about its vertical centre line: positive values
// make the right edge recede (its height becomes H x W / (W + slot 3)),
// negative values the left edge; slot 4 likewise about the horizontal line,
// positive making the bottom edge recede (its width W x H / (H + slot 4)).
// The picture is mapped onto the resulting quadrilateral by a true
// perspective (projective) map; what it no longer covers becomes transparent.
// Any values are accepted; 0 and 0 keep the picture.
bool tilt(const EffectSlots& s, uint8_t* img, int32_t w, int32_t h) {
    const double tx = s(3), ty = s(4);
    if (tx == 0 && ty == 0) return true;
    const double W = w, H = h;
    const double shrinkX = W / (W + std::abs(tx)), shrinkY = H / (H + std::abs(ty));
    const double left = tx < 0 ? shrinkX : 1.0, right = tx > 0 ? shrinkX : 1.0;
    const double top = ty < 0 ? shrinkY : 1.0, bottom = ty > 0 ? shrinkY : 1.0;
    const double cx = W / 2, cy = H / 2;
    // Corners: top-left, top-right, bottom-right, bottom-left.
    const double x0 = cx - cx * top, y0 = cy - cy * left;
    const double x1 = cx + cx * top, y1 = cy - cy * right;
    const double x2 = cx + cx * bottom, y2 = cy + cy * right;
    const double x3 = cx - cx * bottom, y3 = cy + cy * left;
    // The unit square to the quadrilateral: x = (a u + b v + c) / (g u + hh v + 1), y likewise.
    const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double den = dx1 * dy2 - dx2 * dy1;
    if (den == 0) return false;
    const double g = (sx * dy2 - dx2 * sy) / den, hh = (dx1 * sy - sx * dy1) / den;
    const double a = x1 - x0 + g * x1, b = x3 - x0 + hh * x3, c = x0;
    const double d = y1 - y0 + g * y1, e = y3 - y0 + hh * y3, f = y0;
    // Its inverse (the adjugate; the common factor cancels in the division).
    const double A = e - f * hh, B = c * hh - b, C = b * f - c * e;
    const double D = f * g - d, E = a - c * g, F = c * d - a * f;
    const double G = d * hh - e * g, Hh = b * g - a * hh, I = a * e - b * d;
    warpImage(img, w, h, WarpEdge::Transparent, [&](int32_t y, double* srcX, double* srcY) {
        const double Y = y + 0.5;
        for (int32_t x = 0; x < w; ++x) {
            const double X = x + 0.5;
            const double q = G * X + Hh * Y + I;
            if (!(std::abs(q) > 1e-12)) {
                srcX[x] = srcY[x] = kOffPicture;
                continue;
            }
            const double u = (A * X + B * Y + C) / q, v = (D * X + E * Y + F) / q;
            srcX[x] = u * W - 0.5;
            srcY[x] = v * H - 0.5;
            insideOrOff(&srcX[x], &srcY[x], w, h);
        }
    });
    return true;
}

}  // namespace

std::optional<bool> runDistortion(int32_t effect, const EffectSlots& slots, uint8_t* bgra, int32_t width,
                                  int32_t height) {
    switch (effect) {
        case 6: return twirl(slots, bgra, width, height);
        case 13: return sineDistortion(slots, bgra, width, height);
        case 16: return waves(slots, bgra, width, height);
        case 49: return kaleidoscope(slots, bgra, width, height);
        case 50: return zoom(slots, bgra, width, height);
        case 52: return seamless(slots, bgra, width, height);
        case 54: return tilt(slots, bgra, width, height);
        default: return std::nullopt;
    }
}

}  // namespace mrv::platform
