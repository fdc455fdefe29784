// Colour replacement, the scanline flood and filled shapes.
//
// The flood keeps a stack of seed points on the heap. Each popped seed that is
// still unvisited and inside grows into its whole horizontal span, the span is
// marked, and each run of inside pixels in the rows above and below (widened
// by one pixel each side for 8-connectivity) pushes one new seed. Every pixel
// is marked once, so the work is proportional to the region and the stack to
// the number of runs along its outline.
#include "platform/imaging/regions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace mrv::platform {

namespace {

bool validPicture(const void* p, int32_t width, int32_t height, int32_t bpp, int32_t stride) {
    return p && width > 0 && height > 0 && static_cast<int64_t>(stride) >= static_cast<int64_t>(width) * bpp;
}

// Squared distance of the first three bytes of a pixel from (r, g, b).
inline int32_t distance2(const uint8_t* p, int32_t r, int32_t g, int32_t b) {
    const int32_t dr = p[0] - r, dg = p[1] - g, db = p[2] - b;
    return dr * dr + dg * dg + db * db;
}

struct Seed {
    int32_t x, y;
};

// inside(x, y): the pixel matches and is not yet marked. mark(y, left, right)
// marks (and paints) the inclusive span.
template <class Inside, class Mark>
void scanlineFlood(int32_t width, int32_t height, int32_t seedX, int32_t seedY, int32_t connectivity, Inside inside,
                   Mark mark) {
    const int32_t widen = connectivity == kConnect8 ? 1 : 0;
    std::vector<Seed> stack;
    stack.push_back({seedX, seedY});
    while (!stack.empty()) {
        const Seed s = stack.back();
        stack.pop_back();
        if (!inside(s.x, s.y)) continue;
        int32_t left = s.x, right = s.x;
        while (left > 0 && inside(left - 1, s.y)) --left;
        while (right < width - 1 && inside(right + 1, s.y)) ++right;
        mark(s.y, left, right);
        for (int32_t ny : {s.y - 1, s.y + 1}) {
            if (ny < 0 || ny >= height) continue;
            const int32_t end = std::min(right + widen, width - 1);
            int32_t x = std::max(left - widen, 0);
            while (x <= end) {
                if (!inside(x, ny)) {
                    ++x;
                    continue;
                }
                stack.push_back({x, ny});
                while (x <= end && inside(x, ny)) ++x;
            }
        }
    }
}

// One bit per pixel: which pixels the flood has already taken.
class VisitedBits {
public:
    VisitedBits(int32_t width, int32_t height)
        : width_(width), bits_((static_cast<uint64_t>(width) * height + 63) / 64, 0) {}
    bool test(int32_t x, int32_t y) const {
        const uint64_t i = static_cast<uint64_t>(y) * width_ + x;
        return (bits_[i >> 6] >> (i & 63)) & 1;
    }
    void set(int32_t x, int32_t y) {
        const uint64_t i = static_cast<uint64_t>(y) * width_ + x;
        bits_[i >> 6] |= uint64_t{1} << (i & 63);
    }

private:
    int32_t width_;
    std::vector<uint64_t> bits_;
};

void putColour(uint8_t* p, int32_t bpp, uint32_t colour) {
    for (int32_t k = 0; k < bpp; ++k) p[k] = static_cast<uint8_t>(colour >> (8 * k));
}

}  // namespace

bool replaceColour(uint8_t* rgba, int32_t width, int32_t height, int32_t stride, uint32_t oldColour,
                   uint32_t newColour, int32_t tolerance, int32_t mode) {
    if (!validPicture(rgba, width, height, 4, stride) || tolerance < 0) return false;
    if (mode != kReplaceColour && mode != kReplaceColourAndAlpha) return false;
    const int32_t r = oldColour & 0xFF, g = (oldColour >> 8) & 0xFF, b = (oldColour >> 16) & 0xFF;
    const int32_t bytes = mode == kReplaceColourAndAlpha ? 4 : 3;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = rgba + static_cast<ptrdiff_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = row + x * 4;
            if (distance2(p, r, g, b) <= tolerance) putColour(p, bytes, newColour);
        }
    }
    return true;
}

bool floodFillColour(uint8_t* rgba, int32_t width, int32_t height, int32_t stride, int32_t seedX, int32_t seedY,
                     uint32_t colour, int32_t tolerance, int32_t connectivity) {
    if (!validPicture(rgba, width, height, 4, stride) || tolerance < 0) return false;
    if (connectivity != kConnect4 && connectivity != kConnect8) return false;
    if (seedX < 0 || seedY < 0 || seedX >= width || seedY >= height) return false;
    const uint8_t* seed = rgba + static_cast<ptrdiff_t>(seedY) * stride + seedX * 4;
    const int32_t r = seed[0], g = seed[1], b = seed[2];
    // The painted colour may itself lie within the tolerance, so the pixels
    // taken are remembered apart from the picture.
    VisitedBits visited(width, height);
    const auto pixel = [&](int32_t x, int32_t y) { return rgba + static_cast<ptrdiff_t>(y) * stride + x * 4; };
    scanlineFlood(
        width, height, seedX, seedY, connectivity,
        [&](int32_t x, int32_t y) { return !visited.test(x, y) && distance2(pixel(x, y), r, g, b) <= tolerance; },
        [&](int32_t y, int32_t left, int32_t right) {
            for (int32_t x = left; x <= right; ++x) {
                visited.set(x, y);
                putColour(pixel(x, y), 3, colour);
            }
        });
    return true;
}

bool floodRegionMap(const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                    int32_t seedX, int32_t seedY, int32_t tolerance, int32_t connectivity, uint8_t* map,
                    int32_t mapStride) {
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) return false;
    if (!validPicture(image, width, height, bytesPerPixel, stride) || !validPicture(map, width, height, 1, mapStride))
        return false;
    if (tolerance < 0 || (connectivity != kConnect4 && connectivity != kConnect8)) return false;
    if (seedX < 0 || seedY < 0 || seedX >= width || seedY >= height) return false;
    for (int32_t y = 0; y < height; ++y) std::fill_n(map + static_cast<ptrdiff_t>(y) * mapStride, width, uint8_t{0});
    const auto pixel = [&](int32_t x, int32_t y) {
        return image + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * bytesPerPixel;
    };
    // A grey pixel counts as the colour (v, v, v).
    const auto dist = [&](const uint8_t* p, int32_t r, int32_t g, int32_t b) {
        if (bytesPerPixel == 1) {
            const int32_t d = p[0] - r;
            return 3 * d * d;
        }
        return distance2(p, r, g, b);
    };
    const uint8_t* seed = pixel(seedX, seedY);
    const int32_t r = seed[0], g = bytesPerPixel == 1 ? seed[0] : seed[1], b = bytesPerPixel == 1 ? seed[0] : seed[2];
    const auto mapAt = [&](int32_t x, int32_t y) -> uint8_t& { return map[static_cast<ptrdiff_t>(y) * mapStride + x]; };
    scanlineFlood(
        width, height, seedX, seedY, connectivity,
        [&](int32_t x, int32_t y) { return mapAt(x, y) == 0 && dist(pixel(x, y), r, g, b) <= tolerance; },
        [&](int32_t y, int32_t left, int32_t right) {
            std::fill_n(&mapAt(left, y), right - left + 1, uint8_t{1});
        });
    return true;
}

bool fillRectangle(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride, int32_t left,
                   int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) return false;
    if (!validPicture(image, width, height, bytesPerPixel, stride)) return false;
    const int32_t x0 = std::max(std::min(left, right), 0), x1 = std::min(std::max(left, right), width - 1);
    const int32_t y0 = std::max(std::min(top, bottom), 0), y1 = std::min(std::max(top, bottom), height - 1);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            putColour(image + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * bytesPerPixel,
                      bytesPerPixel, colour);
    return true;
}

bool fillEllipse(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride, int32_t cx,
                 int32_t cy, int32_t rx, int32_t ry, uint32_t colour) {
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) return false;
    if (!validPicture(image, width, height, bytesPerPixel, stride) || rx < 1 || ry < 1) return false;
    // Row by row: the half-width of the ellipse at row offset dy, in exact
    // integers: dx^2 ry^2 + dy^2 rx^2 <= rx^2 ry^2 (128 bits: the radii may be
    // anything a caller passes, the picture clips them).
    __extension__ typedef __int128 Wide;
    const Wide rx2 = Wide{rx} * rx, ry2 = Wide{ry} * ry;
    const int64_t y0 = std::max<int64_t>(int64_t{cy} - ry, 0), y1 = std::min<int64_t>(int64_t{cy} + ry, height - 1);
    for (int64_t y = y0; y <= y1; ++y) {
        const Wide dy = y - cy;
        const Wide room = rx2 * ry2 - dy * dy * rx2;  // >= 0 inside the vertical extent
        Wide half = static_cast<Wide>(std::sqrt(static_cast<double>(room) / static_cast<double>(ry2)));
        while (half > 0 && half * half * ry2 > room) --half;
        while ((half + 1) * (half + 1) * ry2 <= room) ++half;
        const int64_t x0 = static_cast<int64_t>(std::max<Wide>(cx - half, 0));
        const int64_t x1 = static_cast<int64_t>(std::min<Wide>(cx + half, width - 1));
        for (int64_t x = x0; x <= x1; ++x)
            putColour(image + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * bytesPerPixel,
                      bytesPerPixel, colour);
    }
    return true;
}

}  // namespace mrv::platform
