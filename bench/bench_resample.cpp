// Resampling, seam carving and a texture effect at the sizes a user feels,
// beside OpenCV's Lanczos resize (INTER_LANCZOS4) of the same RGBA8 picture
// measured in the same run, on one core and on two.
//
// - BM_Lanczos3_8bit_4000x3000_to_8000x6000/threads: the platform's filter
//   resize on an RGBA32 buffer, the figure to compare with
//   BM_OpenCV_Lanczos4_4000x3000_to_8000x6000/threads.
// - BM_IPLResize_*: the whole layer path of MRV_IPLResize on a one-layer
//   canvas (16-bit layer read as RGBA32, resized, loaded back at 16 bits).
// - BM_SeamCarve_1000x750_minus10pct: MRV_IPLSeamCarvingRGBA removing 100
//   columns of a 1000 x 750 picture.
// - BM_TexturizeBump_4000x3000: "Texturize Bump Material" with
//   data/paper_grain.mfx on a 4000 x 3000 layer.
// Wall time is the real figure (the resizers may use two threads); CPU time
// is the whole process's.
#include <benchmark/benchmark.h>
#include <morvane/morvane.h>

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench_main.h"
#include "platform/imaging/imaging.h"

namespace {

constexpr int32_t kW = 4000, kH = 3000;
constexpr int32_t kLanczos3 = 8;

std::vector<uint8_t> varied(int32_t w, int32_t h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            const uint32_t hash = static_cast<uint32_t>(x * 2654435761u ^ y * 40503u);
            p[0] = static_cast<uint8_t>(x * 255 / w);
            p[1] = static_cast<uint8_t>(y * 255 / h);
            p[2] = static_cast<uint8_t>(hash >> 24);
            p[3] = 255;
        }
    return px;
}

void BM_OpenCV_Lanczos4(benchmark::State& state) {
    cv::setNumThreads(static_cast<int>(state.range(0)));
    std::vector<uint8_t> src = varied(kW, kH);
    cv::Mat in(kH, kW, CV_8UC4, src.data());
    cv::Mat out(kH * 2, kW * 2, CV_8UC4);
    for (auto _ : state) {
        cv::resize(in, out, cv::Size(kW * 2, kH * 2), 0, 0, cv::INTER_LANCZOS4);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCV_Lanczos4)->Name("BM_OpenCV_Lanczos4_4000x3000_to_8000x6000")->Arg(1)->Arg(2)
    ->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Lanczos3_8bit(benchmark::State& state) {
    mrv::platform::setResampleThreads(static_cast<int32_t>(state.range(0)));
    std::vector<uint8_t> src = varied(kW, kH);
    std::vector<uint8_t> dst(static_cast<size_t>(kW) * 2 * kH * 2 * 4);
    for (auto _ : state) {
        mrv::platform::resizeFilterImage(src.data(), kW, kH, kW * 4, dst.data(), kW * 2, kH * 2, kW * 8, 4, kLanczos3);
        benchmark::DoNotOptimize(dst.data());
    }
    mrv::platform::setResampleThreads(0);
}
BENCHMARK(BM_Lanczos3_8bit)->Name("BM_Lanczos3_8bit_4000x3000_to_8000x6000")->Arg(1)->Arg(2)
    ->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void makeCanvas(int32_t w, int32_t h) {
    MRV_CreateImage(nullptr, w, h, 16, 0);
    MRV_CreateLayer(1, w, h);
    std::vector<uint8_t> px = varied(w, h);
    MRV_LoadRGBA32Layer(px.data(), w * 4, 1, 0, 0, w, h, 0);
    // The whole-picture operations visit layers up to the top layer number,
    // which a host's layer options set.
    MRV_SetLayerOptions(1, 1, 0, 100, "Normal");
    MRV_SetLayer(1);
}

// The layer path: each run starts again from a 4000 x 3000 canvas (not timed).
void BM_IPLResize(benchmark::State& state, const char* method, int32_t newW, int32_t newH) {
    for (auto _ : state) {
        state.PauseTiming();
        makeCanvas(kW, kH);
        state.ResumeTiming();
        MRV_IPLResize(newW, newH, method);
        state.PauseTiming();
        MRV_DeleteImage();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_IPLResize, Lanczos3_to_8000x6000, "Lanczos3", 8000, 6000)
    ->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IPLResize, Bicubic_to_8000x6000, "Bicubic", 8000, 6000)
    ->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IPLResize, AreaAverage_to_2000x1500, "Area Average", 2000, 1500)
    ->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SeamCarve(benchmark::State& state) {
    constexpr int32_t w = 1000, h = 750;
    for (auto _ : state) {
        state.PauseTiming();
        makeCanvas(w, h);
        state.ResumeTiming();
        MRV_IPLSeamCarvingRGBA(w - w / 10, h, 0);
        state.PauseTiming();
        MRV_DeleteImage();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SeamCarve)->Name("BM_SeamCarve_1000x750_minus10pct")->MeasureProcessCPUTime()->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// "Texturize Bump Material" with the shipped paper grain on a 4000 x 3000
// layer: render, tile, bump, blend.
void BM_TexturizeBump(benchmark::State& state) {
    makeCanvas(kW, kH);
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer32();
    const char* path = MORVANE_BENCH_DATA "/paper_grain.mfx";
    for (auto _ : state)
        MRV_IPLImageProcess(0, "Texturize Bump Material", 1, 800, 600, 500, 900, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0, 0, path);
    MRV_DeleteImage();
}
BENCHMARK(BM_TexturizeBump)->Name("BM_TexturizeBump_4000x3000")->MeasureProcessCPUTime()->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return mrv::bench::runBenchmarks(argc, argv); }
