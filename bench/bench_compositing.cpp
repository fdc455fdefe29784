// Compositing hot paths, each with 1 worker (the plain loop) and 2 workers:
//
//   Render/zoom:1      1920 x 1080 canvas shown 1:1 in a 1920 x 1080 view
//   Render/zoom:4      the 480 x 270 canvas rectangle magnified into 1920 x 1080
//   Render/scale:2.5   the whole 1920 x 1080 canvas reduced into 768 x 432
//   Render/overlay     zoom:1 and scale:2.5 again with the selection shown:
//       a soft-edged band of 1080 columns selected, the rest outside it
//       8 visible layers: an opaque background, Normal layers with soft
//       shapes (transparent, partly and fully covered areas), Multiply,
//       Screen, Overlay, Alpha Normal, a Layer Mask, plus a PaintLayer
//       holding a stroke on the current layer.
//   MergeLayer/Normal, MergeLayer/Multiply   two 4000 x 3000 layers
//   MergeRect          the whole 4000 x 3000 picture of 8 layers
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "compositing/parallel.h"
#include "compositing_scene.h"
#include "bench_main.h"

namespace {

using mrv::bench::mergeScene;
using mrv::bench::viewScene;

void renderBench(benchmark::State& state, int32_t zoom, float scale, int32_t w, int32_t h) {
    viewScene();
    mrv::setCompositingThreads(static_cast<int32_t>(state.range(0)));
    MRV_SetScale(zoom, scale);
    MRV_SetViewSize(1920, 1080);
    const int32_t stride = 1920 * 3;
    std::vector<uint8_t> view(static_cast<size_t>(stride) * 1080);
    for (auto _ : state) {
        MRV_Render(view.data(), stride, 0, 0, w, h);
        benchmark::DoNotOptimize(view.data());
    }
    mrv::setCompositingThreads(0);
}

void BM_Render_OneToOne(benchmark::State& state) { renderBench(state, 1, 1.0f, 1920, 1080); }
void BM_Render_Zoom4(benchmark::State& state) { renderBench(state, 4, 1.0f, 480, 270); }
void BM_Render_Scale2_5(benchmark::State& state) { renderBench(state, 1, 2.5f, 1920, 1080); }

// The selection shown over the view: selected from column 400 to 1480,
// fading out over 64 columns at either side, unselected elsewhere.
void overlayBench(benchmark::State& state, float scale, int32_t cols, int32_t rows) {
    viewScene();
    std::vector<uint16_t> mask(size_t{1920} * 1080);
    for (int32_t y = 0; y < 1080; ++y)
        for (int32_t x = 0; x < 1920; ++x) {
            const int32_t inside = std::min(x - 400, 1480 - x);
            mask[static_cast<size_t>(y) * 1920 + x] =
                static_cast<uint16_t>(inside <= 0 ? 0 : inside >= 64 ? 65535 : inside * 1024);
        }
    MRV_SetMaskData16(mask.data());
    MRV_SetMaskOptions(255, 64, 64, 64, 64, 255, 0);
    MRV_EnableMask(1);
    MRV_DisplayMask(1);
    mrv::setCompositingThreads(static_cast<int32_t>(state.range(0)));
    MRV_SetScale(1, scale);
    MRV_SetViewSize(cols, rows);
    const int32_t stride = cols * 3;
    std::vector<uint8_t> view(static_cast<size_t>(stride) * rows);
    for (auto _ : state) {
        MRV_Render(view.data(), stride, 0, 0, 1920, 1080);
        benchmark::DoNotOptimize(view.data());
    }
    MRV_DisplayMask(0);
    MRV_EnableMask(0);
    mrv::setCompositingThreads(0);
}

void BM_Render_OneToOne_Overlay(benchmark::State& state) { overlayBench(state, 1.0f, 1920, 1080); }
void BM_Render_Scale2_5_Overlay(benchmark::State& state) { overlayBench(state, 2.5f, 768, 432); }

void mergeBench(benchmark::State& state, const char* mode) {
    mergeScene();
    mrv::setCompositingThreads(static_cast<int32_t>(state.range(0)));
    MRV_SetLayerOptions(3, 1, 0, 80, mode);
    for (auto _ : state) {
        MRV_MergeLayer(3, 2);
        benchmark::ClobberMemory();
    }
    MRV_SetLayerOptions(3, 1, 0, 80, "Multiply");
    mrv::setCompositingThreads(0);
}

void BM_MergeLayer_Normal(benchmark::State& state) { mergeBench(state, "Normal"); }
void BM_MergeLayer_Multiply(benchmark::State& state) { mergeBench(state, "Multiply"); }

void BM_MergeRect(benchmark::State& state) {
    mergeScene();
    mrv::setCompositingThreads(static_cast<int32_t>(state.range(0)));
    std::vector<uint16_t> out(size_t{4000} * 3000 * 4);
    for (auto _ : state) {
        MRV_MergeRect(out.data(), 0, 0, 4000, 3000);
        benchmark::DoNotOptimize(out.data());
    }
    mrv::setCompositingThreads(0);
}

}  // namespace

BENCHMARK(BM_Render_OneToOne)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Render_Zoom4)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Render_Scale2_5)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Render_OneToOne_Overlay)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Render_Scale2_5_Overlay)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeLayer_Normal)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeLayer_Multiply)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeRect)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return mrv::bench::runBenchmarks(argc, argv); }
