// The shared steps of the effect catalogue (see effect_steps.h).
#include "imaging/effect_steps.h"

#include <algorithm>

#include "compositing/blend_kernel.h"
#include "compositing/merges.h"
#include "core/memory.h"
#include "core/pixel_transfer.h"
#include "engine/engine_state.h"

namespace mrv::effects {

namespace {
constexpr int32_t kUseSelection = 1;
constexpr double kSaturationMid = 50.0;
constexpr double kPercentStep = 0.02;
}  // namespace

Workspace workspace() {
    const EngineState& e = engine();
    Workspace w{};
    w.width = e.core.canvasWidth;
    w.height = e.core.canvasHeight;
    w.source = e.imaging.iplSrcBuffer32;
    w.destination = e.imaging.iplDstBuffer32;
    w.layer = e.core.currentLayer;
    w.valid = w.source && w.destination && w.layer && w.layer->pixels && w.width > 0 && w.height > 0;
    return w;
}

int64_t pixelCount(const Workspace& w) { return int64_t{w.width} * w.height; }
int32_t rowBytes(const Workspace& w) { return w.width * 4; }

void refresh(const Workspace& w) { getRGBA32FromSlot(w.layer, w.source, rowBytes(w)); }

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

bool allocRgb24Pair(const Workspace& w, bool withTarget) {
    ImagingState& im = engine().imaging;
    releaseRgb24Pair();
    const uint64_t bytes = static_cast<uint64_t>(pixelCount(w)) * 3;
    im.iplSrcBuffer24 = allocArray<uint8_t>(bytes);
    if (withTarget) im.iplDstBuffer24 = allocArray<uint8_t>(bytes);
    if (!im.iplSrcBuffer24 || (withTarget && !im.iplDstBuffer24)) {
        releaseRgb24Pair();
        return false;
    }
    getRGB24FromSlot(w.layer, im.iplSrcBuffer24, w.width * 3);
    return true;
}

uint8_t* rgb24Source() { return engine().imaging.iplSrcBuffer24; }
uint8_t* rgb24Destination() { return engine().imaging.iplDstBuffer24; }

void releaseRgb24Pair() {
    ImagingState& im = engine().imaging;
    releaseBuffer(im.iplSrcBuffer24);
    releaseBuffer(im.iplDstBuffer24);
}

double saturationFactor(double x) {
    return x > kSaturationMid ? (x - kSaturationMid) * kPercentStep * 2 + 1 : x * kPercentStep * 3 - 2;
}

}  // namespace mrv::effects
