// Whole-picture transforms over the layer table: mirrors, quarter turns and
// crop, each against the 8-bit path it stands for (read as RGBA32, move the
// pixels, load back), and the edge cases hosts rely on.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/engine_state.h"
#include "compositing/parallel.h"
#include "imaging/picture_transforms.h"

using mrv::engine;

namespace {

// Layer n's pixels as RGBA64 at its own size.
std::vector<uint16_t> layerPixels(int n) {
    const mrv::LayerSlot& s = engine().core.layers[n];
    return std::vector<uint16_t>(s.pixels, s.pixels + static_cast<size_t>(s.width) * s.height * 4);
}

// Pseudo-random 16-bit channels from a fixed sequence; every fourth pixel
// gets an alpha whose high byte is 0 but whose low byte is not.
std::vector<uint16_t> noise(int w, int h, uint32_t seed) {
    std::vector<uint16_t> v(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < v.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        v[i] = static_cast<uint16_t>(seed >> 16);
        if (i % 16 == 15) v[i] &= 0x00FF;
    }
    return v;
}

// The 8-bit round trip of the load path, per pixel: high bytes only, and an
// 8-bit alpha of 0 clears the pixel.
std::vector<uint16_t> roundTrip(const std::vector<uint16_t>& px) {
    std::vector<uint16_t> out(px.size());
    for (size_t i = 0; i < px.size(); i += 4) {
        const bool keep = (px[i + 3] >> 8) != 0;
        for (int k = 0; k < 4; ++k) out[i + k] = keep ? static_cast<uint16_t>(px[i + k] & 0xFF00) : 0;
    }
    return out;
}

class PictureTransforms : public ::testing::Test {
protected:
    void canvas(int w, int h, int layers) {
        MRV_CreateImage(nullptr, w, h, 8, 0);
        for (int n = 0; n <= layers; ++n) {
            ASSERT_EQ(MRV_CreateLayer(n, w, h), 1);
            const std::vector<uint16_t> px = noise(w, h, 17u + n);
            ASSERT_EQ(MRV_SetRGBA64Layer(px.data(), w * 8, n), 1);
        }
        MRV_SetLayer(1);
    }
    void TearDown() override { MRV_DeleteImage(); }
};

TEST_F(PictureTransforms, MirrorsMatchTheEightBitPathAndTwoGiveBackTheContent) {
    const int w = 7, h = 5;  // odd sides: the middle column and row stay in place
    canvas(w, h, 3);
    MRV_SetLayerOptions(2, 1, 1, 100, "Normal");  // alpha-locked: alpha still moves
    std::vector<std::vector<uint16_t>> start;
    for (int n = 0; n <= 3; ++n) start.push_back(layerPixels(n));

    MRV_IPLFlipHorizontal();
    for (int n = 1; n <= 3; ++n) {
        const std::vector<uint16_t> want = roundTrip(start[n]);
        const std::vector<uint16_t> got = layerPixels(n);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(got[(y * w + x) * 4 + k], want[(y * w + (w - 1 - x)) * 4 + k]) << n << ":" << x << "," << y;
    }
    MRV_IPLFlipHorizontal();
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(layerPixels(n), roundTrip(start[n])) << n;
    EXPECT_EQ(layerPixels(0), start[0]);  // the tracing layer is never touched
    EXPECT_EQ(engine().core.layers[2].alphaLocked, 1);

    MRV_IPLFlipVertical();
    for (int n = 1; n <= 3; ++n) {
        const std::vector<uint16_t> want = roundTrip(start[n]);
        const std::vector<uint16_t> got = layerPixels(n);
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(std::memcmp(&got[y * w * 4], &want[(h - 1 - y) * w * 4], w * 8), 0) << n << " row " << y;
    }
    MRV_IPLFlipVertical();
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(layerPixels(n), roundTrip(start[n])) << n;
}

TEST_F(PictureTransforms, QuarterTurnsExchangeTheSidesAndFourLeftTurnsGiveBackThePicture) {
    canvas(300, 200, 2);
    std::vector<uint16_t> start1 = layerPixels(1), start2 = layerPixels(2);
    MRV_IPLRotateLeft();
    for (int n = 1; n <= 2; ++n) {
        EXPECT_EQ(engine().core.layers[n].width, 200);
        EXPECT_EQ(engine().core.layers[n].height, 300);
        EXPECT_EQ(engine().core.layers[n].stride, 800);
    }
    EXPECT_EQ(engine().core.layers[0].width, 300);
    EXPECT_EQ(engine().core.canvasWidth, 300);  // the host resizes the canvas
    // Anticlockwise: old (x, y) lands at (y, 299 - x).
    const std::vector<uint16_t> want1 = roundTrip(start1), got1 = layerPixels(1);
    for (int y = 0; y < 200; y += 7)
        for (int x = 0; x < 300; x += 11)
            ASSERT_EQ(std::memcmp(&got1[((299 - x) * 200 + y) * 4], &want1[(y * 300 + x) * 4], 8), 0) << x << "," << y;
    MRV_NewSize(nullptr, 200, 300, 8, 0);
    for (int turn = 1; turn < 4; ++turn) {
        MRV_IPLRotateLeft();
        const int32_t side = turn % 2 ? 300 : 200;
        MRV_NewSize(nullptr, side, 500 - side, 8, 0);
    }
    EXPECT_EQ(engine().core.layers[1].width, 300);
    EXPECT_EQ(layerPixels(1), want1);
    EXPECT_EQ(layerPixels(2), roundTrip(start2));
}

TEST_F(PictureTransforms, RightTurnOfASmallPicture) {
    // 3 x 2 picture of distinct opaque pixels; clockwise, the left column
    // becomes the top row read bottom to top.
    canvas(3, 2, 1);
    std::vector<uint16_t> px(3 * 2 * 4);
    for (int i = 0; i < 6; ++i) {
        px[i * 4 + 0] = static_cast<uint16_t>((i + 1) << 8 | 0x77);
        px[i * 4 + 1] = px[i * 4 + 2] = 0;
        px[i * 4 + 3] = 0xFFFF;
    }
    ASSERT_EQ(MRV_SetRGBA64Layer(px.data(), 24, 1), 1);
    MRV_IPLRotateRight();
    const std::vector<uint16_t> got = layerPixels(1);
    // Source rows (1 2 3 / 4 5 6) become (4 1 / 5 2 / 6 3).
    const int wantRed[6] = {4, 1, 5, 2, 6, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(got[i * 4 + 0], wantRed[i] << 8) << i;
        EXPECT_EQ(got[i * 4 + 3], 0xFF00) << i;
    }
}

TEST_F(PictureTransforms, CropKeepsTheRectangleAndTheAlphaLock) {
    canvas(300, 200, 2);
    MRV_SetLayerOptions(2, 1, 1, 100, "Normal");
    const std::vector<uint16_t> start2 = roundTrip(layerPixels(2));
    MRV_IPLCrop(10, 20, 110, 70);
    const mrv::LayerSlot& s = engine().core.layers[2];
    EXPECT_EQ(s.width, 100);
    EXPECT_EQ(s.height, 50);
    EXPECT_EQ(s.alphaLocked, 1);
    EXPECT_EQ(engine().core.layers[1].width, 100);
    const std::vector<uint16_t> got = layerPixels(2);
    for (int y = 0; y < 50; ++y)
        ASSERT_EQ(std::memcmp(&got[y * 100 * 4], &start2[((y + 20) * 300 + 10) * 4], 100 * 8), 0) << y;
}

TEST_F(PictureTransforms, CropRectanglesEmptyOrOutsideTheCanvasChangeNothing) {
    canvas(8, 6, 1);
    const std::vector<uint16_t> start = layerPixels(1);
    struct Rect { int32_t x0, y0, x1, y1; };
    for (Rect r : {Rect{2, 2, 2, 5}, Rect{5, 1, 3, 4}, Rect{-1, 0, 4, 4}, Rect{4, 2, 9, 6}, Rect{0, 3, 8, 7},
                   Rect{0, 0, 0, 0}}) {
        MRV_IPLCrop(r.x0, r.y0, r.x1, r.y1);
        ASSERT_EQ(engine().core.layers[1].width, 8) << r.x0 << "," << r.y0 << "," << r.x1 << "," << r.y1;
        ASSERT_EQ(layerPixels(1), start);
    }
    MRV_IPLCrop(0, 0, 8, 6);  // the whole canvas: same size, 8-bit round trip
    EXPECT_EQ(layerPixels(1), roundTrip(start));
}

TEST_F(PictureTransforms, LayersOfAnotherSizeAndNoCanvas) {
    canvas(8, 6, 1);
    ASSERT_EQ(MRV_CreateLayer(3, 3, 2), 1);  // smaller than the canvas
    const std::vector<uint16_t> small = noise(3, 2, 5);
    ASSERT_EQ(MRV_SetRGBA64Layer(small.data(), 24, 3), 1);
    MRV_IPLCrop(2, 1, 6, 5);  // does not fit inside layer 3: it stays
    EXPECT_EQ(engine().core.layers[3].width, 3);
    EXPECT_EQ(layerPixels(3), small);
    EXPECT_EQ(engine().core.layers[1].width, 4);
    MRV_IPLRotateRight();  // each layer turns at its own size
    EXPECT_EQ(engine().core.layers[3].width, 2);
    EXPECT_EQ(engine().core.layers[3].height, 3);
    EXPECT_EQ(engine().core.layers[1].width, 4);
    MRV_DeleteImage();
    MRV_IPLFlipHorizontal();
    MRV_IPLRotateLeft();
    MRV_IPLCrop(0, 0, 1, 1);
    EXPECT_EQ(MRV_GetLayerCount(), 0);
}

}  // namespace

namespace {

// Mirrors and turns split over two threads give the plain loop's bytes.
TEST(PictureTransformsThreads, SplitRunsMatchThePlainLoop) {
    const int w = 301, h = 257;  // odd sides and bands that do not divide evenly
    const auto run = [&](int32_t threads, void (*transform)()) {
        mrv::setCompositingThreads(threads);
        MRV_CreateImage(nullptr, w, h, 8, 0);
        for (int n = 1; n <= 2; ++n) {
            MRV_CreateLayer(n, w, h);
            const std::vector<uint16_t> px = noise(w, h, 99u + n);
            MRV_SetRGBA64Layer(px.data(), w * 8, n);
        }
        transform();
        std::vector<uint16_t> out = layerPixels(1), two = layerPixels(2);
        out.insert(out.end(), two.begin(), two.end());
        MRV_DeleteImage();
        return out;
    };
    for (void (*t)() : {+[] { MRV_IPLFlipHorizontal(); }, +[] { MRV_IPLFlipVertical(); },
                        +[] { MRV_IPLRotateLeft(); }, +[] { MRV_IPLRotateRight(); }}) {
        const std::vector<uint16_t> plain = run(1, t);
        EXPECT_EQ(run(2, t), plain);
    }
    mrv::setCompositingThreads(0);
}

}  // namespace
