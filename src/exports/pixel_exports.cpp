// Boundary of pixel transfer: loaders, readers, host-buffer conversions,
// fills, alpha operations, the compressed blob and the single-pixel getters.
#include "engine/engine_state.h"
#include "core/guard.h"
#include "compositing/merges.h"
#include "core/pixel_transfer.h"
#include "selection/mask_data.h"
#include "undo/undo_store.h"
#include "morvane/morvane.h"

using namespace mrv;

namespace {
// Turns a layer number into its slot, or null when isLayerNumber rejects it, so the readers below
// get null instead of an index past the table.
inline const LayerSlot* layerSlotOrNull(int32_t n) { return isLayerNumber(n) ? &engine().core.layers[n] : nullptr; }
}  // namespace

extern "C" {

// ---- Loading ------------------------------------------------------------------------

MRV_API void MRV_LoadRGBA32Layer(const uint8_t* data, int32_t stride, int32_t n, int32_t x, int32_t y, int32_t w,
                                 int32_t h, int32_t useSelection) {
    // All eight arguments reach loadRGBA32Layer unchanged; useSelection is an int flag.
    guardedVoid("LoadRGBA32Layer Excpt", [&] { loadRGBA32Layer(data, stride, n, x, y, w, h, useSelection); });
}

// The whole-buffer form: no layer, position or size is given, only the row stride and the
// selection flag.
MRV_API void MRV_LoadRGBA32(const uint8_t* data, int32_t stride, int32_t useSelection) {
    guardedVoid("LoadRGBA32 Excpt", [&] { loadRGBA32(data, stride, useSelection); });
}

MRV_API void MRV_LoadRGBA32Into(const uint8_t* data, int32_t stride, int32_t n, int32_t x, int32_t y, int32_t w,
                                int32_t h) {
    // Same loader as MRV_LoadRGBA32Layer with useSelection fixed at 1, under its own failure text.
    guardedVoid("LoadRGBA32Into Excpt", [&] { loadRGBA32Layer(data, stride, n, x, y, w, h, 1); });
}

// The second argument is dropped; length goes to the loader as the blob's size.
MRV_API int32_t MRV_LoadRGBA32LayerCompressed(const uint8_t* blob, int32_t ignored, int32_t length, int32_t n) {
    // Kept in one constant because both the guard and the refusal path below report it.
    static constexpr const char* kFailText = "LoadRGBA32LayerCompressed Excpt";
    return guarded(kFailText, 0, [&] {
        bool refused = false;
        // The loader signals a refusal through the out flag rather than by throwing.
        const int32_t loaded = loadRGBA32LayerCompressed(blob, length, n, &refused);
        // A refusal leaves the same text a fault would, yet the loader's count is still returned
        // rather than the guard's 0.
        if (refused) setLastError(kFailText);
        return loaded;
    });
}

// Passes data, layer, width, height and adjust to the blended loader; the second argument is
// dropped.
MRV_API void MRV_LoadRGBA32Layer_BAD(uint8_t* data, int32_t ignored, int32_t n, int32_t w, int32_t h,
                                     int32_t adjust) {
    guardedVoid("LoadRGBA32Layer Excpt", [&] { loadRGBA32LayerBlended(data, n, w, h, adjust); });
}

MRV_API void MRV_LoadRGB24(const uint8_t* data, int32_t stride, int32_t useSelection) {
    guardedVoid("LoadRGB24 Excpt", [&] { loadRGB24(data, stride, useSelection); });
}

// Feeds the same kind of 24-bit rows as MRV_LoadRGB24 to loadRGB24ToAlpha instead.
MRV_API void MRV_LoadRGB24ToAlpha(const uint8_t* data, int32_t stride, int32_t useSelection) {
    guardedVoid("LoadRGB24ToAlpha Excpt", [&] { loadRGB24ToAlpha(data, stride, useSelection); });
}

// MRV_Load is the BGR24 loader, and unlike the two 24-bit loaders above it takes explicit width
// and height.
MRV_API void MRV_Load(const uint8_t* data, int32_t stride, int32_t w, int32_t h) {
    guardedVoid("Load Excpt", [&] { loadBGR24(data, stride, w, h); });
}

// Returns setRGBA64Layer's result, or 0 on a fault.
MRV_API int32_t MRV_SetRGBA64Layer(const uint16_t* data, int32_t stride, int32_t n) {
    return guarded("SetRGBA64Layer Excpt", 0, [&] { return setRGBA64Layer(data, stride, n); });
}

// No stride: setLayerData gets only the 16-bit data and the layer number.
MRV_API void MRV_SetLayerData(const uint16_t* data, int32_t n) {
    guardedVoid("SetLayerData Excpt", [&] { setLayerData(data, n); });
}

MRV_API void MRV_CopyLayerData(int32_t from, int32_t to) {
    guardedVoid("CopyLayerData Excpt", [&] { copyLayerData(from, to); });
}

// ---- Reading ------------------------------------------------------------------------

MRV_API int32_t MRV_GetRGBA32Layer(uint8_t* data, int32_t stride, int32_t n) {
    // An invalid n reaches getRGBA32FromSlot as a null slot rather than being checked here.
    return guarded("GetRGBA32Layer Excpt", 0, [&] { return getRGBA32FromSlot(layerSlotOrNull(n), data, stride); });
}

MRV_API int32_t MRV_GetRGBA32(uint8_t* data, int32_t stride) {
    // Reads whatever slot engine().core.currentLayer points at when the call runs.
    return guarded("GetRGBA32 Excpt", 0, [&] { return getRGBA32FromSlot(engine().core.currentLayer, data, stride); });
}

MRV_API void MRV_GetRGB24Layer(uint8_t* data, int32_t stride, int32_t n) {
    // Same null-slot path as the 32-bit reader for a bad layer number.
    guardedVoid("GetRGB24Layer Excpt", [&] { getRGB24FromSlot(layerSlotOrNull(n), data, stride); });
}

MRV_API void MRV_GetRGB24(uint8_t* data, int32_t stride) {
    guardedVoid("GetRGB24 Excpt", [&] { getRGB24FromSlot(engine().core.currentLayer, data, stride); });
}

// Fills a host 24-bit buffer from alpha; no layer number is given.
MRV_API void MRV_GetRGB24FromAlpha(uint8_t* data, int32_t stride) {
    guardedVoid("GetRGB24FromAlpha Excpt", [&] { getRGB24FromAlpha(data, stride); });
}

MRV_API void MRV_GetRGBA64Layer(uint16_t* data, int32_t stride, int32_t n) {
    guardedVoid("GetRGBA64Layer Excpt", [&] { getRGBA64Layer(data, stride, n); });
}

// The rect form adds position and size to GetRGBA64Layer's arguments.
MRV_API void MRV_GetRGBA64LayerRect(uint16_t* data, int32_t stride, int32_t n, int32_t x, int32_t y, int32_t w,
                                    int32_t h) {
    guardedVoid("GetRGBA64LayerRect Excpt", [&] { getRGBA64LayerRect(data, stride, n, x, y, w, h); });
}

MRV_API void MRV_GetLayerData(uint16_t* data, int32_t n) {
    guardedVoid("GetLayerData Excpt", [&] { getLayerData(data, n); });
}

MRV_API int32_t MRV_GetRGBA32LayerCompressed(uint8_t* output, int32_t ignored, int32_t capacity, int32_t n,
                                             int32_t level) {
    // The second argument is dropped; capacity and level go to getRGBA32LayerCompressed as given.
    return guarded("GetRGBA32Layer Excpt", 0, [&] { return getRGBA32LayerCompressed(output, capacity, n, level); });
}

// Results come back through the four pointers.
MRV_API void MRV_FindDataExtentsLayer(int32_t n, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    guardedVoid("FindDataExtentsLayer Excpt", [&] { findDataExtentsLayer(n, left, top, right, bottom); });
}

// ---- Host-buffer conversions ------------------------------------------------------------

MRV_API void MRV_GetRGBA32FromRGBA64Rect(uint8_t* dst, int32_t dstStride, const uint16_t* src, int32_t srcStride,
                                         int32_t x, int32_t y, int32_t w, int32_t h) {
    guardedVoid("GetRGBA32FromRGBA64Rect Excpt", [&] { convertRGBA64ToRGBA32(dst, dstStride, src, srcStride, w, h); });
}

MRV_API void MRV_GetRGB24FromRGBA64Rect(uint8_t* dst, int32_t dstStride, const uint16_t* src, int32_t srcStride,
                                        int32_t x, int32_t y, int32_t w, int32_t h) {
    guardedVoid("GetRGB24FromRGBA64Rect Excpt", [&] { convertRGBA64ToRGB24(dst, dstStride, src, srcStride, w, h); });
}

MRV_API void MRV_GetRGBA32FromRGBA64(uint8_t* dst, int32_t dstStride, int32_t w, int32_t h, const uint16_t* src,
                                     int32_t srcStride) {
    // Same conversion as the Rect form, with the size placed between the destination and the
    // source.
    guardedVoid("GetRGBA32FromRGBA64 Excpt", [&] { convertRGBA64ToRGBA32(dst, dstStride, src, srcStride, w, h); });
}

MRV_API void MRV_GetRGB24FromRGBA64(uint8_t* dst, int32_t dstStride, const uint16_t* src, int32_t srcStride) {
    guardedVoid("GetRGB24FromRGBA64 Excpt", [&] {
        const CoreState& c = engine().core;
        // Size comes from the canvas at call time, so both buffers must hold canvasWidth by
        // canvasHeight pixels at their strides.
        convertRGBA64ToRGB24(dst, dstStride, src, srcStride, c.canvasWidth, c.canvasHeight);
    });
}

MRV_API void MRV_RGBA64RectToRGBA32(const uint16_t* src, int32_t x, int32_t y, int32_t w, int32_t h,
                                    int32_t srcStridePixels, int32_t ignored, uint8_t* dst) {
    // The final 4 is bytes per output pixel; the RGBA24 form passes 3, so 10 pixels take 40 bytes
    // here and 30 there.
    guardedVoid("RGBA64RectToRGBA32 Excpt", [&] { rgba64RectToPacked(src, x, y, w, h, srcStridePixels, dst, 4); });
}

MRV_API void MRV_RGBA64RectToRGBA24(const uint16_t* src, int32_t x, int32_t y, int32_t w, int32_t h,
                                    int32_t srcStridePixels, int32_t ignored, uint8_t* dst) {
    guardedVoid("RGBA64RectToRGBA24 Excpt", [&] { rgba64RectToPacked(src, x, y, w, h, srcStridePixels, dst, 3); });
}

MRV_API void MRV_SetPixelRGB24(uint8_t* buffer, int32_t stride, int32_t x, int32_t y, int32_t r, int32_t g,
                               int32_t b) {
    // Writes one pixel into a host buffer, not into a layer.
    guardedVoid("SetPixelRGB24 Excpt", [&] { setPixelRGB24(buffer, stride, x, y, r, g, b); });
}

// ---- Filling ------------------------------------------------------------------------

MRV_API void MRV_Clear(int32_t r, int32_t g, int32_t b, int32_t a) {
    // A single colour with alpha for a plain fill; MRV_ClearMasked below takes the same four
    // values.
    guardedVoid("Clear Excpt", [&] { clearLayer(r, g, b, a); });
}

MRV_API void MRV_ClearMasked(int32_t r, int32_t g, int32_t b, int32_t a) {
    guardedVoid("ClearMasked Excpt", [&] { clearMasked(r, g, b, a); });
}

// The only fill export returning a value: clearMaskedAlpha's result, or 0 on a fault.
MRV_API int32_t MRV_ClearMaskedAlpha(int32_t r, int32_t g, int32_t b, int32_t a) {
    return guarded("ClearMaskedAlpha Excpt", 0, [&] { return clearMaskedAlpha(r, g, b, a); });
}

MRV_API void MRV_ClearRGBA64(uint16_t* buffer, int32_t stride, int32_t r, int32_t g, int32_t b, int32_t a) {
    guardedVoid("ClearRGBA64 Excpt", [&] { clearRGBA64(buffer, stride, r, g, b, a); });
}

MRV_API void MRV_ClearRGBA32(uint8_t* buffer, int32_t stride, int32_t r, int32_t g, int32_t b, int32_t a) {
    guardedVoid("ClearRGBA32 Excpt", [&] { clearRGBA32(buffer, stride, r, g, b, a); });
}

// Takes width and height, not a stride, unlike the two host clears above.
MRV_API void MRV_ClearRGBA32Buf(uint8_t* buffer, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a) {
    guardedVoid("ClearRGBA32Buf Excpt", [&] { clearRGBA32Buf(buffer, w, h, r, g, b, a); });
}

// ---- Alpha and colour keys ----------------------------------------------------------------

MRV_API void MRV_InvertAlpha(int32_t n) {
    // Acts on layer n, while MRV_InvertAlpha_RGBA32 below works on a host buffer with no size
    // given.
    guardedVoid("InvertAlpha Excpt", [&] { invertAlpha(n); });
}

MRV_API void MRV_InvertAlpha_RGBA32(uint8_t* buffer) {
    guardedVoid("InvertAlpha_RGBA32 Excpt", [&] { invertAlphaRGBA32(buffer); });
}

// The value is passed on as a raw int.
MRV_API void MRV_SetLayerAlpha(int32_t n, int32_t value) {
    guardedVoid("SetLayerAlpha Excpt", [&] { setLayerAlpha(n, value); });
}

MRV_API void MRV_NormalizeLayerAlpha(int32_t n) {
    guardedVoid("NormalizeLayerAlpha Excpt", [&] { normalizeLayerAlpha(n); });
}

MRV_API void MRV_BlurPaintLayerAlpha(void) {
    guardedVoid("BlurPaintLayerAlpha Excpt", [&] { blurPaintLayerAlpha(); });
}

MRV_API void MRV_SetColorAlpha(int32_t r, int32_t g, int32_t b) {
    guardedVoid("SetColorAlpha Excpt", [&] { setColorAlpha(r, g, b); });
}

// The host-buffer colour forms take width and height explicitly.
MRV_API void MRV_SetColorAlphaRGBABuf(uint8_t* buffer, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) {
    guardedVoid("SetColorAlphaRGBABuf Excpt", [&] { setColorAlphaRGBABuf(buffer, w, h, r, g, b); });
}

MRV_API void MRV_SetColorRGBABuf(uint8_t* buffer, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) {
    guardedVoid("SetColorRGBABuf Excpt", [&] { setColorRGBABuf(buffer, w, h, r, g, b); });
}

MRV_API void MRV_SetAlphaFromRGBAImageColor(uint8_t* buffer, int32_t r, int32_t g, int32_t b) {
    guardedVoid("SetAlphaFromRGBAImageColor Excpt", [&] { setAlphaFromRGBAImageColor(buffer, r, g, b); });
}

// ---- Single pixels and the mask plane -------------------------------------------------------
// These only read and cannot fail inside; they need no guard.

MRV_API int32_t MRV_GetRed64(int32_t x, int32_t y) { return currentChannelAt(x, y, 0); }
// The channel index runs 0 red, 1 green, 2 blue, 3 alpha, read from the current layer.
MRV_API int32_t MRV_GetGreen64(int32_t x, int32_t y) { return currentChannelAt(x, y, 1); }
MRV_API int32_t MRV_GetBlue64(int32_t x, int32_t y) { return currentChannelAt(x, y, 2); }
MRV_API int32_t MRV_GetAlpha64(int32_t x, int32_t y) { return currentChannelAt(x, y, 3); }

// The getter and setter both use 16-bit values with no size argument.
MRV_API void MRV_GetMaskData16(uint16_t* buffer) {
    guardedVoid("GetMaskData16 Excpt", [&] { getMaskData16(buffer); });
}

MRV_API void MRV_SetMaskData16(const uint16_t* buffer) {
    guardedVoid("SetMaskData16 Excpt", [&] { setMaskData16(buffer); });
}

MRV_API uint32_t MRV_GetRGBAAt(int32_t x, int32_t y, const uint16_t* buffer) {
    // Each RGBA and colour getter picks a source and hands it to rgbaAt or colorAt; this one wraps
    // the host's 16-bit buffer.
    return rgbaAt(canvasBufferSource(buffer), x, y);
}
MRV_API uint32_t MRV_GetRGBAAtSurface(int32_t x, int32_t y) {
    // The surface is the current layer's slot.
    return rgbaAt(slotSource(engine().core.currentLayer), x, y);
}
// Reads the undo store's back buffer rather than a layer.
MRV_API uint32_t MRV_GetRGBAAtUnderLayer(int32_t x, int32_t y) { return rgbaAt(undoBackSource(), x, y); }
MRV_API uint32_t MRV_GetRGBAAtLayer(int32_t x, int32_t y, int32_t n) {
    // A bad n becomes a null slot, and slotSource receives that null.
    return rgbaAt(slotSource(layerSlotOrNull(n)), x, y);
}
// Trace always reads slot 0, whatever layer is current.
MRV_API uint32_t MRV_GetRGBAAtTrace(int32_t x, int32_t y) { return rgbaAt(slotSource(&engine().core.layers[0]), x, y); }

MRV_API uint32_t MRV_GetColorAt(int32_t x, int32_t y, const uint16_t* buffer) {
    return colorAt(canvasBufferSource(buffer), x, y);
}
// Same sources as the RGBA getters above, read through colorAt instead.
MRV_API uint32_t MRV_GetColorAtSurface(int32_t x, int32_t y) {
    return colorAt(slotSource(engine().core.currentLayer), x, y);
}
MRV_API uint32_t MRV_GetColorAtUnderLayer(int32_t x, int32_t y) { return colorAt(undoBackSource(), x, y); }
MRV_API uint32_t MRV_GetColorAtLayer(int32_t x, int32_t y, int32_t n) {
    return colorAt(slotSource(layerSlotOrNull(n)), x, y);
}
MRV_API uint32_t MRV_GetColorAtTrace(int32_t x, int32_t y) {
    return colorAt(slotSource(&engine().core.layers[0]), x, y);
}
MRV_API uint32_t MRV_GetColorAtHistory(int32_t x, int32_t y) {
    // With no history record at the current position it returns 0 and never touches the undo back
    // buffer.
    return historyHasRecordAtPosition() ? colorAt(undoBackSource(), x, y) : 0;
}

}  // extern "C"
