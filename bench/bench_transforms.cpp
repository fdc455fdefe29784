// Whole-picture transforms on an 8-layer 4000 x 3000 picture and flood fills
// of a 4000 x 3000 region, each beside memcpy of the same 48 MB (one layer as
// RGBA32) measured in the same run. Per-layer cost of a transform = its time
// / 8; compare that with BM_Memcpy48MB. The mirrors and turns may use both
// cores, so CPU time is the whole process's (every thread), wall time is real.
#include <benchmark/benchmark.h>
#include <morvane/morvane.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/picture_transforms.h"
#include "platform/imaging/regions.h"
#include "platform/imaging/transforms.h"

namespace {

constexpr int32_t kW = 4000, kH = 3000, kLayers = 8;
constexpr size_t kBytes32 = size_t{kW} * kH * 4;  // 48 MB

void BM_Memcpy48MB(benchmark::State& state) {
    std::vector<uint8_t> a(kBytes32, 1), b(kBytes32, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kBytes32);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes32);
}
BENCHMARK(BM_Memcpy48MB)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// Eight layers of varied opaque content.
void makePicture() {
    MRV_CreateImage(nullptr, kW, kH, 16, 0);
    std::vector<uint8_t> row(size_t{kW} * 4 * kH);
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    for (int32_t n = 1; n <= kLayers; ++n) {
        MRV_CreateLayer(n, kW, kH);
        MRV_LoadRGBA32Layer(row.data(), kW * 4, n, 0, 0, kW, kH, 0);
    }
    MRV_SetLayer(1);
}

template <void (*Transform)()>
void BM_Transform8Layers(benchmark::State& state) {
    makePicture();
    for (auto _ : state) {
        Transform();
        benchmark::ClobberMemory();
    }
    state.counters["layers"] = kLayers;
    MRV_DeleteImage();
}
void flipH() { MRV_IPLFlipHorizontal(); }
void flipV() { MRV_IPLFlipVertical(); }
void turnLeft() { MRV_IPLRotateLeft(); }  // each layer turns at its own size; no MRV_NewSize needed
void turnRight() { MRV_IPLRotateRight(); }
void cropAll() { MRV_IPLCrop(0, 0, kW, kH); }  // the whole canvas: a full-size cut every time
BENCHMARK_TEMPLATE(BM_Transform8Layers, flipH)->Name("BM_FlipHorizontal_8x4000x3000")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Transform8Layers, flipV)->Name("BM_FlipVertical_8x4000x3000")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Transform8Layers, turnLeft)->Name("BM_RotateLeft_8x4000x3000")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Transform8Layers, turnRight)->Name("BM_RotateRight_8x4000x3000")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Transform8Layers, cropAll)->Name("BM_Crop_8x4000x3000")->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The platform's 4-byte operations on one 48 MB RGBA32 picture.
void BM_PlatformFlipHorizontalRGBA32(benchmark::State& state) {
    std::vector<uint8_t> img(kBytes32, 3);
    for (auto _ : state) mrv::platform::flipHorizontal(img.data(), kW, kH, 4, kW * 4);
}
BENCHMARK(BM_PlatformFlipHorizontalRGBA32)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_PlatformQuickRotateRGBA32(benchmark::State& state) {
    std::vector<uint8_t> src(kBytes32, 3), dst(kBytes32, 4);
    for (auto _ : state) mrv::platform::quickRotate(src.data(), kW, kH, kW * 4, dst.data(), kH * 4, 4, mrv::platform::kTurnLeft);
}
BENCHMARK(BM_PlatformQuickRotateRGBA32)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// One layer's worth at 8 bytes a pixel (96 MB): the turn alone, and the
// 8-bit round trip pass alone, to see where a layer's turn spends its time.
void BM_PlatformQuickRotateRGBA64(benchmark::State& state) {
    std::vector<uint8_t> src(kBytes32 * 2, 3), dst(kBytes32 * 2, 4);
    for (auto _ : state) mrv::platform::quickRotate(src.data(), kW, kH, kW * 8, dst.data(), kH * 8, 8, mrv::platform::kTurnLeft);
}
BENCHMARK(BM_PlatformQuickRotateRGBA64)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_RoundTripRGBA64(benchmark::State& state) {
    std::vector<uint16_t> px(size_t{kW} * kH * 4, 0x1234);
    for (auto _ : state) {
        for (int32_t y = 0; y < kH; ++y) mrv::roundTripRow8(px.data() + size_t{y} * kW * 4, kW);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RoundTripRGBA64)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The flood alone: one 4000 x 3000 region of one colour, repainted each time.
void BM_PlatformFloodFill4000x3000(benchmark::State& state) {
    std::vector<uint8_t> img(kBytes32, 50);
    uint32_t colour = 0;
    for (auto _ : state) {
        colour ^= 1;  // alternate so every pass paints
        mrv::platform::floodFillColour(img.data(), kW, kH, kW * 4, kW / 2, kH / 2, colour, 0x10, mrv::platform::kConnect4);
    }
}
BENCHMARK(BM_PlatformFloodFill4000x3000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The whole export on a one-colour 4000 x 3000 layer: working copy, marker
// search, flood, replacement and the weighted load back into the layer.
void BM_FloodFillPaintConnected4000x3000(benchmark::State& state) {
    MRV_CreateImage(nullptr, kW, kH, 16, 0);
    MRV_CreateLayer(1, kW, kH);
    MRV_CreateLayer(2, kW, kH);
    MRV_SetLayer(2);
    MRV_Clear(40, 40, 40, 255);
    int32_t c = 0;
    for (auto _ : state) {
        c ^= 1;
        MRV_IPLFloodFill(c, 40, 40, kW / 2, kH / 2, 1000, "Paint Connected");
    }
    MRV_DeleteImage();
}
BENCHMARK(BM_FloodFillPaintConnected4000x3000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_WandConnected4000x3000(benchmark::State& state) {
    MRV_CreateImage(nullptr, kW, kH, 16, 0);
    MRV_CreateLayer(1, kW, kH);
    MRV_CreateLayer(2, kW, kH);
    MRV_SetLayer(2);
    MRV_Clear(40, 40, 40, 255);
    for (auto _ : state) MRV_IPLMaskWand(kW / 2, kH / 2, 1000, 100, "Connected");
    MRV_DeleteImage();
}
BENCHMARK(BM_WandConnected4000x3000)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
