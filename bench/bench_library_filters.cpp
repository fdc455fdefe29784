// Library filters on a 4000 x 3000 canvas through the whole entry
// (MRV_IPLImageProcess with the working buffers allocated): "Gaussian Blur"
// at slider 235 (sigma 235 * 0.1 * 0.4 + 0.6 = 10), "Median" at slider 500
// (a 21 x 21 window) and "Add Gaussian Noise" at slider 500; beside them, in
// the same run, the yardstick: OpenCV's GaussianBlur with sigma 10 on a
// 4000 x 3000 four-channel 8-bit picture on one core and on two. The
// entry's steps (Refresh, premultiply, the blur alone on one thread and on
// the default count, unpremultiply, Load) are timed alone to show which one
// costs. Time is wall clock, CPU the whole process's; each figure is the
// median of the repetitions.
#include <benchmark/benchmark.h>
#include <morvane/morvane.h>

#include <cstring>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/effect_steps.h"
#include "platform/imaging/effects.h"

namespace {

constexpr int32_t kW = 4000, kH = 3000;
constexpr size_t kBytes = static_cast<size_t>(kW) * kH * 4;
constexpr int kRepetitions = 7;

// A photo-like picture: smooth ramps with fine grain, a translucent strip.
std::vector<uint8_t> photo() {
    std::vector<uint8_t> px(kBytes);
    uint32_t s = 7;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            s = s * 214013u + 2531011u;
            uint8_t* p = &px[(static_cast<size_t>(y) * kW + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / kW + ((s >> 16) & 7));
            p[1] = static_cast<uint8_t>(y * 255 / kH);
            p[2] = static_cast<uint8_t>((x + y) * 127 / (kW + kH) + 60);
            p[3] = static_cast<uint8_t>(x < kW / 8 ? 128 : 255);
        }
    return px;
}

void ensureCanvas() {
    static bool made = false;
    if (made) return;
    made = true;
    MRV_CreateImage(nullptr, kW, kH, 64, 0);
    MRV_CreateLayer(1, kW, kH);
    MRV_SetLayerOptions(1, 1, 0, 100, "Normal");
    MRV_SetLayer(1);
    const std::vector<uint8_t> px = photo();
    MRV_LoadRGBA32Layer(px.data(), kW * 4, 1, 0, 0, kW, kH, 0);
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer32();
}

void runEntry(benchmark::State& state, const char* name, int32_t slider1) {
    ensureCanvas();
    for (auto _ : state)
        MRV_IPLImageProcess(0, name, 1234, slider1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
}

void BM_EntryGaussianBlur(benchmark::State& state) { runEntry(state, "Gaussian Blur", 235); }
BENCHMARK(BM_EntryGaussianBlur)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()
    ->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_EntryMedian(benchmark::State& state) { runEntry(state, "Median", 500); }
BENCHMARK(BM_EntryMedian)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()
    ->Repetitions(3)->Iterations(1)->ReportAggregatesOnly(true);

void BM_EntryAddGaussianNoise(benchmark::State& state) { runEntry(state, "Add Gaussian Noise", 500); }
BENCHMARK(BM_EntryAddGaussianNoise)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()
    ->Repetitions(3)->Iterations(1)->ReportAggregatesOnly(true);

// The yardstick, OpenCV's own Gaussian blur with its thread count set to
// state.range(0), restored afterwards.
void BM_OpenCVGaussianBlur(benchmark::State& state) {
    const std::vector<uint8_t> px = photo();
    const cv::Mat in(kH, kW, CV_8UC4, const_cast<uint8_t*>(px.data()));
    cv::Mat out;
    const int before = cv::getNumThreads();
    cv::setNumThreads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        cv::GaussianBlur(in, out, cv::Size(0, 0), 10.0, 10.0);
        benchmark::DoNotOptimize(out.data);
    }
    cv::setNumThreads(before);
}
BENCHMARK(BM_OpenCVGaussianBlur)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->MeasureProcessCPUTime()->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// The entry's steps alone.
void BM_StepRefresh(benchmark::State& state) {
    ensureCanvas();
    const mrv::effects::Workspace w = mrv::effects::workspace();
    for (auto _ : state) mrv::effects::refresh(w);
}
BENCHMARK(BM_StepRefresh)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()
    ->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_StepPremultiply(benchmark::State& state) {
    ensureCanvas();
    const mrv::effects::Workspace w = mrv::effects::workspace();
    mrv::effects::refresh(w);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(w.destination, w.source, kBytes);
        state.ResumeTiming();
        mrv::effects::premultiply(w, w.destination);
    }
}
BENCHMARK(BM_StepPremultiply)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()
    ->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

// The blur operation alone with state.range(0) threads (0: the default).
void BM_StepBlur(benchmark::State& state) {
    ensureCanvas();
    const mrv::effects::Workspace w = mrv::effects::workspace();
    mrv::platform::setImagingThreads(static_cast<int32_t>(state.range(0)));
    for (auto _ : state)
        mrv::platform::gaussianBlurImage(w.source, kW, kH, 4, kW * 4, w.destination, kW * 4, 10.0, 15);
    mrv::platform::setImagingThreads(0);
}
BENCHMARK(BM_StepBlur)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()
    ->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_StepUnpremultiply(benchmark::State& state) {
    ensureCanvas();
    const mrv::effects::Workspace w = mrv::effects::workspace();
    mrv::effects::refresh(w);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(w.destination, w.source, kBytes);
        mrv::effects::premultiply(w, w.destination);
        state.ResumeTiming();
        mrv::effects::unpremultiply(w, w.destination);
    }
}
BENCHMARK(BM_StepUnpremultiply)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()
    ->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_StepLoad(benchmark::State& state) {
    ensureCanvas();
    const mrv::effects::Workspace w = mrv::effects::workspace();
    mrv::effects::refresh(w);
    for (auto _ : state) mrv::effects::load(w, w.source);
}
BENCHMARK(BM_StepLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()
    ->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
