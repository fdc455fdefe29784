// Canvas creation, resizing and deletion. A canvas owns the MaskPlane, the
// UndoBackBuffer pair, the TextureMap and PaintLayer, the brush-sized buffers
// and the image-processing working buffers; layers are owned by the table.
#include "engine/canvas_lifecycle.h"

#include <algorithm>
#include <cstring>

#include "brush/brush_buffers.h"
#include "core/guard.h"
#include "core/layer_table.h"
#include "core/memory.h"
#include "core/random.h"
#include "engine/engine_state.h"
#include "imaging/working_buffers.h"
#include "selection/mask_data.h"
#include "undo/undo_store.h"

namespace mrv {

namespace {

constexpr int32_t kFallbackSide = 100;
// A brush larger than the largest canvas cannot be painted; larger requests
// are cut to this so that the brush buffers stay allocatable.
constexpr int32_t kMaxBrushMaxSize = kMaxCanvasSide;

int32_t clampBrushMaxSize(int32_t size) { return std::clamp(size, 0, kMaxBrushMaxSize); }

void storeSizes(void* hostWindow, int32_t width, int32_t height, int32_t brushMaxSize, int32_t fifth) {
    CoreState& c = coreState();
    c.hostWindow = hostWindow;
    c.canvasWidth = width;
    c.canvasHeight = height;
    c.canvasStride = width * 4;
    c.brushMaxSize = brushMaxSize;
    c.brushMaxStride = brushMaxSize * 4;
    c.fifthArgument = fifth;
    ViewState& v = engine().view;
    v.viewZoom = 1;
    v.viewScale = 1.0f;
    v.viewOffsetX = 0;
    v.viewOffsetY = 0;
}

// MaskPlane (all edits act fully), the mask flags, the tracing reference and
// the UndoBackBuffer pair.
void allocateCanvasBuffers() {
    CoreState& c = engine().core;
    allocateMaskPlane(c.canvasWidth, c.canvasHeight);
    c.tracingMode = 0;
    c.traceLayer = &c.layers[0];
    undoAllocateBackBuffers(c.canvasWidth, c.canvasHeight);
}

void makeRandomArrays() {
    CoreState& c = coreState();
    if (!makeRandArrayByte(c.randomBytes255, 255, kRandomArrayLength)) setLastError("MakeRandArrayByte Excpt");
    if (!makeRandArrayByte(c.randomBytes254, 254, kRandomArrayLength)) setLastError("MakeRandArrayByte Excpt");
}

}  // namespace

int32_t clampCanvasSide(int32_t side) {
    return (side < 0 || side > kMaxCanvasSide) ? kFallbackSide : side;
}

void releaseWorkingBuffers() {
    releaseMaskPlane();
    deleteTexture();
    undoReleaseBackBuffers();
    releaseBrushBuffers();
    deletePaintLayer();
    releaseImagingBuffers();
}

namespace {

// Shared by creation and resizing: the earlier canvas's working buffers and
// undo records are released (so a second MRV_CreateImage leaks nothing), then
// everything is made again for the new size. Layers go only when a new
// picture starts; a resize leaves them to the caller.
void replaceCanvas(void* hostWindow, int32_t width, int32_t height, int32_t brushMaxSize, int32_t fifth,
                   bool releaseLayers) {
    EngineState& e = engine();
    undoResetRecords();
    releaseWorkingBuffers();
    e.undo.undoMemoryKb = 0;
    storeSizes(hostWindow, clampCanvasSide(width), clampCanvasSide(height), clampBrushMaxSize(brushMaxSize), fifth);
    if (releaseLayers) {
        for (LayerSlot& s : e.core.layers) releaseBuffer(s.pixels);
        e.core.currentLayer = nullptr;
    }
    allocateBrushBuffers();
    allocateCanvasBuffers();
    undoClearHistory();  // counts the back buffer pair as in use
    makeRandomArrays();
}

}  // namespace

void createImage(void* hostWindow, int32_t width, int32_t height, int32_t brushMaxSize, int32_t fifth) {
    replaceCanvas(hostWindow, width, height, brushMaxSize, fifth, true);
}

void newSize(void* hostWindow, int32_t width, int32_t height, int32_t brushMaxSize, int32_t fifth) {
    replaceCanvas(hostWindow, width, height, brushMaxSize, fifth, false);
}

void deleteImage() {
    EngineState& e = engine();
    undoResetRecords();
    releaseWorkingBuffers();
    undoClearHistory();
    e.undo.undoMemoryKb = 0;
    for (int32_t n = 0; n < kLayerCount; ++n) deleteLayer(n);
    e.core.currentLayer = nullptr;
}

void selectLayer(int32_t n) {
    if (setLayer(n)) undoSaveBackBuffer(n);
}

}  // namespace mrv
