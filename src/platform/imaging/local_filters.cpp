// Neighbourhood filters (see local_filters.h). Box means, order statistics,
// the median and the motion kernel run on OpenCV with repeated edges; the
// geometric and harmonic means run OpenCV's box sums over transformed
// values; mosaic cells, the spin and zoom paths and the despeckler are our
// own loops.
#include "platform/imaging/local_filters.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/bands.h"
#include "platform/imaging/cv_images.h"
#include "platform/imaging/effects.h"
#include "platform/imaging/pixel_rows.h"

namespace mrv::platform {

namespace {

// A window of 255 x 255 pixels is far beyond what any slider asks for and
// keeps the order filters (whose cost grows with the window) bounded.
constexpr int32_t kMaxRadius = 127;
// Radius handed to blurImage by blurImageLight, whose level only sets the strength.
constexpr int32_t kLightBlurRadius = 1;
constexpr float kPercent = 100.0f;
constexpr double kMaxMotionLength = 250.0;
// Caps the samples taken per pixel by pathBlur; because the count is then forced odd with | 1, a
// capped pixel actually takes 65 samples.
constexpr int32_t kMaxPathSamples = 64;
constexpr double kDegrees = 180.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kFullTurn = 360.0;

// Common guard for every entry point: both pointers present, 1, 3 or 4 bytes per pixel, and
// validImage accepting the size with each of the two strides.
bool validLocal(const uint8_t* src, const uint8_t* dst, int32_t width, int32_t height, int32_t bytesPerPixel,
                int32_t srcStride, int32_t dstStride) {
    return src && dst && (bytesPerPixel == 1 || bytesPerPixel == 3 || bytesPerPixel == 4) &&
           validImage(width, height, bytesPerPixel, srcStride) && validImage(width, height, bytesPerPixel, dstStride);
}

// Turns a radius into an odd square window centred on the pixel. The radius is clamped to at least
// 1 and at most the smaller of kMaxRadius and the longer side. For example, radius 0 gives 3 x 3,
// and radius 200 on a 50 x 40 picture gives r = 50 and a 101 x 101 window.
cv::Size windowOf(int32_t radius, int32_t width, int32_t height) {
    const int32_t r = std::clamp(radius, 1, std::min(kMaxRadius, std::max(width, height)));
    return cv::Size(2 * r + 1, 2 * r + 1);
}

// Writes the source through storeMasked with every channel selected; motionBlur uses it when there
// is nothing to smear.
void copyMasked(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                int32_t srcStride, int32_t dstStride) {
    storeMasked(wrapImage(src, width, height, bytesPerPixel, srcStride), src, srcStride, dst, dstStride, width, height,
                bytesPerPixel, kAllChannels);
}

// The window's largest (MORPH_DILATE) or smallest (MORPH_ERODE) value.
bool morphology(int op, const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask) {
    // A single iteration with a rectangular element and repeated edges, so edge pixels only see
    // values from inside the picture.
    if (!validLocal(src, dst, width, height, bytesPerPixel, srcStride, dstStride)) return false;
    cv::Mat out;
    cv::morphologyEx(wrapImage(src, width, height, bytesPerPixel, srcStride), out, op,
                     cv::getStructuringElement(cv::MORPH_RECT, windowOf(radius, width, height)), cv::Point(-1, -1), 1,
                     cv::BORDER_REPLICATE);
    storeMasked(out, src, srcStride, dst, dstStride, width, height, bytesPerPixel, channelMask);
    return true;
}

// A mean of transformed values: each byte v becomes forward[v] as a float, the
// window's plain mean is taken, and the result maps back through `inverse`.
template <typename Inverse>
bool transformedMean(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                     int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask,
                     const float forward[256], Inverse inverse) {
    // The sizes are checked before anything is allocated, so a rejected call leaves dst untouched.
    if (!validLocal(src, dst, width, height, bytesPerPixel, srcStride, dstStride)) return false;
    const cv::Mat in = wrapImage(src, width, height, bytesPerPixel, srcStride);
    // A float image with the same interleaved channel layout as the bytes, so the flat loop over
    // width * bytesPerPixel maps each byte to the same channel slot.
    cv::Mat values(height, width, CV_32FC(bytesPerPixel));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = in.ptr<uint8_t>(y);
        float* v = values.ptr<float>(y);
        for (int32_t x = 0; x < width * bytesPerPixel; ++x) v[x] = forward[s[x]];
    }
    // Filtered in place with normalisation on, so each value becomes the plain mean of its window
    // in the transformed domain.
    cv::boxFilter(values, values, CV_32F, windowOf(radius, width, height), cv::Point(-1, -1), true,
                  cv::BORDER_REPLICATE);
    cv::Mat out(height, width, CV_8UC(bytesPerPixel));
    for (int32_t y = 0; y < height; ++y) {
        const float* v = values.ptr<float>(y);
        uint8_t* o = out.ptr<uint8_t>(y);
        // Worked example for two pixels 0 and 255. Geometric: log 1 = 0 and log 256 ≈ 5.545, mean
        // 2.773, exp minus 1 ≈ 15. Harmonic: 1 and 1/256 average to ≈ 0.502, and 1/m - 1 ≈ 0.99,
        // which rounds to 1.
        for (int32_t x = 0; x < width * bytesPerPixel; ++x) o[x] = clampByteRounded(inverse(v[x]));
    }
    storeMasked(out, src, srcStride, dst, dstStride, width, height, bytesPerPixel, channelMask);
    return true;
}

// Lookup tables over all 256 byte values, offset by one so that byte 0 gives log 1 = 0 and 1/1
// rather than log 0 or a division by zero.
struct Tables {
    float log1[256];
    float reciprocal1[256];
    Tables() {
        for (int v = 0; v < 256; ++v) {
            log1[v] = static_cast<float>(std::log(v + 1.0));
            reciprocal1[v] = static_cast<float>(1.0 / (v + 1.0));
        }
    }
};
// Built once on the first call; the language guarantees that a function-local static is
// initialised only once, even with concurrent callers.
const Tables& tables() {
    static const Tables t;
    return t;
}

// Bilinear sample of all channels at (x, y), edges repeated, added into acc
// with weight w.
void addSample(const uint8_t* src, int32_t width, int32_t height, int32_t stride, int32_t bpp, double x, double y,
               double w, double* acc) {
    // Clamping the coordinates is what repeats the edges; after it, the truncation below equals
    // floor because both values are non-negative.
    x = std::clamp(x, 0.0, static_cast<double>(width - 1));
    y = std::clamp(y, 0.0, static_cast<double>(height - 1));
    const int32_t x0 = static_cast<int32_t>(x), y0 = static_cast<int32_t>(y);
    // At the last column or row the neighbour is the same pixel and the fraction is 0, so no read
    // goes past the picture.
    const int32_t x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
    const double fx = x - x0, fy = y - y0;
    const uint8_t* r0 = src + static_cast<size_t>(y0) * stride;
    const uint8_t* r1 = src + static_cast<size_t>(y1) * stride;
    // The four weights always sum to w. For example, at x = 2.25, y = 0.5 they are 0.375w, 0.125w,
    // 0.375w and 0.125w.
    const double w00 = (1 - fx) * (1 - fy) * w, w10 = fx * (1 - fy) * w, w01 = (1 - fx) * fy * w, w11 = fx * fy * w;
    for (int32_t c = 0; c < bpp; ++c)
        acc[c] += w00 * r0[x0 * bpp + c] + w10 * r0[x1 * bpp + c] + w01 * r1[x0 * bpp + c] + w11 * r1[x1 * bpp + c];
}

// t runs over -1..1, or 0..1 for zoom, so the weight is 1 at t = 0 and 1 - fade at the ends. With
// fade 1 the end samples reach 0 and callers skip them.
double fadeWeight(double fade, double t) { return 1.0 - fade * std::fabs(t); }

// The straight smear as a correlation kernel: the path's samples, every half
// pixel, are spread over the four kernel cells round them exactly as a
// bilinear sample of the picture would weigh its pixels.
cv::Mat motionKernel(double angle, double length, double fade) {
    const double half = length / 2.0;
    // The extra cell leaves room for the x0 + 1 and y0 + 1 cells of the bilinear spread. Since
    // |offset| is at most half, which is at most r - 1, every index stays within 0..2r. For
    // example, length 10 gives half 5, r 6 and a 13 x 13 kernel centred at (6, 6).
    const int32_t r = static_cast<int32_t>(std::ceil(half)) + 1;
    cv::Mat k = cv::Mat::zeros(2 * r + 1, 2 * r + 1, CV_32F);
    const double a = angle * kPi / kDegrees;
    const double dx = std::cos(a), dy = -std::sin(a);  // screen rows grow downward
    // Samples land every half pixel along the path. Length 10 gives 21 samples at t steps of 0.1,
    // length 1.5 gives 4, forced to 5. The odd count keeps t = 0 at i = (n - 1) / 2, whose weight
    // is 1, so total is never zero.
    const int32_t n = std::max(3, static_cast<int32_t>(std::ceil(length * 2.0)) + 1) | 1;  // one sample in the middle
    double total = 0.0;
    std::vector<double> cells(static_cast<size_t>(k.rows) * k.cols, 0.0);
    for (int32_t i = 0; i < n; ++i) {
        const double t = -1.0 + 2.0 * i / (n - 1);
        const double w = fadeWeight(fade, t);
        if (w <= 0.0) continue;
        const double x = r + t * half * dx, y = r + t * half * dy;
        const int32_t x0 = static_cast<int32_t>(std::floor(x)), y0 = static_cast<int32_t>(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        cells[static_cast<size_t>(y0) * k.cols + x0] += (1 - fx) * (1 - fy) * w;
        cells[static_cast<size_t>(y0) * k.cols + x0 + 1] += fx * (1 - fy) * w;
        cells[static_cast<size_t>(y0 + 1) * k.cols + x0] += (1 - fx) * fy * w;
        cells[static_cast<size_t>(y0 + 1) * k.cols + x0 + 1] += fx * fy * w;
        total += w;
    }
    // Dividing by the summed weights makes the kernel sum to 1, so a flat area keeps its value
    // whatever the length or fade.
    for (int32_t y = 0; y < k.rows; ++y)
        for (int32_t x = 0; x < k.cols; ++x)
            k.at<float>(y, x) = static_cast<float>(cells[static_cast<size_t>(y) * k.cols + x] / total);
    return k;
}

// Spin and zoom: every pixel averages samples along its own path.
void pathBlur(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst, int32_t dstStride,
              int32_t bpp, double amount, double fade, bool spin) {
    // The path centre is the middle of the picture, between pixels when a side is even.
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    // Spin: the whole arc in radians, with the sign dropped and capped at a full turn. Zoom: the
    // fraction of the distance to the centre that the streak covers, with negative amounts giving
    // 0 and so reproducing the source. For example, spin 30 is 0.524 rad, so a pixel 100 px out
    // spans about 52 px and takes 55 samples.
    const double span = spin ? std::min(std::fabs(amount), kFullTurn) * kPi / kDegrees
                             : std::clamp(amount, 0.0, 100.0) / 100.0;
    // Rows are independent: bands of them run on the worker threads.
    forEachBand(height, int64_t{width} * height, [&](int32_t begin, int32_t end) {
        // Per-band scratch sized for the largest pixel, four channels; only the first bpp entries
        // are used.
        double acc[4];
        for (int32_t y = begin; y < end; ++y) {
            uint8_t* d = dst + static_cast<size_t>(y) * dstStride;
            for (int32_t x = 0; x < width; ++x) {
                const double ox = x - cx, oy = y - cy;
                const double radius = std::sqrt(ox * ox + oy * oy);
                const double length = radius * span;  // arc or streak length in pixels
                // An odd count keeps a sample on the pixel itself, whose weight
                // is never faded away.
                const int32_t n = std::clamp(static_cast<int32_t>(std::ceil(length)) + 1, 3, kMaxPathSamples) | 1;
                std::fill(acc, acc + 4, 0.0);
                double total = 0.0;
                for (int32_t i = 0; i < n; ++i) {
                    double sx, sy, w;
                    if (spin) {
                        // Samples sit symmetrically on both sides of the pixel, rotated about the
                        // centre by angles from -span/2 to +span/2.
                        const double t = -1.0 + 2.0 * i / (n - 1);
                        const double a = t * span / 2.0;
                        sx = cx + ox * std::cos(a) - oy * std::sin(a);
                        sy = cy + ox * std::sin(a) + oy * std::cos(a);
                        w = fadeWeight(fade, t);
                    } else {
                        // The streak runs from the pixel itself (s = 1) toward the centre (s = 1 -
                        // span). The pixel gets weight 1 and the far end 1 - fade.
                        const double t = static_cast<double>(i) / (n - 1);
                        const double s = 1.0 - t * span;
                        sx = cx + ox * s;
                        sy = cy + oy * s;
                        w = fadeWeight(fade, t);
                    }
                    if (w <= 0.0) continue;
                    addSample(src, width, height, srcStride, bpp, sx, sy, w, acc);
                    total += w;
                }
                // total holds at least the weight-1 sample on the pixel itself, so the division is
                // defined.
                for (int32_t c = 0; c < bpp; ++c) d[x * bpp + c] = clampByteRounded(acc[c] / total);
            }
        }
    });
}

}  // namespace

bool blurImageLight(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                    uint8_t* dst, int32_t dstStride, int32_t level, int32_t channelMask) {
    if (!validLocal(src, dst, width, height, bytesPerPixel, srcStride, dstStride)) return false;
    // Maps level 0..100 to a strength of 0..1, with out-of-range levels clamped first.
    const float strength = static_cast<float>(std::clamp(level, 0, 100)) / kPercent;
    return blurImage(src, width, height, dst, bytesPerPixel, srcStride, dstStride, kLightBlurRadius, strength,
                     channelMask);
}

bool arithmeticMeanFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                          int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask) {
    if (!validLocal(src, dst, width, height, bytesPerPixel, srcStride, dstStride)) return false;
    cv::Mat out;
    // Normalised box mean over the same clamped window the other filters use.
    cv::blur(wrapImage(src, width, height, bytesPerPixel, srcStride), out, windowOf(radius, width, height),
             cv::Point(-1, -1), cv::BORDER_REPLICATE);
    storeMasked(out, src, srcStride, dst, dstStride, width, height, bytesPerPixel, channelMask);
    return true;
}

bool geometricMeanFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                         int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask) {
    // exp(mean of log(v + 1)) - 1 undoes the table's offset, giving the geometric mean of v + 1
    // less one.
    return transformedMean(src, width, height, dst, bytesPerPixel, srcStride, dstStride, radius, channelMask,
                           tables().log1, [](float m) { return std::exp(static_cast<double>(m)) - 1.0; });
}

bool harmonicMeanFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                        int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask) {
    // The reciprocal of the mean of 1/(v + 1), less one, is the harmonic mean with the same
    // offset.
    return transformedMean(src, width, height, dst, bytesPerPixel, srcStride, dstStride, radius, channelMask,
                           tables().reciprocal1, [](float m) { return 1.0 / static_cast<double>(m) - 1.0; });
}

bool maximumFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                   int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask) {
    return morphology(cv::MORPH_DILATE, src, width, height, dst, bytesPerPixel, srcStride, dstStride, radius,
                      channelMask);
}

bool minimumFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                   int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask) {
    return morphology(cv::MORPH_ERODE, src, width, height, dst, bytesPerPixel, srcStride, dstStride, radius,
                      channelMask);
}

bool midpointFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                    int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask) {
    if (!validLocal(src, dst, width, height, bytesPerPixel, srcStride, dstStride)) return false;
    const cv::Mat in = wrapImage(src, width, height, bytesPerPixel, srcStride);
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, windowOf(radius, width, height));
    cv::Mat hi, lo;
    // Window maximum and minimum are taken with the same element and edge handling, then averaged
    // below.
    cv::dilate(in, hi, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    cv::erode(in, lo, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* h = hi.ptr<uint8_t>(y);
        const uint8_t* l = lo.ptr<uint8_t>(y);
        // The sum is computed in int, so 255 + 255 + 1 cannot wrap. Adding 1 rounds halves up, so
        // 10 and 13 give 12. The result is written back into hi to reuse its buffer.
        for (int32_t x = 0; x < width * bytesPerPixel; ++x) h[x] = static_cast<uint8_t>((h[x] + l[x] + 1) / 2);
    }
    storeMasked(hi, src, srcStride, dst, dstStride, width, height, bytesPerPixel, channelMask);
    return true;
}

bool medianFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                  int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask) {
    if (!validLocal(src, dst, width, height, bytesPerPixel, srcStride, dstStride)) return false;
    cv::Mat out;
    // OpenCV's median repeats edge pixels itself.
    cv::medianBlur(wrapImage(src, width, height, bytesPerPixel, srcStride), out,
                   windowOf(radius, width, height).width);
    storeMasked(out, src, srcStride, dst, dstStride, width, height, bytesPerPixel, channelMask);
    return true;
}

bool mosaicImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                 int32_t cellSize) {
    if (!validLocal(image, image, width, height, bytesPerPixel, stride, stride)) return false;
    // Cells are laid from the top-left corner. The right and bottom cells are clipped, so a cell
    // of 4 on width 10 gives columns 0..3, 4..7 and 8..9. Cell 1 leaves the picture unchanged, and
    // a cell as large as the longer side turns it into one colour.
    const int32_t cell = std::clamp(cellSize, 1, std::max(width, height));
    for (int32_t top = 0; top < height; top += cell) {
        const int32_t bottom = std::min(top + cell, height);
        for (int32_t left = 0; left < width; left += cell) {
            const int32_t right = std::min(left + cell, width);
            // Never zero, since each clipped cell still holds at least one pixel. 64-bit sums
            // leave room for 255 times the pixel count of the largest cell.
            const int64_t count = int64_t{bottom - top} * (right - left);
            int64_t sum[4] = {};
            for (int32_t y = top; y < bottom; ++y) {
                const uint8_t* p = image + static_cast<size_t>(y) * stride + static_cast<size_t>(left) * bytesPerPixel;
                for (int32_t x = left; x < right; ++x, p += bytesPerPixel)
                    for (int32_t c = 0; c < bytesPerPixel; ++c) sum[c] += p[c];
            }
            uint8_t mean[4];
            // Rounded mean: adding half the count before dividing rounds halves up.
            for (int32_t c = 0; c < bytesPerPixel; ++c) mean[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
            for (int32_t y = top; y < bottom; ++y) {
                uint8_t* p = image + static_cast<size_t>(y) * stride + static_cast<size_t>(left) * bytesPerPixel;
                for (int32_t x = left; x < right; ++x, p += bytesPerPixel)
                    for (int32_t c = 0; c < bytesPerPixel; ++c) p[c] = mean[c];
            }
        }
    }
    return true;
}

bool motionBlur(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                int32_t bytesPerPixel, double angle, double amount, int32_t fade, int32_t mode) {
    // In-place calls are refused because pathBlur writes dst rows while still sampling source
    // pixels around them.
    if (!validLocal(src, dst, width, height, bytesPerPixel, srcStride, dstStride) || src == dst) return false;
    if (mode != kPathMotion && mode != kPathRadial && mode != kPathZoom) return false;
    // Non-finite inputs act as 0, which gives a straight horizontal smear or, through the amount,
    // a plain copy.
    if (!std::isfinite(angle)) angle = 0.0;
    if (!std::isfinite(amount)) amount = 0.0;
    // Fade 0..100 becomes 0..1, the fraction of weight lost at the path ends.
    const double f = std::clamp(fade, 0, 100) / 100.0;
    if (mode == kPathMotion) {
        const double length = std::clamp(amount, 0.0, kMaxMotionLength);
        if (length <= 0.0) {
            copyMasked(src, width, height, dst, bytesPerPixel, srcStride, dstStride);
            return true;
        }
        cv::Mat out;
        cv::filter2D(wrapImage(src, width, height, bytesPerPixel, srcStride), out, -1,
                     motionKernel(std::fmod(angle, kFullTurn), length, f), cv::Point(-1, -1), 0,
                     cv::BORDER_REPLICATE);
        storeMasked(out, src, srcStride, dst, dstStride, width, height, bytesPerPixel, kAllChannels);
        return true;
    }
    // An exact zero amount copies the source. Spin amounts of either sign blur, because pathBlur
    // uses their absolute value.
    if (amount == 0.0) {
        copyMasked(src, width, height, dst, bytesPerPixel, srcStride, dstStride);
        return true;
    }
    pathBlur(src, width, height, srcStride, dst, dstStride, bytesPerPixel, amount, f, mode == kPathRadial);
    return true;
}

bool despeckleImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                    int32_t channelMask) {
    // Each selected channel is clamped into the range of its up-to-eight neighbours. A spike
    // outside that range is pulled to the nearest neighbour extreme, so with neighbours 10..20 a
    // value of 200 becomes 20, while values inside the range stay unchanged.
    if (!validLocal(image, image, width, height, bytesPerPixel, stride, stride)) return false;
    // The neighbours are read from a copy so that a changed pixel does not
    // move the range of the next one.
    const size_t row = static_cast<size_t>(width) * bytesPerPixel;
    // The copy is packed at width * bytesPerPixel per row, without the source stride's padding, so
    // it is indexed with row rather than stride.
    std::vector<uint8_t> copy(row * height);
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(image + static_cast<size_t>(y) * stride, row, copy.data() + y * row);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = image + static_cast<size_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            for (int32_t c = 0; c < bytesPerPixel; ++c) {
                // A one-byte picture has its single channel filtered whatever the mask says.
                if (bytesPerPixel > 1 && !((channelMask >> c) & 1)) continue;
                int32_t lo = 256, hi = -1;
                for (int32_t dy = -1; dy <= 1; ++dy) {
                    const int32_t ny = y + dy;
                    if (ny < 0 || ny >= height) continue;
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        const int32_t nx = x + dx;
                        // Skips the pixel itself and anything outside the picture, so a corner
                        // compares against 3 neighbours and an edge pixel against 5.
                        if ((dx == 0 && dy == 0) || nx < 0 || nx >= width) continue;
                        const int32_t v = copy[ny * row + static_cast<size_t>(nx) * bytesPerPixel + c];
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                }
                if (hi < 0) continue;  // a lone pixel has no neighbours to compare with
                uint8_t& v = p[x * bytesPerPixel + c];
                v = static_cast<uint8_t>(std::clamp<int32_t>(v, lo, hi));
            }
        }
    }
    return true;
}

}  // namespace mrv::platform
