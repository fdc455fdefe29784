// Tonal operations (see tone.h): lookup tables built from the picture's
// histograms or from a formula, and per-pixel colour rebuilds for the
// brightness, lightness, duotone and tint changes.
#include "platform/imaging/tone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/imaging/pixel_rows.h"

namespace mrv::platform {

namespace {

// Every table has one entry per byte value, and only channels 0..2 are colour: byte 3 of 4-byte
// pixels is never written by the operations below.
constexpr int32_t kLevels = 256;
constexpr int32_t kColourChannels = 3;
// Cap on the contrast multiplier, so a contrast of 1 gives a finite, near step-shaped table
// instead of a division by zero.
constexpr double kMaxContrastFactor = 255.0;
// Contrast pivots about the centre of 0..255, so mid-grey stays put whatever the contrast.
constexpr double kMid = 127.5;
constexpr double kMinGamma = 0.01;
constexpr double kMaxGamma = 100.0;
// Cap on the combined low and high clipping, so the stretch cuts always leave some of the
// histogram between them.
constexpr double kMaxClippedPercent = 99.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kLumaRed = 0.299, kLumaGreen = 0.587, kLumaBlue = 0.114;

using Table = std::array<uint8_t, kLevels>;
using Histogram = std::array<int64_t, kLevels>;

bool validTone(const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride) {
    return image && (bytesPerPixel == 3 || bytesPerPixel == 4) && validImage(width, height, bytesPerPixel, stride);
}

// NaN becomes the lower bound; infinities end up at the nearer bound through std::clamp.
double clampFinite(double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

// Calls f(pixel) for every pixel.
template <typename F>
void eachPixel(uint8_t* image, int32_t width, int32_t height, int32_t bpp, int32_t stride, F f) {
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = image + static_cast<size_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x, p += bpp) f(p);
    }
}

// Pixels with alpha 0 in 4-byte pictures are left out of the histograms, though the resulting
// tables still rewrite their colour.
bool counted(const uint8_t* p, int32_t bpp) { return bpp < 4 || p[3] != 0; }

// Passes the colour channels of the mask through one table.
void applyTable(uint8_t* image, int32_t width, int32_t height, int32_t bpp, int32_t stride, const Table& t,
                int32_t channelMask) {
    // Bit c of channelMask selects channel c, so 7 passes all three colour channels.
    eachPixel(image, width, height, bpp, stride, [&](uint8_t* p) {
        for (int32_t c = 0; c < kColourChannels; ++c)
            if ((channelMask >> c) & 1) p[c] = t[p[c]];
    });
}

// Each pixel's colour channels of the mask shifted by table[luma] - luma.
void shiftByLuma(uint8_t* image, int32_t width, int32_t height, int32_t bpp, int32_t stride, const Table& t,
                 int32_t channelMask) {
    // Every selected channel gets the same shift, so channel differences survive. For example, if
    // the table maps luma 50 to 80, each selected channel gains 30, saturating at 0 or 255.
    eachPixel(image, width, height, bpp, stride, [&](uint8_t* p) {
        const uint8_t y = grayOf(p[0], p[1], p[2]);
        const int32_t shift = int32_t{t[y]} - y;
        for (int32_t c = 0; c < kColourChannels; ++c)
            if ((channelMask >> c) & 1) p[c] = clampByte(p[c] + shift);
    });
}

Histogram lumaHistogram(uint8_t* image, int32_t width, int32_t height, int32_t bpp, int32_t stride) {
    Histogram h{};
    eachPixel(image, width, height, bpp, stride, [&](uint8_t* p) {
        if (counted(p, bpp)) ++h[grayOf(p[0], p[1], p[2])];
    });
    return h;
}

Histogram channelHistogram(uint8_t* image, int32_t width, int32_t height, int32_t bpp, int32_t stride, int32_t c) {
    Histogram h{};
    eachPixel(image, width, height, bpp, stride, [&](uint8_t* p) {
        if (counted(p, bpp)) ++h[p[c]];
    });
    return h;
}

// The equalising table into lo..hi; false when the histogram holds fewer than
// two levels (nothing to spread).
bool equalizeTable(const Histogram& h, int32_t lo, int32_t hi, Table& t) {
    // lo and hi are forced into 0..255 and ordered. Equal bounds mean the full range, since a
    // one-level target would flatten the picture.
    lo = std::clamp(lo, 0, kLevels - 1);
    hi = std::clamp(hi, 0, kLevels - 1);
    if (lo > hi) std::swap(lo, hi);
    if (lo == hi) lo = 0, hi = kLevels - 1;
    int64_t n = 0, levels = 0;
    // n counts pixels; levels counts occupied byte values.
    for (int64_t c : h) n += c, levels += c > 0;
    if (levels < 2) return false;
    // The count of the first occupied level is taken off the cumulative sum so that level maps
    // exactly to lo. Levels below it map to lo as well, because above is held at 0. levels >= 2
    // guarantees the loop stops and denominator > 0.
    int32_t first = 0;
    while (h[first] == 0) ++first;
    const int64_t base = h[first];
    int64_t cdf = 0;
    const int64_t span = hi - lo, denominator = n - base;
    for (int32_t v = 0; v < kLevels; ++v) {
        cdf += h[v];
        const int64_t above = std::max<int64_t>(cdf - base, 0);
        // Adding denominator before dividing by 2 * denominator rounds span * above / denominator
        // to nearest. Worked: two pixels at 10 and two at 20 with 0..255 give base = 2 and
        // denominator = 2. Level 10 maps to (0 + 2) / 4 = 0, and level 20 maps to (1020 + 2) / 4 =
        // 255.
        t[v] = static_cast<uint8_t>(lo + (span * above * 2 + denominator) / (denominator * 2));
    }
    return true;
}

// The stretch's cut points a < b; false when they meet (one level only).
bool stretchCuts(const Histogram& h, double lowPercent, double highPercent, int32_t& a, int32_t& b) {
    double low = clampFinite(lowPercent, 0.0, 100.0), high = clampFinite(highPercent, 0.0, 100.0);
    // Scaling keeps the ratio of the two percentages: 60 and 60 sum to 120, and both become 49.5.
    if (low + high > kMaxClippedPercent) {
        const double scale = kMaxClippedPercent / (low + high);
        low *= scale, high *= scale;
    }
    int64_t n = 0;
    for (int64_t c : h) n += c;
    if (n == 0) return false;
    const double lowCount = n * low / 100.0, highCount = n * high / 100.0;
    a = 0;
    // a stops at the first level whose cumulative count exceeds lowCount. With a low percentage of
    // 0, that is the first occupied level.
    for (int64_t cdf = h[0]; a < kLevels - 1 && !(cdf > lowCount); cdf += h[++a]) {
    }
    b = kLevels - 1;
    // b walks down from 255 the same way, accumulating the upper tail.
    for (int64_t tail = h[b]; b > 0 && !(tail > highCount); tail += h[--b]) {
    }
    // a < b fails when every counted pixel sits in one level, or when the cuts cross.
    return a < b;
}

bool stretchTable(const Histogram& h, double lowPercent, double highPercent, Table& t) {
    int32_t a, b;
    if (!stretchCuts(h, lowPercent, highPercent, a, b)) return false;
    // Level a maps to 0 and level b to 255, linearly between them, with levels outside clamped.
    // With a = 50 and b = 150, level 100 gives 127.5 before rounding.
    for (int32_t v = 0; v < kLevels; ++v) t[v] = clampByteRounded((v - a) * 255.0 / (b - a));
    return true;
}

// HSL with hue, saturation and lightness in 0..1.
void rgbToHsl(double r, double g, double b, double& h, double& s, double& l) {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    l = (mx + mn) / 2.0;
    h = s = 0.0;
    const double d = mx - mn;
    if (d <= 0.0) return;
    s = l > 0.5 ? d / (2.0 - mx - mn) : d / (mx + mn);
    if (mx == r)
        h = (g - b) / d + (g < b ? 6.0 : 0.0);
    else if (mx == g)
        h = (b - r) / d + 2.0;
    else
        h = (r - g) / d + 4.0;
    h /= 6.0;
}

double hueToChannel(double p, double q, double t) {
    // Arguments are at most a third outside 0..1, so a single wrap suffices.
    if (t < 0.0) t += 1.0;
    if (t > 1.0) t -= 1.0;
    if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

void hslToRgb(double h, double s, double l, double& r, double& g, double& b) {
    // Zero saturation is grey at lightness l, and the hue is ignored.
    if (s <= 0.0) {
        r = g = b = l;
        return;
    }
    const double q = l < 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double p = 2.0 * l - q;
    r = hueToChannel(p, q, h + 1.0 / 3.0);
    g = hueToChannel(p, q, h);
    b = hueToChannel(p, q, h - 1.0 / 3.0);
}

// YIQ and its exact inverse, so that a turn of 0 gives the picture back.
struct Yiq {
    // The first row uses the same luma weights as duotoneImage.
    double m[3][3] = {{kLumaRed, kLumaGreen, kLumaBlue}, {0.596, -0.274, -0.322}, {0.211, -0.523, 0.312}};
    double inv[3][3];
    Yiq() {
        const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Cyclic cofactors taken with row indices from j and column indices from i give
                // the transposed cofactor matrix. Divided by det, that is the inverse.
                const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
                inv[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
            }
    }
};
const Yiq& yiq() {
    // Built once on first use and shared by every adjustTint call.
    static const Yiq t;
    return t;
}

}  // namespace

bool adjustBrightnessContrast(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                              double brightness, double contrast, int32_t) {
    if (!validTone(image, width, height, bytesPerPixel, stride)) return false;
    // Brightness in -1..1 becomes an offset of up to 255 levels either way.
    const double b = clampFinite(brightness, -1.0, 1.0) * 255.0;
    const double c = clampFinite(contrast, -1.0, 1.0);
    // With c = 0 the factor is 1, c = 0.5 gives 3, c = -0.5 gives 1/3, and c = -1 gives 0, which
    // sends every level to 127.5 plus the offset.
    const double k = c >= 1.0 ? kMaxContrastFactor : std::min((1.0 + c) / (1.0 - c), kMaxContrastFactor);
    Table t;
    for (int32_t v = 0; v < kLevels; ++v) t[v] = clampByteRounded((v - kMid) * k + kMid + b);
    applyTable(image, width, height, bytesPerPixel, stride, t, 7);
    return true;
}

bool adjustGamma(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride, double gamma,
                 int32_t) {
    if (!validTone(image, width, height, bytesPerPixel, stride)) return false;
    const double g = clampFinite(gamma, kMinGamma, kMaxGamma);
    Table t;
    // Exponent 1 / g: g = 2 lifts level 64 to 255 * sqrt(64 / 255), about 127.7, while 0 and 255
    // stay fixed.
    for (int32_t v = 0; v < kLevels; ++v) t[v] = clampByteRounded(255.0 * std::pow(v / 255.0, 1.0 / g));
    applyTable(image, width, height, bytesPerPixel, stride, t, 7);
    return true;
}

bool brightnessHistogramEqualize(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                                 int32_t lo, int32_t hi, int32_t channelMask) {
    if (!validTone(image, width, height, bytesPerPixel, stride)) return false;
    Table t;
    // A picture with fewer than two occupied luma levels is left unchanged, and the call still
    // returns true.
    if (equalizeTable(lumaHistogram(image, width, height, bytesPerPixel, stride), lo, hi, t))
        shiftByLuma(image, width, height, bytesPerPixel, stride, t, channelMask);
    return true;
}

bool histogramEqualize(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                       int32_t lo, int32_t hi, int32_t channelMask) {
    if (!validTone(image, width, height, bytesPerPixel, stride)) return false;
    for (int32_t c = 0; c < kColourChannels; ++c) {
        Table t;
        // Each selected channel gets its own histogram and table. The 1 << c mask then rewrites
        // only that channel.
        if ((channelMask >> c) & 1 &&
            equalizeTable(channelHistogram(image, width, height, bytesPerPixel, stride, c), lo, hi, t))
            applyTable(image, width, height, bytesPerPixel, stride, t, 1 << c);
    }
    return true;
}

bool brightnessHistogramStretch(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                                double lowPercent, double highPercent, int32_t, int32_t) {
    if (!validTone(image, width, height, bytesPerPixel, stride)) return false;
    Table t;
    if (stretchTable(lumaHistogram(image, width, height, bytesPerPixel, stride), lowPercent, highPercent, t))
        shiftByLuma(image, width, height, bytesPerPixel, stride, t, 7);
    return true;
}

bool histogramStretch(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                      double lowPercent, double highPercent, int32_t, int32_t channelMask) {
    if (!validTone(image, width, height, bytesPerPixel, stride)) return false;
    for (int32_t c = 0; c < kColourChannels; ++c) {
        Table t;
        if ((channelMask >> c) & 1 && stretchTable(channelHistogram(image, width, height, bytesPerPixel, stride, c),
                                                   lowPercent, highPercent, t))
            applyTable(image, width, height, bytesPerPixel, stride, t, 1 << c);
    }
    return true;
}

bool brightnessHistogramStretchHsl(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel,
                                   int32_t stride, double lowPercent, double highPercent, int32_t) {
    if (!validTone(image, width, height, bytesPerPixel, stride)) return false;
    Histogram h{};
    eachPixel(image, width, height, bytesPerPixel, stride, [&](uint8_t* p) {
        // The key is integer HSL lightness, (max + min + 1) / 2, which rounds half up into 0..255.
        if (counted(p, bytesPerPixel)) ++h[(std::max({p[0], p[1], p[2]}) + std::min({p[0], p[1], p[2]}) + 1) / 2];
    });
    int32_t a, b;
    // A single-level histogram leaves the picture as it is, yet reports success.
    if (!stretchCuts(h, lowPercent, highPercent, a, b)) return true;
    eachPixel(image, width, height, bytesPerPixel, stride, [&](uint8_t* p) {
        double hue, sat, light;
        rgbToHsl(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, hue, sat, light);
        // Lightness is returned to the level scale, stretched so a maps to 0 and b to 1, then
        // clamped. Hue and saturation are kept.
        light = std::clamp((light * 255.0 - a) / (b - a), 0.0, 1.0);
        double r, g, bl;
        hslToRgb(hue, sat, light, r, g, bl);
        p[0] = clampByteRounded(r * 255.0);
        p[1] = clampByteRounded(g * 255.0);
        p[2] = clampByteRounded(bl * 255.0);
    });
    return true;
}

bool duotoneImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                  uint32_t colour, int32_t) {
    if (!validTone(image, width, height, bytesPerPixel, stride)) return false;
    double ink[3];
    // Each colour byte is read as a percentage, capped at 100, then scaled to 0..255. For example,
    // 50 gives 127.5.
    for (int32_t c = 0; c < kColourChannels; ++c) ink[c] = std::min((colour >> (8 * c)) & 0xFFu, 100u) * 255.0 / 100.0;
    eachPixel(image, width, height, bytesPerPixel, stride, [&](uint8_t* p) {
        const double y = (kLumaRed * p[0] + kLumaGreen * p[1] + kLumaBlue * p[2]) / 255.0;
        for (int32_t c = 0; c < kColourChannels; ++c)
            p[c] = clampByteRounded(y < 0.5 ? 2.0 * y * ink[c] : ink[c] + (255.0 - ink[c]) * (2.0 * y - 1.0));
    });
    return true;
}

bool thresholdImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride, int32_t lo,
                    int32_t hi, int32_t channelMask) {
    if (!validTone(image, width, height, bytesPerPixel, stride)) return false;
    // Reversed bounds are swapped.
    if (lo > hi) std::swap(lo, hi);
    eachPixel(image, width, height, bytesPerPixel, stride, [&](uint8_t* p) {
        const int32_t y = grayOf(p[0], p[1], p[2]);
        // The bounds are inclusive: selected channels become 255 when luma lies in lo..hi, else 0.
        const uint8_t v = y >= lo && y <= hi ? 255 : 0;
        for (int32_t c = 0; c < kColourChannels; ++c)
            if ((channelMask >> c) & 1) p[c] = v;
    });
    return true;
}

bool adjustTint(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride, int32_t degrees,
                int32_t) {
    if (!validTone(image, width, height, bytesPerPixel, stride)) return false;
    // The remainder keeps the sign of degrees, so -90 stays -90, a clockwise turn.
    const double a = (degrees % 360) * kPi / 180.0;
    const double ca = std::cos(a), sa = std::sin(a);
    const Yiq& m = yiq();
    eachPixel(image, width, height, bytesPerPixel, stride, [&](uint8_t* p) {
        double v[3];
        for (int i = 0; i < 3; ++i) v[i] = m.m[i][0] * p[0] + m.m[i][1] * p[1] + m.m[i][2] * p[2];
        const double in = v[1] * ca - v[2] * sa, q = v[1] * sa + v[2] * ca;
        v[1] = in, v[2] = q;
        for (int i = 0; i < 3; ++i) p[i] = clampByteRounded(m.inv[i][0] * v[0] + m.inv[i][1] * v[1] + m.inv[i][2] * v[2]);
    });
    return true;
}

bool deinterlaceImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                      int32_t mode) {
    // Unlike the tonal operations, single-byte pixels are accepted here.
    if (!image || (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) ||
        !validImage(width, height, bytesPerPixel, stride))
        return false;
    const size_t row = static_cast<size_t>(width) * bytesPerPixel;
    const bool blendLines = mode & kDeinterlaceBlend;
    // kDeinterlaceEvenLines rebuilds rows 0, 2, 4 and so on, otherwise the odd rows. Rebuilt rows
    // read only rows of the other parity, which stay untouched, so the order of the loop does not
    // matter.
    for (int32_t y = (mode & kDeinterlaceEvenLines) ? 0 : 1; y < height; y += 2) {
        uint8_t* d = image + static_cast<size_t>(y) * stride;
        const uint8_t* above = y > 0 ? d - stride : nullptr;
        const uint8_t* below = y + 1 < height ? d + stride : nullptr;
        // A one-row picture has no neighbour to take from and is left alone.
        if (!above && !below) continue;
        // Blending averages the two neighbours, rounding halves up. Edge rows, and the unblended
        // mode, copy the row above, or the row below for row 0.
        if (blendLines && above && below) {
            for (size_t i = 0; i < row; ++i) d[i] = static_cast<uint8_t>((above[i] + below[i] + 1) / 2);
        } else {
            std::memcpy(d, above ? above : below, row);
        }
    }
    return true;
}

}  // namespace mrv::platform
