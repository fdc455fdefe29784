// Merges of layers and host buffers through BlendKernel. The kernel itself
// does not clip, so every merge here works out the rectangle that lies inside
// both pictures first: after a resize the host has not finished, layers can
// differ in size from the canvas and from each other.
#include <algorithm>
#include <climits>

#include "compositing/blend_kernel.h"
#include "compositing/merges.h"
#include "engine/engine_state.h"
#include "core/layer_table.h"
#include "core/pixel_transfer.h"

namespace mrv {

namespace {

constexpr int32_t kFirstAlphaMode = 21;

// The layer mask of layer a, when there is one that lines up with a pixel for
// pixel; a mask of another size cannot be addressed like a and is ignored.
const uint16_t* maskPictureFor(int32_t a) {
    const CoreState& c = engine().core;
    const int32_t k = layerMaskAbove(a);
    if (k <= 0 || !isLayerNumber(k)) return nullptr;
    const LayerSlot& m = c.layers[k];
    const LayerSlot& s = c.layers[a];
    if (!m.pixels || m.width != s.width || m.height != s.height || m.stride != s.stride) return nullptr;
    return m.pixels;
}

bool holdsPixels(int32_t n) { return isLayerNumber(n) && engine().core.layers[n].pixels != nullptr; }

}  // namespace

void mergeLayer(int32_t a, int32_t b) {
    if (!holdsPixels(a) || !holdsPixels(b)) return;
    CoreState& c = engine().core;
    const LayerSlot& src = c.layers[a];
    LayerSlot& dst = c.layers[b];
    const int32_t w = std::min({c.canvasWidth, src.width, dst.width});
    const int32_t h = std::min({c.canvasHeight, src.height, dst.height});
    if (w <= 0 || h <= 0) return;
    const uint16_t* mask = maskPictureFor(a);
    const uint8_t sameMode = src.blendMode == dst.blendMode && src.blendMode >= kFirstAlphaMode ? 1 : 0;
    blendKernel(src.pixels, 0, 0, w, h, src.stride, mask, dst.pixels, 0, 0, dst.stride, src.blendMode,
                mask ? kMaskModeApply : 0, src.opacity, 0, sameMode);
}

bool rectBlendFor(int32_t a, int32_t x, int32_t y, int32_t w, int32_t h, RectBlend& out) {
    if (!holdsPixels(a) || w <= 0 || h <= 0 || w > INT32_MAX / 4) return false;
    const LayerSlot& src = engine().core.layers[a];
    // Clip to the layer in 64 bits so that x + w cannot overflow.
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t{x} + w, src.width);
    const int64_t bottom = std::min<int64_t>(int64_t{y} + h, src.height);
    if (left >= right || top >= bottom) return false;
    out.src = src.pixels;
    out.srcStride = src.stride;
    out.mask = maskPictureFor(a);
    out.left = static_cast<int32_t>(left);
    out.top = static_cast<int32_t>(top);
    out.right = static_cast<int32_t>(right);
    out.bottom = static_cast<int32_t>(bottom);
    out.mode = src.blendMode;
    out.opacity = src.opacity;
    return true;
}

void mergeLayerIntoRect(int32_t a, uint16_t* buffer, int32_t x, int32_t y, int32_t w, int32_t h) {
    RectBlend b;
    if (!buffer || !rectBlendFor(a, x, y, w, h, b)) return;
    blendKernel(b.src, b.left, b.top, b.right - b.left, b.bottom - b.top, b.srcStride, b.mask, buffer, b.left - x,
                b.top - y, w * 4, b.mode, b.mask ? kMaskModeApply : 0, b.opacity, 0, 0);
}

bool mergePaintLayer(int32_t n) {
    CoreState& c = engine().core;
    LayerSlot& paint = c.paintLayer;
    if (!paint.pixels || !holdsPixels(n)) return false;
    LayerSlot& dst = c.layers[n];
    const int32_t left = std::max(paint.touchedLeft, 0);
    const int32_t top = std::max(paint.touchedTop, 0);
    const int32_t right = std::min({paint.touchedRight, paint.width, dst.width});
    const int32_t bottom = std::min({paint.touchedBottom, paint.height, dst.height});
    if (left < right && top < bottom)
        blendKernel(paint.pixels, left, top, right - left, bottom - top, paint.stride, nullptr, dst.pixels, left, top,
                    dst.stride, paint.blendMode, 0, paint.opacity, 0, 0);
    clearPaintLayer();
    return true;
}

void loadRGBA32LayerBlended(uint8_t* data, int32_t n, int32_t w, int32_t h, int32_t adjust) {
    if (!isLayerNumber(n) || !data) return;
    LayerSlot* s = &engine().core.layers[n];
    if (!s->pixels || s->width <= 0 || s->height <= 0) return;
    // The selection and the texture shape the incoming alpha (in the host's
    // buffer, as callers of this path expect), the selected part of the
    // current layer is cleared, and the picture is then laid over layer n.
    if (adjust & 0xFF) adjustRGBA32RectByMaskAndTexture(data, 0, 0, w, h);
    clearMasked(0, 0, 0, 0);
    constexpr int32_t kModeNormal = 0;
    constexpr int32_t kFullOpacity = 255;
    applyRGBA32ToLayer(data, *s, kModeNormal, 0, kFullOpacity, s->alphaLocked);
}

}  // namespace mrv
