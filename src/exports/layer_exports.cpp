// Boundary of the layer table.
#include <algorithm>

#include "engine/engine_state.h"
#include "core/guard.h"
#include "core/layer_table.h"
#include "engine/canvas_lifecycle.h"
#include "undo/undo_store.h"
#include "morvane/morvane.h"

using namespace mrv;

extern "C" {

// undoRelieveMemory is passed in for createLayer to call back into the undo store; a fault returns
// 0 to the host.
MRV_API int32_t MRV_CreateLayer(int32_t n, int32_t width, int32_t height) {
    return guarded("CreateLayer Excpt", 0, [&] { return createLayer(n, width, height, undoRelieveMemory); });
}

MRV_API void MRV_DeleteLayer(int32_t n) {
    guardedVoid("DeleteLayer Excpt", [&] { deleteLayer(n); });
}

MRV_API void MRV_SetLayer(int32_t n) {
    guardedVoid("SetLayer Excpt", [&] { selectLayer(n); });
}

// Read straight from the engine state with no guard.
MRV_API int32_t MRV_GetLayerNum(void) { return engine().core.currentLayerNum; }

MRV_API int32_t MRV_GetLayerCount(void) { return layerCount(); }

// Visibility and alpha lock arrive as ints and the blend mode as a name string, all passed on
// unchanged.
MRV_API void MRV_SetLayerOptions(int32_t n, int32_t visible, int32_t alphaLocked, int32_t opacityPercent,
                                 const char* modeName) {
    guardedVoid("SetLayerOptions Excpt", [&] { setLayerOptions(n, visible, alphaLocked, opacityPercent, modeName); });
}

MRV_API void MRV_SwapLayers(int32_t a, int32_t b) { swapLayers(a, b); }

// A fault gives the host a null pointer.
MRV_API uint8_t* MRV_CreateTexture(int32_t n) {
    return guarded("CreateTexture Excpt", static_cast<uint8_t*>(nullptr), [&] { return createTexture(n); });
}

MRV_API void MRV_DeleteTexture(void) { deleteTexture(); }

// The paint layer's opacity and mode use the same percent-and-name form as MRV_SetLayerOptions.
MRV_API void MRV_CreatePaintLayer(int32_t opacityPercent, const char* modeName) {
    guardedVoid("CreatePaintLayer Excpt", [&] { createPaintLayer(opacityPercent, modeName); });
}

// Clearing and deleting the paint layer run without a guard.
MRV_API void MRV_ClearPaintLayer(void) { clearPaintLayer(); }

MRV_API void MRV_ClearPaintLayer_old(void) { clearPaintLayerOld(); }

MRV_API void MRV_DeletePaintLayer(void) { deletePaintLayer(); }

MRV_API void MRV_SetAlphaLayerOpacity(int32_t opacityPercent) {
    // Out-of-range percentages would wrap the 16-bit opacity into nonsense
    // (101 % becoming nearly transparent); the value is kept in 0..65535.
    const double scaled = std::clamp(opacityPercent * 0.01 * 65535.0, 0.0, 65535.0);
    // The cast truncates: 50 % gives 32767.5 and stores 32767, while 150 % clamps to 65535 and -10
    // % to 0.
    engine().core.alphaLayerOpacity = static_cast<uint16_t>(scaled);
}

}  // extern "C"
