// The NewRGBA holding buffer and the operations that copy it out: packed
// RGBA32 and RGB24, a resampled RGB24 copy, the transparency test and the
// load into the current layer.
#include "exchange/new_rgba.h"

#include <cstring>

#include "engine/engine_state.h"
#include "core/guard.h"
#include "core/memory.h"
#include "core/pixel_transfer.h"
#include "exchange/exchange_state.h"
#include "platform/imaging/imaging.h"

namespace mrv::exchange {

namespace {

ExchangeState& state() { return engine().exchange; }

constexpr const char* kCreateFailText = "CreateNewRGBA Excpt";

}  // namespace

// Releases the old pixels before the size check, so a refused request also leaves the buffer
// absent. A bad size stores 0 x 0, but a failed allocation keeps the new size with null pixels.
uint8_t* createNewRGBA(int32_t width, int32_t height) {
    ExchangeState& s = state();
    releaseBuffer(s.newRGBA);
    // The product is taken in 64 bits so it cannot overflow: 16384 x 16384 passes, while 16385 x
    // 16384 is refused.
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > kMaxNewRGBAPixels) {
        s.newRGBAWidth = 0;
        s.newRGBAHeight = 0;
        setLastError(kCreateFailText);
        return nullptr;
    }
    s.newRGBAWidth = width;
    s.newRGBAHeight = height;
    // At the limit this is 16384 * 16384 * 4 = 1 073 741 824 bytes, computed in 64 bits.
    s.newRGBA = allocArray<uint8_t>(static_cast<uint64_t>(width) * height * 4);
    if (!s.newRGBA) setLastError(kCreateFailText);
    return s.newRGBA;
}

bool setNewRGBA(const uint8_t* pixels, int32_t width, int32_t height) {
    if (!pixels) return false;
    uint8_t* dst = createNewRGBA(width, height);
    if (!dst) return false;
    // newRGBABytes reads the size createNewRGBA just stored, so exactly width * height * 4 bytes
    // are copied from pixels.
    std::memcpy(dst, pixels, newRGBABytes());
    return true;
}

uint8_t* newRGBAPixels() { return state().newRGBA; }
int32_t newRGBAWidth() { return state().newRGBAWidth; }
int32_t newRGBAHeight() { return state().newRGBAHeight; }

size_t newRGBABytes() {
    const ExchangeState& s = state();
    // Tests the pointer rather than the size, because a failed allocation keeps a nonzero size
    // with null pixels.
    return s.newRGBA ? static_cast<size_t>(s.newRGBAWidth) * s.newRGBAHeight * 4 : 0;
}

void deleteNewRGBA() { releaseBuffer(state().newRGBA); }

void getNewRGBA32(uint8_t* dst) {
    if (dst && newRGBAPixels()) std::memcpy(dst, newRGBAPixels(), newRGBABytes());
}

void getNewRGBA24(uint8_t* dst) {
    if (dst && newRGBAPixels())
        platform::rgbaToRgb(newRGBAPixels(), dst, static_cast<size_t>(newRGBAWidth()) * newRGBAHeight());
}

void getResizedNewRGBA24(uint8_t* dst, int32_t newWidth, int32_t newHeight) {
    const uint8_t* src = newRGBAPixels();
    if (!dst || !src) return;
    // An impossible target size is refused before anything is allocated.
    if (newWidth <= 0 || newHeight <= 0 || static_cast<int64_t>(newWidth) * newHeight > kMaxNewRGBAPixels)
        throwFault();
    const int32_t w = newRGBAWidth(), h = newRGBAHeight();
    const size_t count = static_cast<size_t>(newWidth) * newHeight;
    UniqueBuffer<uint8_t> resized(allocArrayOrThrow<uint8_t>(count * 4));
    // Area-average decimation only when both sides shrink. For example, 800 x 600 to 400 x 300
    // decimates, but 800 x 600 to 400 x 700 goes through the resize.
    const bool bothShrink = newWidth < w && newHeight < h;
    const bool ok = bothShrink ? platform::decimateImage(src, w, h, w * 4, resized.get(), newWidth, newHeight,
                                                         newWidth * 4, 4, platform::kDecimateAreaAverage)
                               : platform::resizeImage(src, w, h, w * 4, resized.get(), newWidth, newHeight,
                                                       newWidth * 4, 4);
    // The temporary buffer is owned by resized and is released as the fault leaves the function;
    // dst is not written.
    if (!ok) throwFault();
    platform::rgbaToRgb(resized.get(), dst, count);
}

int32_t isNewRGBA32Transparent() {
    const uint8_t* p = newRGBAPixels();
    const size_t bytes = newRGBABytes();
    // Starts at offset 3, the alpha byte of the first pixel, and steps one pixel at a time. An
    // absent buffer has 0 bytes, so the loop never runs and the result is 0.
    for (size_t i = 3; i < bytes; i += 4)
        if (p[i] < 255) return 1;
    return 0;
}

void setInNewRGBA() {
    const uint8_t* p = newRGBAPixels();
    if (!p) return;
    const int32_t w = newRGBAWidth(), h = newRGBAHeight();
    // The loader clips to the layer. The pixel limit keeps w * 4 inside int32.
    loadRGBA32Layer(p, w * 4, engine().core.currentLayerNum, 0, 0, w, h, 1);
}

}  // namespace mrv::exchange
