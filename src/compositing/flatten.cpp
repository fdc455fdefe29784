// Flatten: the visible layers of a rectangle composited into a host buffer
// with the merge rules. Unlike the view it leaves out the stroke in progress,
// the tracing layer, the checkerboard and the overlay, and it keeps the
// background's own alpha (the background is copied, not blended).
#include <algorithm>
#include <climits>
#include <cstring>

#include "compositing/blend_kernel.h"
#include "compositing/merges.h"
#include "compositing/parallel.h"
#include "engine/engine_state.h"
#include "core/memory.h"

namespace mrv {

namespace {

constexpr int32_t kBackgroundLayer = 1;
// The buffer is flattened in bands of rows small enough to stay in the
// second-level cache while every layer is laid over them: each layer row is
// then read once from memory and the buffer written once, instead of the
// whole buffer going to memory and back for every layer.
constexpr int64_t kBandBytes = 256 * 1024;

// Rows [rowBegin, rowEnd) of the buffer: transparent black, then the part of
// layer 1's rectangle that lies inside the layer, copied verbatim.
void clearAndCopyBackground(uint16_t* buffer, int32_t x, int32_t y, int32_t w, int32_t rowBegin, int32_t rowEnd,
                            bool withBackground) {
    const LayerSlot& bg = engine().core.layers[kBackgroundLayer];
    const bool copy = withBackground && bg.pixels;
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t right = copy ? std::min<int64_t>(int64_t{x} + w, bg.width) : left;
    for (int32_t j = rowBegin; j < rowEnd; ++j) {
        uint16_t* out = buffer + static_cast<size_t>(j) * w * 4;
        const int64_t row = int64_t{y} + j;
        const bool inside = copy && left < right && row >= 0 && row < bg.height;
        if (!inside || left > x || right < int64_t{x} + w) std::memset(out, 0, static_cast<size_t>(w) * 8);
        if (inside)
            std::memcpy(out + (left - x) * 4, bg.pixels + row * bg.stride + left * 4,
                        static_cast<size_t>(right - left) * 8);
    }
}

}  // namespace

void mergeRect(uint16_t* buffer, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!buffer || w <= 0 || h <= 0 || w > INT32_MAX / 4) return;
    const CoreState& c = engine().core;
    // Only an exact 1 shows the background here; other non-zero flags hide it
    // from the flatten while they still count as visible for the other layers.
    const bool withBackground = c.layers[kBackgroundLayer].visible == 1;
    RectBlend blends[kLayerCount];
    int32_t count = 0;
    for (int32_t n = 2; n < kLayerCount; ++n) {
        const LayerSlot& s = c.layers[n];
        if (s.pixels && s.visible && rectBlendFor(n, x, y, w, h, blends[count])) ++count;
    }
    const int32_t bandRows = static_cast<int32_t>(std::clamp<int64_t>(kBandBytes / (int64_t{w} * 8), 1, h));
    const int64_t work = int64_t{w} * h * (count + 1);
    parallelRows(h, work, [&](int32_t, int32_t begin, int32_t end) {
        for (int32_t band = begin; band < end; band += bandRows) {
            const int32_t bandEnd = std::min(end, band + bandRows);
            clearAndCopyBackground(buffer, x, y, w, band, bandEnd, withBackground);
            // Layers in ascending order over the band, as over the whole
            // rectangle: each pixel sees the same sequence of blends.
            for (int32_t i = 0; i < count; ++i) {
                const RectBlend& b = blends[i];
                const int64_t top = std::max<int64_t>(b.top, int64_t{y} + band);
                const int64_t bottom = std::min<int64_t>(b.bottom, int64_t{y} + bandEnd);
                if (top >= bottom) continue;
                blendKernelHere(b.src, b.left, static_cast<int32_t>(top), b.right - b.left,
                                static_cast<int32_t>(bottom - top), b.srcStride, b.mask, buffer, b.left - x,
                                static_cast<int32_t>(top - y), w * 4, b.mode, b.mask ? kMaskModeApply : 0, b.opacity,
                                0, 0);
            }
        }
    });
}

uint32_t colorAtMerged(int32_t x, int32_t y) {
    const CoreState& c = engine().core;
    if (x < 0 || y < 0 || x >= c.canvasWidth || y >= c.canvasHeight) return 0xFFFFFF;
    UniqueBuffer<uint16_t> pixel(allocArray<uint16_t>(4));
    if (!pixel) return 0;
    mergeRect(pixel.get(), x, y, 1, 1);
    const uint16_t* p = pixel.get();
    return (uint32_t{static_cast<uint8_t>(p[3] >> 8)} << 24) | (uint32_t{static_cast<uint8_t>(p[0] >> 8)} << 16) |
           (uint32_t{static_cast<uint8_t>(p[1] >> 8)} << 8) | static_cast<uint8_t>(p[2] >> 8);
}

}  // namespace mrv
