// Mirrors, quarter turns and crops for every pixel size. Pixels are moved as
// opaque units of their size; the quarter turn walks the picture in square
// tiles so that both the rows it reads and the columns it writes stay in the
// cache, which is what keeps a turn close to the cost of a copy.
#include "platform/imaging/transforms.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace mrv::platform {

namespace {

struct Pixel3 {
    uint8_t b[3];
};

bool validPixelSize(int32_t bpp) { return bpp == 1 || bpp == 3 || bpp == 4 || bpp == 8; }

bool validPicture(const void* p, int32_t width, int32_t height, int32_t bpp, int32_t stride) {
    return p && validPixelSize(bpp) && width > 0 && height > 0 &&
           static_cast<int64_t>(stride) >= static_cast<int64_t>(width) * bpp;
}

// Dispatches a body templated on the pixel type of the given size.
template <class F>
void withPixelType(int32_t bpp, F&& f) {
    switch (bpp) {
        case 1: f(uint8_t{}); break;
        case 3: f(Pixel3{}); break;
        case 4: f(uint32_t{}); break;
        default: f(uint64_t{}); break;
    }
}

template <class P>
P loadPixel(const uint8_t* p) {
    P v;
    std::memcpy(&v, p, sizeof(P));
    return v;
}

template <class P>
void storePixel(uint8_t* p, P v) {
    std::memcpy(p, &v, sizeof(P));
}

template <class P>
void mirrorRow(uint8_t* row, int32_t width) {
    uint8_t* a = row;
    uint8_t* b = row + static_cast<size_t>(width - 1) * sizeof(P);
    while (a < b) {
        const P left = loadPixel<P>(a), right = loadPixel<P>(b);
        storePixel<P>(a, right);
        storePixel<P>(b, left);
        a += sizeof(P);
        b -= sizeof(P);
    }
}

// Destination pixel (dx, dy) of a turn reads source pixel (sx, sy):
//   right: sx = dy,              sy = height - 1 - dx
//   left:  sx = width - 1 - dy,  sy = dx
//   half:  sx = width - 1 - dx,  sy = height - 1 - dy
// The loops walk destination tiles row by row so writes are sequential.
constexpr int32_t kTile = 32;

template <class P>
void turn(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst, int32_t dstStride,
          int32_t mode) {
    const int32_t dstW = mode == kTurnHalf ? width : height;
    const int32_t dstH = mode == kTurnHalf ? height : width;
    const ptrdiff_t ss = srcStride, ds = dstStride;
    for (int32_t ty = 0; ty < dstH; ty += kTile) {
        const int32_t ey = std::min(ty + kTile, dstH);
        for (int32_t tx = 0; tx < dstW; tx += kTile) {
            const int32_t ex = std::min(tx + kTile, dstW);
            for (int32_t dy = ty; dy < ey; ++dy) {
                uint8_t* out = dst + dy * ds;
                for (int32_t dx = tx; dx < ex; ++dx) {
                    int32_t sx, sy;
                    if (mode == kTurnRight) {
                        sx = dy;
                        sy = height - 1 - dx;
                    } else if (mode == kTurnLeft) {
                        sx = width - 1 - dy;
                        sy = dx;
                    } else {
                        sx = width - 1 - dx;
                        sy = height - 1 - dy;
                    }
                    storePixel<P>(out + static_cast<ptrdiff_t>(dx) * sizeof(P),
                                  loadPixel<P>(src + sy * ss + static_cast<ptrdiff_t>(sx) * sizeof(P)));
                }
            }
        }
    }
}

}  // namespace

bool flipHorizontal(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride) {
    if (!validPicture(image, width, height, bytesPerPixel, stride)) return false;
    withPixelType(bytesPerPixel, [&](auto pixel) {
        using P = decltype(pixel);
        for (int32_t y = 0; y < height; ++y) mirrorRow<P>(image + static_cast<ptrdiff_t>(y) * stride, width);
    });
    return true;
}

bool flipVertical(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride) {
    if (!validPicture(image, width, height, bytesPerPixel, stride)) return false;
    const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    for (int32_t y = 0; y < height / 2; ++y) {
        uint8_t* a = image + static_cast<ptrdiff_t>(y) * stride;
        uint8_t* b = image + static_cast<ptrdiff_t>(height - 1 - y) * stride;
        std::swap_ranges(a, a + rowBytes, b);
    }
    return true;
}

bool quickRotate(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                 int32_t bytesPerPixel, int32_t mode) {
    if (mode != kTurnRight && mode != kTurnLeft && mode != kTurnHalf) return false;
    if (!validPicture(src, width, height, bytesPerPixel, srcStride)) return false;
    const int32_t dstW = mode == kTurnHalf ? width : height;
    if (!validPicture(dst, dstW, mode == kTurnHalf ? height : width, bytesPerPixel, dstStride)) return false;
    withPixelType(bytesPerPixel, [&](auto pixel) { turn<decltype(pixel)>(src, width, height, srcStride, dst, dstStride, mode); });
    return true;
}

bool cropImage(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst, int32_t dstStride,
               int32_t bytesPerPixel, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!validPicture(src, width, height, bytesPerPixel, srcStride)) return false;
    if (left < 0 || top < 0 || right > width || bottom > height || left >= right || top >= bottom) return false;
    const int32_t w = right - left, h = bottom - top;
    if (!validPicture(dst, w, h, bytesPerPixel, dstStride)) return false;
    const size_t rowBytes = static_cast<size_t>(w) * bytesPerPixel;
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(dst + static_cast<ptrdiff_t>(y) * dstStride,
                    src + static_cast<ptrdiff_t>(top + y) * srcStride + static_cast<ptrdiff_t>(left) * bytesPerPixel,
                    rowBytes);
    return true;
}

}  // namespace mrv::platform
