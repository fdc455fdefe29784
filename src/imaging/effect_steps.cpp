// The shared steps of the effect catalogue (see effect_steps.h).
#include "imaging/effect_steps.h"

#include <algorithm>

#include "compositing/blend_kernel.h"
#include "compositing/merges.h"
#include "core/memory.h"
#include "core/pixel_transfer.h"
#include "engine/engine_state.h"
#include "imaging/working_buffers.h"

namespace mrv::effects {

namespace {
constexpr int32_t kUseSelection = 1;
constexpr double kSaturationMid = 50.0;
constexpr double kPercentStep = 0.02;
}  // namespace

Workspace workspace() {
    const EngineState& e = engine();
    const WorkingBuffer src = workingBuffer(WorkingBufferId::kSrc32);
    const WorkingBuffer dst = workingBuffer(WorkingBufferId::kDst32);
    Workspace w{};
    w.width = e.core.canvasWidth;
    w.height = e.core.canvasHeight;
    w.source = src.pixels;
    w.destination = dst.pixels;
    w.layer = e.core.currentLayer;
    // Both buffers are canvas-sized (a new canvas size frees them); the size
    // check only guards against a buffer outliving a change it should not.
    w.valid = src && dst && src.width == w.width && src.height == w.height && dst.width == w.width &&
              dst.height == w.height && w.layer && w.layer->pixels && w.width > 0 && w.height > 0;
    return w;
}

int64_t pixelCount(const Workspace& w) { return int64_t{w.width} * w.height; }
int32_t rowBytes(const Workspace& w) { return w.width * 4; }

void refresh(const Workspace&) { updateSrcBuffer32(); }

void premultiply(const Workspace& w, uint8_t* buffer) { adjustRGBA32PreFilter(buffer, pixelCount(w)); }
void unpremultiply(const Workspace& w, uint8_t* buffer) { adjustRGBA32PostFilter(buffer, pixelCount(w)); }

void load(const Workspace& w, const uint8_t* buffer) {
    // The buffer is canvas-sized: a layer larger than the canvas (between a
    // turn and the host's resize) is loaded only where the buffer has pixels.
    loadRGBA32IntoSlot(*w.layer, buffer, rowBytes(w), 0, 0, std::min(w.layer->width, w.width),
                       std::min(w.layer->height, w.height), kUseSelection);
}

void load24(const Workspace& w, const uint8_t* buffer) { loadRGB24(buffer, w.width * 3, kUseSelection); }

void blendUnweighted(const Workspace& w, const uint8_t* buffer, int32_t mode, int32_t opacity) {
    applyRGBA32ToLayer(buffer, *w.layer, mode, 0, opacity, w.layer->alphaLocked);
}

void blend(const Workspace& w, uint8_t* buffer, int32_t mode, int32_t opacity) {
    adjustRGBA32RectByMaskAndTexture(buffer, 0, 0, w.width, w.height);
    blendUnweighted(w, buffer, mode, opacity);
}

bool allocRgb24Pair(const Workspace&, bool withTarget) {
    if (!openWorkingBuffer(WorkingBufferId::kSrc24) ||
        (withTarget && !openWorkingBuffer(WorkingBufferId::kDst24))) {
        releaseRgb24Pair();
        return false;
    }
    return true;
}

uint8_t* rgb24Source() { return workingBuffer(WorkingBufferId::kSrc24).pixels; }
uint8_t* rgb24Destination() { return workingBuffer(WorkingBufferId::kDst24).pixels; }

void releaseRgb24Pair() {
    freeWorkingBuffer(WorkingBufferId::kSrc24);
    freeWorkingBuffer(WorkingBufferId::kDst24);
}

double saturationFactor(double x) {
    return x > kSaturationMid ? (x - kSaturationMid) * kPercentStep * 2 + 1 : x * kPercentStep * 3 - 2;
}

}  // namespace mrv::effects
