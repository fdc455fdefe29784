// Compositing hot paths, each with 1 worker (the plain loop) and 2 workers:
//
//   Render/zoom:1      1920 x 1080 canvas shown 1:1 in a 1920 x 1080 view
//   Render/zoom:4      the 480 x 270 canvas rectangle magnified into 1920 x 1080
//   Render/scale:2.5   the whole 1920 x 1080 canvas reduced into 768 x 432
//       8 visible layers: an opaque background, Normal layers with soft
//       shapes (transparent, partly and fully covered areas), Multiply,
//       Screen, Overlay, Alpha Normal, a Layer Mask, plus a PaintLayer
//       holding a stroke on the current layer.
//   MergeLayer/Normal, MergeLayer/Multiply   two 4000 x 3000 layers
//   MergeRect          the whole 4000 x 3000 picture of 8 layers
#include <benchmark/benchmark.h>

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
BENCHMARK(BM_MergeLayer_Normal)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeLayer_Multiply)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeRect)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return mrv::bench::runBenchmarks(argc, argv); }
