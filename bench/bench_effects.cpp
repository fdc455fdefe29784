// Effect catalogue on a 4000 x 3000 canvas: the entry's own steps (Refresh:
// the 16-bit layer into the 8-bit source; premultiply; unpremultiply; Load:
// the 8-bit result back into the layer through the selection) each timed
// alone beside memcpy of the same 48 MB, the Gaussian blur operation alone,
// "Radiant" (a Gaussian-blur composite: Refresh, premultiply, blur,
// unpremultiply, Blend) through the whole entry, "Charcoal", "Adjust HSL",
// "Levels", and a line of text drawn onto the layer and into a buffer. CPU
// times are of the whole process (OpenCV may use a second thread).
#include <benchmark/benchmark.h>
#include <morvane/morvane.h>

#include <cstring>
#include <vector>

#include "compositing/merges.h"
#include "imaging/effect_steps.h"
#include "platform/imaging/effects.h"

namespace {

constexpr int32_t kW = 4000, kH = 3000;
constexpr size_t kBytes = static_cast<size_t>(kW) * kH * 4;

// One canvas for every benchmark: layer 1 holds a photo-like picture.
void ensureCanvas() {
    static bool made = false;
    if (made) return;
    made = true;
    MRV_CreateImage(nullptr, kW, kH, 64, 0);
    MRV_CreateLayer(1, kW, kH);
    MRV_SetLayerOptions(1, 1, 0, 100, "Normal");
    MRV_SetLayer(1);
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
    MRV_LoadRGBA32Layer(px.data(), kW * 4, 1, 0, 0, kW, kH, 0);
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer32();
}

void BM_Memcpy48MB(benchmark::State& state) {
    std::vector<uint8_t> a(kBytes, 1), b(kBytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), kBytes);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_Memcpy48MB)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_StepRefresh(benchmark::State& state) {
    ensureCanvas();
    const mrv::effects::Workspace w = mrv::effects::workspace();
    for (auto _ : state) mrv::effects::refresh(w);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_StepRefresh)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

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
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_StepPremultiply)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_StepUnpremultiply(benchmark::State& state) {
    ensureCanvas();
    const mrv::effects::Workspace w = mrv::effects::workspace();
    mrv::effects::refresh(w);
    mrv::effects::premultiply(w, w.source);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(w.destination, w.source, kBytes);
        state.ResumeTiming();
        mrv::effects::unpremultiply(w, w.destination);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_StepUnpremultiply)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_StepLoad(benchmark::State& state) {
    ensureCanvas();
    const mrv::effects::Workspace w = mrv::effects::workspace();
    mrv::effects::refresh(w);
    for (auto _ : state) mrv::effects::load(w, w.source);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_StepLoad)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_StepBlendNormal(benchmark::State& state) {
    ensureCanvas();
    const mrv::effects::Workspace w = mrv::effects::workspace();
    mrv::effects::refresh(w);
    for (auto _ : state) mrv::effects::blendUnweighted(w, w.source, mrv::effects::kModeOverlay, 125);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_StepBlendNormal)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The operation of "Radiant" at slider 1 = 500 (sigma 20.6) alone.
void BM_OpGaussianBlur(benchmark::State& state) {
    ensureCanvas();
    const mrv::effects::Workspace w = mrv::effects::workspace();
    mrv::effects::refresh(w);
    for (auto _ : state)
        mrv::platform::gaussianBlurImage(w.source, kW, kH, 4, kW * 4, w.destination, kW * 4, 50 * 0.4 + 0.6, 15);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_OpGaussianBlur)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void runEffect(benchmark::State& state, const char* name, int32_t s1, int32_t s2, int32_t s3, int32_t s4,
               int32_t f1, int32_t f2, int32_t f3) {
    ensureCanvas();
    for (auto _ : state)
        MRV_IPLImageProcess(0, name, 1, s1, s2, s3, s4, 500, 500, 0, 0, f1, f2, f3, 0, 0, 0, 0, 0, 0, nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}

void BM_EntryRadiant(benchmark::State& state) { runEffect(state, "Radiant", 500, 500, 500, 500, 0, 0, 0); }
BENCHMARK(BM_EntryRadiant)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_EntryCharcoal(benchmark::State& state) { runEffect(state, "Charcoal", 500, 500, 500, 500, 0, 0, 0); }
BENCHMARK(BM_EntryCharcoal)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(2);

void BM_EntryAdjustHSL(benchmark::State& state) { runEffect(state, "Adjust HSL", 600, 600, 450, 500, 0, 0, 0); }
BENCHMARK(BM_EntryAdjustHSL)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_EntryLevels(benchmark::State& state) { runEffect(state, "Levels", 100, 900, 100, 900, 1, 1, 1); }
BENCHMARK(BM_EntryLevels)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A line of 40 characters at 32 pixels through MRV_IPLText (Refresh, draw, Load).
void BM_TextOnLayer(benchmark::State& state) {
    ensureCanvas();
    MRV_SetTextFont("DejaVu Sans", -32, 400, 0);
    for (auto _ : state) MRV_IPLText(10, 20, 30, 100, 100, 0, 0, 0, 0, "The quick brown fox jumps over the lazy", 0);
}
BENCHMARK(BM_TextOnLayer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same line drawn into a buffer alone: the text operation's own cost.
void BM_TextDrawOnly(benchmark::State& state) {
    std::vector<uint8_t> img(kBytes, 255);
    mrv::platform::FontRecord font{};
    font.height = -32;
    for (auto _ : state)
        mrv::platform::drawSmoothText(img.data(), kW, kH, kW * 4, "The quick brown fox jumps over the lazy", font,
                                      mrv::platform::kTextModeColour, 100, 100, kW, kH, 0x1E140Au);
}
BENCHMARK(BM_TextDrawOnly)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
