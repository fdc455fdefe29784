// The 8-bit working buffers of image processing: their lifecycle, their fill
// from the current layer and the view other subsystems take of them.
#include "imaging/working_buffers.h"

#include <cstring>

#include "core/guard.h"
#include "core/memory.h"
#include "core/pixel_transfer.h"
#include "engine/engine_state.h"
#include "selection/mask_plane.h"

namespace mrv {

namespace {

struct Slot {
    uint8_t*& pixels;
    WorkingBufferSize& size;
    int32_t bytesPerPixel;
};

Slot slotOf(WorkingBufferId id) {
    ImagingState& i = engine().imaging;
    switch (id) {
        case WorkingBufferId::kSrc32: return {i.iplSrcBuffer32, i.iplSrcBuffer32Size, 4};
        case WorkingBufferId::kDst32: return {i.iplDstBuffer32, i.iplDstBuffer32Size, 4};
        case WorkingBufferId::kSrc24: return {i.iplSrcBuffer24, i.iplSrcBuffer24Size, 3};
        case WorkingBufferId::kDst24: break;
    }
    return {i.iplDstBuffer24, i.iplDstBuffer24Size, 3};
}

void release(Slot s) {
    releaseBuffer(s.pixels);
    s.size = {0, 0};
}

// The current layer's high bytes into a packed buffer of the canvas size.
void fillFromCurrentLayer(WorkingBufferId id, uint8_t* pixels, int32_t width) {
    const LayerSlot* layer = engine().core.currentLayer;
    if (id == WorkingBufferId::kSrc32)
        getRGBA32FromSlot(layer, pixels, width * 4);
    else
        getRGB24FromSlot(layer, pixels, width * 3);
}

}  // namespace

WorkingBuffer workingBuffer(WorkingBufferId id) {
    const Slot s = slotOf(id);
    if (!s.pixels) return {nullptr, 0, 0, s.bytesPerPixel, 0, 0};
    const size_t bytes = static_cast<size_t>(s.size.width) * s.size.height * s.bytesPerPixel;
    return {s.pixels, s.size.width, s.size.height, s.bytesPerPixel, s.size.width * s.bytesPerPixel, bytes};
}

void allocWorkingBuffer(WorkingBufferId id) {
    Slot s = slotOf(id);
    release(s);
    const CoreState& c = engine().core;
    // The mask plane lives exactly as long as the canvas (the sizes outlive
    // MRV_DeleteImage), so it says whether there is a picture to work on.
    MaskCanvas canvas;
    if (!maskCanvas(canvas)) return;
    // Zero-filled: a destination's first effect may read what it has not yet
    // written, and a layer smaller than the canvas (or no layer at all) leaves
    // part of a source unfilled.
    const uint64_t bytes = static_cast<uint64_t>(c.canvasWidth) * c.canvasHeight * s.bytesPerPixel;
    uint8_t* pixels = allocZeroedArray<uint8_t>(bytes);
    if (!pixels) throwFault();
    s.pixels = pixels;
    s.size = {c.canvasWidth, c.canvasHeight};
    if (id == WorkingBufferId::kSrc32 || id == WorkingBufferId::kSrc24) fillFromCurrentLayer(id, pixels, c.canvasWidth);
}

void freeWorkingBuffer(WorkingBufferId id) { release(slotOf(id)); }

void updateSrcBuffer32() {
    const WorkingBuffer b = workingBuffer(WorkingBufferId::kSrc32);
    if (b) fillFromCurrentLayer(WorkingBufferId::kSrc32, b.pixels, b.width);
}

void setWorkingBuffer(WorkingBufferId id, const uint8_t* hostBuffer) {
    const WorkingBuffer b = workingBuffer(id);
    if (b && hostBuffer) std::memcpy(b.pixels, hostBuffer, b.bytes);
}

bool openWorkingBuffer(WorkingBufferId id) {
    guardedVoid(allocFailText(id), [&] { allocWorkingBuffer(id); });
    return static_cast<bool>(workingBuffer(id));
}

const char* allocFailText(WorkingBufferId id) {
    switch (id) {
        case WorkingBufferId::kSrc32: return "IPLAllocSrcBuffer32 Excpt";
        case WorkingBufferId::kDst32: return "IPLAllocDstBuffer32 Excpt";
        case WorkingBufferId::kSrc24: return "IPLAllocSrcBuffer24 Excpt";
        case WorkingBufferId::kDst24: break;
    }
    return "IPLAllocDstBuffer24 Excpt";
}

const char* freeFailText(WorkingBufferId id) {
    switch (id) {
        case WorkingBufferId::kSrc32: return "IPLFreeSrcBuffer32 Excpt";
        case WorkingBufferId::kDst32: return "IPLFreeDstBuffer32 Excpt";
        case WorkingBufferId::kSrc24: return "IPLFreeSrcBuffer24 Excpt";
        case WorkingBufferId::kDst24: break;
    }
    return "IPLFreeDstBuffer24 Excpt";
}

void releaseImagingBuffers() {
    for (WorkingBufferId id : {WorkingBufferId::kSrc32, WorkingBufferId::kDst32, WorkingBufferId::kSrc24,
                               WorkingBufferId::kDst24})
        release(slotOf(id));
}

int32_t iplInit() {
    engine().imaging.iplStarted = 1;
    return 1;
}

int32_t iplExit() {
    engine().imaging.iplStarted = 0;
    return 1;
}

void applyMaskToSrcBuffer32Alpha() {
    const WorkingBuffer b = workingBuffer(WorkingBufferId::kSrc32);
    if (!b || !engine().selection.maskEnabled) return;
    // The mask covers the canvas; a buffer from another canvas size is not
    // the picture the mask belongs to.
    const CoreState& c = engine().core;
    if (b.width != c.canvasWidth || b.height != c.canvasHeight) return;
    applyMaskToAlphaRGBA32(b.pixels);
}

}  // namespace mrv
