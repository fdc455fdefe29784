// The shared steps of the effect catalogue (see effect_steps.h).
#include "imaging/effect_steps.h"

#include <algorithm>
#include <cstdint>

#include "compositing/blend_kernel.h"
#include "compositing/merges.h"
#include "core/memory.h"
#include "core/pixel_transfer.h"
#include "core/progress.h"
#include "engine/engine_state.h"
#include "imaging/builtin_filters.h"
#include "imaging/working_buffers.h"
#include "platform/effect_script/effect_script.h"
#include "platform/imaging/effects.h"
#include "platform/imaging/imaging.h"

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

// Every step begins at a progress checkpoint: a cancelled effect stops
// between two steps, before it writes anything more to the layer.
void refresh(const Workspace&) {
    progressCheckpoint(0, 0);
    updateSrcBuffer32();
}

void premultiply(const Workspace& w, uint8_t* buffer) {
    progressCheckpoint(0, 0);
    adjustRGBA32PreFilter(buffer, pixelCount(w));
}
void unpremultiply(const Workspace& w, uint8_t* buffer) {
    progressCheckpoint(0, 0);
    adjustRGBA32PostFilter(buffer, pixelCount(w));
}

void load(const Workspace& w, const uint8_t* buffer) {
    progressCheckpoint(0, 0);
    // The buffer is canvas-sized: a layer larger than the canvas (between a
    // turn and the host's resize) is loaded only where the buffer has pixels.
    loadRGBA32IntoSlot(*w.layer, buffer, rowBytes(w), 0, 0, std::min(w.layer->width, w.width),
                       std::min(w.layer->height, w.height), kUseSelection);
}

void load24(const Workspace& w, const uint8_t* buffer) {
    progressCheckpoint(0, 0);
    loadRGB24(buffer, w.width * 3, kUseSelection);
}

void blendUnweighted(const Workspace& w, const uint8_t* buffer, int32_t mode, int32_t opacity) {
    progressCheckpoint(0, 0);
    applyRGBA32ToLayer(buffer, *w.layer, mode, 0, opacity, w.layer->alphaLocked);
}

void blend(const Workspace& w, uint8_t* buffer, int32_t mode, int32_t opacity) {
    progressCheckpoint(0, 0);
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

void filter(const char* name, int32_t inPlace, int32_t s1, int32_t s2, int32_t style) {
    progressCheckpoint(0, 0);
    RunBuiltInFilter(name, inPlace, s1, s2, 0, 0, 0, 0, style, 0, 0, 0, 0, 0, 0);
}

void filterAll(const char* name, const FilterArgs& a) {
    progressCheckpoint(0, 0);
    RunBuiltInFilter(name, 0, a.slider[0], a.slider[1], a.slider[2], a.slider[3], a.slider[4], a.slider[5], a.style,
                     a.flag[0], a.flag[1], a.flag[2], a.flag[3], a.flag[4], a.flag[5]);
}

bool scriptEffectOnSource(const Workspace& w, int32_t effect, const int32_t* slots, int32_t count) {
    progressCheckpoint(0, 0);
    const size_t pixels = static_cast<size_t>(pixelCount(w));
    platform::swapRedBlue(w.source, pixels);
    const bool ran = platform::applyEffect(effect, slots, count, w.source, w.width, w.height);
    platform::swapRedBlue(w.source, pixels);
    return ran;
}

int32_t photoPop(int32_t contrast, double saturation, bool extraContrast) {
    const Workspace w = workspace();
    if (!w.layer || !w.layer->pixels) return 0;
    constexpr int32_t kSharpenLevel = 5;
    constexpr int32_t kColourChannels = 7;
    if (allocRgb24Pair(w, true)) {
        if (platform::sharpenImage(rgb24Source(), w.width, w.height, 3, w.width * 3, rgb24Destination(), w.width * 3,
                                   kSharpenLevel, kColourChannels))
            load24(w, rgb24Destination());
    }
    releaseRgb24Pair();
    if (!w.valid) return 0;
    refresh(w);
    if (extraContrast) {
        filter("Hyper Contrast", 0, 1);
        load(w, w.destination);
        refresh(w);
    }
    filter("Hyper Contrast", 0, contrast);
    load(w, w.destination);
    // This refresh is also the read of the layer the saturation step works on:
    // nothing changes the layer in between, so one copy serves both.
    refresh(w);
    if (!platform::modifyImageSaturation(w.source, w.width, w.height, 4, rowBytes(w), saturationFactor(saturation)))
        return 0;
    load(w, w.source);
    return 1;
}

int32_t truncToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

double saturationFactor(double x) {
    return x > kSaturationMid ? (x - kSaturationMid) * kPercentStep * 2 + 1 : x * kPercentStep * 3 - 2;
}

}  // namespace mrv::effects
