// The twenty built-in filters on a 4000 x 3000 RGBA32 picture (48 MB), each
// run as the effects run them: from the source buffer into the destination
// (so every run includes the copy of the source), beside memcpy of the same
// 48 MB measured in the same run. "Time" is wall-clock, "CPU" the CPU time
// of the whole process (both threads where a pass splits), which stays
// comparable when the machine is shared and busy. A canvas of the same size
// exists so that "Mask Detail" has its MaskPlane; no layer is current, so
// "Line Art Cleaner" skips its layer load.
#include <benchmark/benchmark.h>
#include <morvane/morvane.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/builtin_filters.h"

namespace {

constexpr int32_t kW = 4000, kH = 3000;
constexpr size_t kBytes = size_t{kW} * kH * 4;

// Photo-like: smooth gradients, grain, and a grid of hard-edged blocks so the
// edge-aware and threshold filters find work.
const std::vector<uint8_t>& picture() {
    static std::vector<uint8_t> img = [] {
        std::vector<uint8_t> v(kBytes);
        uint32_t s = 99;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                s = s * 214013u + 2531011u;
                const int grain = static_cast<int>((s >> 16) & 15);
                const int block = ((x / 97) + (y / 61)) % 3 == 0 ? 90 : 0;
                uint8_t* p = &v[(static_cast<size_t>(y) * kW + x) * 4];
                p[0] = static_cast<uint8_t>((x * 160 / kW + grain + block) & 0xFF);
                p[1] = static_cast<uint8_t>((y * 160 / kH + grain) & 0xFF);
                p[2] = static_cast<uint8_t>(((x + y) * 127 / (kW + kH)) + grain + block / 2);
                p[3] = static_cast<uint8_t>(y < kH * 3 / 4 ? 255 : 0);
            }
        return v;
    }();
    return img;
}

struct Buffers {
    std::vector<uint8_t> src = picture();
    std::vector<uint8_t> dst = std::vector<uint8_t>(kBytes);
};

void BM_Memcpy48MB(benchmark::State& state) {
    Buffers b;
    for (auto _ : state) {
        std::memcpy(b.dst.data(), b.src.data(), kBytes);
        benchmark::DoNotOptimize(b.dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_Memcpy48MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

struct Run {
    const char* name;
    mrv::FilterSettings settings;
};

const Run kRuns[] = {
    {"Anti Alias", {{500, 500, 700, 700, 0, 0}, 0, {}}},
    {"Adaptive Blur", {{700, 500, 500, 0, 0, 0}, 0, {}}},
    {"Line Art Cleaner", {{500, 300, 0, 0, 0, 0}, 0, {}}},
    {"Basic Threshold", {{500, 0, 0, 0, 0, 0}, 0, {}}},
    {"Adjust Lab", {{550, 520, 480, 0, 0, 0}, 0, {}}},
    {"Detail Blur", {{100, 0, 0, 0, 0, 0}, 0, {}}},
    {"Value Blur", {{300, 600, 0, 0, 0, 0}, 0, {}}},
    {"Noise Reduction", {{500, 100, 0, 0, 0, 0}, 0, {}}},
    {"Noise Reduction RGB", {{500, 100, 500, 100, 500, 100}, 0, {}}},
    {"Hyper Contrast", {{300, 0, 0, 0, 0, 0}, 0, {}}},
    {"Bas Relief", {{500, 0, 0, 0, 0, 0}, 2, {}}},
    {"Grayscale", {{}, 0, {}}},
    {"Invert", {{}, 0, {}}},
    {"Vignette", {{0, 0, 0, 500, 400, 1000}, 0, {0, 1, 0, 0, 0, 0}}},
    {"Channel", {{}, 0, {1, 0, 0, 0, 0, 0}}},
    {"Reflection", {{500, 800, 500, 250, 0, 0}, 0, {}}},
    {"Fader", {{500, 250, 500, 1000, 0, 0}, 0, {0, 1, 1, 1, 0, 0}}},
    {"Borderize", {{300, 1000, 0, 0, 0, 0}, 0, {}}},
    {"Clamp", {{100, 200, 900, 950, 0, 0}, 0, {1, 1, 1, 1, 0, 0}}},
    {"Mask Detail", {{100, 500, 0, 0, 0, 0}, 0, {}}},
};

void BM_Filter(benchmark::State& state, const Run* run) {
    Buffers b;
    for (auto _ : state) {
        mrv::runBuiltInFilterOn(b.src.data(), b.dst.data(), kW, kH, run->name, 0, run->settings);
        benchmark::DoNotOptimize(b.dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}

const bool kRegistered = [] {
    for (const Run& r : kRuns)
        benchmark::RegisterBenchmark(("BM_Filter/" + std::string(r.name)).c_str(), BM_Filter, &r)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MeasureProcessCPUTime();
    return true;
}();

}  // namespace

int main(int argc, char** argv) {
    MRV_CreateImage(nullptr, kW, kH, 64, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    MRV_DeleteImage();
    return 0;
}
