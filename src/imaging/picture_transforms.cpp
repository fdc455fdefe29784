// Whole-picture transforms over the layer table. The pixels are moved by the
// imaging platform's geometry operations at 8 bytes a pixel, straight from
// layer to layer, and the 8-bit round trip of the load path is applied to
// each band of rows while it is still in the cache. The result is exactly
// what reading each layer as RGBA32, transforming that copy and loading it
// back would give, at about the cost of one pass over the layer instead of
// four.
#include "imaging/picture_transforms.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "compositing/parallel.h"
#include "core/core_state.h"
#include "core/layer_table.h"
#include "core/memory.h"
#include "platform/imaging/transforms.h"

namespace mrv {

namespace {

constexpr int32_t kPixelBytes = 8;  // one RGBA64 pixel
// Rows of destination turned or cut before their round trip: small enough to
// stay in the second-level cache at the widest canvas.
constexpr int32_t kBandRows = 16;

LayerSlot* transformableLayer(int32_t n) {
    LayerSlot& s = coreState().layers[n];
    if (!s.pixels || s.width <= 0 || s.height <= 0) return nullptr;
    return &s;
}

uint8_t* bytesOf(uint16_t* p) { return reinterpret_cast<uint8_t*>(p); }

void roundTripRows(uint16_t* pixels, int32_t stride16, int32_t width, int32_t firstRow, int32_t rows) {
    for (int32_t y = firstRow; y < firstRow + rows; ++y)
        roundTripRow8(pixels + static_cast<ptrdiff_t>(y) * stride16, width);
}

}  // namespace

void roundTripRow8(uint16_t* row, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        uint16_t* p = row + static_cast<ptrdiff_t>(i) * 4;
        const uint16_t keep = (p[3] & 0xFF00) ? 0xFFFF : 0;
        for (int k = 0; k < 4; ++k) p[k] = static_cast<uint16_t>(p[k] & 0xFF00 & keep);
    }
}

// The mirrors and the turns treat rows (or row pairs, or bands of destination
// rows) independently, so they may be split over the cores: every split gives
// the plain loop's bytes (a test compares). The crop moves rows in place in
// order and stays on one thread.
void flipLayersHorizontal() {
    for (int32_t n = 1; n < kLayerCount; ++n) {
        LayerSlot* s = transformableLayer(n);
        if (!s) continue;
        const int32_t strideBytes = s->stride * 2;
        parallelRows(s->height, static_cast<int64_t>(s->width) * s->height, [&](int32_t, int32_t begin, int32_t end) {
            for (int32_t y = begin; y < end; ++y) {
                uint16_t* row = s->pixels + static_cast<ptrdiff_t>(y) * s->stride;
                roundTripRow8(row, s->width);
                platform::flipHorizontal(bytesOf(row), s->width, 1, kPixelBytes, strideBytes);
            }
        });
    }
}

void flipLayersVertical() {
    for (int32_t n = 1; n < kLayerCount; ++n) {
        LayerSlot* s = transformableLayer(n);
        if (!s) continue;
        const int32_t h = s->height;
        parallelRows((h + 1) / 2, static_cast<int64_t>(s->width) * h, [&](int32_t, int32_t begin, int32_t end) {
            for (int32_t y = begin; y < end; ++y) {
                const int32_t mirror = h - 1 - y;
                roundTripRows(s->pixels, s->stride, s->width, y, 1);
                if (mirror == y) continue;
                roundTripRows(s->pixels, s->stride, s->width, mirror, 1);
                // The pair seen as a two-row picture whose stride spans the
                // gap: its vertical mirror exchanges them.
                const int32_t pairStride = (mirror - y) * s->stride * 2;
                platform::flipVertical(bytesOf(s->pixels + static_cast<ptrdiff_t>(y) * s->stride), s->width, 2,
                                       kPixelBytes, pairStride);
            }
        });
    }
}

void rotateLayers(bool left) {
    const int32_t mode = left ? platform::kTurnLeft : platform::kTurnRight;
    // The block a layer gives up is the next layer's destination: layers are
    // usually all canvas-sized, so one call allocates once instead of once a
    // layer (fresh pages from the kernel cost more than the turn itself).
    UniqueBuffer<uint16_t> spare;
    uint64_t spareCount = 0;
    for (int32_t n = 1; n < kLayerCount; ++n) {
        LayerSlot* s = transformableLayer(n);
        if (!s) continue;
        const int32_t w = s->width, h = s->height;
        const uint64_t count = static_cast<uint64_t>(w) * h * 4;
        if (!spare || spareCount < count) {
            spare.reset();
            spare.reset(allocArrayOrThrow<uint16_t>(count));
            spareCount = count;
        }
        uint16_t* turned = spare.get();
        // The turned layer is h pixels wide and w high. Destination rows
        // [a, b) come from source columns [a, b) (right turn) or [w - b, w - a)
        // (left turn).
        const int32_t outStride16 = h * 4;
        const uint8_t* src = bytesOf(s->pixels);
        const int32_t sourceStrideBytes = s->stride * 2;
        parallelRows(w, static_cast<int64_t>(w) * h, [&](int32_t, int32_t begin, int32_t end) {
            for (int32_t a = begin; a < end; a += kBandRows) {
                const int32_t b = std::min(a + kBandRows, end);
                const int32_t firstColumn = left ? w - b : a;
                platform::quickRotate(src + static_cast<ptrdiff_t>(firstColumn) * kPixelBytes, b - a, h,
                                      sourceStrideBytes, bytesOf(turned + static_cast<ptrdiff_t>(a) * outStride16),
                                      outStride16 * 2, kPixelBytes, mode);
                roundTripRows(turned, outStride16, h, a, b - a);
            }
        });
        uint16_t* old = exchangeLayerPixels(n, turned, h, w);
        static_cast<void>(spare.release());
        spare.reset(old);
        spareCount = count;
    }
}

void cropLayers(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const CoreState& c = coreState();
    if (x0 < 0 || y0 < 0 || x1 > c.canvasWidth || y1 > c.canvasHeight || x0 >= x1 || y0 >= y1) return;
    const int32_t w = x1 - x0, h = y1 - y0;
    for (int32_t n = 1; n < kLayerCount; ++n) {
        LayerSlot* s = transformableLayer(n);
        if (!s || x1 > s->width || y1 > s->height) continue;
        // Cut in place, band by band: row y of the result comes from row
        // y0 + y at column x0, never before where it is written.
        uint16_t* pixels = s->pixels;
        const int32_t outStride16 = w * 4;
        for (int32_t a = 0; a < h; a += kBandRows) {
            const int32_t b = std::min(a + kBandRows, h);
            platform::cropImage(bytesOf(pixels), s->width, s->height, s->stride * 2,
                                bytesOf(pixels + static_cast<ptrdiff_t>(a) * outStride16), outStride16 * 2,
                                kPixelBytes, x0, y0 + a, x1, y0 + b);
            roundTripRows(pixels, outStride16, w, a, b - a);
        }
        // Give back the memory beyond the cut; if the system declines, the
        // larger block simply stays in use.
        void* shrunk = std::realloc(pixels, static_cast<size_t>(w) * h * kPixelBytes);
        exchangeLayerPixels(n, shrunk ? static_cast<uint16_t*>(shrunk) : pixels, w, h);
    }
}

}  // namespace mrv
