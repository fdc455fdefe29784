// Pan, push and bump displacement of the current layer (see layer_warps.h).
#include "imaging/layer_warps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "imaging/effect_steps.h"
#include "platform/effect_script/effect_script.h"
#include "platform/imaging/geometric_transforms.h"
#include "platform/imaging/imaging.h"

namespace mrv {

namespace {

// Interpolation modes for transformProcess: the pan uses nearest, the bump displacement uses
// bilinear and the push uses its own bilinear mode.
constexpr int32_t kNearest = 0;
constexpr int32_t kBilinear = 1;
constexpr int32_t kPushBilinear = 2;
constexpr uint8_t kOpaque = 255;
// Beyond this a displacement leaves every pixel far outside the canvas.
constexpr double kMaxStrength = 1e7;

// b0 goes into the lowest byte and each value is masked to 8 bits. So (255, 0, 128, 255) packs to
// 0xFF8000FF, and 256 would become 0.
uint32_t packBytes(int32_t b0, int32_t b1, int32_t b2, int32_t b3) {
    return (static_cast<uint32_t>(b0) & 0xFF) | (static_cast<uint32_t>(b1) & 0xFF) << 8 |
           (static_cast<uint32_t>(b2) & 0xFF) << 16 | (static_cast<uint32_t>(b3) & 0xFF) << 24;
}

// Renders the script and tiles it over bump (canvas-sized RGBA32, alpha set
// opaque). False when the script cannot be rendered.
bool renderBumpPicture(const char* path, uint8_t* bump, int32_t width, int32_t height) {
    int32_t tw = 0, th = 0;
    // The script's own size must be at least 1 x 1, and the tile buffer size is computed in 64
    // bits.
    if (!path || !platform::scriptImageSize(path, &tw, &th) || tw < 1 || th < 1) return false;
    UniqueBuffer<uint8_t> tile(allocArray<uint8_t>(static_cast<uint64_t>(tw) * th * 4));
    if (!tile || !platform::renderScript(path, tile.get(), tw, th)) return false;
    // Red and blue in the rendered tile are exchanged before it is overlaid.
    platform::swapRedBlue(tile.get(), static_cast<size_t>(tw) * th);
    // A tile is placed at every multiple of tw and th below the canvas size; 64-bit counters keep
    // the additions from overflowing. A 100 x 60 canvas with a 40 x 40 tile gets x at 0, 40 and 80
    // and y at 0 and 40, six placements.
    for (int64_t x = 0; x < width; x += tw)
        for (int64_t y = 0; y < height; y += th)
            platform::overlayImage(bump, width, height, 4, width * 4, tile.get(), tw, th, tw * 4,
                                   static_cast<int32_t>(x), static_cast<int32_t>(y));
    const size_t pixels = static_cast<size_t>(width) * height;
    // Alpha is forced opaque afterwards, including any pixel no tile reached in the zeroed buffer.
    for (size_t i = 0; i < pixels; ++i) bump[i * 4 + 3] = kOpaque;
    return true;
}

}  // namespace

void panLayer(int32_t dx, int32_t dy, int32_t edgeMode, int32_t b0, int32_t b1, int32_t b2, int32_t b3,
              int32_t adjust) {
    const effects::Workspace w = effects::workspace();
    if (!w.valid) return;
    const int32_t stride = effects::rowBytes(w);
    if (edgeMode == kPanTransparent) {
        // The destination is cleared to zero bytes and the source is overlaid at (dx, dy), so the
        // area it leaves uncovered stays fully transparent.
        std::memset(w.destination, 0, static_cast<size_t>(effects::pixelCount(w)) * 4);
        if (!platform::overlayImage(w.destination, w.width, w.height, 4, stride, w.source, w.width, w.height, stride,
                                    dx, dy))
            return;
    } else {
        // Every other edge mode goes through a single offset transform with nearest sampling, with
        // b0..b3 packed as the fill colour.
        platform::TransformList t;
        platform::clearAllTransforms(t);
        if (!platform::addOffsetTransform(t, w.width, w.height, dx, dy, edgeMode) ||
            !platform::transformProcess(t, w.source, w.width, w.height, stride, w.destination, stride, 4, kNearest,
                                        packBytes(b0, b1, b2, b3)))
            return;
    }
    // blend shapes the alpha by the selection and texture first; without
    // adjust the shifted picture goes on as it is.
    if (adjust & 0xFF)
        effects::blend(w, w.destination, effects::kModeNormal, effects::kFullOpacity);
    else
        effects::blendUnweighted(w, w.destination, effects::kModeNormal, effects::kFullOpacity);
}

void warpPointToPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const effects::Workspace w = effects::workspace();
    if (!w.valid) return;
    // The source is premultiplied so that bilinear mixing weights colour by alpha. The pushed
    // result is unpremultiplied before loading.
    effects::premultiply(w, w.source);
    platform::TransformList t;
    platform::clearAllTransforms(t);
    const int32_t stride = effects::rowBytes(w);
    if (!platform::addPushTransform(t, w.width, w.height, x1, y1, x2, y2) ||
        !platform::transformProcess(t, w.source, w.width, w.height, stride, w.destination, stride, 4, kPushBilinear,
                                    0))
        return;
    effects::unpremultiply(w, w.destination);
    effects::load(w, w.destination);
}

void displacementBump(const char* path, double strength, uint32_t fill) {
    const effects::Workspace w = effects::workspace();
    // A NaN or infinite strength returns before anything is allocated.
    if (!w.valid || !std::isfinite(strength)) return;
    const uint64_t pixels = static_cast<uint64_t>(effects::pixelCount(w));
    // The bump picture is zero-filled and canvas-sized. If allocation or rendering fails the
    // function returns and the layer is left as it was.
    UniqueBuffer<uint8_t> bump(allocZeroedArray<uint8_t>(pixels * 4));
    if (!bump || !renderBumpPicture(path, bump.get(), w.width, w.height)) return;
    UniqueBuffer<uint8_t> grey(allocArray<uint8_t>(pixels));
    if (!grey) return;
    // The grey plane has one byte per pixel, and its row stride equals the canvas width, as the
    // transform below is told.
    platform::grayFromColor(bump.get(), 4, grey.get(), pixels);
    platform::TransformList t;
    platform::clearAllTransforms(t);
    const int32_t stride = effects::rowBytes(w);
    // The strength is clamped to ±1e7 before narrowing to float, so a huge double cannot become an
    // infinite float.
    if (!platform::addBumpMapDisplacementTransform(t, w.width, w.height, static_cast<float>(std::clamp(strength, -kMaxStrength, kMaxStrength)), grey.get(),
                                                   w.width, w.height, w.width) ||
        !platform::transformProcess(t, w.source, w.width, w.height, stride, w.destination, stride, 4, kBilinear,
                                    fill))
        return;
    effects::unpremultiply(w, w.destination);
    effects::load(w, w.destination);
}

}  // namespace mrv
