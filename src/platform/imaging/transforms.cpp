// Mirrors, quarter turns and crops for every pixel size. Pixels are moved as
// opaque units of their size; the quarter turn walks the picture in square
// tiles so that both the rows it reads and the columns it writes stay in the
// cache, which is what keeps a turn close to the cost of a copy.
#include "platform/imaging/transforms.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <emmintrin.h>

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
// Along a destination row the source pointer moves by a fixed step (a source
// row up or down, or a pixel back), so the inner loop is a strided copy. The
// loops walk destination tiles so that the source rows a tile reads stay in
// the cache while the tile is written.
constexpr int32_t kTile = 32;

template <class P>
void turn(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst, int32_t dstStride,
          int32_t mode) {
    const int32_t dstW = mode == kTurnHalf ? width : height;
    const int32_t dstH = mode == kTurnHalf ? height : width;
    const ptrdiff_t ss = srcStride, ds = dstStride, px = sizeof(P);
    ptrdiff_t step;
    if (mode == kTurnRight)
        step = -ss;
    else if (mode == kTurnLeft)
        step = ss;
    else
        step = -px;
    for (int32_t ty = 0; ty < dstH; ty += kTile) {
        const int32_t ey = std::min(ty + kTile, dstH);
        for (int32_t tx = 0; tx < dstW; tx += kTile) {
            const int32_t count = std::min(tx + kTile, dstW) - tx;
            for (int32_t dy = ty; dy < ey; ++dy) {
                // The source of destination pixel (tx, dy).
                const uint8_t* in;
                if (mode == kTurnRight)
                    in = src + (height - 1 - tx) * ss + dy * px;
                else if (mode == kTurnLeft)
                    in = src + tx * ss + (width - 1 - dy) * px;
                else
                    in = src + (height - 1 - dy) * ss + (width - 1 - tx) * px;
                uint8_t* out = dst + dy * ds + tx * px;
                for (int32_t i = 0; i < count; ++i, in += step) storePixel<P>(out + i * px, loadPixel<P>(in));
            }
        }
    }
}

// Quarter turns of 8-byte pixels, two by two in SSE2 registers (part of the
// x86-64 baseline): two source rows of two pixels give two destination rows of
// two pixels with one unpack each, halving the memory operations of the
// strided walk. Only whole 2 x 2 blocks go this way; an odd last destination
// row or column is left to the plain loop.
void turnPairs8(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                bool left) {
    const int32_t dstW = height, dstH = width;
    const int32_t evenW = dstW & ~1, evenH = dstH & ~1;
    const ptrdiff_t ss = srcStride, ds = dstStride;
    constexpr int32_t kPairTile = 16;
    for (int32_t ty = 0; ty < evenH; ty += kPairTile) {
        const int32_t ey = std::min(ty + kPairTile, evenH);
        for (int32_t tx = 0; tx < evenW; tx += kPairTile) {
            const int32_t ex = std::min(tx + kPairTile, evenW);
            for (int32_t dx = tx; dx < ex; dx += 2) {
                // Left: destination columns dx, dx + 1 are source rows dx, dx + 1.
                // Right: they are source rows height - 1 - dx and height - 2 - dx.
                const uint8_t* r0 = src + (left ? dx : height - 2 - dx) * ss;
                const uint8_t* r1 = r0 + ss;
                for (int32_t dy = ty; dy < ey; dy += 2) {
                    // Left: destination rows dy, dy + 1 are source columns
                    // width - 1 - dy and width - 2 - dy; right: columns dy, dy + 1.
                    const ptrdiff_t c = (left ? width - 2 - dy : dy) * ptrdiff_t{8};
                    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + c));
                    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + c));
                    uint8_t* out0 = dst + dy * ds + dx * ptrdiff_t{8};
                    uint8_t* out1 = out0 + ds;
                    if (left) {
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(out0), _mm_unpackhi_epi64(a0, a1));
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(out1), _mm_unpacklo_epi64(a0, a1));
                    } else {
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(out0), _mm_unpacklo_epi64(a1, a0));
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(out1), _mm_unpackhi_epi64(a1, a0));
                    }
                }
            }
        }
    }
    // The odd last destination row and column, pixel by pixel.
    const auto one = [&](int32_t dx, int32_t dy) {
        const int32_t sx = left ? width - 1 - dy : dy, sy = left ? dx : height - 1 - dx;
        std::memcpy(dst + dy * ds + dx * ptrdiff_t{8}, src + sy * ss + sx * ptrdiff_t{8}, 8);
    };
    if (evenH != dstH)
        for (int32_t dx = 0; dx < dstW; ++dx) one(dx, dstH - 1);
    if (evenW != dstW)
        for (int32_t dy = 0; dy < evenH; ++dy) one(dstW - 1, dy);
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
    if (bytesPerPixel == 8 && mode != kTurnHalf) {
        turnPairs8(src, width, height, srcStride, dst, dstStride, mode == kTurnLeft);
        return true;
    }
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
        std::memmove(dst + static_cast<ptrdiff_t>(y) * dstStride,
                    src + static_cast<ptrdiff_t>(top + y) * srcStride + static_cast<ptrdiff_t>(left) * bytesPerPixel,
                    rowBytes);
    return true;
}

}  // namespace mrv::platform
