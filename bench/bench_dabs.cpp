// Dab throughput: one MRV_DrawDabGrit per iteration on a 1024 x 1024 canvas
// (brush maximum 256), the dab centre walking over the canvas so that the
// dabs land on fresh and on already painted pixels as in a stroke. Reported
// per dab; items_per_second is dabs per second.
//
// Families: a hard round brush into the current layer and into the
// PaintLayer, a soft round brush (translucent rims, the division path), grit
// from a paper-like texture, pick-up with remix, rotation, and the
// floating-point mode "Soft Light" (42); pick-up with rotation (a smudge
// brush with an angled shape), a soft eraser and a soft brush with per-pixel
// colour variation.
#include <benchmark/benchmark.h>

#include "dab_scene.h"
#include "bench_main.h"

using namespace mrv;
using namespace mrv::bench;

namespace {

void BM_Dab(benchmark::State& state, Kind kind) {
    const int32_t size = static_cast<int32_t>(state.range(0));
    setUpDabScene(kind, size);
    int32_t i = 0;
    for (auto _ : state) paintDab(kind, i++, size);
    state.SetItemsProcessed(state.iterations());
    MRV_DeleteImage();
}

}  // namespace

BENCHMARK_CAPTURE(BM_Dab, hard_current_layer, Kind::Hard)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Arg(128)->Arg(256);
BENCHMARK_CAPTURE(BM_Dab, hard_paint_layer, Kind::HardPaintLayer)->Arg(8)->Arg(32)->Arg(64)->Arg(128)->Arg(256);
BENCHMARK_CAPTURE(BM_Dab, soft_round, Kind::Soft)->Arg(8)->Arg(32)->Arg(64)->Arg(128)->Arg(256);
BENCHMARK_CAPTURE(BM_Dab, grit_paper, Kind::Grit)->Arg(8)->Arg(32)->Arg(64)->Arg(128)->Arg(256);
BENCHMARK_CAPTURE(BM_Dab, pickup_remix, Kind::PickUp)->Arg(8)->Arg(32)->Arg(64)->Arg(128)->Arg(256);
BENCHMARK_CAPTURE(BM_Dab, rotated, Kind::Rotate)->Arg(8)->Arg(32)->Arg(64)->Arg(128)->Arg(256);
BENCHMARK_CAPTURE(BM_Dab, soft_light_42, Kind::SoftLight)->Arg(8)->Arg(32)->Arg(64)->Arg(128)->Arg(256);
BENCHMARK_CAPTURE(BM_Dab, rotated_pickup, Kind::RotatePickUp)->Arg(8)->Arg(32)->Arg(64)->Arg(128)->Arg(256);
BENCHMARK_CAPTURE(BM_Dab, erase, Kind::Erase)->Arg(8)->Arg(32)->Arg(64)->Arg(128)->Arg(256);
BENCHMARK_CAPTURE(BM_Dab, colour_vary, Kind::ColourVary)->Arg(8)->Arg(32)->Arg(64)->Arg(128)->Arg(256);

int main(int argc, char** argv) { return mrv::bench::runBenchmarks(argc, argv); }
