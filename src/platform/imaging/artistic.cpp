// Artistic filters of the imaging platform (see artistic.h). The bilateral
// blur and the medians use OpenCV; the rest are our own loops.
#include "platform/imaging/artistic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "core/memory.h"
#include "platform/imaging/effects.h"
#include "platform/imaging/pixel_rows.h"

namespace mrv::platform {

namespace {

// next() results are divided by this, so a draw of 32767 maps to 1.0; stipple compares draws
// against a threshold scaled by this plus one.
constexpr double kPi = 3.14159265358979323846;
constexpr double kRandomScale = 32767.0;
// Caps on the caller's radii. The oil-paint half-width table is sized from kMaxOilRadius, so the
// radius must be clamped to it before that table is indexed.
constexpr int32_t kMaxOilRadius = 32;
constexpr int32_t kMaxBilateralRadius = 32;
constexpr int32_t kMaxMedianRadius = 50;
constexpr int32_t kMaxBoxRadius = 50;
constexpr int32_t kMaxCell = 1024;

// Repeats the edge pixel: with n = 10, -3 gives 0 and 12 gives 9. Needs n > 0, which the image
// checks ensure.
int32_t clampIndex(int32_t v, int32_t n) { return v < 0 ? 0 : (v >= n ? n - 1 : v); }

// A null pointer fails here before validImage judges the size, channel count and stride.
bool valid(const uint8_t* p, int32_t width, int32_t height, int32_t bpp, int32_t stride) {
    return p && validImage(width, height, bpp, stride);
}

// The row offset is multiplied in size_t, so y * stride cannot overflow int32 on tall images.
uint8_t* row(uint8_t* p, int32_t stride, int32_t y) { return p + static_cast<size_t>(y) * stride; }
const uint8_t* row(const uint8_t* p, int32_t stride, int32_t y) { return p + static_cast<size_t>(y) * stride; }

// A cv::Mat header over the caller's bytes, with no copy. Every caller clones it at once, so
// OpenCV never writes through the const_cast.
cv::Mat wrap(const uint8_t* data, int32_t width, int32_t height, int32_t bpp, int32_t stride) {
    return cv::Mat(height, width, CV_8UC(bpp), const_cast<uint8_t*>(data), static_cast<size_t>(stride));
}

// std::clamp would pass NaN straight through, because every comparison with it is false, so NaN is
// mapped to lo first. Infinities clamp to the ends.
double clampFinite(double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

// Copies width x height pixels row by row.
void copyRows(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width, int32_t height,
              int32_t bpp) {
    // memmove, so source and destination rows may overlap.
    for (int32_t y = 0; y < height; ++y)
        std::memmove(row(dst, dstStride, y), row(src, srcStride, y), static_cast<size_t>(width) * bpp);
}

uint8_t lumaOf(const uint8_t* p) { return grayOf(p[0], p[1], p[2]); }

}  // namespace

// ---- Oil paint -----------------------------------------------------------------

bool oilPaintRGB(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                 int32_t dstStride, int32_t radius, int32_t levels, int32_t flags) {
    // Source and destination are both three bytes per pixel and may have different strides.
    if (!valid(src, width, height, 3, srcStride) || !valid(dst, width, height, 3, dstStride)) return false;
    // At most 32, so the 65-entry half table and a window of at most 65 x 65 pixels keep every bin
    // sum far inside int32.
    radius = std::clamp(radius, 1, kMaxOilRadius);
    levels = std::clamp(levels, 2, 256);
    // Bit 0 of flags makes the brush round instead of square. Bit 1 bins pixels by their largest
    // channel instead of by luma.
    const bool round = flags & 1;
    const bool byValue = flags & 2;
    const size_t n = static_cast<size_t>(width) * height;
    // Each pixel's intensity bin is computed once here, because the sliding window reads every
    // pixel many times.
    UniqueBuffer<uint8_t> bins(allocArray<uint8_t>(n));
    if (!bins) return false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = row(src, srcStride, y);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = s + x * 3;
            const int32_t v = byValue ? std::max({p[0], p[1], p[2]}) : lumaOf(p);
            // Maps 0..255 onto 0..levels-1. With levels 4, a value of 200 gives 800 / 256 = 3 and
            // a value of 63 gives 0.
            bins[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(v * levels / 256);
        }
    }
    // Half-width of the brush on each row offset.
    int32_t half[2 * kMaxOilRadius + 1];
    // For a round brush each row is cut to floor(sqrt(r² - dy²)). With radius 3, dy = ±2 gives 2
    // and dy = ±3 gives 0, a single pixel.
    for (int32_t dy = -radius; dy <= radius; ++dy)
        half[dy + radius] =
            round ? static_cast<int32_t>(std::sqrt(static_cast<double>(radius * radius - dy * dy))) : radius;
    // For every bin: how many window pixels fall in it, and the sums of their three channels.
    int32_t count[256], sum[256][3];
    // Only x is clamped here; callers pass yy already clamped. A sign of -1 removes a pixel that
    // an earlier call with +1 added.
    auto add = [&](int32_t x, int32_t yy, int32_t sign) {
        const int32_t cx = clampIndex(x, width);
        const int32_t b = bins[static_cast<size_t>(yy) * width + cx];
        const uint8_t* p = row(src, srcStride, yy) + cx * 3;
        count[b] += sign;
        sum[b][0] += sign * p[0];
        sum[b][1] += sign * p[1];
        sum[b][2] += sign * p[2];
    };
    // The window is rebuilt from scratch at each row's first pixel. Pixels left of column 0 count
    // as repeats of column 0.
    for (int32_t y = 0; y < height; ++y) {
        std::memset(count, 0, sizeof count);
        std::memset(sum, 0, sizeof sum);
        for (int32_t dy = -radius; dy <= radius; ++dy) {
            const int32_t yy = clampIndex(y + dy, height);
            for (int32_t dx = -half[dy + radius]; dx <= half[dy + radius]; ++dx) add(dx, yy, 1);
        }
        uint8_t* d = row(dst, dstStride, y);
        for (int32_t x = 0; x < width; ++x) {
            if (x > 0) {
                // Slide the brush one pixel right: each row of it loses its
                // leftmost pixel and gains one on the right (edges repeat, so
                // the counts stay a true multiset of the clamped window).
                for (int32_t dy = -radius; dy <= radius; ++dy) {
                    const int32_t yy = clampIndex(y + dy, height);
                    const int32_t h = half[dy + radius];
                    // With h = 2 at x = 1, column -2 (clamped to 0) leaves and column 3 enters,
                    // matching the -2..2 window built for x = 0.
                    add(x - 1 - h, yy, -1);
                    add(x + h, yy, 1);
                }
            }
            // The output is the mean colour of the most crowded bin. A strict comparison makes
            // ties go to the lowest bin. The centre pixel is always in the window, so the winning
            // count is at least 1 and the division never divides by zero.
            int32_t best = 0;
            for (int32_t b = 1; b < levels; ++b)
                if (count[b] > count[best]) best = b;
            const int32_t c = count[best];
            for (int k = 0; k < 3; ++k) d[x * 3 + k] = static_cast<uint8_t>((sum[best][k] + c / 2) / c);
        }
    }
    return true;
}

// ---- Stipple --------------------------------------------------------------------

bool stipple(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst, int32_t dstStride,
             int32_t density, int32_t inkStyle, int32_t dotSize, int32_t (*next)()) {
    if (!valid(src, width, height, 3, srcStride) || !valid(dst, width, height, 3, dstStride) || !next) return false;
    // Density 0..100 scales ink from 0.2 up to 1.0.
    const double scale = 0.2 + 0.8 * std::clamp(density, 0, 100) / 100.0;
    const int32_t r = std::clamp(dotSize, 0, 3);
    // The area of the dot's bounding square, for example 25 at dotSize 2, even though the stamp is
    // clipped to a disc.
    const double area = (2 * r + 1) * (2 * r + 1);
    // The whole destination starts white, so pixels that no dot reaches stay white.
    for (int32_t y = 0; y < height; ++y) std::memset(row(dst, dstStride, y), 255, static_cast<size_t>(width) * 3);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = row(src, srcStride, y);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = s + x * 3;
            const double darkness = 1.0 - lumaOf(p) / 255.0;
            // next() is drawn once per pixel whether or not a dot follows. A dot is made when the
            // draw is below darkness * scale / area * 32768. Black at density 100 and dotSize 0
            // gives 32768, so every draw passes. At dotSize 1 the limit drops to about 3641, so
            // larger dots appear less often.
            if (next() >= darkness * scale / area * (kRandomScale + 1)) continue;
            uint8_t ink[3] = {0, 0, 0};
            // inkStyle 0 is black, 1 copies the source colour, and any other value uses half the
            // source colour.
            if (inkStyle == 1)
                std::memcpy(ink, p, 3);
            else if (inkStyle != 0)
                for (int k = 0; k < 3; ++k) ink[k] = static_cast<uint8_t>(p[k] / 2);
            for (int32_t dy = -r; dy <= r; ++dy)
                for (int32_t dx = -r; dx <= r; ++dx) {
                    const int32_t xx = x + dx, yy = y + dy;
                    // Clips the stamp to the picture and to the disc dx² + dy² ≤ r². Later dots
                    // overwrite earlier ones, and only dst is written, so the source reads stay
                    // untouched.
                    if (xx < 0 || yy < 0 || xx >= width || yy >= height || dx * dx + dy * dy > r * r) continue;
                    std::memcpy(row(dst, dstStride, yy) + xx * 3, ink, 3);
                }
        }
    }
    return true;
}

// ---- Bilateral blur -------------------------------------------------------------------

bool bilateralFilterImage(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride,
                          int32_t bytesPerPixel, uint8_t* dst, int32_t dstStride, int32_t radius, int32_t,
                          double sigmaColour, int32_t spaceRatio) {
    // Only one- or three-channel images are accepted. The unnamed int argument is ignored.
    if ((bytesPerPixel != 1 && bytesPerPixel != 3) || !valid(src, width, height, bytesPerPixel, srcStride) ||
        !valid(dst, width, height, bytesPerPixel, dstStride))
        return false;
    radius = std::clamp(radius, 1, kMaxBilateralRadius);
    sigmaColour = clampFinite(sigmaColour, 0.1, 1000.0);
    // The spatial sigma follows the radius: radius 5 with spaceRatio 50 gives 2.5. The ratio is
    // clamped to 10..1000.
    const double sigmaSpace = radius * std::clamp(spaceRatio, 10, 1000) / 100.0;
    // OpenCV's filter reads around each pixel while writing, so it needs its
    // own input.
    cv::Mat in = wrap(src, width, height, bytesPerPixel, srcStride).clone();
    cv::Mat out;
    cv::bilateralFilter(in, out, 2 * radius + 1, sigmaColour, sigmaSpace, cv::BORDER_REPLICATE);
    // out is allocated by OpenCV, so its own step is used as the source stride.
    copyRows(out.data, static_cast<int32_t>(out.step), dst, dstStride, width, height, bytesPerPixel);
    return true;
}

// ---- Point operations -----------------------------------------------------------------

bool invertImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                 int32_t channelMask) {
    if (bytesPerPixel < 1 || bytesPerPixel > 4 || !valid(image, width, height, bytesPerPixel, stride)) return false;
    // A mask of 0 means all four channels. Bit k selects channel k, so mask 5 on three-byte pixels
    // inverts channels 0 and 2.
    const int32_t mask = channelMask == 0 ? 15 : channelMask;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = row(image, stride, y);
        for (int32_t i = 0; i < width * bytesPerPixel; ++i)
            if ((mask >> (i % bytesPerPixel)) & 1) p[i] = static_cast<uint8_t>(255 - p[i]);
    }
    return true;
}

bool posterizeRGB(uint8_t* image, int32_t width, int32_t height, int32_t stride, int32_t levels) {
    if (!valid(image, width, height, 3, stride)) return false;
    constexpr int32_t kDefaultLevels = 4;
    // Fewer than two levels falls back to 4, which also keeps levels - 1 from being zero.
    if (levels < 2) levels = kDefaultLevels;
    levels = std::min(levels, 256);
    uint8_t table[256];
    // Integer steps run left to right: first the bin, then spread to 0..255. With levels 4, 100
    // gives bin 1 and then 85, and 255 gives bin 3 and then 255.
    for (int32_t v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v * levels / 256 * 255 / (levels - 1));
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = row(image, stride, y);
        for (int32_t i = 0; i < width * 3; ++i) p[i] = table[p[i]];
    }
    return true;
}

bool solarizeImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                   int32_t threshold) {
    if ((bytesPerPixel != 3 && bytesPerPixel != 4) || !valid(image, width, height, bytesPerPixel, stride))
        return false;
    constexpr int32_t kMidpoint = 128;
    // A threshold of zero or less means 128. Only the first three channels change, so a fourth
    // byte is left alone.
    if (threshold <= 0) threshold = kMidpoint;
    threshold = std::min(threshold, 255);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = row(image, stride, y);
        for (int32_t x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k) {
                uint8_t& c = p[x * bytesPerPixel + k];
                if (c >= threshold) c = static_cast<uint8_t>(255 - c);
            }
    }
    return true;
}

// ---- Watercolour tint ----------------------------------------------------------------------

bool watercolorTintRGB(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                       int32_t dstStride, double amount, int32_t flags) {
    if (!valid(src, width, height, 3, srcStride) || !valid(dst, width, height, 3, dstStride)) return false;
    // amount 0..4 gives a saturation factor of 1..5.
    const double saturation = 1.0 + clampFinite(amount, 0.0, 4.0);
    const double edgeWeight = (flags & 2) ? 2.0 : 1.0;
    cv::Mat in = wrap(src, width, height, 3, srcStride).clone();
    cv::Mat median, wash;
    // A 5-pixel median followed by a 3x3 box mean gives the flat wash; the edges below are
    // measured on that wash, not on the source.
    cv::medianBlur(in, median, 5);
    cv::blur(median, wash, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    cv::Mat luma(height, width, CV_8UC1);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) luma.at<uint8_t>(y, x) = lumaOf(wash.ptr<uint8_t>(y) + x * 3);
    cv::Mat gx, gy;
    cv::Sobel(luma, gx, CV_32F, 1, 0, 3, 1.0, 0.0, cv::BORDER_REPLICATE);
    cv::Sobel(luma, gy, CV_32F, 0, 1, 3, 1.0, 0.0, cv::BORDER_REPLICATE);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* w = wash.ptr<uint8_t>(y);
        uint8_t* d = row(dst, dstStride, y);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = w + x * 3;
            const double l = lumaOf(p);
            // The 3x3 Sobel response on 8-bit luma reaches 4 * 255 per axis, so each axis is
            // scaled to at most 1 before the two are combined.
            const double edge = std::hypot(gx.at<float>(y, x), gy.at<float>(y, x)) / (4.0 * 255.0);
            // Edge darkening is capped at 0.6. Flag bit 1 doubles it before the cap.
            double dark = std::min(0.6, edge * edgeWeight);
            // A fixed pattern rather than random: it hits only pixels where (7x + 13y) % 17 == 0.
            if (flags & 1) dark += ((x * 7 + y * 13) % 17 == 0) ? 0.06 : 0.0;  // the paper's tooth
            for (int k = 0; k < 3; ++k) {
                // Pushes each channel away from luma, lifts it an eighth toward white, then
                // darkens it by the edge. With l = 100, a channel of 120, saturation 2 and dark
                // 0.1: 140, then 154.375, then about 139.
                double c = l + (p[k] - l) * saturation;
                c = std::clamp(c, 0.0, 255.0);
                c += (255.0 - c) / 8.0;
                d[x * 3 + k] = clampByteRounded(c * (1.0 - dark));
            }
        }
    }
    return true;
}

// ---- Dust and scratches ----------------------------------------------------------------------

bool dustAndScratches(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                      int32_t srcStride, int32_t dstStride, int32_t radius, int32_t threshold, double amount,
                      int32_t channelMask) {
    if ((bytesPerPixel != 3 && bytesPerPixel != 4) || !valid(src, width, height, bytesPerPixel, srcStride) ||
        !valid(dst, width, height, bytesPerPixel, dstStride))
        return false;
    // The radius is clamped to 1..50, the threshold to 0..255 and the amount to 0..1.
    radius = std::clamp(radius, 1, kMaxMedianRadius);
    threshold = std::clamp(threshold, 0, 255);
    amount = clampFinite(amount, 0.0, 1.0);
    cv::Mat in = wrap(src, width, height, bytesPerPixel, srcStride).clone();
    // medianBlur repeats edges itself only for small apertures; a bordered
    // copy keeps every aperture well defined, tiny pictures included.
    cv::Mat bordered, median;
    cv::copyMakeBorder(in, bordered, radius, radius, radius, radius, cv::BORDER_REPLICATE);
    cv::medianBlur(bordered, median, 2 * radius + 1);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = in.ptr<uint8_t>(y);
        // The median image still carries the border, so row y + radius and column radius line up
        // with source pixel (x, y).
        const uint8_t* m = median.ptr<uint8_t>(y + radius) + radius * bytesPerPixel;
        uint8_t* d = row(dst, dstStride, y);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t o = x * bytesPerPixel;
            int32_t diff = 0;
            for (int k = 0; k < bytesPerPixel; ++k)
                if ((channelMask >> k) & 1) diff = std::max(diff, std::abs(m[o + k] - s[o + k]));
            // Only masked channels of flagged pixels move toward the median: s = 40, m = 100 and
            // amount 0.5 give 70. Everything else is copied.
            for (int k = 0; k < bytesPerPixel; ++k)
                d[o + k] = diff > threshold && ((channelMask >> k) & 1)
                               ? clampByteRounded(s[o + k] + (m[o + k] - s[o + k]) * amount)
                               : s[o + k];
        }
    }
    return true;
}

// ---- Halftone --------------------------------------------------------------------------------------

bool halftoneImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                   int32_t cellSize, int32_t colourDots) {
    if ((bytesPerPixel != 3 && bytesPerPixel != 4) || !valid(image, width, height, bytesPerPixel, stride))
        return false;
    // Cells at the right and bottom edges may be cut short; their mean uses only the pixels that
    // exist.
    const int32_t cell = std::clamp(cellSize, 1, kMaxCell);
    for (int32_t cy = 0; cy < height; cy += cell)
        for (int32_t cx = 0; cx < width; cx += cell) {
            const int32_t ch = std::min(cell, height - cy), cw = std::min(cell, width - cx);
            double mean[3] = {0, 0, 0};
            for (int32_t y = cy; y < cy + ch; ++y)
                for (int32_t x = cx; x < cx + cw; ++x)
                    for (int k = 0; k < 3; ++k) mean[k] += row(image, stride, y)[x * bytesPerPixel + k];
            for (double& m : mean) m /= static_cast<double>(cw) * ch;
            double r2[3];
            if (colourDots) {
                // The dot's area is the cell area times the darkness, so r² = area / π. A cell of
                // 8 with a mean of 128 gives r² ≈ 10.2, a radius of about 3.2. Colour dots give
                // each channel its own circle.
                for (int k = 0; k < 3; ++k) r2[k] = cell * cell * (1.0 - mean[k] / 255.0) / kPi;
            } else {
                const double l = (kGrayWeightRed * mean[0] + kGrayWeightGreen * mean[1] + kGrayWeightBlue * mean[2]) /
                                 1000.0;
                r2[0] = r2[1] = r2[2] = cell * cell * (1.0 - l / 255.0) / kPi;
            }
            // The centre assumes a full cell, so dots in cut-short edge cells are clipped.
            const double mx = cx + cell / 2.0, my = cy + cell / 2.0;
            for (int32_t y = cy; y < cy + ch; ++y)
                for (int32_t x = cx; x < cx + cw; ++x) {
                    const double dx = x + 0.5 - mx, dy = y + 0.5 - my;
                    uint8_t* p = row(image, stride, y) + x * bytesPerPixel;
                    // Each channel is 0 inside its circle and 255 outside. The cell's mean was
                    // taken before these writes, and cells never overlap.
                    for (int k = 0; k < 3; ++k) p[k] = dx * dx + dy * dy < r2[k] ? 0 : 255;
                }
        }
    return true;
}

// ---- Coloured noise ---------------------------------------------------------------------------------

bool generateColoredNoise(uint8_t* image, int32_t width, int32_t height, int32_t stride, uint32_t colour,
                          int32_t amount, int32_t style, int32_t (*next)()) {
    if (!valid(image, width, height, 3, stride) || !next) return false;
    // amount 0..100 becomes a blend of 0..1 toward the noise.
    const double a = std::clamp(amount, 0, 100) / 100.0;
    double tint[3];
    // If the low 24 bits of colour are all zero the noise is untinted. Otherwise channel k is
    // scaled by byte k of colour, starting with the lowest byte.
    for (int k = 0; k < 3; ++k) tint[k] = (colour & 0xFFFFFF) ? ((colour >> (8 * k)) & 0xFF) / 255.0 : 1.0;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = row(image, stride, y);
        for (int32_t x = 0; x < width; ++x) {
            double n = next() / kRandomScale;
            for (int k = 0; k < 3; ++k) {
                // Style 0 uses one draw for all three channels, giving grey noise. Any other style
                // draws again for channels 1 and 2, so each pixel takes three draws.
                if (style != 0 && k > 0) n = next() / kRandomScale;
                uint8_t& c = p[x * 3 + k];
                // With c = 100, n = 0.5, tint 1 and a = 0.2, the target is 127.5 and the result is
                // 105.5.
                c = clampByteRounded(c + (n * 255.0 * tint[k] - c) * a);
            }
        }
    }
    return true;
}

// ---- Sharpening -------------------------------------------------------------------------------------

bool sharpenRadiusImage(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                        int32_t srcStride, int32_t dstStride, int32_t radius, double strength, int32_t channelMask) {
    if ((bytesPerPixel != 3 && bytesPerPixel != 4) || !valid(src, width, height, bytesPerPixel, srcStride) ||
        !valid(dst, width, height, bytesPerPixel, dstStride))
        return false;
    radius = std::clamp(radius, 1, kMaxBoxRadius);
    strength = clampFinite(strength, 0.0, 10.0);
    cv::Mat in = wrap(src, width, height, bytesPerPixel, srcStride).clone();
    cv::Mat mean;
    // A box mean with replicated edges serves as the blur.
    cv::blur(in, mean, cv::Size(2 * radius + 1, 2 * radius + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = in.ptr<uint8_t>(y);
        const uint8_t* m = mean.ptr<uint8_t>(y);
        uint8_t* d = row(dst, dstStride, y);
        // Pushes each masked channel away from its local mean: s = 120, m = 100 and strength 1.5
        // give 150. Unmasked channels are copied.
        for (int32_t i = 0; i < width * bytesPerPixel; ++i)
            d[i] = ((channelMask >> (i % bytesPerPixel)) & 1) ? clampByteRounded(s[i] + (s[i] - m[i]) * strength)
                                                              : s[i];
    }
    return true;
}

bool unsharpMaskImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                      uint8_t* dst, int32_t dstStride, int32_t amount, double threshold, double sigma,
                      int32_t channelMask) {
    if ((bytesPerPixel != 3 && bytesPerPixel != 4) || !valid(src, width, height, bytesPerPixel, srcStride) ||
        !valid(dst, width, height, bytesPerPixel, dstStride))
        return false;
    // amount is in percent, so 150 gives a gain of 1.5. threshold 0..1 becomes a difference limit
    // of 0..16.
    const double gain = std::clamp(amount, 0, 1000) / 100.0;
    const double limit = clampFinite(threshold, 0.0, 1.0) * 16.0;
    sigma = clampFinite(sigma, 0.1, 100.0);
    const size_t bytes = static_cast<size_t>(width) * bytesPerPixel;
    UniqueBuffer<uint8_t> in(allocArray<uint8_t>(bytes * height)), blur(allocArray<uint8_t>(bytes * height));
    if (!in || !blur) return false;
    // The blur and the loop below read only this tightly packed copy, so dst may share memory with
    // src. If the blur returns false, dst has not been written.
    copyRows(src, srcStride, in.get(), static_cast<int32_t>(bytes), width, height, bytesPerPixel);
    if (!gaussianBlurImage(in.get(), width, height, bytesPerPixel, static_cast<int32_t>(bytes), blur.get(),
                           static_cast<int32_t>(bytes), sigma, kAllChannels))
        return false;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = &in[y * bytes];
        const uint8_t* b = &blur[y * bytes];
        uint8_t* d = row(dst, dstStride, y);
        for (size_t i = 0; i < bytes; ++i) {
            const int32_t diff = s[i] - b[i];
            // With threshold 0.5 the limit is 8. A difference of 10 passes, and s = 100, b = 90
            // and gain 1.5 give 115.
            d[i] = ((channelMask >> (i % bytesPerPixel)) & 1) && std::abs(diff) > limit
                       ? clampByteRounded(s[i] + diff * gain)
                       : s[i];
        }
    }
    return true;
}

// ---- Bevel ------------------------------------------------------------------------------------------

bool shadeBevelEdge(uint8_t* image, int32_t width, int32_t height, int32_t stride, int32_t bevelWidth,
                    int32_t bytesPerPixel, int32_t, int32_t highlight, int32_t shadow, int32_t lightAngle,
                    int32_t lightHeight, int32_t depth) {
    if ((bytesPerPixel != 3 && bytesPerPixel != 4) || !valid(image, width, height, bytesPerPixel, stride))
        return false;
    // The bevel width is clamped to half the shorter side; 0 leaves the image unchanged. The
    // unnamed int argument is ignored.
    const int32_t w = std::clamp(bevelWidth, 0, std::min(width, height) / 2);
    const double hi = std::clamp(highlight, 0, 255) / 255.0, lo = std::clamp(shadow, 0, 255) / 255.0;
    // lightAngle 256 is a full turn and lightHeight 255 is straight overhead.
    const double az = std::clamp(lightAngle, 0, 256) / 256.0 * 2.0 * kPi;
    const double el = std::clamp(lightHeight, 0, 255) / 255.0 * kPi / 2.0;
    const double slope = std::clamp(depth, 0, 500) / 100.0;
    // The y component is negated because rows grow downward.
    const double lx = std::cos(el) * std::cos(az), ly = -std::cos(el) * std::sin(az), lz = std::sin(el);
    // The four slope directions (outward from the left, right, top and bottom
    // border) and the shade change each gives.
    const double norm = std::sqrt(slope * slope + 1.0);
    // Each entry is the light on a face tilted by the slope, minus the light on the flat top. With
    // slope 1, height 45° and angle 0, the left face gives -0.707, the right face +0.293, and the
    // top and bottom faces -0.207.
    const double change[4] = {(-slope * lx + lz) / norm - lz, (slope * lx + lz) / norm - lz,
                              (-slope * ly + lz) / norm - lz, (slope * ly + lz) / norm - lz};
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = row(image, stride, y);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t dist[4] = {x, width - 1 - x, y, height - 1 - y};
            // The pixel belongs to the nearest border. min_element keeps the first minimum, so
            // ties go to left, then right, then top, then bottom.
            const int32_t side = static_cast<int32_t>(std::min_element(dist, dist + 4) - dist);
            if (dist[side] >= w) continue;
            const double s = change[side];
            for (int k = 0; k < 3; ++k) {
                uint8_t& c = p[x * bytesPerPixel + k];
                // Positive changes move toward white by min(1, 2s) * highlight. Negative changes
                // move toward black by min(1, -2s) * shadow.
                c = s >= 0 ? clampByteRounded(c + (255 - c) * std::min(1.0, 2.0 * s) * hi)
                           : clampByteRounded(c - c * std::min(1.0, -2.0 * s) * lo);
            }
        }
    }
    return true;
}

// ---- Crackle ----------------------------------------------------------------------------------------

bool crackleRGB(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                int32_t dstStride, int32_t crackStyle, int32_t density, int32_t shadeTiles, int32_t (*next)()) {
    if (!valid(src, width, height, 3, srcStride) || !valid(dst, width, height, 3, dstStride) || !next) return false;
    // Density 0..100 shrinks the cells from 64 down to 8 pixels. crackStyle 0..4 gives a crack
    // width of 1..5.
    const double cell = 8.0 + (100 - std::clamp(density, 0, 100)) * 0.56;
    const double crack = 1.0 + std::clamp(crackStyle, 0, 4);
    // Three extra grid cells leave one cell of seeds before the picture and two after it, so the
    // search below always finds neighbours at the edges.
    const int32_t cols = static_cast<int32_t>(width / cell) + 3, rows = static_cast<int32_t>(height / cell) + 3;
    UniqueBuffer<float> seeds(allocArray<float>(static_cast<uint64_t>(cols) * rows * 2));
    if (!seeds) return false;
    // Grid cell (i, j) covers x from (i - 1) cell; its centre lies inside it.
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t i = 0; i < cols; ++i) {
            float* s = &seeds[(static_cast<size_t>(j) * cols + i) * 2];
            // Two draws per grid cell, in row-major order, so the pattern depends on the seed
            // sequence and the cell count.
            s[0] = static_cast<float>((i - 1 + next() / kRandomScale) * cell);
            s[1] = static_cast<float>((j - 1 + next() / kRandomScale) * cell);
        }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = row(src, srcStride, y);
        uint8_t* d = row(dst, dstStride, y);
        for (int32_t x = 0; x < width; ++x) {
            // A small sine wobble of up to 1.5 pixels bends the straight Voronoi borders into
            // cracks.
            const double px = x + 0.5 + 1.5 * std::sin(0.37 * y + 1.3 * std::sin(0.11 * x));
            const double py = y + 0.5 + 1.5 * std::sin(0.31 * x + 1.1 * std::sin(0.13 * y));
            // The +1 matches the grid's one-cell offset. A 5x5 neighbourhood, clamped to the grid,
            // is searched for the two nearest seeds.
            const int32_t gi = static_cast<int32_t>(px / cell) + 1, gj = static_cast<int32_t>(py / cell) + 1;
            double d1 = 1e30, d2 = 1e30;
            for (int32_t j = std::max(0, gj - 2); j <= std::min(rows - 1, gj + 2); ++j)
                for (int32_t i = std::max(0, gi - 2); i <= std::min(cols - 1, gi + 2); ++i) {
                    const float* c = &seeds[(static_cast<size_t>(j) * cols + i) * 2];
                    const double dd = std::hypot(px - c[0], py - c[1]);
                    if (dd < d1) {
                        d2 = d1;
                        d1 = dd;
                    } else if (dd < d2) {
                        d2 = dd;
                    }
                }
            const double gap = d2 - d1;  // about twice the distance to the cell border
            // Pixels near a border are cracks kept at a quarter of their brightness.
            double keep = gap < crack ? 0.25 : 1.0;
            // With tile shading, inside pixels brighten from 0.75 toward 1.0 as gap reaches half a
            // cell: cell 36 with gap 9 gives 0.875.
            if (shadeTiles && keep == 1.0) keep = 0.75 + 0.25 * std::min(1.0, gap / (cell * 0.5));
            for (int k = 0; k < 3; ++k) d[x * 3 + k] = clampByteRounded(s[x * 3 + k] * keep);
        }
    }
    return true;
}

// ---- Gauze -------------------------------------------------------------------------------------------

bool gauzyRGB(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst, int32_t dstStride,
              double glow, double brightness, double softness, int32_t style, int32_t (*next)()) {
    if (!valid(src, width, height, 3, srcStride) || !valid(dst, width, height, 3, dstStride) || !next) return false;
    glow = clampFinite(glow, 0.0, 1.0);
    brightness = clampFinite(brightness, 0.0, 1.0);
    // softness 0..1 sets the blur sigma to 1..21.
    const double sigma = 1.0 + clampFinite(softness, 0.0, 1.0) * 20.0;
    const size_t bytes = static_cast<size_t>(width) * 3;
    UniqueBuffer<uint8_t> in(allocArray<uint8_t>(bytes * height)), blur(allocArray<uint8_t>(bytes * height));
    UniqueBuffer<float> rowVeil(allocArray<float>(static_cast<uint64_t>(height)));
    UniqueBuffer<float> colVeil(allocArray<float>(static_cast<uint64_t>(width)));
    if (!in || !blur || !rowVeil || !colVeil) return false;
    copyRows(src, srcStride, in.get(), static_cast<int32_t>(bytes), width, height, 3);
    if (!gaussianBlurImage(in.get(), width, height, 3, static_cast<int32_t>(bytes), blur.get(),
                           static_cast<int32_t>(bytes), sigma, kAllChannels))
        return false;
    // With a nonzero style, each row and then each column draws a darkening of up to 0.1, giving
    // height + width draws in all. Style 0 draws nothing.
    for (int32_t y = 0; y < height; ++y) rowVeil[y] = style ? static_cast<float>(next() / kRandomScale * 0.1) : 0.0f;
    for (int32_t x = 0; x < width; ++x) colVeil[x] = style ? static_cast<float>(next() / kRandomScale * 0.1) : 0.0f;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = &in[y * bytes];
        const uint8_t* b = &blur[y * bytes];
        uint8_t* d = row(dst, dstStride, y);
        for (int32_t x = 0; x < width; ++x) {
            // The darker of the row and column veils applies.
            const double veil = 1.0 - std::max(rowVeil[y], colVeil[x]);
            for (int k = 0; k < 3; ++k) {
                const int32_t i = x * 3 + k;
                // A screen blend of source and blur: s = 100 with b = 200 gives about 221.6. Glow
                // mixes toward it, and brightness then lifts toward white by up to a quarter.
                const double screen = 255.0 - (255.0 - s[i]) * (255.0 - b[i]) / 255.0;
                double c = s[i] + (screen - s[i]) * glow;
                c += (255.0 - c) * brightness / 4.0;
                d[i] = clampByteRounded(c * veil);
            }
        }
    }
    return true;
}

}  // namespace mrv::platform
