// Shapes and the three-box Gaussian on byte planes. Three successive box
// blurs approach a Gaussian closely, and their running sums cost the same for
// any deviation, which matters for the wide vignette blurs (a deviation of a
// tenth of a 4000-pixel picture).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "platform/imaging/planes.h"

namespace mrv::platform {

namespace {

constexpr int kBoxPasses = 3;

inline int32_t clampIndex(int64_t i, int32_t n) { return static_cast<int32_t>(i < 0 ? 0 : (i >= n ? n - 1 : i)); }

// Box widths (odd) whose three passes give a deviation close to sigma.
void boxWidths(double sigma, int32_t widths[kBoxPasses]) {
    const double ideal = std::sqrt(12.0 * sigma * sigma / kBoxPasses + 1.0);
    int32_t lower = static_cast<int32_t>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    if (lower < 1) lower = 1;
    const int32_t upper = lower + 2;
    const double m = (12.0 * sigma * sigma - kBoxPasses * lower * lower - 4.0 * kBoxPasses * lower - 3.0 * kBoxPasses) /
                     (-4.0 * lower - 4.0);
    const int32_t smaller = static_cast<int32_t>(std::lround(m));
    for (int i = 0; i < kBoxPasses; ++i) widths[i] = i < smaller ? lower : upper;
}

// Horizontal box of radius r over every row, src -> dst.
void boxRows(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t r) {
    const uint32_t size = 2 * static_cast<uint32_t>(r) + 1;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + static_cast<size_t>(y) * width;
        uint8_t* d = dst + static_cast<size_t>(y) * width;
        uint32_t sum = 0;
        for (int64_t i = -r; i <= r; ++i) sum += s[clampIndex(i, width)];
        for (int32_t x = 0; x < width; ++x) {
            d[x] = static_cast<uint8_t>((sum + size / 2) / size);
            sum += s[clampIndex(int64_t{x} + r + 1, width)];
            sum -= s[clampIndex(int64_t{x} - r, width)];
        }
    }
}

// Vertical box of radius r, src -> dst, with one running sum per column.
void boxColumns(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t r,
                std::vector<uint32_t>& sums) {
    const uint32_t size = 2 * static_cast<uint32_t>(r) + 1;
    sums.assign(static_cast<size_t>(width), 0);
    for (int64_t i = -r; i <= r; ++i) {
        const uint8_t* s = src + static_cast<size_t>(clampIndex(i, height)) * width;
        for (int32_t x = 0; x < width; ++x) sums[x] += s[x];
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = dst + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x) d[x] = static_cast<uint8_t>((sums[x] + size / 2) / size);
        const uint8_t* in = src + static_cast<size_t>(clampIndex(int64_t{y} + r + 1, height)) * width;
        const uint8_t* out = src + static_cast<size_t>(clampIndex(int64_t{y} - r, height)) * width;
        for (int32_t x = 0; x < width; ++x) sums[x] += in[x] - out[x];
    }
}

}  // namespace

bool fillPlaneRect(uint8_t* plane, int32_t width, int32_t height, int32_t left, int32_t top, int32_t right,
                   int32_t bottom, uint8_t value) {
    if (!plane || width <= 0 || height <= 0) return false;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width - 1);
    bottom = std::min(bottom, height - 1);
    for (int32_t y = top; y <= bottom; ++y)
        if (left <= right) std::memset(plane + static_cast<size_t>(y) * width + left, value, right - left + 1);
    return true;
}

bool fillPlaneEllipse(uint8_t* plane, int32_t width, int32_t height, int32_t cx, int32_t cy, int32_t rx,
                      int32_t ry, uint8_t value) {
    if (!plane || width <= 0 || height <= 0 || rx < 1 || ry < 1) return false;
    const int64_t top = std::max<int64_t>(int64_t{cy} - ry, 0);
    const int64_t bottom = std::min<int64_t>(int64_t{cy} + ry, height - 1);
    for (int64_t y = top; y <= bottom; ++y) {
        const double dy = static_cast<double>(y - cy) / ry;
        const double half = rx * std::sqrt(std::max(0.0, 1.0 - dy * dy));
        const int64_t reach = static_cast<int64_t>(half);
        const int64_t left = std::max<int64_t>(cx - reach, 0);
        const int64_t right = std::min<int64_t>(cx + reach, width - 1);
        if (left <= right) std::memset(plane + static_cast<size_t>(y) * width + left, value, right - left + 1);
    }
    return true;
}

bool gaussianBlurPlane(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, double sigma) {
    if (!src || !dst || width <= 0 || height <= 0) return false;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Past a few picture sizes every box already spans the whole plane.
    sigma = std::min(sigma, 4.0 * std::max(width, height));
    if (!(sigma >= 0.5)) {
        std::memcpy(dst, src, bytes);
        return true;
    }
    UniqueBuffer<uint8_t> scratch(allocArray<uint8_t>(bytes));
    if (!scratch) return false;
    std::vector<uint32_t> sums;
    int32_t widths[kBoxPasses];
    boxWidths(sigma, widths);
    // src -> dst first, then back and forth between dst and the scratch plane.
    const uint8_t* from = src;
    for (int i = 0; i < kBoxPasses; ++i) {
        const int32_t r = (widths[i] - 1) / 2;
        boxRows(from, scratch.get(), width, height, r);
        boxColumns(scratch.get(), dst, width, height, r, sums);
        from = dst;
    }
    return true;
}

}  // namespace mrv::platform
