// The compositing scenes of the benchmarks, shared by bench_compositing and
// the peers program: 8 visible layers (an opaque background, Normal layers
// with soft shapes, Multiply, Screen, Overlay, Alpha Normal, a Layer Mask),
// plus a PaintLayer stroke on the current layer for the view scene.
#pragma once

#include <morvane/morvane.h>

#include <cmath>
#include <cstdint>

#include "engine/engine_state.h"

namespace mrv::bench {

struct LayerPlan {
    int32_t n;
    const char* mode;
    int32_t percent;
};

// Soft discs on a grid, each with its own colour: about a third of a layer
// is covered, with an alpha ramp at every edge.
inline void paintShapes(int32_t n, int32_t w, int32_t h, int32_t seed) {
    mrv::LayerSlot& s = mrv::engine().core.layers[n];
    const int32_t cell = 160 + 40 * (seed % 3);
    const float radius = cell * 0.38f;
    for (int32_t y = 0; y < h; ++y) {
        uint16_t* row = s.pixels + static_cast<size_t>(y) * s.stride;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t cx = (x + seed * 37) % cell - cell / 2;
            const int32_t cy = (y + seed * 53) % cell - cell / 2;
            const float d = std::sqrt(static_cast<float>(cx * cx + cy * cy));
            const float cover = std::fmin(1.0f, std::fmax(0.0f, (radius - d) / 24.0f));
            uint16_t* p = row + static_cast<size_t>(x) * 4;
            p[0] = static_cast<uint16_t>((x * 251 + seed * 9000) % 65280);
            p[1] = static_cast<uint16_t>((y * 307 + seed * 5000) % 65280);
            p[2] = static_cast<uint16_t>(((x + y) * 97 + seed * 7000) % 65280);
            p[3] = static_cast<uint16_t>(cover * 65535.0f);
        }
    }
}

inline void buildPicture(int32_t w, int32_t h, bool withPaintLayer) {
    MRV_CreateImage(nullptr, w, h, 64, 0);
    const LayerPlan plan[] = {{1, "Normal", 100},   {2, "Normal", 100},       {3, "Multiply", 80},
                              {4, "Screen", 70},    {5, "Alpha Normal", 100}, {6, "Normal", 90},
                              {7, "Layer Mask", 100}, {8, "Overlay", 60}};
    for (const LayerPlan& p : plan) {
        MRV_CreateLayer(p.n, w, h);
        MRV_SetLayerOptions(p.n, 1, 0, p.percent, p.mode);
        if (p.n > 1) paintShapes(p.n, w, h, p.n);
    }
    MRV_SetLayer(6);
    if (withPaintLayer) {
        MRV_CreatePaintLayer(100, "Normal");
        mrv::LayerSlot& paint = mrv::engine().core.paintLayer;
        // A diagonal stroke 60 pixels wide.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = y; x < y + 60 && x < w; ++x) {
                uint16_t* p = paint.pixels + static_cast<size_t>(y) * paint.stride + static_cast<size_t>(x) * 4;
                p[0] = 60000;
                p[1] = 10000;
                p[2] = 20000;
                p[3] = 50000;
            }
    }
}

inline int gScene = 0;  // 1 = view scene, 2 = merge scene
inline void viewScene() {
    if (gScene == 1) return;
    buildPicture(1920, 1080, true);
    gScene = 1;
}
inline void mergeScene() {
    if (gScene == 2) return;
    buildPicture(4000, 3000, false);
    gScene = 2;
}

}  // namespace mrv::bench
