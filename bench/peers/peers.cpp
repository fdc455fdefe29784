// Side-by-side figures against two widely used libraries, measured in one
// process run with ours and theirs alternating round by round, so that the
// load of a shared machine falls on both alike:
//
//   dabs     every dab kind of bench_dabs at diameters 8..256 against a
//            libmypaint round dab of the same diameter, soft (hardness 0.5)
//            and hard (1.0), on one core; dabs per second and the ratio.
//   view     the 8-layer 1920 x 1080 1:1 view repaint (BM_Render_OneToOne's
//            scene) on one and on two cores against libvips' "over"
//            composite of the same eight RGBA16 layers on one core.
//   merge    MRV_MergeRect of the 8-layer 4000 x 3000 picture against
//            memcpy of those eight layers (each read once, written once).
//
// Times are medians over the rounds. One-core figures are process CPU time
// (a loaded machine stretches wall time, not CPU time); two-core figures
// are wall time. The ratio is our speed over theirs: above 1 we are faster.
// MORVANE_BENCH_SIMD=plain|avx2|avx512 measures a lower vector level.
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
#include <omp.h>
#include <vips/vips.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

#include "../compositing_scene.h"
#include "../dab_scene.h"
#include "../simd_env.h"
#include "compositing/parallel.h"

namespace {

using namespace mrv::bench;

// Eleven rounds of 50 ms: with seven of 20 ms, single figures at 32 px
// moved by a third between runs minutes apart.
constexpr int32_t kRounds = 11;
constexpr double kBatchSeconds = 0.05;  // a round of one side lasts about this long

double now(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs ours and theirs for kRounds rounds each, alternating, every round
// calling a side `count` times. Returns the median seconds per call of each.
//
// By default both sides make the same number of calls a round, sized so
// that the slower side's round lasts about kBatchSeconds. With
// `roundSeconds` set, each side makes as many calls as fill that time on
// its own: the view's repaints take a tenth of the peer's composite, and a
// repaint coming straight after 200 ms of the peer's work finds the
// processor's caches, translation tables and idle second core in the
// peer's state (it measured 15-21 ms against 10-14 ms for the repaints
// after it). The median of those first calls is kept apart as `oursFirst`.
struct Pair {
    double ours, theirs, oursFirst;
};

Pair alternate(const std::function<void(int32_t)>& ours, const std::function<void(int32_t)>& theirs,
               clockid_t clock, double roundSeconds = 0.0) {
    // One call of each to warm caches and to size the rounds.
    auto timeOne = [&](const std::function<void(int32_t)>& f) {
        const double t0 = now(clock);
        f(0);
        return std::max(now(clock) - t0, 1e-7);
    };
    const double probeOurs = timeOne(ours), probeTheirs = timeOne(theirs);
    auto countFor = [](double seconds, double probe) { return std::max(1, static_cast<int32_t>(seconds / probe)); };
    int32_t countOurs = countFor(kBatchSeconds, std::max(probeOurs, probeTheirs));
    int32_t countTheirs = countOurs;
    if (roundSeconds > 0.0) {
        countOurs = countFor(roundSeconds, probeOurs);
        countTheirs = countFor(roundSeconds, probeTheirs);
    }
    std::vector<double> a, b, first;
    int32_t i = 1;
    for (int32_t r = 0; r < kRounds; ++r) {
        double t0 = now(clock);
        for (int32_t k = 0; k < countOurs; ++k) {
            ours(i + k);
            if (k == 0) first.push_back(now(clock) - t0);
        }
        a.push_back((now(clock) - t0) / countOurs);
        t0 = now(clock);
        for (int32_t k = 0; k < countTheirs; ++k) theirs(i + k);
        b.push_back((now(clock) - t0) / countTheirs);
        i += std::max(countOurs, countTheirs);
    }
    return {median(a), median(b), median(first)};
}

// ---- dabs ---------------------------------------------------------------

struct KindName {
    Kind kind;
    const char* name;
};

constexpr KindName kKinds[] = {{Kind::Hard, "hard_current_layer"}, {Kind::HardPaintLayer, "hard_paint_layer"},
                               {Kind::Soft, "soft_round"},         {Kind::Grit, "grit_paper"},
                               {Kind::PickUp, "pickup_remix"},     {Kind::Rotate, "rotated"},
                               {Kind::SoftLight, "soft_light_42"}, {Kind::RotatePickUp, "rotated_pickup"},
                               {Kind::Erase, "erase"},         {Kind::ColourVary, "colour_vary"}};
constexpr int32_t kDiameters[] = {8, 32, 64, 128, 256};

// One libmypaint dab on the same walk as ours, taken through a whole atomic
// block so that the dab is really rendered into the tiles.
void theirDab(MyPaintSurface* s, int32_t i, int32_t size, float hardness) {
    int32_t x, y;
    dabPosition(i, size, x, y);
    mypaint_surface_begin_atomic(s);
    mypaint_surface_draw_dab(s, static_cast<float>(x), static_cast<float>(y), size * 0.5f, 0.75f, 0.25f, 0.125f, 1.0f,
                             hardness, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    MyPaintRectangle roi{};
    mypaint_surface_end_atomic(s, &roi);
}

void dabFigures() {
    std::printf("\n== dabs, one core, CPU time: dabs per second (ratio = ours / libmypaint)\n");
    std::printf("%-22s %5s %12s %12s %7s %12s %7s\n", "kind", "diam", "ours", "mypaint0.5", "ratio", "mypaint1.0",
                "ratio");
    for (const KindName& k : kKinds) {
        for (int32_t d : kDiameters) {
            MyPaintFixedTiledSurface* soft = mypaint_fixed_tiled_surface_new(kCanvas, kCanvas);
            MyPaintFixedTiledSurface* hard = mypaint_fixed_tiled_surface_new(kCanvas, kCanvas);
            MyPaintSurface* softS = mypaint_fixed_tiled_surface_interface(soft);
            MyPaintSurface* hardS = mypaint_fixed_tiled_surface_interface(hard);
            setUpDabScene(k.kind, d);
            const Pair vsSoft = alternate([&](int32_t i) { paintDab(k.kind, i, d); },
                                          [&](int32_t i) { theirDab(softS, i, d, 0.5f); }, CLOCK_PROCESS_CPUTIME_ID);
            const Pair vsHard = alternate([&](int32_t i) { paintDab(k.kind, i, d); },
                                          [&](int32_t i) { theirDab(hardS, i, d, 1.0f); }, CLOCK_PROCESS_CPUTIME_ID);
            MRV_DeleteImage();
            mypaint_surface_unref(softS);
            mypaint_surface_unref(hardS);
            const double ours = 2.0 / (vsSoft.ours + vsHard.ours);
            std::printf("%-22s %5d %12.0f %12.0f %7.2f %12.0f %7.2f\n", k.name, d, ours, 1.0 / vsSoft.theirs,
                        vsSoft.theirs / vsSoft.ours, 1.0 / vsHard.theirs, vsHard.theirs / vsHard.ours);
            std::fflush(stdout);
        }
    }
}

// ---- view ---------------------------------------------------------------

constexpr int32_t kViewW = 1920, kViewH = 1080, kViewLayers = 8;

// The view scene's eight layers packed as RGBA16 images for libvips.
struct VipsLayers {
    std::vector<std::vector<uint16_t>> data;
    std::vector<VipsImage*> images;
    ~VipsLayers() {
        for (VipsImage* im : images) g_object_unref(im);
    }
};

bool loadVipsLayers(VipsLayers& v) {
    const mrv::CoreState& c = mrv::engine().core;
    for (int32_t n = 1; n <= kViewLayers; ++n) {
        const mrv::LayerSlot& s = c.layers[n];
        std::vector<uint16_t> packed(static_cast<size_t>(kViewW) * kViewH * 4);
        for (int32_t y = 0; y < kViewH; ++y)
            std::memcpy(packed.data() + static_cast<size_t>(y) * kViewW * 4, s.pixels + static_cast<size_t>(y) * s.stride,
                        static_cast<size_t>(kViewW) * 8);
        v.data.push_back(std::move(packed));
        VipsImage* raw = vips_image_new_from_memory(v.data.back().data(), v.data.back().size() * 2, kViewW, kViewH, 4,
                                                    VIPS_FORMAT_USHORT);
        if (!raw) return false;
        VipsImage* typed = nullptr;
        if (vips_copy(raw, &typed, "interpretation", VIPS_INTERPRETATION_RGB16, nullptr)) {
            g_object_unref(raw);
            return false;
        }
        g_object_unref(raw);
        v.images.push_back(typed);
    }
    return true;
}

void theirComposite(VipsLayers& v) {
    int modes[kViewLayers - 1];
    for (int& m : modes) m = VIPS_BLEND_MODE_OVER;
    VipsImage* out = nullptr;
    if (vips_composite(v.images.data(), &out, kViewLayers, modes, nullptr)) return;
    size_t size = 0;
    void* mem = vips_image_write_to_memory(out, &size);
    g_free(mem);
    g_object_unref(out);
}

void viewFigures() {
    viewScene();
    MRV_SetScale(1, 1.0f);
    MRV_SetViewSize(kViewW, kViewH);
    std::vector<uint8_t> view(static_cast<size_t>(kViewW) * 3 * kViewH);
    VipsLayers layers;
    if (!loadVipsLayers(layers)) {
        std::printf("libvips could not take the layers: %s\n", vips_error_buffer());
        return;
    }
    std::printf("\n== view: 8 layers 1920 x 1080 at 1:1 against libvips composite \"over\" of 8 RGBA16 layers\n");
    std::printf("(ours: repaints after one another for 0.2 s a round; first: the first of them, straight after "
                "the peer)\n");
    std::printf("%-34s %10s %10s %10s %7s\n", "case", "ours ms", "first ms", "vips ms", "ratio");
    vips_concurrency_set(1);
    for (int32_t threads : {1, 2}) {
        mrv::setCompositingThreads(threads);
        const clockid_t clock = threads == 1 ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_MONOTONIC;
        const Pair p = alternate([&](int32_t) { MRV_Render(view.data(), kViewW * 3, 0, 0, kViewW, kViewH); },
                                 [&](int32_t) { theirComposite(layers); }, clock, 0.2);
        std::printf("BM_Render_OneToOne/%d (%s) %*s %10.2f %10.2f %10.2f %7.2f\n", threads,
                    threads == 1 ? "CPU" : "wall", threads == 1 ? 9 : 8, "", p.ours * 1e3, p.oursFirst * 1e3,
                    p.theirs * 1e3, p.theirs / p.ours);
        std::fflush(stdout);
    }
    mrv::setCompositingThreads(0);
}

// ---- merge --------------------------------------------------------------

void mergeFigures() {
    mergeScene();
    constexpr int32_t w = 4000, h = 3000;
    std::vector<uint16_t> out(static_cast<size_t>(w) * h * 4);
    const mrv::CoreState& c = mrv::engine().core;
    std::printf("\n== MRV_MergeRect of 8 layers 4000 x 3000 against memcpy of the 8 layers\n");
    std::printf("%-34s %10s %10s %7s\n", "case", "ours ms", "memcpy ms", "ratio");
    for (int32_t threads : {1, 2}) {
        mrv::setCompositingThreads(threads);
        const Pair p = alternate([&](int32_t) { MRV_MergeRect(out.data(), 0, 0, w, h); },
                                 [&](int32_t) {
                                     for (int32_t n = 1; n <= 8; ++n) {
                                         const mrv::LayerSlot& s = c.layers[n];
                                         std::memcpy(out.data(), s.pixels, static_cast<size_t>(w) * h * 8);
                                     }
                                 },
                                 threads == 1 ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_MONOTONIC);
        std::printf("BM_MergeRect/%d (%s) %*s %10.1f %10.1f %7.2f\n", threads, threads == 1 ? "CPU" : "wall",
                    threads == 1 ? 12 : 11, "", p.ours * 1e3, p.theirs * 1e3, p.theirs / p.ours);
        std::fflush(stdout);
    }
    mrv::setCompositingThreads(0);
}

}  // namespace

int main(int argc, char** argv) {
    // libmypaint renders its tiles through OpenMP: one thread for the
    // one-core comparison.
    omp_set_num_threads(1);
    mrv::bench::applySimdLevelFromEnv();
    if (VIPS_INIT(argv[0])) {
        std::fprintf(stderr, "libvips failed to start\n");
        return 1;
    }
    vips_cache_set_max(0);  // every composite is computed afresh
    const char* only = argc > 1 ? argv[1] : "";
    if (!*only || std::strstr(only, "dabs")) dabFigures();
    if (!*only || std::strstr(only, "view")) viewFigures();
    if (!*only || std::strstr(only, "merge")) mergeFigures();
    MRV_DeleteImage();
    vips_shutdown();
    return 0;
}
