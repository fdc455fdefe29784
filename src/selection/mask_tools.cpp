// Tolerance forms, the marker colour and the shape tools.
#include "selection/mask_tools.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "selection/mask_plane.h"
#include "platform/imaging/regions.h"

namespace mrv {

int32_t clampToolTolerance(int32_t tolerance) { return std::clamp(tolerance, 0, kToolToleranceMax); }

int32_t libraryTolerance(int32_t tolerance) {
    return static_cast<int32_t>(clampToolTolerance(tolerance) * 0.00002 * kFullLibraryTolerance);
}

int32_t percentTolerance(int32_t tolerance) { return clampToolTolerance(tolerance) / 500; }

double fractionTolerance(int32_t tolerance) { return clampToolTolerance(tolerance) * 0.00002; }

int32_t toolLevel8(int32_t level) { return static_cast<int32_t>(std::clamp(level, 0, kToolLevelMax) * 2.559); }

uint32_t findAbsentColour(const uint8_t* rgba, int32_t width, int32_t height) {
    constexpr uint32_t kAllPresent = 256;
    if (!rgba || width <= 0 || height <= 0) return 0;
    const size_t count = static_cast<size_t>(width) * height;
    // First the reds of green 0, blue 0: in nearly every picture one of them
    // is missing, and this pass only compares.
    bool seen[256] = {};
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = rgba + i * 4;
        if (p[1] == 0 && p[2] == 0) seen[p[0]] = true;
    }
    for (uint32_t r = 0; r < 256; ++r)
        if (!seen[r]) return r;
    // Otherwise one pass marks every colour present (2 MB of bits) and the
    // smallest unmarked packed value is the answer, as a pass per (green,
    // blue) pair would find, without up to 65536 passes.
    std::vector<uint64_t> present((1u << 24) / 64, 0);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = rgba + i * 4;
        const uint32_t c = platform::packColour(p[0], p[1], p[2]);
        present[c >> 6] |= uint64_t{1} << (c & 63);
    }
    for (uint32_t w = 0; w < present.size(); ++w)
        if (present[w] != ~uint64_t{0}) return w * 64 + static_cast<uint32_t>(__builtin_ctzll(~present[w]));
    return kAllPresent;
}

namespace {

enum class Shape { kEllipse, kRectangle };

// The whole mask passes through an 8-bit grey image: the shape is drawn in
// the grey of its protection level and the image is loaded back.
void stampShape(Shape shape, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level) {
    MaskCanvas canvas;
    if (!maskCanvas(canvas)) return;
    const int32_t level8 = toolLevel8(level);
    const uint32_t grey = platform::packColour(level8, level8, level8);
    const int32_t stride = canvas.width * 3;
    UniqueBuffer<uint8_t> image(allocArray<uint8_t>(static_cast<uint64_t>(stride) * canvas.height));
    if (!image) return;
    saveMask(image.get(), stride);
    const int32_t left = std::min(x0, x1), right = std::max(x0, x1);
    const int32_t top = std::min(y0, y1), bottom = std::max(y0, y1);
    bool drawn;
    if (shape == Shape::kEllipse) {
        // Radii of at least 2, so a degenerate box still stamps a small disc.
        const int32_t rx = std::max(static_cast<int32_t>((int64_t{right} - left) / 2), 2);
        const int32_t ry = std::max(static_cast<int32_t>((int64_t{bottom} - top) / 2), 2);
        drawn = platform::fillEllipse(image.get(), canvas.width, canvas.height, 3, stride,
                                      static_cast<int32_t>(std::clamp<int64_t>(int64_t{left} + rx, INT32_MIN, INT32_MAX)),
                                      static_cast<int32_t>(std::clamp<int64_t>(int64_t{top} + ry, INT32_MIN, INT32_MAX)),
                                      rx, ry, grey);
    } else {
        drawn = platform::fillRectangle(image.get(), canvas.width, canvas.height, 3, stride, left, top, right, bottom,
                                        grey);
    }
    if (drawn) loadMask(image.get(), stride, canvas.width, canvas.height);
}

}  // namespace

void maskEllipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level) {
    stampShape(Shape::kEllipse, x0, y0, x1, y1, level);
}

void maskRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level) {
    stampShape(Shape::kRectangle, x0, y0, x1, y1, level);
}

}  // namespace mrv
