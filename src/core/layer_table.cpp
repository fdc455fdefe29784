// The layer table: creation and release of layer pixels, the current layer,
// display options and blend-mode names, the TextureMap and the PaintLayer.
#include "core/layer_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/core_state.h"
#include "core/memory.h"

namespace mrv {

namespace {

// Indexed by blend-mode number. Number 20 has no name and cannot be selected.
constexpr const char* kBlendModeNames[kBlendModeCount] = {
    "Normal",
    "Multiply",
    "Screen",
    "Darken",
    "Lighten",
    "Difference",
    "Negation",
    "Exclusion",
    "Overlay",
    "Hard Light",
    "Soft Light",
    "Dodge",
    "Burn",
    "Reflect",
    "Glow",
    "Add",
    "Subtract",
    "Texturize",
    "Texturize2",
    "Texturize3",
    nullptr,
    "Alpha Normal",
    "Alpha Filter",
    "Alpha Black Outline",
    "Alpha Outline Tint 1",
    "Alpha Outline Tint 2",
    "Alpha Invert",
    "Alpha Shader",
    "Alpha Shader Color",
    "Alpha Shader Texture2",
    "Alpha Highlight Texture2",
    "Alpha Smooth",
    "Alpha Smooth Lum",
    "Alpha Smooth Lum2",
    "Alpha Smooth Lum3",
    "Alpha Smooth Lum4",
    "Alpha Smooth Lum5",
    "Alpha Overlay Outline",
    "Alpha Highlight",
    "Layer Mask",
    "Luminance Alpha",
    "Luminance Alpha Invert",
};

// Negative sizes count as zero, so a slot that was never sized gives 0. The product is taken in 64
// bits so that callers multiplying it again by 4 or 8 do not wrap.
uint64_t pixelCount(const LayerSlot& s) {
    return static_cast<uint64_t>(std::max(s.width, 0)) * static_cast<uint64_t>(std::max(s.height, 0));
}

// The rectangle is set inverted (left at the canvas width, right at 0), so merging a rectangle
// into it by minima and maxima yields that rectangle. While it stays inverted, the row loop in
// clearPaintLayerOld clears nothing.
void emptyTouchedRect(LayerSlot& s) {
    const CoreState& c = coreState();
    s.touchedLeft = c.canvasWidth;
    s.touchedTop = c.canvasHeight;
    s.touchedRight = 0;
    s.touchedBottom = 0;
}

// Allocates w*h RGBA64 pixels, asking for memory to be relieved (the undo
// history releases records) while the allocation is refused.
uint16_t* allocLayerPixels(int32_t w, int32_t h, MemoryRelief relieve) {
    // Counts 16-bit samples, four per pixel. For example, 100 x 50 gives 20,000 samples, 40,000
    // bytes, so kb is 39.
    const uint64_t count = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4;
    uint16_t* p = allocArray<uint16_t>(count);
    // A request below one kilobyte still asks the store to release a record,
    // otherwise a pass that frees nothing would be repeated forever.
    const int64_t wantedKb = std::max<int64_t>(static_cast<int64_t>(count * 2 / 1024), 1);
    // The relief callback takes an int32, so very large requests are capped rather than wrapped.
    const int32_t kb = static_cast<int32_t>(std::min<int64_t>(wantedKb, INT32_MAX));
    // With a null relieve this is one attempt. Otherwise it alternates relief and retry until the
    // block arrives or the store says it can free no more.
    while (!p && relieve) {
        const bool mayReleaseMore = relieve(kb);
        p = allocArray<uint16_t>(count);
        // The retry after the last relief still runs, so memory freed by that final pass is not
        // wasted.
        if (!p && !mayReleaseMore) break;
    }
    return p;
}

}  // namespace

// Entry 20 is null in the table, so it also yields null.
const char* blendModeName(int32_t n) {
    if (n < 0 || n >= kBlendModeCount) return nullptr;
    return kBlendModeNames[n];
}

// A linear scan that skips the null entry. Any unknown name maps to 0, Normal.
int32_t layerModeFromName(const char* name) {
    if (!name) return 0;
    for (int32_t n = 0; n < kBlendModeCount; ++n) {
        if (kBlendModeNames[n] && std::strcmp(kBlendModeNames[n], name) == 0) return n;
    }
    return 0;
}

// For example, 50 gives 128, 33 gives 8448 / 100 = 84, and 100 gives 256.
uint16_t layerOpacityFromPercent(int32_t percent) {
    return static_cast<uint16_t>(static_cast<int64_t>(percent) * 256 / 100);
}

// The buffer is kept when the size is unchanged and replaced otherwise. Either way every pixel is
// rewritten. Returns 1 on success and 0 on a bad number, a bad size or a refused allocation.
int32_t createLayer(int32_t n, int32_t width, int32_t height, MemoryRelief relieve) {
    if (!isLayerNumber(n)) return 0;
    // A layer can be no larger than the largest canvas; anything else is a
    // size no host can mean and would exhaust memory.
    if (width < 0 || height < 0 || width > kMaxCanvasSide || height > kMaxCanvasSide) return 0;
    LayerSlot& s = coreState().layers[n];
    // releaseBuffer also nulls the pointer, so the allocation below runs.
    if (s.pixels && (s.width != width || s.height != height)) releaseBuffer(s.pixels);
    s.width = width;
    s.height = height;
    s.stride = width * 4;
    if (!s.pixels) {
        s.pixels = allocLayerPixels(width, height, relieve);
        // On refusal the slot keeps the new size but holds no pixels, so layerCount and setLayer
        // treat it as empty.
        if (!s.pixels) return 0;
    }
    const uint64_t bytes = static_cast<uint64_t>(width) * height * 8;
    // Layer 1 is filled with 0xFF bytes, every channel at 65535: opaque white. All other layers
    // start all zero.
    std::memset(s.pixels, n == 1 ? 0xFF : 0x00, bytes);
    return 1;
}

// Only the pixels are freed and nulled. The size and display options stay in the slot.
void deleteLayer(int32_t n) {
    if (!isLayerNumber(n)) return;
    releaseBuffer(coreState().layers[n].pixels);
}

uint16_t* exchangeLayerPixels(int32_t n, uint16_t* pixels, int32_t width, int32_t height) {
    if (!isLayerNumber(n) || !pixels) return nullptr;
    if (width <= 0 || height <= 0 || width > kMaxCanvasSide || height > kMaxCanvasSide) return nullptr;
    LayerSlot& s = coreState().layers[n];
    uint16_t* old = s.pixels;
    s.pixels = pixels;
    s.width = width;
    s.height = height;
    s.stride = width * 4;
    return old;
}

// Counts every slot holding pixels, layer 0 included.
int32_t layerCount() {
    int32_t count = 0;
    for (const LayerSlot& s : coreState().layers)
        if (s.pixels) ++count;
    return count;
}

// The order matters: the new layer's map is dropped first. If the layer being left is a visible
// Texturize3, the map is then rebuilt from it. So when both are Texturize3, the map ends up
// describing the old layer.
bool setLayer(int32_t n) {
    if (!isLayerNumber(n)) return false;
    CoreState& c = coreState();
    LayerSlot& s = c.layers[n];
    if (!s.pixels) return false;
    // The texture layer is about to be edited: its map would go stale.
    if (s.blendMode == kModeTexturize3 && c.textureMap) deleteTexture();
    const int32_t previous = c.currentLayerNum;
    // currentLayerNum is only relied on once currentLayer has been set.
    if (c.currentLayer && previous != n && isLayerNumber(previous)) {
        const LayerSlot& p = c.layers[previous];
        if (p.pixels && p.visible && p.blendMode == kModeTexturize3) createTexture(previous);
    }
    c.currentLayer = &s;
    c.currentLayerNum = n;
    return true;
}

// Layer 0 is never counted as top. For example, slots 1, 3 and 7 holding pixels give 7.
void recomputeTopLayer() {
    CoreState& c = coreState();
    c.topLayerNum = 1;
    for (int32_t n = 1; n < kLayerCount; ++n)
        if (c.layers[n].pixels) c.topLayerNum = n;
}

void setLayerOptions(int32_t n, int32_t visible, int32_t alphaLocked, int32_t percent, const char* name) {
    if (!isLayerNumber(n)) return;
    CoreState& c = coreState();
    LayerSlot& s = c.layers[n];
    // The mode may change below, so any map built from this layer is dropped first.
    if (s.blendMode == kModeTexturize3 && c.textureMap) deleteTexture();
    s.visible = static_cast<uint8_t>(visible);
    s.alphaLocked = static_cast<uint8_t>(alphaLocked);
    s.opacity = layerOpacityFromPercent(percent);
    std::memset(s.modeName, 0, sizeof s.modeName);
    // A name too long for modeName leaves it blank. blendMode is still matched against the full
    // name.
    if (name && std::strlen(name) < sizeof s.modeName) std::strcpy(s.modeName, name);
    s.blendMode = layerModeFromName(name);
    recomputeTopLayer();
    const bool isCurrent = c.currentLayer == &s;
    // The current layer gets no map; setLayer builds it when another layer is selected.
    if (!isCurrent && s.visible && s.blendMode == kModeTexturize3 && s.pixels) createTexture(n);
}

// Whole slots are exchanged, pixels and options alike. currentLayer keeps its address, so it now
// designates the contents that came from the other slot.
void swapLayers(int32_t a, int32_t b) {
    if (!isLayerNumber(a) || !isLayerNumber(b)) return;
    std::swap(coreState().layers[a], coreState().layers[b]);
}

// Each map byte is (R + G + B) / 768, clamped to 4..250. Mid-gray 32768 gives 98304 / 768 = 128,
// and black gives 0, raised to 4.
uint8_t* createTexture(int32_t n) {
    if (!isLayerNumber(n)) return nullptr;
    CoreState& c = coreState();
    const LayerSlot& s = c.layers[n];
    if (!s.pixels) return nullptr;
    const int32_t w = std::max(c.canvasWidth, 0);
    const int32_t h = std::max(c.canvasHeight, 0);
    // An existing map is reused at whatever size it was allocated with.
    if (!c.textureMap) {
        c.textureMap = allocArray<uint8_t>(static_cast<uint64_t>(w) * h);
        if (!c.textureMap) return nullptr;
    }
    // A layer smaller than the canvas (a resize still in progress) casts the
    // darkest texture value where it has no pixels.
    const int32_t rows = std::min(h, s.height);
    const int32_t cols = std::min(w, s.width);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = c.textureMap + static_cast<size_t>(y) * w;
        if (y >= rows) {
            std::memset(out, kTextureMin, w);
            continue;
        }
        const uint16_t* row = s.pixels + static_cast<size_t>(y) * s.stride;
        for (int32_t x = 0; x < cols; ++x) {
            const uint32_t sum = uint32_t{row[x * 4]} + row[x * 4 + 1] + row[x * 4 + 2];
            out[x] = static_cast<uint8_t>(std::clamp<uint32_t>(sum / 768, kTextureMin, kTextureMax));
        }
        if (cols < w) std::memset(out + cols, kTextureMin, w - cols);
    }
    return c.textureMap;
}

void deleteTexture() { releaseBuffer(coreState().textureMap); }

// Only the first visible layer with pixels above n decides the result. For example, with n = 2,
// layer 3 hidden and layer 4 a visible Layer Mask, the answer is 4. If layer 4 were Normal, the
// answer would be 0 even with a mask at 5.
int32_t layerMaskAbove(int32_t n) {
    const CoreState& c = coreState();
    // There is nothing above the top layer, so it and anything past it get 0.
    if (n < 0 || n >= c.topLayerNum) return 0;
    for (int32_t k = n + 1; k <= c.topLayerNum && k < kLayerCount; ++k) {
        const LayerSlot& s = c.layers[k];
        if (s.pixels && s.visible) return s.blendMode == kModeLayerMask ? k : 0;
    }
    return 0;
}

// Pixels are allocated once, at the canvas size of that moment, and a refusal throws EngineFault.
// Opacity, visibility and mode are reset on every call. An over-long name keeps the previous
// modeName.
void createPaintLayer(int32_t percent, const char* name) {
    CoreState& c = coreState();
    LayerSlot& p = c.paintLayer;
    if (!p.pixels) {
        p.width = std::max(c.canvasWidth, 0);
        p.height = std::max(c.canvasHeight, 0);
        p.stride = p.width * 4;
        p.pixels = allocArrayOrThrow<uint16_t>(pixelCount(p) * 4);
        clearPaintLayer();
    }
    if (name && std::strlen(name) < sizeof p.modeName) {
        std::memset(p.modeName, 0, sizeof p.modeName);
        std::strcpy(p.modeName, name);
    }
    p.visible = 1;
    p.alphaLocked = 0;
    p.opacity = layerOpacityFromPercent(percent);
    p.blendMode = layerModeFromName(name);
}

// All zero: transparent black, with the touched rectangle emptied.
void clearPaintLayer() {
    LayerSlot& p = coreState().paintLayer;
    if (!p.pixels) return;
    std::memset(p.pixels, 0, pixelCount(p) * 8);
    emptyTouchedRect(p);
}

// Everything outside the touched rectangle becomes 0xFFFF in every channel, and the inside becomes
// zero. For example, a touched (10, 5) to (20, 8) zeroes rows 5..7, columns 10..19.
void clearPaintLayerOld() {
    LayerSlot& p = coreState().paintLayer;
    if (!p.pixels) return;
    std::memset(p.pixels, 0xFF, pixelCount(p) * 8);
    // The touched rectangle comes from the dab renderer; keep it on the layer.
    const int32_t left = std::max(p.touchedLeft, 0);
    const int32_t top = std::max(p.touchedTop, 0);
    // The rectangle is clipped to the layer, so a stale or oversized one cannot write past the
    // buffer.
    const int32_t right = std::min(p.touchedRight, p.width);
    const int32_t bottom = std::min(p.touchedBottom, p.height);
    for (int32_t y = top; y < bottom; ++y) {
        if (left < right)
            std::memset(p.pixels + static_cast<size_t>(y) * p.stride + static_cast<size_t>(left) * 4, 0,
                        static_cast<size_t>(right - left) * 8);
    }
    emptyTouchedRect(p);
}

void deletePaintLayer() { releaseBuffer(coreState().paintLayer.pixels); }

}  // namespace mrv
