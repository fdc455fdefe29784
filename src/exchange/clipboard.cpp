// Copy, paste and capture. The platform's clipboard and screen give and take
// packed RGBA32 pictures; everything here is the engine's side: which pixels
// go out, and how an incoming picture reaches the current layer.
#include "exchange/clipboard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compositing/blend_kernel.h"
#include "compositing/merges.h"
#include "core/memory.h"
#include "core/pixel_transfer.h"
#include "engine/engine_state.h"
#include "exchange/new_rgba.h"
#include "imaging/working_buffers.h"
#include "platform/desktop/clipboard.h"
#include "platform/desktop/screen_capture.h"
#include "platform/imaging/imaging.h"
#include "platform/imaging/rotate.h"
#include "selection/mask_plane.h"

namespace mrv::exchange {

namespace {

constexpr float kRadiansPerDegree = 0.0174532925f;
constexpr int32_t kModeNormal = 0;
constexpr int32_t kFullOpacity = 255;

// Releases the RGBA32 source working buffer when the operation ends, on
// every path: after a copy or paste it no longer exists.
struct SrcBufferScope {
    ~SrcBufferScope() { freeWorkingBuffer(WorkingBufferId::kSrc32); }
};
struct DstBufferScope {
    ~DstBufferScope() { freeWorkingBuffer(WorkingBufferId::kDst32); }
};
// Pastes end by deleting the NewRGBA pixels, also when they stop early.
struct NewRGBAScope {
    ~NewRGBAScope() { deleteNewRGBA(); }
};

bool maskOn() { return engine().selection.maskEnabled != 0; }

// Takes the clipboard picture into the NewRGBA buffer; false (buffer as it
// was) when the clipboard holds none.
bool readClipboard() {
    platform::DecodedImage image{nullptr, 0, 0};
    if (!platform::clipboardGetImage(&image)) return false;
    const bool filled = setNewRGBA(image.pixels, image.width, image.height);
    std::free(image.pixels);
    return filled;
}

bool readScreen() {
    platform::DecodedImage image{nullptr, 0, 0};
    if (!platform::captureScreen(&image)) return false;
    const bool filled = setNewRGBA(image.pixels, image.width, image.height);
    std::free(image.pixels);
    return filled;
}

// Replaces the NewRGBA picture with one of another size made by make(dst);
// when the new picture cannot be allocated or made, the old one stays.
template <class Make>
void replaceNewRGBA(int32_t w, int32_t h, Make make) {
    std::vector<uint8_t> next;
    try {
        next.assign(static_cast<size_t>(w) * h * 4, 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (make(next.data())) setNewRGBA(next.data(), w, h);
}

LayerSlot* currentLayerWithPixels() {
    LayerSlot* s = engine().core.currentLayer;
    return s && s->pixels && s->width > 0 && s->height > 0 ? s : nullptr;
}

// The paste shared by MRV_FromClipboardInto and MRV_ScreenCaptureInto: the
// NewRGBA picture placed over a copy of the current layer at (x, y), which is
// then loaded back into the layer through the weighted loader.
int32_t placeIntoCurrentLayer(int32_t x, int32_t y, bool centred) {
    NewRGBAScope dropPicture;
    if (!newRGBAPixels() || !currentLayerWithPixels()) return 0;
    SrcBufferScope dropBuffer;
    if (!openWorkingBuffer(WorkingBufferId::kSrc32)) return 0;
    const WorkingBuffer work = workingBuffer(WorkingBufferId::kSrc32);
    const int32_t w = newRGBAWidth(), h = newRGBAHeight();
    if (centred) {
        x -= w / 2;
        y -= h / 2;
    }
    if (!platform::overlayImage(work.pixels, work.width, work.height, 4, work.stride, newRGBAPixels(), w, h, w * 4, x,
                                y))
        return 0;
    loadRGBA32Layer(work.pixels, work.stride, engine().core.currentLayerNum, 0, 0, work.width, work.height, 1);
    return 1;
}

// Smooth resampling runs on premultiplied colour so that transparent pixels
// lend no colour to their neighbours.
void resizeNewRGBA(int32_t w, int32_t h, bool smooth, bool premultiply) {
    const int32_t sw = newRGBAWidth(), sh = newRGBAHeight();
    std::vector<uint8_t> source(newRGBAPixels(), newRGBAPixels() + newRGBABytes());
    if (smooth && premultiply) adjustRGBA32PreFilter(source.data(), static_cast<int64_t>(sw) * sh);
    replaceNewRGBA(w, h, [&](uint8_t* dst) {
        const bool ok = smooth ? platform::resizeImageBicubic(source.data(), sw, sh, sw * 4, dst, w, h, w * 4, 4)
                               : platform::simpleResampleImage(source.data(), sw, sh, sw * 4, dst, w, h, w * 4, 4);
        if (ok && smooth && premultiply) adjustRGBA32PostFilter(dst, static_cast<int64_t>(w) * h);
        return ok;
    });
}

void rotateNewRGBA(int32_t angle, bool smooth, bool premultiply) {
    const float radians = static_cast<float>(angle) * kRadiansPerDegree;
    const int32_t sw = newRGBAWidth(), sh = newRGBAHeight();
    int32_t rw = 0, rh = 0;
    if (!platform::rotatedSize(sw, sh, radians, &rw, &rh) || rw == 0 || rh == 0) return;
    std::vector<uint8_t> source(newRGBAPixels(), newRGBAPixels() + newRGBABytes());
    if (smooth && premultiply) adjustRGBA32PreFilter(source.data(), static_cast<int64_t>(sw) * sh);
    replaceNewRGBA(rw, rh, [&](uint8_t* dst) {
        const bool ok = platform::rotateImage(source.data(), sw, sh, dst, rw, rh, radians, smooth);
        if (ok && smooth && premultiply) adjustRGBA32PostFilter(dst, static_cast<int64_t>(rw) * rh);
        return ok;
    });
}

}  // namespace

// ---- Copy ---------------------------------------------------------------------------

void toClipboard() {
    SrcBufferScope dropBuffer;
    if (!openWorkingBuffer(WorkingBufferId::kSrc32)) return;
    const WorkingBuffer work = workingBuffer(WorkingBufferId::kSrc32);
    if (maskOn()) applyMaskToAlphaRGBA32(work.pixels);
    platform::clipboardPutImage(work.pixels, work.width, work.height);
}

void toClipboardRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    SrcBufferScope dropBuffer;
    if (!openWorkingBuffer(WorkingBufferId::kSrc32)) return;
    const WorkingBuffer work = workingBuffer(WorkingBufferId::kSrc32);
    if (maskOn()) applyMaskToAlphaRGBA32(work.pixels);
    // Either corner may come first; the rectangle is |x1 - x0| x |y1 - y0|
    // from the smaller corner, cut to the canvas.
    const int64_t left = std::min(x0, x1), top = std::min(y0, y1);
    const int64_t right = std::min<int64_t>(left + std::llabs(static_cast<int64_t>(x1) - x0), work.width);
    const int64_t bottom = std::min<int64_t>(top + std::llabs(static_cast<int64_t>(y1) - y0), work.height);
    const int64_t l = std::max<int64_t>(left, 0), t = std::max<int64_t>(top, 0);
    if (right <= l || bottom <= t) return;
    const int32_t w = static_cast<int32_t>(right - l), h = static_cast<int32_t>(bottom - t);
    UniqueBuffer<uint8_t> cropped(allocArray<uint8_t>(static_cast<uint64_t>(w) * h * 4));
    if (!cropped) return;
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(cropped.get() + static_cast<size_t>(y) * w * 4,
                    work.pixels + static_cast<size_t>(t + y) * work.stride + static_cast<size_t>(l) * 4,
                    static_cast<size_t>(w) * 4);
    platform::clipboardPutImage(cropped.get(), w, h);
}

void rgba32ToClipboardRect(uint8_t* image, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!image || width <= 0 || height <= 0) return;
    if (maskOn())
        applyMaskToAlphaRectRGBA32(image, width * 4, x, y, static_cast<int32_t>(static_cast<int64_t>(x) + width - 1),
                                   static_cast<int32_t>(static_cast<int64_t>(y) + height - 1));
    platform::clipboardPutImage(image, width, height);
}

// ---- Paste --------------------------------------------------------------------------

int32_t fromClipboard() { return readClipboard() ? 1 : 0; }

int32_t fromClipboardInto(int32_t x, int32_t y, int32_t centred) {
    readClipboard();
    return placeIntoCurrentLayer(x, y, (centred & 0xFF) == 1);
}

void fromClipboardIntoEX(int32_t x, int32_t y, float scale, int32_t angle, int32_t centred, int32_t smooth) {
    readClipboard();
    NewRGBAScope dropPicture;
    if (!newRGBAPixels()) return;
    const bool soft = (smooth & 0xFF) != 0;
    if (scale != 1.0f && std::isfinite(scale)) {
        const double w = std::trunc(newRGBAWidth() * static_cast<double>(scale));
        const double h = std::trunc(newRGBAHeight() * static_cast<double>(scale));
        const double side = static_cast<double>(kMaxCanvasSide) * 4;  // far beyond any canvas; refuse above
        if (w <= side && h <= side)
            resizeNewRGBA(std::max(1, static_cast<int32_t>(w)), std::max(1, static_cast<int32_t>(h)), soft, false);
    }
    if (angle != 0) rotateNewRGBA(angle, soft, false);
    LayerSlot* layer = currentLayerWithPixels();
    DstBufferScope dropBuffer;
    if (!layer || !openWorkingBuffer(WorkingBufferId::kDst32)) return;
    const WorkingBuffer work = workingBuffer(WorkingBufferId::kDst32);
    std::memset(work.pixels, 0, work.bytes);
    const int32_t w = newRGBAWidth(), h = newRGBAHeight();
    if ((centred & 0xFF) == 1) {
        x -= w / 2;
        y -= h / 2;
    }
    if (!platform::overlayImage(work.pixels, work.width, work.height, 4, work.stride, newRGBAPixels(), w, h, w * 4, x,
                                y))
        return;
    adjustRGBA32RectByMaskAndTexture(work.pixels, 0, 0, work.width, work.height);
    applyRGBA32ToLayer(work.pixels, *layer, kModeNormal, 0, kFullOpacity, layer->alphaLocked);
}

void fromClipboardIntoEX2(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t centred, int32_t smooth) {
    readClipboard();
    NewRGBAScope dropPicture;
    if (!newRGBAPixels()) return;
    const bool soft = (smooth & 0xFF) != 0;
    // A size of 0 or below ends as a 1 x 1 picture, as the sizes' floor of 1 says.
    const double c = static_cast<double>(size) / std::max(newRGBAWidth(), newRGBAHeight());
    if (c != 1.0) {
        const double h = std::trunc(c * newRGBAHeight()), w = std::trunc(c * newRGBAWidth());
        const double side = static_cast<double>(kMaxCanvasSide) * 4;
        if (w <= side && h <= side)
            resizeNewRGBA(std::max(1, static_cast<int32_t>(w)), std::max(1, static_cast<int32_t>(h)), soft, true);
    }
    if (angle != 0 && angle != 360) rotateNewRGBA(angle, soft, true);
    int32_t w = newRGBAWidth(), h = newRGBAHeight();
    if ((centred & 0xFF) == 1) {
        x -= w / 2;
        y -= h / 2;
    }
    // Cut the picture to the canvas.
    const CoreState& core = engine().core;
    const int64_t cutLeft = x < 0 ? -static_cast<int64_t>(x) : 0, cutTop = y < 0 ? -static_cast<int64_t>(y) : 0;
    const int64_t px = std::max<int64_t>(x, 0), py = std::max<int64_t>(y, 0);
    const int64_t clippedW = std::min<int64_t>(w - cutLeft, core.canvasWidth - px);
    const int64_t clippedH = std::min<int64_t>(h - cutTop, core.canvasHeight - py);
    if (clippedW <= 0 || clippedH <= 0) return;
    if (clippedW != w || clippedH != h) {
        const std::vector<uint8_t> source(newRGBAPixels(), newRGBAPixels() + newRGBABytes());
        const int32_t cw = static_cast<int32_t>(clippedW), ch = static_cast<int32_t>(clippedH);
        replaceNewRGBA(cw, ch, [&](uint8_t* dst) {
            return platform::overlayImage(dst, cw, ch, 4, cw * 4, source.data(), w, h, w * 4,
                                          static_cast<int32_t>(-cutLeft), static_cast<int32_t>(-cutTop));
        });
        if (newRGBAWidth() != cw || newRGBAHeight() != ch) return;  // could not be cut
        w = cw;
        h = ch;
    }
    LayerSlot* layer = currentLayerWithPixels();
    if (!layer) return;
    // The layer may be smaller than the canvas while a host resizes.
    const int32_t bw = static_cast<int32_t>(std::min<int64_t>(w, layer->width - px));
    const int32_t bh = static_cast<int32_t>(std::min<int64_t>(h, layer->height - py));
    if (bw <= 0 || bh <= 0) return;
    uint8_t* picture = newRGBAPixels();
    adjustRGBA32RectByMaskAndTexture(picture, static_cast<int32_t>(px), static_cast<int32_t>(py), w, h);
    UniqueBuffer<uint16_t> wide(allocArray<uint16_t>(static_cast<uint64_t>(w) * h * 4));
    if (!wide) throwFault();
    for (size_t i = 0; i < static_cast<size_t>(w) * h * 4; ++i) wide[i] = static_cast<uint16_t>(picture[i] << 8);
    blendKernel(wide.get(), 0, 0, bw, bh, w * 4, nullptr, layer->pixels, static_cast<int32_t>(px),
                static_cast<int32_t>(py), layer->stride, kModeNormal, 0, kFullOpacity, layer->alphaLocked, 0);
}

// ---- Screen -------------------------------------------------------------------------

int32_t screenCapture() { return readScreen() ? 1 : 0; }

// Unlike a paste from the clipboard, a failed capture pastes nothing: an
// older picture still in the NewRGBA buffer is not the screen.
int32_t screenCaptureInto() {
    if (!readScreen()) return 0;
    return placeIntoCurrentLayer(0, 0, false);
}

}  // namespace mrv::exchange
