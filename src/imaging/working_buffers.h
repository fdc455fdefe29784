// The four canvas-sized 8-bit working buffers of image processing (RGBA32
// source and destination, RGB24 source and destination). The host fills
// them before an effect and frees them after it; a new, resized or deleted
// canvas frees all four.
//
// Other subsystems (effects, filters, scripts, the clipboard, the wand and the
// flood fill) reach the buffers through workingBuffer(), which gives the
// pointer together with the size it was allocated for, and open or close them
// with the operations below, which are exactly what the MRV_IPL... exports do.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mrv {

enum class WorkingBufferId { kSrc32, kDst32, kSrc24, kDst24 };

// One working buffer as it stands: pixels is null while the buffer is absent
// (width, height and bytes are then 0). Rows are packed: stride is
// width * bytesPerPixel.
struct WorkingBuffer {
    uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t bytesPerPixel;  // 4 for the RGBA32 buffers, 3 for the RGB24 ones
    int32_t stride;
    size_t bytes;

    explicit operator bool() const { return pixels != nullptr; }
};

WorkingBuffer workingBuffer(WorkingBufferId id);

// ---- Lifecycle ------------------------------------------------------------------
// Alloc frees any previous buffer of that kind and allocates one of the canvas
// size; the source buffers are filled from the current layer (high bytes of
// its channels; zero where there is no current layer or the layer is smaller
// than the canvas), the destination buffers start zero-filled. Without a
// canvas the buffer stays absent. A refused allocation leaves the buffer
// absent and throws EngineFault (the export turns it into its LastError text).
void allocWorkingBuffer(WorkingBufferId id);
void freeWorkingBuffer(WorkingBufferId id);
// Refills the RGBA32 source buffer from the current layer when it exists.
void updateSrcBuffer32();
// Copies a whole buffer's bytes from the host when both are non-null.
void setWorkingBuffer(WorkingBufferId id, const uint8_t* hostBuffer);

// For operations that open a buffer for themselves and close it before they
// return (MRV_IPLMaskWand, MRV_IPLFloodFill, clipboard and capture, the
// drawing effects): the same as the Alloc export, LastError text included
// ("IPLAllocSrcBuffer32 Excpt", ...), but never throwing. True when the
// buffer exists afterwards.
bool openWorkingBuffer(WorkingBufferId id);

// The fixed failure texts of the Alloc and Free exports.
const char* allocFailText(WorkingBufferId id);
const char* freeFailText(WorkingBufferId id);

// Called by the canvas lifecycle: frees all four.
void releaseImagingBuffers();

// ---- Imaging platform start and stop ----------------------------------------------
// Nothing needs starting on Linux; both record the state and succeed (1).
int32_t iplInit();
int32_t iplExit();

// Applies the selection to the alpha of the RGBA32 source buffer when it
// exists and the mask is enabled; otherwise nothing.
void applyMaskToSrcBuffer32Alpha();

}  // namespace mrv
