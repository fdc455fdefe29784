// Generators on a 4000 x 3000 canvas: "Plasma" through the whole catalogue
// entry (Refresh, red and blue exchanged, diamond-square on a 4096 grid read
// bilinearly and painted, exchanged back, Load through the selection), the
// plasma effect alone on an 8-bit buffer, "Fractal Plasma", "Lines" and a
// 256 x 256 texture script from the library. Beside them memcpy of the same
// 48 MB. CPU times are of the whole process.
#include <benchmark/benchmark.h>
#include <morvane/morvane.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/effect_script/effect_script.h"

namespace {

constexpr int32_t kW = 4000, kH = 3000;
constexpr size_t kBytes = static_cast<size_t>(kW) * kH * 4;

void ensureCanvas() {
    static bool made = false;
    if (made) return;
    made = true;
    MRV_CreateImage(nullptr, kW, kH, 64, 0);
    MRV_CreateLayer(1, kW, kH);
    MRV_SetLayerOptions(1, 1, 0, 100, "Normal");
    MRV_SetLayer(1);
    std::vector<uint8_t> px(kBytes);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * kW + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / kW);
            p[1] = static_cast<uint8_t>(y * 255 / kH);
            p[2] = 90;
            p[3] = 255;
        }
    MRV_LoadRGBA32Layer(px.data(), kW * 4, 1, 0, 0, kW, kH, 0);
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer32();
}

void run(const char* name, int32_t seed) {
    MRV_IPLImageProcess(0, name, seed, 500, 500, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
}

void BM_Memcpy48MB(benchmark::State& state) {
    std::vector<uint8_t> a(kBytes, 1), b(kBytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kBytes);
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_Memcpy48MB)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_PlasmaEntry(benchmark::State& state) {
    ensureCanvas();
    int32_t seed = 1;
    for (auto _ : state) run("Plasma", seed++);
}
BENCHMARK(BM_PlasmaEntry)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_PlasmaEffectOnly(benchmark::State& state) {
    std::vector<uint8_t> img(kBytes, 128);
    int32_t slots[10] = {1, 250, 255, 255, 255, 0, 0, 0, 12, 0};  // slots 3..12
    for (auto _ : state) {
        ++slots[0];
        mrv::platform::applyEffect(5, slots, 10, img.data(), kW, kH);
    }
}
BENCHMARK(BM_PlasmaEffectOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_FractalPlasmaEntry(benchmark::State& state) {
    ensureCanvas();
    int32_t seed = 1;
    for (auto _ : state) run("Fractal Plasma", seed++);
}
BENCHMARK(BM_FractalPlasmaEntry)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_LinesEntry(benchmark::State& state) {
    ensureCanvas();
    int32_t seed = 1;
    for (auto _ : state) run("Lines", seed++);
}
BENCHMARK(BM_LinesEntry)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_TextureScriptBricks(benchmark::State& state) {
    // The data folder sits beside this file's folder in the source tree.
    std::string path = __FILE__;
    path = path.substr(0, path.rfind('/')) + "/../data/textures/surface/bricks.mfx";
    std::vector<uint8_t> img(256 * 256 * 4);
    if (!mrv::platform::renderScript(path.c_str(), img.data(), 256, 256)) state.SkipWithError("script not found");
    for (auto _ : state) benchmark::DoNotOptimize(mrv::platform::renderScript(path.c_str(), img.data(), 256, 256));
}
BENCHMARK(BM_TextureScriptBricks)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
