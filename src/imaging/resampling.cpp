// Resampling, page size and seam carving of the whole picture. The three
// share one rebuilding loop: read a layer as RGBA32, make the new block with
// the operation's imaging step, and let the layer take it. The imaging steps
// are the platform's resizers, its overlay copy and its seam carver.
#include "imaging/resampling.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/core_state.h"
#include "core/layer_table.h"
#include "core/memory.h"
#include "core/pixel_transfer.h"
#include "core/progress.h"
#include "platform/imaging/imaging.h"
#include "platform/imaging/seam_carve.h"
#include "undo/undo_store.h"

namespace mrv {

namespace {

constexpr int32_t kBytesPerPixel = 4;
constexpr uint8_t kBackgroundFill = 255;  // layer 1: opaque white
constexpr uint8_t kLayerFill = 0;         // other layers: transparent black

// How a method makes its block: one of the four fixed resizers, or the
// filter resize with a filter number.
enum class Resizer { kAreaAverage, kNearest, kBilinear, kBicubic, kFilter };

struct Method {
    const char* name;
    Resizer resizer;
    int32_t filter;
};

constexpr Method kMethods[] = {
    {"Area Average", Resizer::kAreaAverage, 0},
    {"Nearest Neighbor", Resizer::kNearest, 0},
    {"Bilinear", Resizer::kBilinear, 0},
    {"Bicubic", Resizer::kBicubic, 0},
    {"Box", Resizer::kFilter, 0},
    {"Triangle", Resizer::kFilter, 1},
    {"Hamming", Resizer::kFilter, 2},
    {"Gaussian", Resizer::kFilter, 3},
    {"Bell", Resizer::kFilter, 4},
    {"B-Spline", Resizer::kFilter, 5},
    {"Cubic 1", Resizer::kFilter, 6},
    {"Cubic 2", Resizer::kFilter, 7},
    {"Lanczos3", Resizer::kFilter, 8},
    {"Mitchell", Resizer::kFilter, 9},
    {"Sinc", Resizer::kFilter, 10},
    {"Hermite", Resizer::kFilter, 11},
    {"Hanning", Resizer::kFilter, 12},
    {"Catrom", Resizer::kFilter, 13},
};

const Method* findMethod(const char* name) {
    if (!name) return nullptr;
    for (const Method& m : kMethods)
        if (std::strcmp(m.name, name) == 0) return &m;
    return nullptr;
}

bool validSide(int32_t side) { return side >= 1 && side <= kMaxCanvasSide; }

// The part every operation shares: the old and new blocks, and for each layer
// the read, the operation's step and the exchange of pixels.
struct RebuildBlocks {
    int32_t width, height, newWidth, newHeight;
    uint8_t* block;     // width x height RGBA32, the layer as read
    uint8_t* newBlock;  // newWidth x newHeight RGBA32, what the step makes
};

// The new pixels of layer n, made from the new block as the load of an
// RGBA32 block does with useSelection 0 and alpha unlocked (the layer's own
// alphaLocked flag is left as it was, which is what remembering, clearing
// and restoring it around the load gives). Null when they cannot be
// allocated even after the undo history let go of memory.
uint16_t* makeNewPixels(const RebuildBlocks& b) {
    const uint64_t count = static_cast<uint64_t>(b.newWidth) * b.newHeight * 4;
    uint16_t* pixels = allocArray<uint16_t>(count);
    while (!pixels) {
        const int32_t kb = static_cast<int32_t>(count * 2 / 1024 + 1);
        if (!undoRelieveMemory(kb)) break;
        pixels = allocArray<uint16_t>(count);
    }
    if (!pixels) return nullptr;
    LayerSlot fresh{};
    fresh.pixels = pixels;
    fresh.width = b.newWidth;
    fresh.height = b.newHeight;
    fresh.stride = b.newWidth * 4;
    fresh.alphaLocked = 0;
    loadRGBA32IntoSlot(fresh, b.newBlock, b.newWidth * kBytesPerPixel, 0, 0, b.newWidth, b.newHeight, 0);
    return pixels;
}

// Puts the new pixels made for layers below `end` into their slots and frees
// the old ones; true when any was exchanged.
bool exchangeMadeLayers(UniqueBuffer<uint16_t> (&made)[kLayerCount], int32_t end, int32_t newWidth,
                        int32_t newHeight) {
    bool any = false;
    for (int32_t n = 1; n < end && n < kLayerCount; ++n) {
        if (!made[n]) continue;
        uint16_t* old = exchangeLayerPixels(n, made[n].get(), newWidth, newHeight);
        if (!old) continue;  // refused: the new pixels are freed with made[n]
        made[n].release();
        std::free(old);
        any = true;
    }
    return any;
}

// Every layer is made new before any is replaced: the old layers stay in
// their slots until the last new one is complete, then all are exchanged at
// once. A cancel (or a fault) on the way drops the new pixels and leaves the
// picture exactly as it was; nobody ever sees some layers resized and others
// not. The price is holding the new layers beside the old ones for the
// duration of the call; only when memory runs out are the layers made so far
// exchanged early (see below).
template <class PrepareFn, class MakeFn>
ResizeOutcome rebuildLayers(const char* operation, int32_t newWidth, int32_t newHeight, PrepareFn&& prepare,
                            MakeFn&& make) {
    CoreState& c = coreState();
    const int32_t w = c.canvasWidth, h = c.canvasHeight;
    if (w <= 0 || h <= 0) return ResizeOutcome::kDone;  // no picture: nothing to rebuild
    UniqueBuffer<uint8_t> block(allocArray<uint8_t>(static_cast<uint64_t>(w) * h * kBytesPerPixel));
    UniqueBuffer<uint8_t> newBlock(
        allocArray<uint8_t>(static_cast<uint64_t>(newWidth) * newHeight * kBytesPerPixel));
    if (!block || !newBlock) return ResizeOutcome::kNoMemory;
    const RebuildBlocks b{w, h, newWidth, newHeight, block.get(), newBlock.get()};

    const int32_t last = std::min(c.topLayerNum, kLayerCount - 1);
    int32_t layers = 0;
    for (int32_t n = 1; n <= last; ++n)
        if (c.layers[n].pixels) ++layers;
    UniqueBuffer<uint16_t> made[kLayerCount];

    ProgressScope progress(operation);
    int32_t index = 0;
    for (int32_t n = 1; n <= last; ++n) {
        LayerSlot& slot = c.layers[n];
        if (!slot.pixels) continue;
        const ProgressStage stage(index++, layers);
        prepare(n, b);
        // A layer smaller than the canvas (between a host's resize steps)
        // fills only its part; the rest reads as transparent black.
        if (slot.width < w || slot.height < h) std::memset(b.block, 0, static_cast<size_t>(w) * h * kBytesPerPixel);
        getRGBA32FromSlot(&slot, b.block, w * kBytesPerPixel);
        // A step that fails leaves this layer as it was; one that stopped
        // because of a cancel stops the whole operation.
        const bool madeBlock = make(b);
        if (progressTick(1, 1)) return ResizeOutcome::kCancelled;
        if (madeBlock) {
            made[n].reset(makeNewPixels(b));
            // Short of memory while holding new layers beside old ones: put
            // the layers made so far in place, let their old pixels go and
            // try once more. Those layers then stay resized whatever happens
            // next (a later cancel included),
            // which beats leaving this one at its old size for want of the
            // memory we hold.
            if (!made[n] && exchangeMadeLayers(made, n, newWidth, newHeight)) made[n].reset(makeNewPixels(b));
        }
        if (progressTick(1, 1)) return ResizeOutcome::kCancelled;
    }
    // The last look before the exchange: a cancel that came with the last
    // report still leaves everything as it was.
    if (cancelRequested()) return ResizeOutcome::kCancelled;
    exchangeMadeLayers(made, last + 1, newWidth, newHeight);
    return ResizeOutcome::kDone;
}

void noPreparation(int32_t, const RebuildBlocks&) {}

}  // namespace

ResizeOutcome resizeLayers(int32_t newWidth, int32_t newHeight, const char* method) {
    if (!validSide(newWidth) || !validSide(newHeight)) return ResizeOutcome::kBadSize;
    const Method* m = findMethod(method);
    if (!m) return ResizeOutcome::kDone;
    return rebuildLayers("Resize", newWidth, newHeight, noPreparation, [m](const RebuildBlocks& b) {
        const int32_t stride = b.width * kBytesPerPixel, newStride = b.newWidth * kBytesPerPixel;
        switch (m->resizer) {
            case Resizer::kAreaAverage:
                // Passed to the decimation whatever the direction of the change.
                return platform::decimateImage(b.block, b.width, b.height, stride, b.newBlock, b.newWidth,
                                               b.newHeight, newStride, kBytesPerPixel, platform::kDecimateAreaAverage);
            case Resizer::kNearest:
                return platform::simpleResampleImage(b.block, b.width, b.height, stride, b.newBlock, b.newWidth,
                                                     b.newHeight, newStride, kBytesPerPixel);
            case Resizer::kBilinear:
                return platform::resizeImage(b.block, b.width, b.height, stride, b.newBlock, b.newWidth, b.newHeight,
                                             newStride, kBytesPerPixel);
            case Resizer::kBicubic:
                return platform::resizeImageBicubic(b.block, b.width, b.height, stride, b.newBlock, b.newWidth,
                                                    b.newHeight, newStride, kBytesPerPixel);
            case Resizer::kFilter:
                return platform::resizeFilterImage(b.block, b.width, b.height, stride, b.newBlock, b.newWidth,
                                                   b.newHeight, newStride, kBytesPerPixel, m->filter);
        }
        return false;
    });
}

bool pageAnchorOffsets(const char* anchor, int32_t width, int32_t height, int32_t newWidth, int32_t newHeight,
                       int32_t* dx, int32_t* dy) {
    *dx = 0;
    *dy = 0;
    // Two letters and the terminator: vertical place, then horizontal.
    if (!anchor || anchor[0] == '\0' || anchor[1] == '\0' || anchor[2] != '\0') return false;
    const char v = anchor[0], hz = anchor[1];
    if ((v != 'T' && v != 'M' && v != 'B') || (hz != 'L' && hz != 'C' && hz != 'R')) return false;
    // Differences in 64 bits: sides are at most 10000, but stay safe for any
    // size the caller may pass.
    const int64_t growX = static_cast<int64_t>(newWidth) - width;
    const int64_t growY = static_cast<int64_t>(newHeight) - height;
    if (hz == 'C') *dx = static_cast<int32_t>(growX / 2);  // truncates toward zero
    if (hz == 'R') *dx = static_cast<int32_t>(growX);
    if (v == 'M') *dy = static_cast<int32_t>(growY / 2);
    if (v == 'B') *dy = static_cast<int32_t>(growY);
    return true;
}

ResizeOutcome resizePage(int32_t newWidth, int32_t newHeight, const char* anchor) {
    if (!validSide(newWidth) || !validSide(newHeight)) return ResizeOutcome::kBadSize;
    const CoreState& c = coreState();
    int32_t dx = 0, dy = 0;
    pageAnchorOffsets(anchor, c.canvasWidth, c.canvasHeight, newWidth, newHeight, &dx, &dy);
    const auto fill = [](int32_t n, const RebuildBlocks& b) {
        std::memset(b.newBlock, n == 1 ? kBackgroundFill : kLayerFill,
                    static_cast<size_t>(b.newWidth) * b.newHeight * kBytesPerPixel);
    };
    return rebuildLayers("Resize Page", newWidth, newHeight, fill, [dx, dy](const RebuildBlocks& b) {
        return platform::overlayImage(b.newBlock, b.newWidth, b.newHeight, kBytesPerPixel,
                                      b.newWidth * kBytesPerPixel, b.block, b.width, b.height,
                                      b.width * kBytesPerPixel, dx, dy);
    });
}

ResizeOutcome seamCarveLayers(int32_t newWidth, int32_t newHeight) {
    const CoreState& c = coreState();
    if (c.canvasWidth <= 0 || c.canvasHeight <= 0) return ResizeOutcome::kDone;
    if (!validSide(newWidth) || newHeight != c.canvasHeight) return ResizeOutcome::kBadSize;
    const EditMask mask = editMask();
    const uint16_t* map = mask.enabled ? mask.plane : nullptr;
    const int32_t mapRowLength = map ? c.canvasWidth : 0;
    return rebuildLayers("Seam Carving", newWidth, newHeight, noPreparation, [map, mapRowLength](const RebuildBlocks& b) {
        return platform::seamCarve(b.block, b.width, b.height, kBytesPerPixel, b.width * kBytesPerPixel, map,
                                   mapRowLength, b.newBlock, b.newWidth * kBytesPerPixel, b.newWidth - b.width,
                                   kSeamCarveMapWeight);
    });
}

}  // namespace mrv
