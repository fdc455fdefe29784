// Spatial smoothing and sharpening of the imaging platform on OpenCV: the
// Gaussian blur, the mixed box blur, Laplacian sharpening and the
// photographic contrast mask. Every operation repeats edge pixels so that a
// flat picture stays exactly flat, and honours a channel mask by computing
// into a scratch image and copying back only the channels it may change.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/bands.h"
#include "platform/imaging/cv_images.h"
#include "platform/imaging/effects.h"
#include "platform/imaging/pixel_rows.h"

namespace mrv::platform {

namespace {

constexpr double kMinSigma = 0.1;
// From this sigma on, the Gaussian is approximated by three box blurs of
// matched widths: its cost no longer grows with the radius, and the result
// differs from the true kernel by well under one level for smooth pictures.
constexpr double kBoxApproximationSigma = 4.0;
constexpr int kBoxPasses = 3;

// Widths of kBoxPasses odd boxes whose successive application has variance
// sigma^2 (the standard construction: the first m boxes of width wl, the
// rest of width wl + 2).
void boxWidthsForGauss(double sigma, int widths[kBoxPasses]) {
    const double n = kBoxPasses;
    const double wIdeal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int wl = static_cast<int>(std::floor(wIdeal));
    if (wl % 2 == 0) --wl;
    const int wu = wl + 2;
    const double mIdeal = (12.0 * sigma * sigma - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4.0);
    const int m = static_cast<int>(std::lround(mIdeal));
    for (int i = 0; i < kBoxPasses; ++i) widths[i] = i < m ? wl : wu;
}

bool validSpatial(const uint8_t* src, const uint8_t* dst, int32_t width, int32_t height, int32_t bytesPerPixel,
                  int32_t srcStride, int32_t dstStride) {
    return src && dst && validImage(width, height, bytesPerPixel, srcStride) &&
           validImage(width, height, bytesPerPixel, dstStride) &&
           (bytesPerPixel == 1 || bytesPerPixel == 3 || bytesPerPixel == 4);
}

}  // namespace

bool gaussianBlurImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                       uint8_t* dst, int32_t dstStride, double sigma, int32_t channelMask) {
    if (!validSpatial(src, dst, width, height, bytesPerPixel, srcStride, dstStride)) return false;
    if (!(sigma >= kMinSigma)) sigma = kMinSigma;  // NaN too
    sigma = std::min(sigma, static_cast<double>(std::max(width, height)) * 4.0);
    const cv::Mat in = wrapImage(src, width, height, bytesPerPixel, srcStride);
    const int64_t pixels = int64_t{width} * height;
    if (sigma < kBoxApproximationSigma) {
        cv::Mat out;
        cv::GaussianBlur(in, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        storeMasked(out, src, srcStride, dst, dstStride, width, height, bytesPerPixel, channelMask);
        return true;
    }
    int widths[kBoxPasses];
    boxWidthsForGauss(sigma, widths);
    // Each pass reads the whole previous picture and writes a separate one, so
    // its rows can be cut into bands on several threads without changing a
    // byte. With every channel wanted and separate pictures, the passes
    // alternate between dst and one scratch picture and end in dst itself.
    const int32_t full = (1 << bytesPerPixel) - 1;
    const bool direct = (bytesPerPixel == 1 || (channelMask & full) == full) && src != dst &&
                        (dst + static_cast<size_t>(height - 1) * dstStride + width * bytesPerPixel <= src ||
                         src + static_cast<size_t>(height - 1) * srcStride + width * bytesPerPixel <= dst);
    cv::Mat scratch(height, width, CV_8UC(bytesPerPixel));
    cv::Mat target = direct ? wrapImage(dst, width, height, bytesPerPixel, dstStride)
                            : cv::Mat(height, width, CV_8UC(bytesPerPixel));
    auto pass = [&](const cv::Mat& from, cv::Mat& to, int boxWidth) {
        forEachBand(height, pixels, [&](int32_t begin, int32_t end) {
            cv::Mat band = to.rowRange(begin, end);
            cv::blur(from.rowRange(begin, end), band, cv::Size(boxWidth, boxWidth), cv::Point(-1, -1),
                     cv::BORDER_REPLICATE);
        });
    };
    pass(in, target, widths[0]);
    pass(target, scratch, widths[1]);
    pass(scratch, target, widths[2]);
    if (!direct) storeMasked(target, src, srcStride, dst, dstStride, width, height, bytesPerPixel, channelMask);
    return true;
}

bool blurImage(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
               int32_t srcStride, int32_t dstStride, int32_t radius, float strength, int32_t channelMask) {
    if (!validSpatial(src, dst, width, height, bytesPerPixel, srcStride, dstStride)) return false;
    radius = std::clamp(radius, 1, std::max(width, height));
    const float s = std::isnan(strength) ? 0.0f : std::clamp(strength, 0.0f, 1.0f);
    const cv::Mat in = wrapImage(src, width, height, bytesPerPixel, srcStride);
    cv::Mat blurred;
    cv::blur(in, blurred, cv::Size(2 * radius + 1, 2 * radius + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    cv::Mat out;
    cv::addWeighted(in, 1.0 - s, blurred, s, 0.0, out);
    storeMasked(out, src, srcStride, dst, dstStride, width, height, bytesPerPixel, channelMask);
    return true;
}

bool sharpenImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                  uint8_t* dst, int32_t dstStride, int32_t level, int32_t channelMask) {
    if (!validSpatial(src, dst, width, height, bytesPerPixel, srcStride, dstStride)) return false;
    const float k = static_cast<float>(std::clamp(level, 0, 64)) / 8.0f;
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0, -k, 0, -k, 1 + 4 * k, -k, 0, -k, 0);
    cv::Mat out;
    cv::filter2D(wrapImage(src, width, height, bytesPerPixel, srcStride), out, -1, kernel, cv::Point(-1, -1), 0,
                 cv::BORDER_REPLICATE);
    storeMasked(out, src, srcStride, dst, dstStride, width, height, bytesPerPixel, channelMask);
    return true;
}

bool contrastMaskImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                       int32_t colourMask, double radius, int32_t) {
    if (!image || !validImage(width, height, bytesPerPixel, stride) || (bytesPerPixel != 3 && bytesPerPixel != 4))
        return false;
    if (!(radius >= kMinSigma)) radius = kMinSigma;
    radius = std::min(radius, static_cast<double>(std::max(width, height)) * 4.0);
    const cv::Mat in = wrapImage(image, width, height, bytesPerPixel, stride);
    // The negative: grey or per channel, blurred so that it carries only the
    // broad tonal layout and the picture keeps its fine detail.
    cv::Mat negative(height, width, colourMask ? CV_8UC3 : CV_8UC1);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = in.ptr<uint8_t>(y);
        uint8_t* n = negative.ptr<uint8_t>(y);
        for (int32_t x = 0; x < width; ++x, p += bytesPerPixel) {
            if (colourMask) {
                n[x * 3 + 0] = static_cast<uint8_t>(255 - p[0]);
                n[x * 3 + 1] = static_cast<uint8_t>(255 - p[1]);
                n[x * 3 + 2] = static_cast<uint8_t>(255 - p[2]);
            } else {
                n[x] = static_cast<uint8_t>(255 - grayOfRec601(p[0], p[1], p[2]));
            }
        }
    }
    cv::GaussianBlur(negative, negative, cv::Size(0, 0), radius, radius, cv::BORDER_REPLICATE);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = image + static_cast<size_t>(y) * stride;
        const uint8_t* n = negative.ptr<uint8_t>(y);
        for (int32_t x = 0; x < width; ++x, p += bytesPerPixel) {
            for (int32_t c = 0; c < 3; ++c) {
                const int32_t m = colourMask ? n[x * 3 + c] : n[x];
                p[c] = softLight(p[c], static_cast<uint8_t>(m));
            }
        }
    }
    return true;
}

}  // namespace mrv::platform
