// Geometric catalogue effects on a 4000 x 3000 canvas through the whole entry
// (Refresh, premultiply, the transform or warp, unpremultiply, Load):
// "Ripple" (a remap with a per-pixel ripple mapping) and "Perspective" (a
// perspective polygon warp), beside the yardstick OpenCV GaussianBlur of
// sigma 10 on a 4000 x 3000 RGBA8 picture on one and on two threads.
// Wall time (UseRealTime); the CPU column is the whole process.
#include <benchmark/benchmark.h>
#include <morvane/morvane.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

constexpr int32_t kW = 4000, kH = 3000;

void ensureCanvas() {
    static bool made = false;
    if (made) return;
    made = true;
    MRV_CreateImage(nullptr, kW, kH, 64, 0);
    MRV_CreateLayer(1, kW, kH);
    MRV_SetLayerOptions(1, 1, 0, 100, "Normal");
    MRV_SetLayer(1);
    std::vector<uint8_t> px(static_cast<size_t>(kW) * kH * 4);
    uint32_t s = 7;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            s = s * 214013u + 2531011u;
            uint8_t* p = &px[(static_cast<size_t>(y) * kW + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / kW + ((s >> 16) & 7));
            p[1] = static_cast<uint8_t>(y * 255 / kH);
            p[2] = static_cast<uint8_t>((x / 40 + y / 40) % 2 ? 200 : 60);
            p[3] = static_cast<uint8_t>(x < kW / 8 ? 128 : 255);
        }
    MRV_LoadRGBA32Layer(px.data(), kW * 4, 1, 0, 0, kW, kH, 0);
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer32();
}

void runEffect(benchmark::State& state, const char* name, const int32_t (&s)[6]) {
    ensureCanvas();
    for (auto _ : state)
        MRV_IPLImageProcess(0, name, 1, s[0], s[1], s[2], s[3], s[4], s[5], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
}

// Radius half the long side (2000), wavelength 50, amplitude 50 pixels, centred.
void BM_Ripple(benchmark::State& state) { runEffect(state, "Ripple", {500, 500, 500, 500, 500, 500}); }
BENCHMARK(BM_Ripple)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);

// Top and bottom narrowed differently, left side raised: a real perspective.
void BM_Perspective(benchmark::State& state) { runEffect(state, "Perspective", {300, 400, 500, 600, 500, 500}); }
BENCHMARK(BM_Perspective)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);

void BM_YardstickOpenCvGaussianSigma10(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const int previous = cv::getNumThreads();
    cv::setNumThreads(threads);
    cv::Mat in(kH, kW, CV_8UC4), out;
    cv::randu(in, 0, 255);
    for (auto _ : state) cv::GaussianBlur(in, out, cv::Size(0, 0), 10.0, 10.0);
    cv::setNumThreads(previous);
}
BENCHMARK(BM_YardstickOpenCvGaussianSigma10)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
