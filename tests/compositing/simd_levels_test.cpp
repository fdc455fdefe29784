// The AVX2 and AVX-512 copies of the view and merge loops against the plain
// ones: the same pictures rendered and merged at every vector level this
// processor has must give the same bytes. Each picture holds one blend mode
// over partly covered layers, so every branch of the per-pixel rules (empty
// accumulator, opaque copy, nothing left, the formula table) occurs inside
// the same four-pixel blocks, at full and reduced opacity, with and without
// a layer mask, over an opaque and over a hidden background.
#include <vector>

#include "compositing/merges.h"
#include "compositing/simd_isa.h"
#include "fixture.h"

using namespace mrvtest;

namespace {

constexpr int32_t kW = 37, kH = 6;  // 37 columns: whole blocks of four and a tail

// A pixel of layer n at (x, y): alphas 0, 65535 and in between, in runs that
// sometimes fill a block of four and sometimes split one.
Px patternPixel(int32_t n, int32_t x, int32_t y) {
    const uint32_t h = (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y + 7 * n) * 40503u);
    const uint32_t run = ((x + n) / 3 + y) % 5;
    const uint16_t a = run == 0 ? 0 : run == 1 ? 65535 : run == 2 ? 65280 : static_cast<uint16_t>(h >> 9);
    return {static_cast<uint16_t>(h), static_cast<uint16_t>(h >> 7), static_cast<uint16_t>(h >> 13), a};
}

void fillPattern(int32_t n) {
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) setPixel(n, x, y, patternPixel(n, x, y));
}

// Background, a Normal layer, the layer of `mode` with the given opacity, and
// a Layer Mask above it when asked; a stroke on the current layer.
void buildPicture(int32_t mode, uint16_t opacity, bool masked, bool background) {
    makeCanvas(kW, kH);
    fillPattern(1);
    MRV_SetLayerOptions(1, background ? 1 : 0, 0, 100, "Normal");
    addLayer(2, "Normal");
    fillPattern(2);
    addLayer(3, "Normal");
    fillPattern(3);
    mrv::LayerSlot& s = mrv::engine().core.layers[3];
    s.blendMode = static_cast<uint8_t>(mode);
    s.opacity = opacity;
    if (masked) {
        addLayer(4, "Layer Mask");
        fillPattern(4);
    }
    MRV_SetLayer(2);
    MRV_CreatePaintLayer(70, "Normal");
    mrv::LayerSlot& paint = mrv::engine().core.paintLayer;
    for (int32_t y = 1; y < 4; ++y)
        for (int32_t x = 3; x < 30; ++x) {
            uint16_t* p = paint.pixels + static_cast<size_t>(y) * paint.stride + static_cast<size_t>(x) * 4;
            p[0] = 50000;
            p[1] = static_cast<uint16_t>(x * 2000);
            p[3] = static_cast<uint16_t>(x * 2100);
        }
}

std::vector<uint8_t> renderAt(mrv::SimdLevel level) {
    mrv::setActiveSimdLevel(level);
    std::vector<uint8_t> v(static_cast<size_t>(kW) * 3 * kH, 0xAB);
    MRV_Render(v.data(), kW * 3, 0, 0, kW, kH);
    return v;
}

std::vector<uint16_t> mergeAt(mrv::SimdLevel level) {
    mrv::setActiveSimdLevel(level);
    std::vector<uint16_t> v(static_cast<size_t>(kW) * kH * 4, 0x5A5A);
    mrv::mergeRect(v.data(), 0, 0, kW, kH);
    return v;
}

class SimdLevels : public ::testing::Test {
protected:
    void TearDown() override { mrv::setActiveSimdLevel(mrv::supportedSimdLevel()); }
};

TEST_F(SimdLevels, ViewAndMergeMatchThePlainLoopsForEveryMode) {
    if (wideLevels().empty()) GTEST_SKIP() << "no AVX2 on this processor";
    MRV_SetViewSize(kW, kH);
    MRV_SetScale(1, 1.0f);
    for (int32_t mode = 0; mode < 42; ++mode)
        for (uint16_t opacity : {uint16_t{256}, uint16_t{140}})
            for (bool masked : {false, true})
                for (bool background : {true, false}) {
                    buildPicture(mode, opacity, masked, background);
                    MRV_SetViewSize(kW, kH);
                    MRV_SetScale(1, 1.0f);
                    const std::vector<uint8_t> plainView = renderAt(mrv::SimdLevel::Plain);
                    const std::vector<uint16_t> plainMerge = mergeAt(mrv::SimdLevel::Plain);
                    for (mrv::SimdLevel level : wideLevels()) {
                        ASSERT_EQ(renderAt(level), plainView)
                            << "view, level " << static_cast<int>(level) << " mode " << mode << " opacity " << opacity
                            << " masked " << masked << " background " << background;
                        ASSERT_EQ(mergeAt(level), plainMerge)
                            << "merge, level " << static_cast<int>(level) << " mode " << mode << " opacity "
                            << opacity << " masked " << masked << " background " << background;
                    }
                }
}

// The kernel on its own, with the flags the merges pass: the same source
// composited at every level onto the same destination.
TEST_F(SimdLevels, BlendKernelMatchesThePlainLoopWithEveryFlag) {
    if (wideLevels().empty()) GTEST_SKIP() << "no AVX2 on this processor";
    std::vector<uint16_t> src(kW * kH * 4), dst(kW * kH * 4), mask(kW * kH * 4);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            for (int i = 0; i < 4; ++i) {
                src[(y * kW + x) * 4 + i] = patternPixel(2, x, y)[i];
                dst[(y * kW + x) * 4 + i] = patternPixel(5, x, y)[i];
                mask[(y * kW + x) * 4 + i] = patternPixel(9, x, y)[i];
            }
    for (int32_t mode = 0; mode < 42; ++mode)
        for (int32_t opacity : {256, 100})
            for (uint8_t keep : {0, 1})
                for (uint8_t same : {0, 1})
                    for (bool masked : {false, true}) {
                        auto run = [&](mrv::SimdLevel level) {
                            mrv::setActiveSimdLevel(level);
                            std::vector<uint16_t> out = dst;
                            mrv::blendKernel(src.data(), 0, 0, kW, kH, kW * 4, masked ? mask.data() : nullptr,
                                             out.data(), 0, 0, kW * 4, mode, masked ? mrv::kMaskModeApply : 0,
                                             opacity, keep, same);
                            return out;
                        };
                        const std::vector<uint16_t> plain = run(mrv::SimdLevel::Plain);
                        for (mrv::SimdLevel level : wideLevels())
                            ASSERT_EQ(run(level), plain) << "level " << static_cast<int>(level) << " mode " << mode
                                                         << " opacity " << opacity << " keep " << int{keep} << " same "
                                                         << int{same} << " masked " << masked;
                    }
}

}  // namespace
