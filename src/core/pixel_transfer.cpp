// Loaders (8-bit host pictures into RGBA64 layers, optionally weighted by the
// selection and the paper texture), fills, and the alpha and colour-key
// operations. Every loop is one integer pass over the rows, in place.
#include "core/pixel_transfer.h"

#include <algorithm>
#include <cstring>

#include "core/core_state.h"
#include "core/memory.h"
#include "core/pixel_formats.h"
#include "core/pixel_weights.h"
#include "platform/imaging/imaging.h"

namespace mrv {

namespace {

// Rows at a host stride; ptrdiff_t keeps large and negative strides exact.
inline const uint8_t* hostRow(const uint8_t* base, int32_t stride, int64_t row) {
    // The row index is widened before it meets the stride, so a product such as 70000 rows × 40000
    // bytes does not wrap in 32 bits. A negative stride walks upward from base, which is how
    // bottom-up host buffers are read.
    return base + static_cast<ptrdiff_t>(row) * stride;
}
inline uint8_t* hostRow(uint8_t* base, int32_t stride, int64_t row) {
    return base + static_cast<ptrdiff_t>(row) * stride;
}
// The slot's stride is counted in uint16_t units, not bytes, because it is added to a uint16_t
// pointer. A packed layer therefore has a stride of width * 4.
inline uint16_t* slotRow(const LayerSlot& s, int64_t row) {
    return s.pixels + static_cast<ptrdiff_t>(row) * s.stride;
}

// Each loader and fill passes through this test, so the code after it may assume a non-null pixel
// buffer and positive dimensions.
bool holdsPixels(const LayerSlot* s) { return s && s->pixels && s->width > 0 && s->height > 0; }

// Returns null both for a number isLayerNumber rejects and for a slot without pixels. Callers then
// need only a single null check before writing.
LayerSlot* layerByNumber(int32_t n) {
    if (!isLayerNumber(n)) return nullptr;
    LayerSlot* s = &coreState().layers[n];
    return holdsPixels(s) ? s : nullptr;
}

LayerSlot* currentSlot() {
    LayerSlot* s = coreState().currentLayer;
    return holdsPixels(s) ? s : nullptr;
}

// The part of the canvas a layer holds.
int32_t canvasColumns(const LayerSlot& s) { return std::clamp(coreState().canvasWidth, 0, s.width); }
// Clamping against the layer's own size keeps canvas-sized loops inside the slot. For example, a
// canvas of 800 rows over a 600-row layer gives 600, and a negative canvas height gives 0.
// std::clamp needs 0 <= s.height, which holdsPixels has already ensured.
int32_t canvasRows(const LayerSlot& s) { return std::clamp(coreState().canvasHeight, 0, s.height); }

// What weights a write at canvas pixel (x, y): the mask (while enabled and
// allocated) and the TextureMap (when it exists).
struct WeightSources {
    // Both planes are laid out row-major at the canvas width, so a single index addresses the mask
    // and the texture alike.
    const uint16_t* mask;
    const uint8_t* texture;
    int32_t width;  // canvas row length of both planes

    explicit WeightSources() {
        const CoreState& c = coreState();
        mask = editMask().plane;
        texture = c.textureMap;
        width = c.canvasWidth;
    }
    // Whether the "weighted" paths apply at all: the flag tests maskEnabled
    // itself, not whether the plane happens to be allocated.
    static bool active(int32_t useSelection) {
        // Only the low byte of useSelection counts. For example, 0x100 leaves the load unweighted,
        // while 0x101 weights it.
        return (useSelection & 0xFF) != 0 && (editMask().enabled || coreState().textureMap);
    }
    size_t index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * width + x; }

    // Colour loaders: (c + 1) texture factor, mask by its high byte.
    uint32_t loadWeight(int32_t x, int32_t y) const {
        // Starts from kFullWeight and is narrowed first by the texture, then by the mask. With
        // neither plane present, the pixel is written in full.
        uint32_t w = kFullWeight;
        const size_t i = index(x, y);
        if (texture) w = textureWeightLoad(texture[i]);
        if (mask) w = maskWeightHighByte(w, mask[i]);
        return w;
    }
    // Alpha loader: (c) texture factor, mask with all 16 bits.
    uint32_t alphaWeight(int32_t x, int32_t y) const {
        // Differs from loadWeight in the texture and mask helpers it uses. Callers must not swap
        // the two, or alpha loads would be weighted like colour loads.
        uint32_t w = kFullWeight;
        const size_t i = index(x, y);
        if (texture) w = textureWeightPlain(texture[i]);
        if (mask) w = maskWeight16(w, mask[i]);
        return w;
    }
};

// Widens the colour of count host pixels (bytesPerPixel 3 or 4) into RGBA64,
// leaving the destination's alpha as it is.
void widenColourRow(uint16_t* d, const uint8_t* s, int32_t count, int32_t bytesPerPixel) {
    // Reads bytesPerPixel-spaced source bytes but writes four-channel destination pixels. Only
    // channels 0–2 are touched, so the destination's fourth channel survives unchanged.
    for (int32_t i = 0; i < count; ++i) {
        d[i * 4 + 0] = widen8(s[i * bytesPerPixel + 0]);
        d[i * 4 + 1] = widen8(s[i * bytesPerPixel + 1]);
        d[i * 4 + 2] = widen8(s[i * bytesPerPixel + 2]);
    }
}

void loadRowUnweighted(uint16_t* d, const uint8_t* s, int32_t count, bool alphaLocked) {
    // With alpha locked, the colour is written even where the source pixel is transparent. The
    // layer's coverage decides what shows.
    if (alphaLocked) {
        widenColourRow(d, s, count, 4);
        return;
    }
    // A transparent source pixel carries no colour worth keeping: it clears.
    for (int32_t i = 0; i < count; ++i) {
        // The keep value is an all-ones or all-zero mask ANDed onto each widened channel. A source
        // alpha of 0 therefore writes 0,0,0,0, and any other alpha writes all four channels
        // widened.
        const uint16_t keep = s[i * 4 + 3] ? 0xFFFF : 0;
        for (int k = 0; k < 4; ++k) d[i * 4 + k] = static_cast<uint16_t>(widen8(s[i * 4 + k]) & keep);
    }
}

void loadPixelWeighted(uint16_t* d, const uint8_t* s, uint32_t w, bool alphaLocked) {
    // The cases are tried in order: zero weight, full weight, transparent destination, transparent
    // source, then a per-channel weightedWrite. Each early return keeps the later, costlier blend
    // from running on pixels where it would gain nothing.
    if (w == 0) return;
    if (w == kFullWeight) {
        d[0] = widen8(s[0]);
        d[1] = widen8(s[1]);
        d[2] = widen8(s[2]);
        if (!alphaLocked) d[3] = widen8(s[3]);
        return;
    }
    if (d[3] == 0) {
        // Nothing to blend with: take the colour whole and only scale coverage.
        d[0] = widen8(s[0]);
        d[1] = widen8(s[1]);
        d[2] = widen8(s[2]);
        if (!alphaLocked) d[3] = static_cast<uint16_t>((static_cast<uint32_t>(widen8(s[3])) * w) >> 16);
        return;
    }
    if (s[3] == 0) {
        // A transparent source erases in proportion to the weight, keeping colour.
        if (!alphaLocked) d[3] = static_cast<uint16_t>((static_cast<uint32_t>(d[3]) * (kFullWeight - w)) >> 16);
        return;
    }
    d[0] = weightedWrite(s[0], d[0], w);
    d[1] = weightedWrite(s[1], d[1], w);
    d[2] = weightedWrite(s[2], d[2], w);
    if (!alphaLocked) d[3] = weightedWrite(s[3], d[3], w);
}

// The plane flags are template parameters. A plane that is absent is never read, so its null
// pointer is harmless.
template <bool kMask, bool kTexture>
void loadRowWeightedFor(uint16_t* d, const uint8_t* s, int32_t count, const uint16_t* mask, const uint8_t* texture,
                        bool alphaLocked) {
    for (int32_t i = 0; i < count; ++i) {
        uint32_t w = kFullWeight;
        if constexpr (kTexture) w = textureWeightLoad(texture[i]);
        if constexpr (kMask) w = maskWeightHighByte(w, mask[i]);
        loadPixelWeighted(d + i * 4, s + i * 4, w, alphaLocked);
    }
}

// One row of a weighted load; the weight planes are already at the row's
// first pixel (null when absent). Split by which planes exist so that the
// inner loop carries no per-pixel tests for them.
void loadRowWeighted(uint16_t* d, const uint8_t* s, int32_t count, const uint16_t* mask, const uint8_t* texture,
                     bool alphaLocked) {
    if (mask && texture)
        loadRowWeightedFor<true, true>(d, s, count, mask, texture, alphaLocked);
    else if (mask)
        loadRowWeightedFor<true, false>(d, s, count, mask, texture, alphaLocked);
    else if (texture)
        loadRowWeightedFor<false, true>(d, s, count, mask, texture, alphaLocked);
    else
        loadRowWeightedFor<false, false>(d, s, count, mask, texture, alphaLocked);
}

}  // namespace

// ---- Loading --------------------------------------------------------------------

void loadRGBA32IntoSlot(LayerSlot& s, const uint8_t* data, int32_t stride, int32_t x, int32_t y, int32_t w,
                        int32_t h, int32_t useSelection) {
    // A null source, an empty block or a pixel-less slot leaves the layer untouched.
    if (!holdsPixels(&s) || !data || w <= 0 || h <= 0) return;
    const bool weighted = WeightSources::active(useSelection);
    // The mask and the texture cover the canvas only; a weighted load does not
    // reach layer pixels outside it, where no weight exists.
    const int64_t limitW = weighted ? canvasColumns(s) : s.width;
    const int64_t limitH = weighted ? canvasRows(s) : s.height;
    // The clip runs in 64 bits so that x + w cannot overflow. For example, x = -3, w = 10 on a
    // 5-pixel-wide limit gives x0 = 0 and x1 = min(7, 5) = 5, so count is 5.
    const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(int64_t{x} + w, limitW);
    const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(int64_t{y} + h, limitH);
    if (x0 >= x1 || y0 >= y1) return;
    const int32_t count = static_cast<int32_t>(x1 - x0);
    const bool locked = s.alphaLocked != 0;
    const WeightSources ws;
    for (int64_t ty = y0; ty < y1; ++ty) {
        // The source row is relative to the block's origin (ty - y), and columns skip (x0 - x)
        // pixels. In the example above, that is (0 - (-3)) * 4 = 12 bytes into each host row.
        const uint8_t* src = hostRow(data, stride, ty - y) + (x0 - x) * 4;
        uint16_t* dst = slotRow(s, ty) + x0 * 4;
        if (!weighted) {
            loadRowUnweighted(dst, src, count, locked);
            continue;
        }
        // The offset is taken once per row, and both plane pointers are advanced to the first
        // written pixel. loadRowWeighted can then index them from zero in step with dst.
        const size_t at = ws.index(static_cast<int32_t>(x0), static_cast<int32_t>(ty));
        loadRowWeighted(dst, src, count, ws.mask ? ws.mask + at : nullptr, ws.texture ? ws.texture + at : nullptr,
                        locked);
    }
}

void loadRGBA32Layer(const uint8_t* data, int32_t stride, int32_t n, int32_t x, int32_t y, int32_t w, int32_t h,
                     int32_t useSelection) {
    LayerSlot* s = layerByNumber(n);
    if (s) loadRGBA32IntoSlot(*s, data, stride, x, y, w, h, useSelection);
}

void loadRGBA32(const uint8_t* data, int32_t stride, int32_t useSelection) {
    LayerSlot* s = currentSlot();
    // Covers the whole current layer; the host buffer must hold s->width × s->height pixels at the
    // given stride.
    if (s) loadRGBA32IntoSlot(*s, data, stride, 0, 0, s->width, s->height, useSelection);
}

int32_t loadRGBA32LayerCompressed(const uint8_t* blob, int32_t length, int32_t n, bool* refused) {
    *refused = false;
    LayerSlot* s = layerByNumber(n);
    if (!s) return 0;
    *refused = true;
    if (!blob || length <= 0) return 0;
    // The expected size is the layer's own dimensions at 4 bytes per pixel. For example, a 100×50
    // layer needs exactly 20000 inflated bytes, and anything shorter is refused.
    const size_t bytes = static_cast<size_t>(s->width) * s->height * 4;
    UniqueBuffer<uint8_t> buffer(allocArrayOrThrow<uint8_t>(bytes));
    size_t produced = 0;
    // Inflate into a temporary first: a bad blob must leave the layer as it was.
    if (!platform::inflateBuffer(blob, static_cast<size_t>(length), buffer.get(), bytes, &produced)) return 0;
    if (produced != bytes) return 0;
    *refused = false;
    // Loaded unweighted (useSelection 0) with a packed stride of width * 4. The blob therefore
    // replaces the layer regardless of any selection.
    loadRGBA32IntoSlot(*s, buffer.get(), s->width * 4, 0, 0, s->width, s->height, 0);
    return 1;
}

void loadRGB24(const uint8_t* data, int32_t stride, int32_t useSelection) {
    LayerSlot* s = currentSlot();
    if (!s || !data) return;
    // Reads only the canvas part of the layer, so the host buffer is expected to hold at least
    // that many rows of 3-byte pixels.
    const int32_t cols = canvasColumns(*s), rows = canvasRows(*s);
    const bool weighted = WeightSources::active(useSelection);
    const WeightSources ws;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* src = hostRow(data, stride, y);
        uint16_t* dst = slotRow(*s, y);
        if (!weighted) {
            widenColourRow(dst, src, cols, 3);
            continue;
        }
        // The weighted path writes colour only; the destination's alpha is never read or changed
        // here.
        for (int32_t x = 0; x < cols; ++x) {
            const uint32_t w = ws.loadWeight(x, y);
            if (w == 0) continue;
            for (int k = 0; k < 3; ++k) {
                uint16_t& d = dst[x * 4 + k];
                // At full weight the widened sample replaces the channel outright. Otherwise
                // weightedWrite mixes it with the existing value.
                d = w == kFullWeight ? widen8(src[x * 3 + k]) : weightedWrite(src[x * 3 + k], d, w);
            }
        }
    }
}

void loadRGB24ToAlpha(const uint8_t* data, int32_t stride, int32_t useSelection) {
    LayerSlot* s = currentSlot();
    if (!s || !data) return;
    const int32_t cols = canvasColumns(*s), rows = canvasRows(*s);
    const bool weighted = WeightSources::active(useSelection);
    const WeightSources ws;
    for (int32_t y = 0; y < rows; ++y) {
        // Only the first byte of each 3-byte host pixel is used as the new alpha; the other two
        // are ignored.
        const uint8_t* src = hostRow(data, stride, y);
        uint16_t* dst = slotRow(*s, y);
        for (int32_t x = 0; x < cols; ++x) {
            uint16_t& a = dst[x * 4 + 3];
            // Fully transparent pixels stay so: alpha is reshaped, not created.
            if (a == 0) continue;
            // Weights come from alphaWeight, not loadWeight, so texture and mask shape alpha
            // differently from the colour loaders.
            const uint32_t w = weighted ? ws.alphaWeight(x, y) : kFullWeight;
            if (w == 0) continue;
            a = w == kFullWeight ? widen8(src[x * 3]) : weightedWrite(src[x * 3], a, w);
        }
    }
}

void loadBGR24(const uint8_t* data, int32_t stride, int32_t w, int32_t h) {
    LayerSlot* s = currentSlot();
    if (!s || !data || w <= 0 || h <= 0) return;
    // Clipped to the smaller of the host size and the canvas part of the layer. For example, w =
    // 1000 over a 600-column canvas part writes 600 columns.
    const int32_t cols = std::min(w, canvasColumns(*s)), rows = std::min(h, canvasRows(*s));
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* src = hostRow(data, stride, y);
        uint16_t* dst = slotRow(*s, y);
        for (int32_t x = 0; x < cols; ++x) {
            // The host's byte order is reversed into RGB, and each pixel is made fully opaque
            // whatever the layer held.
            dst[x * 4 + 0] = widen8(src[x * 3 + 2]);
            dst[x * 4 + 1] = widen8(src[x * 3 + 1]);
            dst[x * 4 + 2] = widen8(src[x * 3 + 0]);
            dst[x * 4 + 3] = 65535;
        }
    }
}

int32_t setRGBA64Layer(const uint16_t* data, int32_t stride, int32_t n) {
    LayerSlot* s = layerByNumber(n);
    if (!s || !data) return 0;
    const int32_t cols = canvasColumns(*s), rows = canvasRows(*s);
    for (int32_t y = 0; y < rows; ++y) {
        // The stride is in bytes, so the row is found through a byte pointer. Each pixel then
        // copies as 8 bytes, four 16-bit channels.
        const uint8_t* src = hostRow(reinterpret_cast<const uint8_t*>(data), stride, y);
        std::memcpy(slotRow(*s, y), src, static_cast<size_t>(cols) * 8);
    }
    // Returns 1 whenever the layer exists, including when the canvas part is empty and nothing was
    // copied.
    return 1;
}

// A raw byte copy of the canvas; a layer of another size takes only what it holds.
void setLayerData(const uint16_t* data, int32_t n) {
    LayerSlot* s = layerByNumber(n);
    if (!s || !data) return;
    const CoreState& c = coreState();
    // Negative canvas sizes count as 0, and the 64-bit product avoids overflow. For example, an
    // 800×600 canvas over a 600×600 layer copies min(480000, 360000) × 8 = 2880000 bytes, linearly
    // from the start of the buffer.
    const uint64_t canvasPixels = static_cast<uint64_t>(std::max(c.canvasWidth, 0)) * std::max(c.canvasHeight, 0);
    const uint64_t layerPixels = static_cast<uint64_t>(s->width) * s->height;
    std::memcpy(s->pixels, data, std::min(canvasPixels, layerPixels) * 8);
}

void copyLayerData(int32_t from, int32_t to) {
    LayerSlot* src = layerByNumber(from);
    LayerSlot* dst = layerByNumber(to);
    // Copying a slot onto itself is skipped; the ranges would coincide, which memcpy does not
    // permit.
    if (!src || !dst || src == dst) return;
    // Only the overlap at the top-left is copied. For example, a 400×300 source into a 300×500
    // destination copies 300 columns of 300 rows, and the rest of the destination keeps its
    // pixels.
    const int32_t cols = std::min(src->width, dst->width), rows = std::min(src->height, dst->height);
    for (int32_t y = 0; y < rows; ++y) std::memcpy(slotRow(*dst, y), slotRow(*src, y), static_cast<size_t>(cols) * 8);
}

// ---- Filling --------------------------------------------------------------------

namespace {
void fillSlot(LayerSlot& s, uint16_t r, uint16_t g, uint16_t b, uint16_t a) {
    // Walks width × height pixels as one run from s.pixels, without stepping by the slot's stride.
    const size_t count = static_cast<size_t>(s.width) * s.height;
    uint16_t* p = s.pixels;
    for (size_t i = 0; i < count; ++i) {
        p[i * 4 + 0] = r;
        p[i * 4 + 1] = g;
        p[i * 4 + 2] = b;
        p[i * 4 + 3] = a;
    }
}
}  // namespace

void clearLayer(int32_t r, int32_t g, int32_t b, int32_t a) {
    LayerSlot* s = currentSlot();
    if (s) fillSlot(*s, widen8(r), widen8(g), widen8(b), widen8(a));
}

void clearMasked(int32_t r, int32_t g, int32_t b, int32_t a) {
    LayerSlot* s = currentSlot();
    if (!s) return;
    const uint16_t* mask = editMask().plane;
    // Only the plane's existence is tested here, not editMask().enabled. This differs from
    // WeightSources::active.
    if (!mask) {
        fillSlot(*s, widen8(r), widen8(g), widen8(b), widen8(a));
        return;
    }
    const uint8_t colour[3] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
    const int32_t cols = canvasColumns(*s), rows = canvasRows(*s);
    for (int32_t y = 0; y < rows; ++y) {
        uint16_t* dst = slotRow(*s, y);
        // The mask row advances by the canvas width, its own row length, while cols may be
        // narrower when the layer is smaller.
        const uint16_t* m = mask + static_cast<size_t>(y) * coreState().canvasWidth;
        for (int32_t x = 0; x < cols; ++x) {
            // The raw 16-bit mask value is used directly as the weight. Only an exact kFullWeight
            // takes the requested colour and alpha; any other non-zero value blends.
            const uint32_t w = m[x];
            if (w == 0) continue;
            uint16_t* d = dst + x * 4;
            if (w == kFullWeight) {
                for (int k = 0; k < 3; ++k) d[k] = widen8(colour[k]);
                d[3] = widen8(a);
                continue;
            }
            // Partly selected pixels become opaque: the requested alpha is
            // deliberately not used there.
            for (int k = 0; k < 3; ++k) d[k] = weightedWrite(colour[k], d[k], w);
            d[3] = 65535;
        }
    }
}

int32_t clearMaskedAlpha(int32_t r, int32_t g, int32_t b, int32_t a) {
    LayerSlot* s = currentSlot();
    if (!s) return 0;
    const CoreState& c = coreState();
    // With the selection disabled this is a plain whole-layer fill, and it reports success.
    if (!editMask().enabled) {
        clearLayer(r, g, b, a);
        return 1;
    }
    const size_t pixels = static_cast<size_t>(std::max(c.canvasWidth, 0)) * std::max(c.canvasHeight, 0);
    // Returns 0 when the temporary cannot be allocated, leaving the layer unchanged.
    UniqueBuffer<uint8_t> buffer(allocArray<uint8_t>(pixels * 4));
    if (!buffer) return 0;
    clearRGBA32Buf(buffer.get(), c.canvasWidth, c.canvasHeight, r, g, b, a);
    // useSelection 1 routes the fill through the weighted loader, so the mask and the paper
    // texture both shape it. The buffer's stride matches its canvas width.
    loadRGBA32(buffer.get(), c.canvasWidth * 4, 1);
    return 1;
}

void clearRGBA64(uint16_t* buffer, int32_t stride, int32_t r, int32_t g, int32_t b, int32_t a) {
    if (!buffer) return;
    const CoreState& c = coreState();
    // Loops use the canvas size, not any layer's, and a negative canvas size runs no iterations.
    // The values are cast to 16 bits as given, without widening, unlike clearLayer.
    for (int32_t y = 0; y < c.canvasHeight; ++y) {
        uint16_t* p = reinterpret_cast<uint16_t*>(hostRow(reinterpret_cast<uint8_t*>(buffer), stride, y));
        for (int32_t x = 0; x < c.canvasWidth; ++x) {
            p[x * 4 + 0] = static_cast<uint16_t>(r);
            p[x * 4 + 1] = static_cast<uint16_t>(g);
            p[x * 4 + 2] = static_cast<uint16_t>(b);
            p[x * 4 + 3] = static_cast<uint16_t>(a);
        }
    }
}

// The 8-bit counterpart of clearRGBA64 at a host byte stride. Values wrap to their low byte, so
// 256 stores 0.
void clearRGBA32(uint8_t* buffer, int32_t stride, int32_t r, int32_t g, int32_t b, int32_t a) {
    if (!buffer) return;
    const CoreState& c = coreState();
    for (int32_t y = 0; y < c.canvasHeight; ++y) {
        uint8_t* p = hostRow(buffer, stride, y);
        for (int32_t x = 0; x < c.canvasWidth; ++x) {
            p[x * 4 + 0] = static_cast<uint8_t>(r);
            p[x * 4 + 1] = static_cast<uint8_t>(g);
            p[x * 4 + 2] = static_cast<uint8_t>(b);
            p[x * 4 + 3] = static_cast<uint8_t>(a);
        }
    }
}

// Unlike clearRGBA32, this assumes a packed w × h buffer and ignores the canvas size.
void clearRGBA32Buf(uint8_t* buffer, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a) {
    if (!buffer || w <= 0 || h <= 0) return;
    const size_t count = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < count; ++i) {
        buffer[i * 4 + 0] = static_cast<uint8_t>(r);
        buffer[i * 4 + 1] = static_cast<uint8_t>(g);
        buffer[i * 4 + 2] = static_cast<uint8_t>(b);
        buffer[i * 4 + 3] = static_cast<uint8_t>(a);
    }
}

// ---- Alpha and colour keys ----------------------------------------------------------

void invertAlpha(int32_t n) {
    LayerSlot* s = layerByNumber(n);
    if (!s) return;
    const size_t count = static_cast<size_t>(s->width) * s->height;
    // Inverts across the full 16-bit range. For example, 0 becomes 65535 and 1000 becomes 64535.
    for (size_t i = 0; i < count; ++i) s->pixels[i * 4 + 3] = static_cast<uint16_t>(65535 - s->pixels[i * 4 + 3]);
}

void invertAlphaRGBA32(uint8_t* buffer) {
    if (!buffer) return;
    const CoreState& c = coreState();
    // Treats the buffer as packed canvas-sized RGBA32; only the fourth byte of each pixel changes.
    const size_t count = static_cast<size_t>(std::max(c.canvasWidth, 0)) * std::max(c.canvasHeight, 0);
    for (size_t i = 0; i < count; ++i) buffer[i * 4 + 3] = static_cast<uint8_t>(255 - buffer[i * 4 + 3]);
}

void setLayerAlpha(int32_t n, int32_t value) {
    LayerSlot* s = layerByNumber(n);
    if (!s) return;
    const size_t count = static_cast<size_t>(s->width) * s->height;
    // The value is truncated to 16 bits, so 65536 stores 0 and -1 stores 65535.
    for (size_t i = 0; i < count; ++i) s->pixels[i * 4 + 3] = static_cast<uint16_t>(value);
}

void normalizeLayerAlpha(int32_t n) {
    LayerSlot* s = layerByNumber(n);
    if (!s) return;
    // 256 is the identity scale here: (256 * a) >> 8 == a. After folding the opacity into each
    // pixel, the layer's opacity is reset to that identity.
    const uint32_t opacity = s->opacity;
    const size_t count = static_cast<size_t>(s->width) * s->height;
    for (size_t i = 0; i < count; ++i) {
        uint16_t& a = s->pixels[i * 4 + 3];
        // Opacity percentages above 100 are stored unclamped (up to 65535):
        // saturate rather than let the alpha wrap around to near transparent.
        a = static_cast<uint16_t>(std::min<uint32_t>((opacity * a) >> 8, 65535));
    }
    s->opacity = 256;
}

void blurPaintLayerAlpha() {
    LayerSlot& p = coreState().paintLayer;
    if (!holdsPixels(&p)) return;
    const size_t count = static_cast<size_t>(p.width) * p.height;
    // Two byte planes of width × height are built: the narrowed alpha before the blur and the
    // blurred result.
    UniqueBuffer<uint8_t> before(allocArrayOrThrow<uint8_t>(count));
    UniqueBuffer<uint8_t> blurred(allocArrayOrThrow<uint8_t>(count));
    // The paint layer's rows are packed (stride = width * 4 channels).
    for (int32_t y = 0; y < p.height; ++y) {
        const uint16_t* row = slotRow(p, y);
        uint8_t* b = before.get() + static_cast<size_t>(y) * p.width;
        for (int32_t x = 0; x < p.width; ++x) b[x] = narrow16(row[x * 4 + 3]);
    }
    // If the blur fails, the function returns before the second pass, so the layer's alpha is left
    // unchanged.
    if (!platform::blurPlane(before.get(), blurred.get(), p.width, p.height, p.width, 100)) return;
    // Near-opaque coverage stays solid so that a stroke's core is not thinned.
    constexpr uint8_t kSolidFrom = 240;
    for (int32_t y = 0; y < p.height; ++y) {
        uint16_t* row = slotRow(p, y);
        const uint8_t* b = before.get() + static_cast<size_t>(y) * p.width;
        const uint8_t* f = blurred.get() + static_cast<size_t>(y) * p.width;
        // The solid test reads the pre-blur value. A pixel at 240 or above becomes 65535 however
        // much the blur thinned it; every other pixel takes the blurred value.
        for (int32_t x = 0; x < p.width; ++x) row[x * 4 + 3] = b[x] >= kSolidFrom ? 65535 : widen8(f[x]);
    }
}

void setColorAlpha(int32_t r, int32_t g, int32_t b) {
    LayerSlot* s = currentSlot();
    if (!s) return;
    // Transparent pixels get their colour widened by 257 (255 -> 65535): the
    // key colour is meant exactly, not as an 8-bit sample.
    const uint16_t r16 = static_cast<uint16_t>((r & 0xFF) * 257);
    const uint16_t g16 = static_cast<uint16_t>((g & 0xFF) * 257);
    const uint16_t b16 = static_cast<uint16_t>((b & 0xFF) * 257);
    const size_t count = static_cast<size_t>(s->width) * s->height;
    for (size_t i = 0; i < count; ++i) {
        uint16_t* d = s->pixels + i * 4;
        // Alpha values below 256 are treated as transparent: those pixels get the key colour and
        // an alpha of exactly 0.
        if (d[3] >= 256) continue;
        d[0] = r16;
        d[1] = g16;
        d[2] = b16;
        d[3] = 0;
    }
}

void setColorAlphaRGBABuf(uint8_t* buffer, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) {
    if (!buffer || w <= 0 || h <= 0) return;
    const size_t count = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < count; ++i) {
        uint8_t* d = buffer + i * 4;
        // Only pixels with alpha exactly 0 take the colour; their alpha stays 0, and every other
        // pixel is left untouched.
        if (d[3] != 0) continue;
        d[0] = static_cast<uint8_t>(r);
        d[1] = static_cast<uint8_t>(g);
        d[2] = static_cast<uint8_t>(b);
    }
}

void setColorRGBABuf(uint8_t* buffer, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) {
    if (!buffer || w <= 0 || h <= 0) return;
    const size_t count = static_cast<size_t>(w) * h;
    // Recolours every pixel and leaves each alpha byte as it was.
    for (size_t i = 0; i < count; ++i) {
        buffer[i * 4 + 0] = static_cast<uint8_t>(r);
        buffer[i * 4 + 1] = static_cast<uint8_t>(g);
        buffer[i * 4 + 2] = static_cast<uint8_t>(b);
    }
}

void setAlphaFromRGBAImageColor(uint8_t* buffer, int32_t r, int32_t g, int32_t b) {
    if (!buffer) return;
    const CoreState& c = coreState();
    const size_t count = static_cast<size_t>(std::max(c.canvasWidth, 0)) * std::max(c.canvasHeight, 0);
    const uint8_t r8 = static_cast<uint8_t>(r), g8 = static_cast<uint8_t>(g), b8 = static_cast<uint8_t>(b);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* d = buffer + i * 4;
        // A pixel loses its alpha only on an exact match of all three bytes. The arguments are
        // compared after truncation to 8 bits, so 256 matches a 0 byte.
        if (d[0] == r8 && d[1] == g8 && d[2] == b8) d[3] = 0;
    }
}

}  // namespace mrv
