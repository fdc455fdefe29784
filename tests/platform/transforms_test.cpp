// The platform's mirrors, quarter turns and crops against a plain per-pixel
// reference, for every pixel size, with strides wider than a row.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/imaging/transforms.h"

using namespace mrv::platform;

namespace {

constexpr int32_t kPad = 5;  // bytes of gap after each row

struct Picture {
    int32_t w, h, bpp, stride;
    std::vector<uint8_t> bytes;
    Picture(int32_t w_, int32_t h_, int32_t bpp_) : w(w_), h(h_), bpp(bpp_), stride(w_ * bpp_ + kPad) {
        bytes.assign(static_cast<size_t>(stride) * h, 0xEE);
    }
    uint8_t* at(int32_t x, int32_t y) { return bytes.data() + y * stride + x * bpp; }
};

// Every byte of every pixel distinct enough to catch a swapped byte.
Picture numbered(int32_t w, int32_t h, int32_t bpp) {
    Picture p(w, h, bpp);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t k = 0; k < bpp; ++k) p.at(x, y)[k] = static_cast<uint8_t>((y * w + x) * 7 + k * 31 + 1);
    return p;
}

void expectPixel(Picture& got, int32_t x, int32_t y, Picture& want, int32_t wx, int32_t wy, const char* what) {
    ASSERT_EQ(std::memcmp(got.at(x, y), want.at(wx, wy), got.bpp), 0)
        << what << " bpp " << got.bpp << " at " << x << "," << y;
}

const int32_t kSizes[] = {1, 3, 4, 8};

TEST(PlatformTransforms, MirrorsEveryPixelSizeAndKeepTheRowGaps) {
    for (int32_t bpp : kSizes) {
        const int32_t w = 5, h = 3;
        Picture src = numbered(w, h, bpp), fh = src, fv = src;
        ASSERT_TRUE(flipHorizontal(fh.bytes.data(), w, h, bpp, fh.stride));
        ASSERT_TRUE(flipVertical(fv.bytes.data(), w, h, bpp, fv.stride));
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                expectPixel(fh, x, y, src, w - 1 - x, y, "horizontal");
                expectPixel(fv, x, y, src, x, h - 1 - y, "vertical");
            }
            for (int32_t k = 0; k < kPad; ++k) ASSERT_EQ(fh.at(w, y)[k], 0xEE);
        }
    }
}

TEST(PlatformTransforms, QuarterAndHalfTurnsEveryPixelSize) {
    // Large enough to cross the tile edges (32) in both directions.
    // Odd and even sides both ways: the 8-byte turns move 2 x 2 blocks and
    // finish an odd last row or column apart.
    for (auto [w, h] : {std::pair{37, 70}, std::pair{36, 71}, std::pair{1, 1}}) {
        for (int32_t bpp : kSizes) {
            Picture src = numbered(w, h, bpp);
            Picture right(h, w, bpp), left(h, w, bpp), half(w, h, bpp);
            ASSERT_TRUE(quickRotate(src.bytes.data(), w, h, src.stride, right.bytes.data(), right.stride, bpp, kTurnRight));
            ASSERT_TRUE(quickRotate(src.bytes.data(), w, h, src.stride, left.bytes.data(), left.stride, bpp, kTurnLeft));
            ASSERT_TRUE(quickRotate(src.bytes.data(), w, h, src.stride, half.bytes.data(), half.stride, bpp, kTurnHalf));
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    // Clockwise: the left column becomes the top row, read bottom to top.
                    expectPixel(right, h - 1 - y, x, src, x, y, "right");
                    // Anticlockwise: the top row becomes the left column, read right to left.
                    expectPixel(left, y, w - 1 - x, src, x, y, "left");
                    expectPixel(half, w - 1 - x, h - 1 - y, src, x, y, "half");
                }
        }
    }
}

TEST(PlatformTransforms, CropCopiesTheRectangleAndRefusesOneOutside) {
    for (int32_t bpp : kSizes) {
        Picture src = numbered(6, 5, bpp), dst(3, 2, bpp);
        ASSERT_TRUE(cropImage(src.bytes.data(), 6, 5, src.stride, dst.bytes.data(), dst.stride, bpp, 2, 1, 5, 3));
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x) expectPixel(dst, x, y, src, x + 2, y + 1, "crop");
        const Picture before = dst;
        struct Rect { int32_t l, t, r, b; };
        for (Rect r : {Rect{2, 1, 2, 3}, Rect{3, 1, 2, 3}, Rect{-1, 0, 2, 2}, Rect{4, 3, 7, 5}, Rect{0, 4, 3, 6}})
            EXPECT_FALSE(cropImage(src.bytes.data(), 6, 5, src.stride, dst.bytes.data(), dst.stride, bpp, r.l, r.t,
                                   r.r, r.b))
                << r.l << "," << r.t << "," << r.r << "," << r.b;
        EXPECT_EQ(dst.bytes, before.bytes);
    }
}

TEST(PlatformTransforms, BadArgumentsAreRefused) {
    Picture p = numbered(4, 4, 4), q(4, 4, 4);
    uint8_t* b = p.bytes.data();
    EXPECT_FALSE(flipHorizontal(nullptr, 4, 4, 4, 16));
    EXPECT_FALSE(flipHorizontal(b, 4, 4, 2, 16));   // no 2-byte pixels
    EXPECT_FALSE(flipHorizontal(b, 4, 4, 4, 15));   // stride below a row
    EXPECT_FALSE(flipVertical(b, 0, 4, 4, 16));
    EXPECT_FALSE(flipVertical(b, 4, -1, 4, 16));
    EXPECT_FALSE(quickRotate(b, 4, 4, p.stride, q.bytes.data(), q.stride, 4, 3));  // unknown mode
    EXPECT_FALSE(quickRotate(b, 4, 4, p.stride, nullptr, q.stride, 4, kTurnLeft));
    EXPECT_FALSE(cropImage(b, 4, 4, p.stride, nullptr, 16, 4, 0, 0, 2, 2));
    EXPECT_EQ(q.bytes, Picture(4, 4, 4).bytes);
    EXPECT_EQ(p.bytes, numbered(4, 4, 4).bytes);
}

}  // namespace
