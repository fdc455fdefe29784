// Effect-script effects on a 4000 x 3000 canvas: "Twirl" through the whole
// catalogue entry (Refresh, the alpha pass, Refresh and premultiply, the
// colour pass, unpremultiply, Load: the twirl itself runs twice), with the
// sampler's threads at their default and on one thread; the twirl alone on an
// RGBA32 buffer; and "Maximum" (radius 13) and "Glass" through the entry.
// Times are wall clock (UseRealTime) with the process CPU time beside them.
#include <benchmark/benchmark.h>
#include <morvane/morvane.h>

#include <vector>

#include "bench_main.h"
#include "platform/effect_script/effect_script.h"
#include "platform/effect_script/warp_sampler.h"

namespace {

constexpr int32_t kW = 4000, kH = 3000;
constexpr size_t kBytes = static_cast<size_t>(kW) * kH * 4;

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

void runEntry(benchmark::State& state, const char* name, int32_t s1, int32_t s2, int32_t s3) {
    ensureCanvas();
    for (auto _ : state)
        benchmark::DoNotOptimize(MRV_IPLImageProcess(0, name, 1234, s1, s2, s3, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0,
                                                     0, 0, 0, 0, nullptr));
}

// Twirl: slider 1 = 700 turns the centre by trunc(70 x 7.2 - 360) = 144 degrees,
// radius 100 % (sliders 2 and 3 = 1000): the ellipse that fits the picture.
void BM_EntryTwirl(benchmark::State& state) {
    mrv::platform::setWarpThreads(static_cast<int32_t>(state.range(0)));
    runEntry(state, "Twirl", 700, 1000, 1000);
    mrv::platform::setWarpThreads(0);
}
BENCHMARK(BM_EntryTwirl)->Arg(0)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime()
    ->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TwirlAlone(benchmark::State& state) {
    std::vector<uint8_t> px = photo();
    const int32_t slots[5] = {144, 100, 100, 0, 0};
    for (auto _ : state) benchmark::DoNotOptimize(mrv::platform::applyEffect(6, slots, 5, px.data(), kW, kH));
}
BENCHMARK(BM_TwirlAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_EntryMaximum(benchmark::State& state) { runEntry(state, "Maximum", 500, 500, 500); }
BENCHMARK(BM_EntryMaximum)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_EntryGlass(benchmark::State& state) { runEntry(state, "Glass", 100, 400, 500); }
BENCHMARK(BM_EntryGlass)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return mrv::bench::runBenchmarks(argc, argv); }
