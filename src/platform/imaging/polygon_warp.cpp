// Polygon warp on OpenCV: getPerspectiveTransform gives the projective map
// between the two quadrilaterals, warpPerspective resamples the source box
// (edges repeated, so border pixels keep their full value) and a second,
// nearest-neighbour warp of a coverage mask says which destination pixels
// the source box reaches; only those are copied into dst.
#include "platform/imaging/polygon_warp.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/imaging/pixel_rows.h"

namespace mrv::platform {

namespace {

// Bounding coordinates by 1e7 keeps edge differences within 2e7 and their products within 4e14,
// well inside 64 bits.
constexpr int64_t kMaxCoordinate = 10000000;
constexpr uint8_t kCovered = 255;

}  // namespace

// At each corner the cross product of the incoming and outgoing edges gives the turn; every turn
// must have the same non-zero sign.
bool isConvexQuad(const int32_t corners[8]) {
    int sign = 0;
    for (int k = 0; k < 4; ++k) {
        const int a = k, b = (k + 1) % 4, c = (k + 2) % 4;
        // Exact in 64 bits: coordinates are checked to stay within 1e7.
        const int64_t ux = int64_t{corners[2 * b]} - corners[2 * a], uy = int64_t{corners[2 * b + 1]} - corners[2 * a + 1];
        const int64_t vx = int64_t{corners[2 * c]} - corners[2 * b], vy = int64_t{corners[2 * c + 1]} - corners[2 * b + 1];
        const int64_t cross = ux * vy - uy * vx;
        // A zero turn means a repeated corner or three corners on a line.
        if (cross == 0) return false;
        const int s = cross > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return true;
}

bool polygonWarpImage(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                      int32_t dstWidth, int32_t dstHeight, int32_t dstStride, const int32_t srcCorners[8],
                      const int32_t dstCorners[8], int32_t, int32_t, int32_t, int32_t interpolation) {
    if (!src || !dst || src == dst || !srcCorners || !dstCorners || !validImage(srcWidth, srcHeight, 4, srcStride) ||
        !validImage(dstWidth, dstHeight, 4, dstStride))
        return false;
    for (int k = 0; k < 8; ++k)
        if (std::llabs(srcCorners[k]) > kMaxCoordinate || std::llabs(dstCorners[k]) > kMaxCoordinate) return false;
    if (!isConvexQuad(srcCorners) || !isConvexQuad(dstCorners)) return false;

    // The source box, clipped to the picture.
    int32_t left = srcCorners[0], right = srcCorners[0], top = srcCorners[1], bottom = srcCorners[1];
    for (int k = 1; k < 4; ++k) {
        left = std::min(left, srcCorners[2 * k]);
        right = std::max(right, srcCorners[2 * k]);
        top = std::min(top, srcCorners[2 * k + 1]);
        bottom = std::max(bottom, srcCorners[2 * k + 1]);
    }
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, srcWidth - 1);
    bottom = std::min(bottom, srcHeight - 1);
    if (left > right || top > bottom) return false;

    cv::Point2f from[4], to[4];
    for (int k = 0; k < 4; ++k) {
        // Source corners are shifted by the box origin because the warp reads the clipped
        // sub-image, whose (0, 0) is (left, top).
        from[k] = cv::Point2f(static_cast<float>(srcCorners[2 * k] - left), static_cast<float>(srcCorners[2 * k + 1] - top));
        to[k] = cv::Point2f(static_cast<float>(dstCorners[2 * k]), static_cast<float>(dstCorners[2 * k + 1]));
    }
    try {
        const cv::Mat m = cv::getPerspectiveTransform(from, to);
        // Rejects a matrix with NaN or infinite entries.
        if (!cv::checkRange(m)) return false;
        // A header over the caller's pixels with their stride rather than a copy; const_cast only
        // satisfies the constructor, as the box is only read.
        const cv::Mat box = cv::Mat(srcHeight, srcWidth, CV_8UC4, const_cast<uint8_t*>(src), static_cast<size_t>(srcStride))(
            cv::Rect(left, top, right - left + 1, bottom - top + 1));
        const cv::Size size(dstWidth, dstHeight);
        cv::Mat warped, covered;
        // Without WARP_INVERSE_MAP, warpPerspective inverts m and samples the box at each
        // destination pixel's mapped-back position; replicated borders keep pixels near the box
        // edge from mixing with black.
        cv::warpPerspective(box, warped, m, size, interpolation == 0 ? cv::INTER_NEAREST : cv::INTER_LINEAR,
                            cv::BORDER_REPLICATE);
        const cv::Mat ones(box.rows, box.cols, CV_8UC1, cv::Scalar(kCovered));
        // The all-covered mask warped with a zero border: a destination pixel stays 255 only where
        // it maps back inside the box.
        cv::warpPerspective(ones, covered, m, size, cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(0));
        // dst is first written here, so a failure above leaves it untouched; uncovered pixels are
        // never written.
        for (int32_t y = 0; y < dstHeight; ++y) {
            const uint8_t* c = covered.ptr<uint8_t>(y);
            const uint8_t* w = warped.ptr<uint8_t>(y);
            uint8_t* d = dst + static_cast<size_t>(y) * dstStride;
            for (int32_t x = 0; x < dstWidth; ++x)
                if (c[x]) std::memcpy(d + 4 * x, w + 4 * x, 4);
        }
    } catch (const cv::Exception&) {
        // OpenCV reports errors such as a degenerate point set by exception, and they become false
        // here.
        return false;
    }
    return true;
}

}  // namespace mrv::platform
