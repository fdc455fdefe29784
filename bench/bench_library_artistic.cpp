// The heavier artistic library effects through the whole MRV_IPLImageProcess
// entry on a 4000 x 3000 canvas with the working buffers allocated and mid
// sliders: "Surface Blur" (bilateral, radius 10, colour deviation 12.5),
// "Oil Paint" (radius 7, 127 intensity bins), and for scale "Emboss" and
// "Crackle". Wall time is the figure that counts (UseRealTime); CPU time is
// of the whole process (OpenCV may use a second thread).
#include <benchmark/benchmark.h>
#include <morvane/morvane.h>

#include <cstdint>
#include <vector>

#include "bench_main.h"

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
            p[0] = static_cast<uint8_t>(x * 255 / kW + ((s >> 16) & 15));
            p[1] = static_cast<uint8_t>(y * 255 / kH + ((s >> 20) & 7));
            p[2] = static_cast<uint8_t>(((x / 40 + y / 40) & 1) ? 200 : 60);
            p[3] = 255;
        }
    MRV_LoadRGBA32Layer(px.data(), kW * 4, 1, 0, 0, kW, kH, 0);
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer32();
}

void runEffect(benchmark::State& state, const char* name) {
    ensureCanvas();
    for (auto _ : state)
        MRV_IPLImageProcess(0, name, 1, 500, 500, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
}

void BM_EntrySurfaceBlur(benchmark::State& state) { runEffect(state, "Surface Blur"); }
BENCHMARK(BM_EntrySurfaceBlur)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_EntryOilPaint(benchmark::State& state) { runEffect(state, "Oil Paint"); }
BENCHMARK(BM_EntryOilPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_EntryEmboss(benchmark::State& state) { runEffect(state, "Emboss"); }
BENCHMARK(BM_EntryEmboss)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_EntryCrackle(benchmark::State& state) { runEffect(state, "Crackle"); }
BENCHMARK(BM_EntryCrackle)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) { return mrv::bench::runBenchmarks(argc, argv); }
