// The MaskPlane as a whole: allocation, whole-plane copies and run-length rows.
#include "selection/mask_data.h"

#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "core/rle_codecs.h"
#include "engine/engine_state.h"

namespace mrv {

void allocateMaskPlane(int32_t canvasWidth, int32_t canvasHeight) {
    SelectionState& s = engine().selection;
    const uint64_t pixels = static_cast<uint64_t>(canvasWidth) * canvasHeight;
    s.maskPlane = allocArrayOrThrow<uint16_t>(pixels);
    // Setting every byte to 0xFF makes each 16-bit weight 0xFFFF, so the whole new plane starts
    // fully open.
    std::memset(s.maskPlane, 0xFF, pixels * 2);
    // The stride is in bytes: two per pixel, so a 640-wide canvas gives 1280.
    s.maskStride = canvasWidth * 2;
    s.maskEnabled = 1;
}

void releaseMaskPlane() { releaseBuffer(engine().selection.maskPlane); }

// Copies canvasWidth * canvasHeight weights (a negative size counts as 0); a 100 x 50 canvas moves
// 10000 bytes, so the caller buffer must hold that many.
void getMaskData16(uint16_t* buffer) {
    const EngineState& e = engine();
    if (!buffer || !e.selection.maskPlane) return;
    const size_t count = static_cast<size_t>(std::max(e.core.canvasWidth, 0)) * std::max(e.core.canvasHeight, 0);
    std::memcpy(buffer, e.selection.maskPlane, count * 2);
}

void setMaskData16(const uint16_t* buffer) {
    EngineState& e = engine();
    if (!buffer || !e.selection.maskPlane) return;
    const size_t count = static_cast<size_t>(std::max(e.core.canvasWidth, 0)) * std::max(e.core.canvasHeight, 0);
    std::memcpy(e.selection.maskPlane, buffer, count * 2);
}

// An absent plane or out-of-range row yields 0; rows are found by canvasWidth, the plane being
// tightly packed.
int32_t getMaskLineRLE(uint8_t* out, int32_t y) {
    const EngineState& e = engine();
    if (!out || !e.selection.maskPlane || y < 0 || y >= e.core.canvasHeight) return 0;
    return rleCompressG16ToG8(e.selection.maskPlane + static_cast<size_t>(y) * e.core.canvasWidth, out,
                              e.core.canvasWidth);
}

// An absent plane or out-of-range row is ignored, leaving the plane unchanged.
void putMaskLineRLE(const uint8_t* in, int32_t y) {
    EngineState& e = engine();
    if (!in || !e.selection.maskPlane || y < 0 || y >= e.core.canvasHeight) return;
    rleUncompressG8ToG16(in, e.selection.maskPlane + static_cast<size_t>(y) * e.core.canvasWidth,
                         e.core.canvasWidth);
}

}  // namespace mrv
