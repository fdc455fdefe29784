// Filter scripts: a per-pixel invert (read, compute and write every pixel
// through the host functions) run by MRV_LuaFilterRun on 1000 x 1000 and
// 4000 x 3000 working buffers, whole runs: state creation, the script, the
// write-back into the layer. The label names the Lua engine of this build
// (cmake -DMORVANE_LUA=lua5.1|luajit); "MP/s" is megapixels per second.
// Yardstick in the same run: memcpy of one working buffer's bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <morvane/morvane.h>

#include "scripting/script_runner.h"

namespace {

// data/filters/invert.lua
constexpr const char* kInvertScript = R"(
local half = 0.5 / 255
for y = 0, height - 1 do
  for x = 0, width - 1 do
    local r, g, b = get_rgb(x, y)
    set_rgb(x, y, 1 - r + half, 1 - g + half, 1 - b + half)
  end
end
)";

std::string scriptFile() {
    const std::string path = "/tmp/mrv_bench_invert_" + std::to_string(getpid()) + ".lua";
    std::ofstream(path) << kInvertScript;
    return path;
}

void setCanvas(int32_t w, int32_t h) {
    MRV_CreateImage(nullptr, w, h, 16, 0);
    MRV_CreateLayer(1, w, h);
    MRV_SetLayer(1);
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer32();
}

void BM_LuaInvert(benchmark::State& state) {
    const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    setCanvas(w, h);
    const std::string path = scriptFile();
    MRV_SetLastError("");
    for (auto _ : state) MRV_LuaFilterRun(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    if (std::strlen(MRV_GetLastError()) != 0) state.SkipWithError(MRV_GetLastError());
    state.SetLabel(mrv::scriptEngineName());
    state.counters["MP/s"] =
        benchmark::Counter(static_cast<double>(w) * h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    std::remove(path.c_str());
    MRV_DeleteImage();
}
BENCHMARK(BM_LuaInvert)->Args({1000, 1000})->Args({4000, 3000})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpyYardstick(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) * state.range(1) * 4;
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
    }
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(state.range(0)) * state.range(1) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MemcpyYardstick)->Args({1000, 1000})->Args({4000, 3000})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
