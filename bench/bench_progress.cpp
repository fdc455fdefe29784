// What the progress callback costs: one long catalogue effect ("Smart Blur"
// on a 2000 x 1500 layer) without a callback and with one that only counts
// its calls. Both runs take the same copy of the layer first (the way back
// for a cancel), so the difference is the reports alone.
#include <benchmark/benchmark.h>
#include <morvane/morvane.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kW = 2000, kH = 1500;

void makeCanvas() {
    MRV_CreateImage(nullptr, kW, kH, 16, 0);
    MRV_CreateLayer(1, kW, kH);
    MRV_SetLayer(1);
    std::vector<uint8_t> p(static_cast<size_t>(kW) * kH * 4);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    MRV_LoadRGBA32Layer(p.data(), kW * 4, 1, 0, 0, kW, kH, 0);
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer32();
}

int32_t countCalls(const char*, int32_t, void* user) {
    ++*static_cast<int64_t*>(user);
    return 0;
}

void runEffect(benchmark::State& state, bool withCallback) {
    makeCanvas();
    int64_t calls = 0;
    MRV_SetProgressCallback(withCallback ? countCalls : nullptr, &calls);
    for (auto _ : state)
        benchmark::DoNotOptimize(MRV_IPLImageProcess(0, "Smart Blur", 1, 600, 500, 500, 500, 500, 500, 0, 0, 0, 0,
                                                     0, 0, 0, 0, 0, 0, 0, ""));
    state.counters["callbacks_per_run"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
    MRV_SetProgressCallback(nullptr, nullptr);
    MRV_DeleteImage();
}

void BM_EffectWithoutCallback(benchmark::State& state) { runEffect(state, false); }
void BM_EffectWithCallback(benchmark::State& state) { runEffect(state, true); }

}  // namespace

BENCHMARK(BM_EffectWithoutCallback)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EffectWithCallback)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EffectWithoutCallback)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EffectWithCallback)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
