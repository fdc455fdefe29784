// The restore point of a cancellable operation on the current layer.
#include "engine/cancellable.h"

#include "core/guard.h"

namespace mrv::detail {

namespace {
// Where the copies were taken from, to check before writing them back.
const uint16_t* gSavedLayerPixels = nullptr;
// Stays null when no mask was saved, which restoreAfterCancel reads as no mask to check.
const uint16_t* gSavedMaskPlane = nullptr;
}  // namespace

bool prepareRestorePoint(RestorePoint& point, CancelScope scope) {
    EngineState& e = engine();
    const LayerSlot* layer = e.core.currentLayer;
    const int64_t canvasPixels = static_cast<int64_t>(e.core.canvasWidth) * e.core.canvasHeight;
    // A missing layer or a canvas under kProgressMinPixels returns false, so runCancellable runs
    // the body with no reports and no way back.
    if (!layer || !layer->pixels || canvasPixels < kProgressMinPixels) return false;
    // 8 bytes per pixel: four 16-bit channels over width * height.
    const size_t layerBytes = static_cast<size_t>(layer->width) * static_cast<size_t>(layer->height) * 8;
    if (!point.add(layer->pixels, layerBytes)) return false;
    // Recorded only after the copy was taken; the mask pointer is cleared so one left from an
    // earlier run is not checked.
    gSavedLayerPixels = layer->pixels;
    gSavedMaskPlane = nullptr;
    if (scope == CancelScope::LayerAndMask && e.selection.maskPlane &&
        !point.add(e.selection.maskPlane, static_cast<size_t>(canvasPixels) * sizeof(uint16_t)))
        return false;
    if (scope == CancelScope::LayerAndMask) gSavedMaskPlane = e.selection.maskPlane;
    return true;
}

void restoreAfterCancel(const RestorePoint& point) {
    const EngineState& e = engine();
    // When the operation put a different buffer in place of the layer or mask, the copies are not
    // written back; the cancel text is set either way.
    const bool layerKept = e.core.currentLayer && e.core.currentLayer->pixels == gSavedLayerPixels;
    const bool maskKept = !gSavedMaskPlane || e.selection.maskPlane == gSavedMaskPlane;
    if (layerKept && maskKept) point.restore();
    setLastError(kCancelledText);
}

}  // namespace mrv::detail
