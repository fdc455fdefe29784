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

void flipLayersHorizontal() {
    for (int32_t n = 1; n < kLayerCount; ++n) {
        LayerSlot* s = transformableLayer(n);
        if (!s) continue;
        const int32_t strideBytes = s->stride * 2;
        for (int32_t y = 0; y < s->height; ++y) {
            uint16_t* row = s->pixels + static_cast<ptrdiff_t>(y) * s->stride;
            roundTripRow8(row, s->width);
            platform::flipHorizontal(bytesOf(row), s->width, 1, kPixelBytes, strideBytes);
        }
    }
}

void flipLayersVertical() {
    for (int32_t n = 1; n < kLayerCount; ++n) {
        LayerSlot* s = transformableLayer(n);
        if (!s) continue;
        const int32_t h = s->height;
        for (int32_t y = 0; y < (h + 1) / 2; ++y) {
            const int32_t mirror = h - 1 - y;
            roundTripRows(s->pixels, s->stride, s->width, y, 1);
            if (mirror == y) continue;
            roundTripRows(s->pixels, s->stride, s->width, mirror, 1);
            // The pair seen as a two-row picture whose stride spans the gap:
            // its vertical mirror exchanges them.
            const int32_t pairStride = (mirror - y) * s->stride * 2;
            platform::flipVertical(bytesOf(s->pixels + static_cast<ptrdiff_t>(y) * s->stride), s->width, 2,
                                   kPixelBytes, pairStride);
        }
    }
}

void rotateLayers(bool left) {
    const int32_t mode = left ? platform::kTurnLeft : platform::kTurnRight;
    for (int32_t n = 1; n < kLayerCount; ++n) {
        LayerSlot* s = transformableLayer(n);
        if (!s) continue;
        const int32_t w = s->width, h = s->height;
        // The turned layer is h pixels wide and w high.
        UniqueBuffer<uint16_t> turned(allocArrayOrThrow<uint16_t>(static_cast<uint64_t>(w) * h * 4));
        const int32_t outStride16 = h * 4;
        const uint8_t* src = bytesOf(s->pixels);
        // Destination rows [a, b) come from source columns [a, b) (right turn)
        // or [w - b, w - a) (left turn).
        for (int32_t a = 0; a < w; a += kBandRows) {
            const int32_t b = std::min(a + kBandRows, w);
            const int32_t firstColumn = left ? w - b : a;
            platform::quickRotate(src + static_cast<ptrdiff_t>(firstColumn) * kPixelBytes, b - a, h, s->stride * 2,
                                  bytesOf(turned.get() + static_cast<ptrdiff_t>(a) * outStride16), outStride16 * 2,
                                  kPixelBytes, mode);
            roundTripRows(turned.get(), outStride16, h, a, b - a);
        }
        if (adoptLayerPixels(n, turned.get(), h, w)) turned.release();
    }
}

void cropLayers(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const CoreState& c = coreState();
    if (x0 < 0 || y0 < 0 || x1 > c.canvasWidth || y1 > c.canvasHeight || x0 >= x1 || y0 >= y1) return;
    const int32_t w = x1 - x0, h = y1 - y0;
    for (int32_t n = 1; n < kLayerCount; ++n) {
        LayerSlot* s = transformableLayer(n);
        if (!s || x1 > s->width || y1 > s->height) continue;
        UniqueBuffer<uint16_t> cut(allocArrayOrThrow<uint16_t>(static_cast<uint64_t>(w) * h * 4));
        const int32_t outStride16 = w * 4;
        for (int32_t a = 0; a < h; a += kBandRows) {
            const int32_t b = std::min(a + kBandRows, h);
            platform::cropImage(bytesOf(s->pixels), s->width, s->height, s->stride * 2,
                                bytesOf(cut.get() + static_cast<ptrdiff_t>(a) * outStride16), outStride16 * 2,
                                kPixelBytes, x0, y0 + a, x1, y0 + b);
            roundTripRows(cut.get(), outStride16, w, a, b - a);
        }
        if (adoptLayerPixels(n, cut.get(), w, h)) cut.release();
    }
}

}  // namespace mrv
