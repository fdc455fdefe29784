// The sixteen-pixel copies of the view and kernel loops against the plain
// ones, on pictures of hashed pixels that favour the values where rules
// change (alpha 0, 1, 65279, 65280, 65534, 65535; channels 0, 65280 and
// 65535): every mode, over wide rows whose tiles and blocks end in odd
// places, with layers and masks narrower than the canvas, tracing, the
// overlay and magnification. Also the flatten in bands of rows against
// layer-by-layer merges of the whole rectangle.
#include <cstring>
#include <vector>

#include "compositing/merges.h"
#include "compositing/parallel.h"
#include "compositing/simd_isa.h"
#include "fixture.h"

using namespace mrvtest;

namespace {

uint32_t hashOf(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

uint16_t channelValue(uint32_t h) {
    static const uint16_t kEdges[] = {0, 1, 65280, 65534, 65535};
    return (h & 7) < 3 ? kEdges[(h >> 3) % 5] : static_cast<uint16_t>(h >> 16);
}

uint16_t alphaValue(uint32_t h) {
    static const uint16_t kEdges[] = {0, 0, 0, 1, 65279, 65280, 65534, 65535, 65535};
    return (h & 3) != 0 ? kEdges[(h >> 2) % 9] : static_cast<uint16_t>(h >> 16);
}

// Runs of the same alpha class make whole blocks of sixteen transparent or
// opaque now and then, so the early outs are taken as well.
Px hashedPixel(int32_t n, int32_t x, int32_t y) {
    const uint32_t h = hashOf(static_cast<uint32_t>(n), static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    const uint32_t run = hashOf(static_cast<uint32_t>(n), static_cast<uint32_t>(x / 20), static_cast<uint32_t>(y)) % 4;
    const uint16_t a = run == 0 ? 0 : run == 1 ? 65535 : alphaValue(h >> 5);
    return {channelValue(h), channelValue(h >> 9), channelValue(h >> 18), a};
}

void fillHashed(int32_t n) {
    const mrv::LayerSlot& s = mrv::engine().core.layers[n];
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x) setPixel(n, x, y, hashedPixel(n, x, y));
}

// A selection of hashed strengths with runs of fully selected (65535) and
// unselected (0) pixels.
void fillSelection(int32_t w, int32_t h) {
    mrv::SelectionState& sel = mrv::engine().selection;
    for (int32_t i = 0; i < w * h; ++i) {
        const uint32_t run = static_cast<uint32_t>(i / 13) % 5;
        sel.maskPlane[i] = run == 0 ? 65535 : run == 1 ? 0 : static_cast<uint16_t>(hashOf(7, i, 0));
    }
}

class WideBlocks : public ::testing::Test {
protected:
    void TearDown() override {
        mrv::setActiveSimdLevel(mrv::supportedSimdLevel());
        mrv::setCompositingThreads(0);
        MRV_SetTracingMode(0);
        MRV_DisplayMask(0);
        MRV_EnableMask(0);
    }
};

constexpr int32_t kW = 535, kH = 4;  // two tiles of columns, the last block holds 7

// Layer 1 hashed (hidden for odd modes, so the checkerboard shows), a
// Normal layer, the layer under test, a Layer Mask 300 columns wide above
// it, a Normal layer 203 columns wide, and a stroke on the current layer.
// On a wider or taller canvas the two narrow layers keep those proportions
// and the Normal one loses a fifth of the rows.
void buildPicture(int32_t mode, uint16_t opacity, int32_t w = kW, int32_t h = kH) {
    makeCanvas(w, h);
    fillHashed(1);
    MRV_SetLayerOptions(1, mode % 2 == 0 ? 1 : 0, 0, 100, "Normal");
    addLayer(2, "Normal");
    fillHashed(2);
    addLayer(3, "Normal");
    fillHashed(3);
    mrv::LayerSlot& s = mrv::engine().core.layers[3];
    s.blendMode = static_cast<uint8_t>(mode);
    s.opacity = opacity;
    ASSERT_EQ(MRV_CreateLayer(4, w * 300 / kW, h), 1);
    MRV_SetLayerOptions(4, 1, 0, 100, "Layer Mask");
    fillHashed(4);
    ASSERT_EQ(MRV_CreateLayer(5, w * 203 / kW, h - h / 5), 1);
    MRV_SetLayerOptions(5, 1, 0, 60, "Normal");
    fillHashed(5);
    MRV_SetLayer(2);
    MRV_CreatePaintLayer(70, "Normal");
    mrv::LayerSlot& paint = mrv::engine().core.paintLayer;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const Px p = hashedPixel(9, x, y);
            std::memcpy(paint.pixels + static_cast<size_t>(y) * paint.stride + static_cast<size_t>(x) * 4, p.data(), 8);
        }
}

std::vector<uint8_t> renderAt(mrv::SimdLevel level, int32_t x0, int32_t w, int32_t zoom) {
    mrv::setActiveSimdLevel(level);
    const int32_t cols = w * zoom, rows = kH * zoom;
    MRV_SetViewSize(cols, rows);
    MRV_SetScale(zoom, 1.0f);
    std::vector<uint8_t> v(static_cast<size_t>(cols) * 3 * rows, 0xAB);
    MRV_Render(v.data(), cols * 3, x0, 0, w, kH);
    return v;
}

TEST_F(WideBlocks, ViewMatchesThePlainLoopForEveryMode) {
    if (wideLevels().empty()) GTEST_SKIP() << "no AVX2 on this processor";
    for (int32_t mode = 0; mode < 42; ++mode)
        for (uint16_t opacity : {uint16_t{256}, uint16_t{254}, uint16_t{0}}) {
            buildPicture(mode, opacity);
            struct Case {
                int32_t x0, w, zoom;
            };
            // 1:1 from column 0 and from an odd left edge, and magnified.
            for (const Case c : {Case{0, kW, 1}, Case{3, kW - 3, 1}, Case{5, 41, 2}}) {
                const std::vector<uint8_t> plain = renderAt(mrv::SimdLevel::Plain, c.x0, c.w, c.zoom);
                for (mrv::SimdLevel level : wideLevels())
                    ASSERT_EQ(renderAt(level, c.x0, c.w, c.zoom), plain)
                        << "level " << static_cast<int>(level) << " mode " << mode << " opacity " << opacity
                        << " x0 " << c.x0 << " zoom " << c.zoom;
            }
        }
}

// A reduced view (scale above the zoom) samples canvas columns and rows.
// Its display is trunc(w / scale) x trunc(h / scale) pixels.
std::vector<uint8_t> renderReduced(mrv::SimdLevel level, float scale, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    mrv::setActiveSimdLevel(level);
    const int32_t cols = static_cast<int32_t>(static_cast<float>(w) / scale);
    const int32_t rows = static_cast<int32_t>(static_cast<float>(h) / scale);
    MRV_SetViewSize(cols, rows);
    MRV_SetScale(1, scale);
    std::vector<uint8_t> v(static_cast<size_t>(cols) * 3 * rows, 0xAB);
    MRV_Render(v.data(), cols * 3, x0, y0, w, h);
    return v;
}

struct ReducedCase {
    float scale;
    int32_t x0, y0, w, h;
};

// 1371 columns: the narrow layers end at columns 768 and 520, inside every
// one of these views. Displays of 548, 1050, 681 and 359 columns: one to
// three tiles, with last blocks of 4, 10, 9 and 7 columns (of sixteen).
constexpr int32_t kReducedW = 1371;
constexpr ReducedCase kReducedCases[] = {
    {2.5f, 0, 0, kReducedW, 24},
    {1.3f, 5, 3, kReducedW - 5, 21},
    {2.0f, 9, 1, kReducedW - 9, 23},
    {3.7f, 6, 2, 1330, 22},
};

TEST_F(WideBlocks, ReducedViewMatchesThePlainLoopForEveryMode) {
    if (wideLevels().empty()) GTEST_SKIP() << "no AVX2 on this processor";
    for (int32_t mode = 0; mode < 42; ++mode)
        for (uint16_t opacity : {uint16_t{256}, uint16_t{254}, uint16_t{0}}) {
            buildPicture(mode, opacity, kReducedW, 24);
            for (const ReducedCase& c : kReducedCases) {
                const std::vector<uint8_t> plain = renderReduced(mrv::SimdLevel::Plain, c.scale, c.x0, c.y0, c.w, c.h);
                for (mrv::SimdLevel level : wideLevels())
                    ASSERT_EQ(renderReduced(level, c.scale, c.x0, c.y0, c.w, c.h), plain)
                        << "level " << static_cast<int>(level) << " mode " << mode << " opacity " << opacity
                        << " scale " << c.scale << " x0 " << c.x0;
            }
        }
}

// Tracing (a layer 0 narrower and shorter than the canvas) and the overlay
// over a reduced view, on one worker and on two (rows enough to be split).
TEST_F(WideBlocks, ReducedViewWithTracingAndOverlayMatchesThePlainLoop) {
    if (wideLevels().empty()) GTEST_SKIP() << "no AVX2 on this processor";
    constexpr int32_t kTallH = 120;
    for (int32_t mode : {1, 3, 21}) {
        buildPicture(mode, 230, kReducedW, kTallH);
        ASSERT_EQ(MRV_CreateLayer(0, 900, 100), 1);
        fillHashed(0);
        fillSelection(kReducedW, kTallH);
        MRV_SetMaskOptions(255, 0, 0, 0, 0, 255, mode == 3 ? 1 : 0);
        struct Finish {
            int32_t tracing, overlay;
        };
        for (const Finish f : {Finish{1, 0}, Finish{0, 1}, Finish{1, 1}}) {
            MRV_SetTracingMode(f.tracing);
            MRV_EnableMask(f.overlay);
            MRV_DisplayMask(f.overlay);
            // At 1.3 from row 5 the overlay's row of display row 70 is
            // canvas row 96 (5 + trunc(70 * 1.3)) while the layers' sampled
            // row, stepped by adding 1.3 in single precision, is 95: the
            // overlay's squares follow its own row.
            for (const ReducedCase& c :
                 {ReducedCase{2.5f, 0, 0, kReducedW, kTallH}, ReducedCase{1.3f, 5, 5, kReducedW - 5, kTallH - 5}}) {
                mrv::setCompositingThreads(1);
                const std::vector<uint8_t> plain = renderReduced(mrv::SimdLevel::Plain, c.scale, c.x0, c.y0, c.w, c.h);
                for (int32_t threads : {1, 2}) {
                    mrv::setCompositingThreads(threads);
                    for (mrv::SimdLevel level : wideLevels())
                        ASSERT_EQ(renderReduced(level, c.scale, c.x0, c.y0, c.w, c.h), plain)
                            << "level " << static_cast<int>(level) << " mode " << mode << " tracing " << f.tracing
                            << " overlay " << f.overlay << " scale " << c.scale << " threads " << threads;
                }
            }
        }
    }
}

// Tracing and the overlay, at 1:1 (where a fully selected pixel skips the
// overlay) and magnified, with the overlay at half and at full strength.
TEST_F(WideBlocks, ViewWithTracingAndOverlayMatchesThePlainLoop) {
    if (wideLevels().empty()) GTEST_SKIP() << "no AVX2 on this processor";
    buildPicture(1, 200);
    ASSERT_EQ(MRV_CreateLayer(0, 100, kH), 1);
    fillHashed(0);
    MRV_SetTracingMode(1);
    fillSelection(kW, kH);
    MRV_EnableMask(1);
    MRV_DisplayMask(1);
    for (int32_t fullStrength : {0, 1}) {
        MRV_SetMaskOptions(255, 0, 0, 0, 0, 255, fullStrength);
        for (int32_t zoom : {1, 2}) {
            const std::vector<uint8_t> plain = renderAt(mrv::SimdLevel::Plain, 3, kW - 3, zoom);
            for (mrv::SimdLevel level : wideLevels())
                ASSERT_EQ(renderAt(level, 3, kW - 3, zoom), plain)
                    << "level " << static_cast<int>(level) << " full strength " << fullStrength << " zoom " << zoom;
        }
    }
}

// The kernel on rows of 1 to 37 pixels, so that every tail length of a
// block of sixteen occurs, with each flag the merges pass.
TEST_F(WideBlocks, KernelMatchesThePlainLoopOnEveryTail) {
    if (wideLevels().empty()) GTEST_SKIP() << "no AVX2 on this processor";
    constexpr int32_t kRowPixels = 37, kRows = 3;
    std::vector<uint16_t> src(kRowPixels * kRows * 4), dst(src.size()), mask(src.size());
    for (int32_t y = 0; y < kRows; ++y)
        for (int32_t x = 0; x < kRowPixels; ++x)
            for (int i = 0; i < 4; ++i) {
                const size_t k = static_cast<size_t>((y * kRowPixels + x) * 4 + i);
                src[k] = hashedPixel(2, x, y)[i];
                dst[k] = hashedPixel(5, x, y)[i];
                mask[k] = hashedPixel(8, x, y)[i];
            }
    for (int32_t mode = 0; mode < 42; ++mode)
        for (int32_t width : {1, 7, 15, 16, 17, 31, 33, 37})
            for (int32_t opacity : {256, 254, 0})
                for (uint8_t keep : {0, 1})
                    for (uint8_t same : {0, 1})
                        for (bool masked : {false, true}) {
                            auto run = [&](mrv::SimdLevel level) {
                                mrv::setActiveSimdLevel(level);
                                std::vector<uint16_t> out = dst;
                                mrv::blendKernel(src.data(), 0, 0, width, kRows, kRowPixels * 4,
                                                 masked ? mask.data() : nullptr, out.data(), 0, 0, kRowPixels * 4, mode,
                                                 masked ? mrv::kMaskModeApply : 0, opacity, keep, same);
                                return out;
                            };
                            const std::vector<uint16_t> plain = run(mrv::SimdLevel::Plain);
                            for (mrv::SimdLevel level : wideLevels())
                                ASSERT_EQ(run(level), plain)
                                    << "level " << static_cast<int>(level) << " mode " << mode << " width " << width
                                    << " opacity " << opacity << " keep " << int{keep} << " same " << int{same}
                                    << " masked " << masked;
                        }
}

// The flatten lays every layer over a band of rows before the next band.
// Against the whole rectangle cleared, the background copied and each layer
// merged in turn, with several bands, a rectangle reaching past the canvas
// and layers of other sizes, on one and two workers and at every level.
TEST_F(WideBlocks, FlattenInBandsMatchesLayerByLayerMerges) {
    constexpr int32_t w = 600, h = 150;  // 256 KiB bands of 600 pixels: 54 rows
    makeCanvas(w, h);
    fillHashed(1);
    MRV_SetLayerOptions(1, 1, 0, 100, "Normal");
    const char* modes[] = {"Normal", "Multiply", "Layer Mask", "Overlay", "Alpha Normal"};
    for (int32_t n = 2; n <= 6; ++n) {
        ASSERT_EQ(MRV_CreateLayer(n, n == 4 ? w : w - 40 * n, n == 5 ? 90 : h), 1);
        MRV_SetLayerOptions(n, 1, 0, 50 + 10 * n, modes[n - 2]);
        fillHashed(n);
    }
    struct Rect {
        int32_t x, y, w, h;
    };
    for (const Rect r : {Rect{0, 0, w, h}, Rect{7, 11, 590, 139}, Rect{-3, 120, 100, 60}}) {
        const size_t size = static_cast<size_t>(r.w) * r.h * 4;
        // Layer 1 copied verbatim where it lies inside the rectangle.
        std::vector<uint16_t> expected(size, 0);
        for (int32_t j = 0; j < r.h; ++j)
            for (int32_t i = 0; i < r.w; ++i) {
                const int32_t x = r.x + i, y = r.y + j;
                if (x >= 0 && y >= 0 && x < w && y < h)
                    std::memcpy(&expected[(static_cast<size_t>(j) * r.w + i) * 4], pixelAt(1, x, y), 8);
            }
        mrv::setActiveSimdLevel(mrv::SimdLevel::Plain);
        mrv::setCompositingThreads(1);
        for (int32_t n = 2; n <= 6; ++n) mrv::mergeLayerIntoRect(n, expected.data(), r.x, r.y, r.w, r.h);
        for (int32_t threads : {1, 2})
            for (mrv::SimdLevel level : {mrv::SimdLevel::Plain, mrv::SimdLevel::Avx2, mrv::SimdLevel::Avx512}) {
                if (level > mrv::supportedSimdLevel()) continue;
                mrv::setActiveSimdLevel(level);
                mrv::setCompositingThreads(threads);
                std::vector<uint16_t> out(size, 0x5A5A);
                mrv::mergeRect(out.data(), r.x, r.y, r.w, r.h);
                ASSERT_EQ(out, expected) << "threads " << threads << " level " << static_cast<int>(level) << " rect "
                                         << r.x << "," << r.y << " " << r.w << "x" << r.h;
            }
    }
}

}  // namespace
