// Image brushes. The brush is kept as RGBA64 (8-bit pictures widened by 256),
// resampled to the brush size as 8-byte pixels, turned by the effect
// library's rotation in RGBA32, and mixed into the top-left brushSize square
// of the BlendBuffer with weights that add up to 255.
#include "brush/image_brush.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "core/pixel_formats.h"
#include "engine/engine_state.h"
#include "platform/effect_script/effect_script.h"
#include "platform/imaging/imaging.h"

namespace mrv {

namespace {

// The effect number handed to applyEffect for a turn; its two slots are the angle and a scale
// percent, as rotateImageBrush fills them.
constexpr int32_t kRotateEffect = 51;
constexpr int32_t kNoScalePercent = 100;
constexpr int32_t kSavedPixelsPerMetre = 2834;  // about 72 dots per inch
// Truncated after the product: 100 % gives 255.9, so 255; 50 % gives 127.95, so 127.
constexpr double kPercentToWeight = 2.559;      // 100 % becomes 255

ImageBrushState& ib() { return engine().imageBrush; }

// Widened before multiplying so that the product of two large sides cannot overflow 32 bits.
uint64_t pixelCount(int32_t w, int32_t h) { return static_cast<uint64_t>(w) * static_cast<uint64_t>(h); }

// Replaces the brush with a new w x h buffer (contents left to the caller);
// the old one is released only once the new one exists.
uint16_t* replaceBrush(int32_t w, int32_t h, bool zeroed) {
    // Each pixel is four 16-bit channels, 8 bytes. The throwing allocators leave the old brush in
    // place when allocation fails.
    uint16_t* fresh = zeroed ? allocZeroedArrayOrThrow<uint16_t>(pixelCount(w, h) * 4)
                             : allocArrayOrThrow<uint16_t>(pixelCount(w, h) * 4);
    ImageBrushState& s = ib();
    releaseBuffer(s.imageBrush);
    s.imageBrush = fresh;
    s.imageBrushWidth = w;
    s.imageBrushHeight = h;
    return fresh;
}

// The brush square the BlendBuffer can take: brushSize, cut to the buffer.
int32_t blendSquare() {
    // Returns 0 when there is no BlendBuffer, which makes every caller return early. For example,
    // a brushSize of 300 with brushMaxSize 256 gives 256.
    const EngineState& e = engine();
    if (!e.brush.blendBuffer.pixels) return 0;
    return std::clamp(e.brush.brushSize, 0, e.core.brushMaxSize);
}

// The result is the share kept from the BlendBuffer pixel, and 255 minus it is the brush's share.
// Negative percents give 0, and 120 % gives 307, clamped to 255.
int32_t weightOf(int32_t percent) {
    return std::clamp(static_cast<int32_t>(percent * kPercentToWeight), 0, 255);
}

// Frees the reader's pixels on every return path, including a failed read that leaves them null.
struct Decoded {
    platform::DecodedImage image{nullptr, 0, 0};
    ~Decoded() { std::free(image.pixels); }
};

}  // namespace

void loadImageBrushFromRGBA32(const uint8_t* pixels, int32_t width, int32_t height) {
    const int32_t limit = engine().core.brushMaxSize;
    // Rejected pictures are ignored and the current brush stays.
    if (!pixels || width <= 0 || height <= 0 || width > limit || height > limit) return;
    RGBA32ToRGBA64Block(pixels, replaceBrush(width, height, false), width, height);
}

void loadImageBrush(const char* path) {
    Decoded d;
    if (!path || !platform::readImageToRGBA(path, &d.image)) return;
    loadImageBrushFromRGBA32(d.image.pixels, d.image.width, d.image.height);
}

void loadImageBrushArray(const char* path) {
    Decoded d;
    if (!path || !platform::readImageToRGBA(path, &d.image)) return;
    // The strip is a row of square cells with side h. For example, 500 x 100 gives 5 cells, and
    // any columns left over are never copied.
    const int32_t w = d.image.width, h = d.image.height;
    // A strip narrower than one cell has nothing to pick.
    if (h > engine().core.brushMaxSize || w < h) return;
    uint16_t* strip = allocArrayOrThrow<uint16_t>(pixelCount(w, h) * 4);
    ImageBrushState& s = ib();
    releaseBuffer(s.imageBrushStrip);
    s.imageBrushStrip = strip;
    s.stripWidth = w;
    s.stripHeight = h;
    s.stripCells = w / h;
    RGBA32ToRGBA64Block(d.image.pixels, strip, w, h);
    // The brush becomes a zeroed h x h square until copyFromImageBrushArray fills it from a cell.
    replaceBrush(h, h, true);
}

// Copies one cell of the strip into the brush, chosen by a position in the strip.
void copyFromImageBrushArray(float position) {
    ImageBrushState& s = ib();
    if (!s.imageBrush || !s.imageBrushStrip) return;
    const int32_t bw = s.imageBrushWidth;
    // The cell is clamped so that the copy stays inside the strip even for a
    // position of 1 or more, or a brush replaced since the strip was loaded.
    const int32_t cells = s.stripWidth / std::max(bw, 1);
    if (cells <= 0) return;
    // The cell index is position times stripCells, truncated. With 5 cells, 0.5 picks cell 2, and
    // 1.0 gives 5, which the clamp below turns into 4. A NaN or infinite position picks cell 0.
    const double wanted = std::isfinite(position) ? std::trunc(static_cast<double>(s.stripCells) * position) : 0.0;
    const int32_t k = static_cast<int32_t>(std::clamp(wanted, 0.0, static_cast<double>(cells - 1)));
    // Only rows present in both buffers are copied. Each row copies bw pixels starting k*bw pixels
    // into the strip row.
    const int32_t rows = std::min(s.imageBrushHeight, s.stripHeight);
    for (int32_t i = 0; i < rows; ++i)
        std::memcpy(s.imageBrush + static_cast<size_t>(i) * bw * 4,
                    s.imageBrushStrip + (static_cast<size_t>(i) * s.stripWidth + static_cast<size_t>(k) * bw) * 4,
                    static_cast<size_t>(bw) * 8);
}

bool saveImageBrush(const char* path) {
    const ImageBrushState& s = ib();
    if (!s.imageBrush || !path) return false;
    // The PNG is written from an 8-bit copy of the brush, tagged with kSavedPixelsPerMetre.
    UniqueBuffer<uint8_t> rgba(allocArrayOrThrow<uint8_t>(pixelCount(s.imageBrushWidth, s.imageBrushHeight) * 4));
    RGBA64ToRGBA32Block(s.imageBrush, rgba.get(), s.imageBrushWidth, s.imageBrushHeight);
    return platform::writePng(path, rgba.get(), s.imageBrushWidth, s.imageBrushHeight, 4, kSavedPixelsPerMetre);
}

// Makes an opaque brushSize square of one colour. Only the low byte of each argument counts: 255
// becomes 65535, and 300 acts as 44.
void fillImageBrush(int32_t r, int32_t g, int32_t b) {
    const int32_t n = engine().brush.brushSize;
    if (n <= 0) {
        releaseBuffer(ib().imageBrush);
        ib().imageBrushWidth = ib().imageBrushHeight = 0;
        return;
    }
    uint16_t* p = replaceBrush(n, n, false);
    // Exact 8-to-16-bit scaling (x 257) here, unlike the loaders' x 256.
    const uint16_t px[4] = {static_cast<uint16_t>((r & 0xFF) * 257), static_cast<uint16_t>((g & 0xFF) * 257),
                            static_cast<uint16_t>((b & 0xFF) * 257), 65535};
    for (uint64_t i = 0; i < pixelCount(n, n); ++i) std::memcpy(p + i * 4, px, sizeof px);
}

// Overwrites the three colour channels and keeps each pixel's alpha. With no brush, it first makes
// a brushSize square of all 65535, so the result is opaque.
void colorImageBrush(int32_t r, int32_t g, int32_t b) {
    ImageBrushState& s = ib();
    if (!s.imageBrush) {
        const int32_t n = engine().brush.brushSize;
        if (n <= 0) return;
        std::fill_n(replaceBrush(n, n, false), pixelCount(n, n) * 4, uint16_t{65535});
    }
    const uint16_t c[3] = {static_cast<uint16_t>((r & 0xFF) * 257), static_cast<uint16_t>((g & 0xFF) * 257),
                           static_cast<uint16_t>((b & 0xFF) * 257)};
    const uint64_t count = pixelCount(s.imageBrushWidth, s.imageBrushHeight);
    for (uint64_t i = 0; i < count; ++i) std::memcpy(s.imageBrush + i * 4, c, sizeof c);
}

void copyToImageBrush() {
    // Takes the top-left n x n of the BlendBuffer, whose rows lie brushMaxStride 16-bit values
    // apart, as a packed n x n brush.
    const int32_t n = blendSquare();
    if (n <= 0) return;
    const LayerSlot& blend = engine().brush.blendBuffer;
    const int32_t stride = engine().core.brushMaxStride;
    uint16_t* p = replaceBrush(n, n, false);
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(p + static_cast<size_t>(i) * n * 4, blend.pixels + static_cast<size_t>(i) * stride,
                    static_cast<size_t>(n) * 8);
}

// Rebuilds imageBrushSized, the n x n copy of the brush at the current brushSize. The buffer is
// kept while its width still matches n.
void sizeImageBrush() {
    ImageBrushState& s = ib();
    if (!s.imageBrush) return;
    const int32_t n = engine().brush.brushSize;
    if (n <= 0) return;
    if (!s.imageBrushSized || s.imageBrushSizedWidth != n) {
        releaseBuffer(s.imageBrushSized);
        s.imageBrushSizedWidth = 0;
        // Zeroed: a brush narrower in height than wide leaves rows the copy does not reach.
        s.imageBrushSized = allocZeroedArrayOrThrow<uint16_t>(pixelCount(n, n) * 4);
        s.imageBrushSizedWidth = n;
    }
    const int32_t w = s.imageBrushWidth, h = s.imageBrushHeight;
    // Same width: a plain copy of at most n rows, so a taller brush is cut at n.
    if (w == n) {
        std::memcpy(s.imageBrushSized, s.imageBrush, static_cast<size_t>(std::min(h, n)) * n * 8);
    } else {
        auto* src = reinterpret_cast<const uint8_t*>(s.imageBrush);
        auto* dst = reinterpret_cast<uint8_t*>(s.imageBrushSized);
        // Only the widths decide which routine runs; the target is square.
        const bool ok = n < w ? platform::decimateImage(src, w, h, w * 8, dst, n, n, n * 8, 8,
                                                        platform::kDecimateAreaAverage)
                              : platform::resizeImage(src, w, h, w * 8, dst, n, n, n * 8, 8);
        if (!ok) throwFault();
    }
    // Forces the next rotateImageBrush to convert the new sized pixels again instead of reusing
    // its cached source.
    s.rotationValid = 0;
}

// Resizes the brush first, then mixes it into the BlendBuffer. A weight of 0 (0 %) copies the
// brush outright.
void copyFromImageBrush(int32_t percent) {
    const int32_t d = weightOf(percent);
    sizeImageBrush();
    const ImageBrushState& s = ib();
    const int32_t n = std::min(blendSquare(), s.imageBrushSizedWidth);
    if (!s.imageBrushSized || n <= 0) return;
    uint16_t* blend = engine().brush.blendBuffer.pixels;
    const int32_t stride = engine().core.brushMaxStride;
    const int32_t sw = s.imageBrushSizedWidth;
    for (int32_t i = 0; i < n; ++i) {
        uint16_t* b = blend + static_cast<size_t>(i) * stride;
        const uint16_t* p = s.imageBrushSized + static_cast<size_t>(i) * sw * 4;
        if (d == 0) {
            std::memcpy(b, p, static_cast<size_t>(n) * 8);
            continue;
        }
        // The weights add up to 255, so a mix loses a little.
        for (int32_t j = 0; j < n * 4; ++j)
            b[j] = static_cast<uint16_t>((static_cast<uint32_t>(d) * b[j] + static_cast<uint32_t>(255 - d) * p[j]) >> 8);
    }
}

// Turns the sized brush by angle into rotationResult as 8-bit RGBA. rotationSource caches the
// 8-bit copy and is converted again only after sizeImageBrush clears rotationValid, or when a
// buffer is missing.
void rotateImageBrush(int32_t angle) {
    ImageBrushState& s = ib();
    if (!s.imageBrushSized) return;
    // Both sides come from the width because the sized brush is always square.
    const int32_t w = s.imageBrushSizedWidth, h = s.imageBrushSizedWidth;
    if (!s.rotationValid || !s.rotationSource || !s.rotationResult) {
        // A width change drops both cached buffers so that they are reallocated at the new size.
        if (s.rotationWidth != w) {
            releaseBuffer(s.rotationSource);
            releaseBuffer(s.rotationResult);
        }
        if (!s.rotationSource) s.rotationSource = allocArray<uint8_t>(pixelCount(w, h) * 4);
        if (!s.rotationResult) s.rotationResult = allocArray<uint8_t>(pixelCount(w, h) * 4);
        s.rotationWidth = w;
        s.rotationHeight = h;
        // If allocation fails, the brush is left marked invalid, and copyFromImageBrushRotate then
        // does nothing.
        if (!s.rotationSource || !s.rotationResult) {
            s.rotationValid = 0;
            return;
        }
        RGBA64ToRGBA32Block(s.imageBrushSized, s.rotationSource, w, h);
        s.rotationValid = 1;
    }
    UniqueBuffer<uint8_t> plane(allocArrayOrThrow<uint8_t>(pixelCount(w, h)));
    // Channel tables for split and combine, each naming only the plane: take the alpha, put the
    // plane into the first channel, take the first channel, put the plane into the alpha.
    uint8_t* alphaOnly[4] = {nullptr, nullptr, nullptr, plane.get()};
    const uint8_t* firstOnly[4] = {plane.get(), nullptr, nullptr, nullptr};
    uint8_t* takeFirst[4] = {plane.get(), nullptr, nullptr, nullptr};
    const uint8_t* putAlpha[4] = {nullptr, nullptr, nullptr, plane.get()};
    // The rotation is periodic: reduce the angle so no argument overflows.
    const int32_t slots[2] = {static_cast<int32_t>((360 - static_cast<int64_t>(angle)) % 360), kNoScalePercent};
    const size_t bytes = static_cast<size_t>(pixelCount(w, h)) * 4;
    // Turn the alpha on its own through the first channel, then the colour;
    // the turned alpha goes back in last.
    platform::splitImage(s.rotationSource, w, h, w * 4, 4, alphaOnly);
    std::memcpy(s.rotationResult, s.rotationSource, bytes);
    platform::combineImageChannels(s.rotationResult, w, h, w * 4, 4, firstOnly);
    const bool alphaTurned = platform::applyEffect(kRotateEffect, slots, 2, s.rotationResult, w, h);
    // If this turn fails, the plane still holds the unturned alpha, and it is not written back.
    if (alphaTurned) platform::splitImage(s.rotationResult, w, h, w * 4, 4, takeFirst);
    std::memcpy(s.rotationResult, s.rotationSource, bytes);
    // Colour is turned from a fresh copy of the source. The turned alpha replaces the alpha only
    // when both turns succeeded.
    if (platform::applyEffect(kRotateEffect, slots, 2, s.rotationResult, w, h) && alphaTurned)
        platform::combineImageChannels(s.rotationResult, w, h, w * 4, 4, putAlpha);
}

// Mixes the last rotateImageBrush result into the BlendBuffer without turning it again. This needs
// a prior successful rotate.
void copyFromImageBrushRotate(int32_t percent) {
    const int32_t d = weightOf(percent);
    const ImageBrushState& s = ib();
    const int32_t n = std::min({blendSquare(), s.rotationWidth, s.rotationHeight});
    if (!s.rotationResult || !s.rotationValid || n <= 0) return;
    uint16_t* blend = engine().brush.blendBuffer.pixels;
    const int32_t stride = engine().core.brushMaxStride;
    for (int32_t i = 0; i < n; ++i) {
        uint16_t* b = blend + static_cast<size_t>(i) * stride;
        const uint8_t* p = s.rotationResult + static_cast<size_t>(i) * s.rotationWidth * 4;
        for (int32_t j = 0; j < n * 4; ++j) {
            // Eight-bit values are widened by 256, so 255 becomes 65280, not 65535. With d = 0
            // that value is stored directly.
            const uint32_t wide = static_cast<uint32_t>(p[j]) * 256;
            b[j] = d == 0 ? static_cast<uint16_t>(wide)
                          : static_cast<uint16_t>((wide * static_cast<uint32_t>(255 - d) + static_cast<uint32_t>(d) * b[j]) >> 8);
        }
    }
}

// Frees all five buffers, then resets every size, width and flag to its default, so a later rotate
// or copy starts from nothing.
void releaseImageBrush() {
    ImageBrushState& s = ib();
    releaseBuffer(s.imageBrush);
    releaseBuffer(s.imageBrushSized);
    releaseBuffer(s.rotationSource);
    releaseBuffer(s.rotationResult);
    releaseBuffer(s.imageBrushStrip);
    s = ImageBrushState{};
}

}  // namespace mrv
