// Pen hatching: the picture redrawn as families of parallel strokes on white
// paper, more families where it is darker, the way an ink drawing builds
// tone. Deterministic: the strokes lie on a fixed lattice.
#include <algorithm>

#include "platform/imaging/effects.h"
#include "platform/imaging/pixel_rows.h"

namespace mrv::platform {

namespace {

constexpr int32_t kDefaultSpacing = 6;
constexpr int32_t kMinSpacing = 3;
constexpr uint8_t kPaper = 255;
constexpr uint8_t kInk = 24;
// Luma below which each stroke family appears: diagonal, anti-diagonal,
// horizontal, vertical.
constexpr int32_t kFamilyThreshold[4] = {200, 140, 80, 40};

// True when (x, y) lies on a stroke of family f.
bool onStroke(int32_t f, int32_t x, int32_t y, int32_t spacing) {
    switch (f) {
        case 0: return (x + y) % spacing == 0;
        case 1: return ((x - y) % spacing + spacing) % spacing == spacing / 2;
        case 2: return y % spacing == spacing / 3;
        default: return x % spacing == (2 * spacing) / 3;
    }
}

}  // namespace

bool scribbleImage(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t spacing,
                   int32_t colouredInk, int32_t density) {
    if (!src || !dst || src == dst || !validImage(width, height, 3, width * 3)) return false;
    if (spacing == 0) spacing = kDefaultSpacing;
    spacing = std::clamp(spacing, kMinSpacing, 64);
    density = std::clamp(density, 1, 100);
    // Gaps thin the strokes: along each stroke, `density` of every 100 pixels inked.
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* s = src + (static_cast<size_t>(y) * width + x) * 3;
            uint8_t* d = dst + (static_cast<size_t>(y) * width + x) * 3;
            const int32_t luma = grayOfRec601(s[0], s[1], s[2]);
            bool ink = false;
            for (int32_t f = 0; f < 4 && !ink; ++f)
                ink = luma < kFamilyThreshold[f] && onStroke(f, x, y, spacing) && (x * 37 + y * 11) % 100 < density;
            for (int32_t c = 0; c < 3; ++c)
                d[c] = ink ? (colouredInk ? static_cast<uint8_t>(s[c] / 2) : kInk) : kPaper;
        }
    }
    return true;
}

}  // namespace mrv::platform
