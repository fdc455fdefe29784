// What progress reports cost. Three figures:
// - one tick inside an operation with a callback set (the call every loop
//   makes per band of rows, per row or per seam; it reports only when 50 ms
//   have passed since the last report);
// - a long catalogue effect ("Smart Blur" on a 2000 x 1500 layer) without a
//   callback and with one that only counts its calls;
// - a resize of two 2000 x 1500 layers to 3000 x 2250 ("Bicubic") the same
//   two ways.
// The machine is shared, so inside each repetition the two ways run back to
// back (in alternating order) and overhead_pct compares them; medians over
// the repetitions. Wall and CPU time (this process, every thread) of each.
#include <benchmark/benchmark.h>
#include <morvane/morvane.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "core/progress.h"

namespace {

constexpr int32_t kW = 2000, kH = 1500;
constexpr int kRepetitions = 9;

std::vector<uint8_t> noise() {
    std::vector<uint8_t> p(static_cast<size_t>(kW) * kH * 4);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    return p;
}

void makeCanvas(int32_t layers) {
    static const std::vector<uint8_t> p = noise();
    MRV_CreateImage(nullptr, kW, kH, 16, 0);
    for (int32_t n = 1; n <= layers; ++n) {
        MRV_CreateLayer(n, kW, kH);
        MRV_SetLayerOptions(n, 1, 0, 100, "Normal");
        MRV_LoadRGBA32Layer(p.data(), kW * 4, n, 0, 0, kW, kH, 0);
    }
    MRV_SetLayer(1);
}

int32_t countCalls(const char*, int32_t, void* user) {
    ++*static_cast<int64_t*>(user);
    return 0;
}

double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

struct Times {
    double wallMs = 0, cpuMs = 0;
};

template <class Work>
Times measure(Work&& work) {
    const double cpu0 = cpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const auto t1 = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(t1 - t0).count(), cpuMs() - cpu0};
}

// setup() makes the picture (not timed), run() is the operation.
template <class Setup, class Run>
void compare(benchmark::State& state, Setup&& setup, Run&& run) {
    int64_t calls = 0;
    // Each repetition is a fresh call with one iteration: the turn lives
    // across calls so that the order of the two runs alternates between
    // repetitions instead of always timing the callback second.
    static int turn = 0;
    for (auto _ : state) {
        Times without, with;
        for (int k = 0; k < 2; ++k) {
            const bool withCallback = (k + turn) % 2 == 1;
            setup();
            MRV_SetProgressCallback(withCallback ? countCalls : nullptr, &calls);
            (withCallback ? with : without) = measure(run);
            MRV_SetProgressCallback(nullptr, nullptr);
            MRV_DeleteImage();
        }
        ++turn;
        state.counters["without_ms"] = without.wallMs;
        state.counters["with_ms"] = with.wallMs;
        state.counters["without_cpu_ms"] = without.cpuMs;
        state.counters["with_cpu_ms"] = with.cpuMs;
        state.counters["overhead_pct"] = (with.wallMs / without.wallMs - 1.0) * 100.0;
        state.counters["cpu_overhead_pct"] = (with.cpuMs / without.cpuMs - 1.0) * 100.0;
        state.SetIterationTime((without.wallMs + with.wallMs) / 1e3);
    }
    state.counters["callbacks_per_run"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
}

void BM_EffectCallbackCost(benchmark::State& state) {
    compare(
        state, [] {
            makeCanvas(1);
            MRV_IPLAllocSrcBuffer32();
            MRV_IPLAllocDstBuffer32();
        },
        [] {
            benchmark::DoNotOptimize(MRV_IPLImageProcess(0, "Smart Blur", 1, 600, 500, 500, 500, 500, 500, 0, 0, 0,
                                                         0, 0, 0, 0, 0, 0, 0, 0, ""));
        });
}

void BM_ResizeCallbackCost(benchmark::State& state) {
    compare(state, [] { makeCanvas(2); }, [] { MRV_IPLResize(kW * 3 / 2, kH * 3 / 2, "Bicubic"); });
}

// One tick inside an open operation with a callback set; most are not due.
void BM_ProgressTick(benchmark::State& state) {
    int64_t calls = 0;
    mrv::setProgressCallback(countCalls, &calls);
    {
        mrv::ProgressScope scope("tick");
        int64_t i = 0;
        for (auto _ : state) benchmark::DoNotOptimize(mrv::progressTick(++i, int64_t{1} << 40));
    }
    mrv::setProgressCallback(nullptr, nullptr);
}

}  // namespace

BENCHMARK(BM_ProgressTick);
BENCHMARK(BM_EffectCallbackCost)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->DisplayAggregatesOnly(true);
BENCHMARK(BM_ResizeCallbackCost)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->DisplayAggregatesOnly(true);

BENCHMARK_MAIN();
