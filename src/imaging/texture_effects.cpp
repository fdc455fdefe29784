// The catalogue's tiles and textures made from effect scripts: "Patternizer"
// and "Pattern Explorer" (a tile taken from the picture or from a script,
// changed by up to six script effects and repeated over the layer), the five
// "Backgrounds ..." names (a script's picture, scaled and repeated), and the
// five "Texturize Emboss ..." and "Texturize Bump ..." names (a script's
// picture repeated into a texture that lights or bumps the layer).
//
// The five names of each family differ only in the folder of scripts the host
// offers for them; they share one behaviour. A script that cannot be
// rendered leaves the layer as it was (for the texturizers too, where a
// relief from an undefined texture would mean nothing).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "compositing/blend_kernel.h"
#include "core/memory.h"
#include "core/pixel_formats.h"
#include "core/progress.h"
#include "engine/engine_state.h"
#include "imaging/effect_families.h"
#include "imaging/effect_steps.h"
#include "platform/effect_script/effect_script.h"
#include "platform/imaging/artistic.h"
#include "platform/imaging/grey_plane.h"
#include "platform/imaging/imaging.h"
#include "platform/imaging/texture_ops.h"
#include "selection/mask_plane.h"

namespace mrv {

namespace effects {

namespace {

constexpr int32_t kBytesPerPixel = 4;
constexpr uint8_t kOpaque = 255;
constexpr double kPercent = 0.01;
constexpr double kHalfSlider = 50.0;
constexpr double kFullSlider = 100.0;
constexpr int32_t kMinPatternSide = 5;
constexpr int32_t kMinTextureSide = 4;
// Inverting a texture turns its relief inside out: the colour channels only,
// the alpha stays (it is made opaque by the tiling anyway).
constexpr int32_t kColourChannels = 7;
// The largest tile a scaling may ask for: a side of the largest canvas
// scaled up by sliders far past their range would need gigabytes.
constexpr int64_t kMaxTileSide = kMaxCanvasSide;

// Numbered effects of the effect-script library used on tiles.
constexpr int32_t kEffectTwirl = 6;
constexpr int32_t kEffectSineDistortion = 13;
constexpr int32_t kEffectWaves = 16;
constexpr int32_t kEffectBump = 27;
constexpr int32_t kEffectKaleidoscope = 49;
constexpr int32_t kEffectRotate = 51;
constexpr int32_t kEffectTilt = 54;

constexpr float kSineAmplitude = 0.2f;                          // single precision, as the slot expects
constexpr double kSeedToFraction = 0.00003051850947599719;     // 1 / 32767
constexpr double kPercentToDegreesTurn = 7.2;                  // 0..100 to -360..360
constexpr double kDegreesOffset = 360.0;
constexpr double kPercentToByte = 2.559;
constexpr double kTextureZoomStep = 0.05;
constexpr double kDegreesPerPercent = 3.6;
constexpr double kTurnPerDegree = 0.002777777777777778;
constexpr double kFullTurn = 6.28;
constexpr double kHalfTurn = 3.14;

// An RGBA32 picture of its own size, engine-allocated.
struct Tile {
    UniqueBuffer<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    explicit operator bool() const { return pixels != nullptr; }
    size_t count() const { return static_cast<size_t>(width) * height; }
};

Tile allocTile(int64_t width, int64_t height) {
    Tile t;
    if (width < 1 || height < 1 || width > kMaxTileSide || height > kMaxTileSide) return t;
    t.pixels.reset(allocArray<uint8_t>(static_cast<uint64_t>(width) * height * kBytesPerPixel));
    if (t.pixels) {
        t.width = static_cast<int32_t>(width);
        t.height = static_cast<int32_t>(height);
    }
    return t;
}

// Renders the script at path into a tile as the library delivers it (blue
// first in each pixel). Empty when the path is not a script or memory is
// refused.
Tile renderScriptTile(const char* path) {
    int32_t w = 0, h = 0;
    if (!path || !platform::scriptImageSize(path, &w, &h)) return {};
    Tile t = allocTile(w, h);
    if (!t || !platform::renderScript(path, t.pixels.get(), w, h)) return {};
    return t;
}

// The tile scaled to newWidth x newHeight with the bicubic resizer; the old
// tile stays when the new one cannot be had.
void scaleTile(Tile& tile, int64_t newWidth, int64_t newHeight) {
    Tile scaled = allocTile(newWidth, newHeight);
    if (!scaled) return;
    const ProgressHold hold;  // the resizer's rows are not the effect's progress
    if (!platform::resizeImageBicubic(tile.pixels.get(), tile.width, tile.height, tile.width * kBytesPerPixel,
                                      scaled.pixels.get(), scaled.width, scaled.height,
                                      scaled.width * kBytesPerPixel, kBytesPerPixel))
        return;
    tile = std::move(scaled);
}

// Copies the tile over the canvas-sized picture column by column, top to
// bottom within each, then makes the whole picture opaque.
void tilePicture(uint8_t* picture, int32_t width, int32_t height, const Tile& tile) {
    for (int32_t x = 0; x < width; x += tile.width)
        for (int32_t y = 0; y < height; y += tile.height)
            platform::overlayImage(picture, width, height, kBytesPerPixel, width * kBytesPerPixel,
                                   tile.pixels.get(), tile.width, tile.height, tile.width * kBytesPerPixel, x, y);
    platform::setAlpha(picture, static_cast<size_t>(width) * height, kOpaque);
}

// One numbered effect on the tile as it stands (no red and blue exchange);
// an effect that does nothing leaves the tile as it was.
template <size_t N>
void tileEffect(Tile& tile, int32_t effect, const int32_t (&slots)[N]) {
    platform::applyEffect(effect, slots, static_cast<int32_t>(N), tile.pixels.get(), tile.width, tile.height);
}

// The six tile modifications of the pattern effects, in their order.
void modifyTile(Tile& tile, const EffectCall& c) {
    const double p1 = c.P(1), p2 = c.P(2), p3 = c.P(3), p4 = c.P(4), p5 = c.P(5);
    if (p4 != kHalfSlider) {
        const int32_t slots[] = {truncToInt(p4 * kPercentToDegreesTurn - kDegreesOffset), 100};
        tileEffect(tile, kEffectRotate, slots);
    }
    if (p1 > 0.0 || p2 > 0.0) {
        // Slots 3, 4, 5, 6: wavelength, amplitude, 1, 0.
        const int32_t slots[] = {truncToInt(p1 * 10.0), truncToInt(p2), 1, 0};
        tileEffect(tile, kEffectWaves, slots);
    }
    if (p3 > 0.0) {
        const int32_t amplitude = truncToInt(p3 * static_cast<double>(kSineAmplitude));
        const int32_t slots[] = {amplitude, amplitude, 4, 4, 0, 0, 1};
        tileEffect(tile, kEffectSineDistortion, slots);
    }
    if (c.F(2)) {
        const int32_t slots[] = {360, 3, 3, 0, 1};
        tileEffect(tile, kEffectTwirl, slots);
    }
    if (p5 != kHalfSlider) {
        // tw / 50 and th / 50 are integer divisions.
        const int32_t slots[] = {truncToInt((tile.width / 50) * p5 - tile.width),
                                 truncToInt((tile.height / 50) * p5 - tile.height)};
        tileEffect(tile, kEffectTilt, slots);
    }
    // Always: an offset of seed / 32767 of the tile's area. Seeds beyond
    // 0..32767 give offsets beyond the tile; the effect wraps them.
    const int32_t k = truncToInt(c.seed * kSeedToFraction * tile.width * tile.height);
    const int32_t slots[] = {k % tile.width, k / tile.height, c.F(1) ? 2 : 1, 0};
    tileEffect(tile, kEffectKaleidoscope, slots);
}

// Resizing a pattern tile by P6 (percent of its size, at least 5 pixels a
// side); 100 and more keep it.
void resizeTileByPercent(Tile& tile, double p6) {
    if (!(p6 < kFullSlider)) return;
    const int64_t w = std::max<int64_t>(kMinPatternSide, truncToInt(p6 * kPercent * tile.width));
    const int64_t h = std::max<int64_t>(kMinPatternSide, truncToInt(p6 * kPercent * tile.height));
    scaleTile(tile, w, h);
}

void patternizer(const EffectCall& c) {
    const Workspace w = workspace();
    refresh(w);
    Tile tile = allocTile(w.width, w.height);
    if (!tile) return;
    std::memcpy(tile.pixels.get(), w.source, tile.count() * kBytesPerPixel);
    resizeTileByPercent(tile, c.P(6));
    modifyTile(tile, c);
    tilePicture(w.source, w.width, w.height, tile);
    tile = {};
    load(w, w.source);
}

// Renders the script into the cache unless the cache already holds this
// path. A path that is too long, not a script or cannot be rendered leaves
// the cache as it was.
void updatePatternCache(const char* path) {
    PatternCache& cache = engine().imaging.patternCache;
    if (!path) return;
    const size_t length = strnlen(path, kPatternPathSize);
    if (length >= kPatternPathSize) return;  // longer than the cache can name
    if (std::strcmp(cache.path, path) == 0) return;
    Tile rendered = renderScriptTile(path);
    if (!rendered) return;
    platform::swapRedBlue(rendered.pixels.get(), rendered.count());
    std::free(cache.pixels);
    cache.width = rendered.width;
    cache.height = rendered.height;
    cache.pixels = rendered.pixels.release();
    std::memcpy(cache.path, path, length + 1);
}

void patternExplorer(const EffectCall& c) {
    const Workspace w = workspace();
    updatePatternCache(c.path);
    const PatternCache& cache = engine().imaging.patternCache;
    if (!cache.pixels) return;
    Tile tile = allocTile(cache.width, cache.height);
    if (!tile) return;
    std::memcpy(tile.pixels.get(), cache.pixels, tile.count() * kBytesPerPixel);
    modifyTile(tile, c);
    resizeTileByPercent(tile, c.P(6));  // after the modifications, unlike "Patternizer"
    tilePicture(w.source, w.width, w.height, tile);
    tile = {};
    load(w, w.source);
}

void background(const EffectCall& c) {
    const Workspace w = workspace();
    Tile tile = renderScriptTile(c.path);
    if (!tile) return;
    platform::swapRedBlue(tile.pixels.get(), tile.count());
    // A scale too small to leave a pixel (or too large to allocate) is
    // skipped rather than tiled from nothing.
    Tile scaled = allocTile(truncToInt(c.P(1) * kPercent * tile.width), truncToInt(c.P(1) * kPercent * tile.height));
    if (!scaled) return;
    const ProgressHold hold;  // the resizer's rows are not the effect's progress
    if (!platform::resizeImageBicubic(tile.pixels.get(), tile.width, tile.height, tile.width * kBytesPerPixel,
                                      scaled.pixels.get(), scaled.width, scaled.height, scaled.width * kBytesPerPixel,
                                      kBytesPerPixel))
        return;
    tilePicture(w.source, w.width, w.height, scaled);
    load(w, w.source);
}

// The script's picture, inverted with `invert`, scaled by zoom (at least 4
// pixels a side) and, with swap, turned to red first, repeated over a
// canvas-sized texture. False when the script cannot be rendered.
bool buildTexture(const EffectCall& c, uint8_t* texture, int32_t width, int32_t height, bool invert, double zoom,
                  bool swap) {
    Tile tile = renderScriptTile(c.path);
    if (!tile) return false;
    if (invert)
        platform::invertImage(tile.pixels.get(), tile.width, tile.height, kBytesPerPixel, tile.width * kBytesPerPixel,
                              kColourChannels);
    scaleTile(tile, std::max<int64_t>(kMinTextureSide, truncToInt(zoom * tile.width)),
              std::max<int64_t>(kMinTextureSide, truncToInt(zoom * tile.height)));
    if (swap) platform::swapRedBlue(tile.pixels.get(), tile.count());
    tilePicture(texture, width, height, tile);
    return true;
}

void texturizeBump(const EffectCall& c) {
    const Workspace w = workspace();
    refresh(w);
    const uint64_t pixels = static_cast<uint64_t>(pixelCount(w));
    UniqueBuffer<uint8_t> texture(allocArray<uint8_t>(pixels * kBytesPerPixel));
    UniqueBuffer<uint16_t> wide(allocArray<uint16_t>(pixels * 4));
    if (!texture || !wide) return;
    const double zoom = c.F(6) ? c.P(5) * kTextureZoomStep : 1.0;
    if (!buildTexture(c, texture.get(), w.width, w.height, c.F(2), zoom, false)) return;
    const int32_t slots[] = {truncToInt(c.P(1) * kPercentToByte + 1.0), truncToInt(c.P(2) * 0.5 + 1.0),
                             truncToInt(c.P(3) * 0.5 - 25.0)};
    platform::applyEffect(kEffectBump, slots, 3, texture.get(), w.width, w.height);
    platform::setAlpha(texture.get(), pixels, kOpaque);
    if (engine().selection.maskEnabled) applyMaskToAlphaRGBA32(texture.get());
    RGBA32ToRGBA64Block(texture.get(), wide.get(), w.width, w.height);
    LayerSlot& layer = *w.layer;
    const int32_t cols = std::min(w.width, layer.width), rows = std::min(w.height, layer.height);
    blendKernel(wide.get(), 0, 0, cols, rows, w.width * 4, nullptr, layer.pixels, 0, 0, layer.stride,
                c.F(1) ? kModeTexturize2 : kModeTexturize, 0, truncToInt(c.P(4) * kPercentToByte), 1, 0);
}

void texturizeEmboss(const EffectCall& c) {
    const Workspace w = workspace();
    refresh(w);
    const uint64_t pixels = static_cast<uint64_t>(pixelCount(w));
    UniqueBuffer<uint8_t> texture(allocArray<uint8_t>(pixels * kBytesPerPixel));
    if (!texture) return;
    const double zoom = c.F(6) ? c.P(4) * kTextureZoomStep : 1.0;
    if (!buildTexture(c, texture.get(), w.width, w.height, c.F(1), zoom, true)) return;
    UniqueBuffer<uint8_t> grey(allocArray<uint8_t>(pixels));
    if (!grey || !allocRgb24Pair(w, true)) return;
    if (!platform::imageToGrayScale8Bit(texture.get(), w.width, w.height, kBytesPerPixel, rowBytes(w), grey.get(),
                                        w.width, 0))
        return;
    const float azimuth = static_cast<float>(c.P(1) * kDegreesPerPercent * kTurnPerDegree * kFullTurn);
    const float elevation = static_cast<float>(c.P(2) * kDegreesPerPercent * kTurnPerDegree * kHalfTurn);
    if (platform::embossRGB(grey.get(), w.width, w.height, w.width, azimuth, elevation, truncToInt(c.P(3) * 0.5),
                            rgb24Source(), w.width * 3, rgb24Destination(), w.width * 3))
        load24(w, rgb24Destination());
}

constexpr EffectEntry kEntries[] = {
    {"Patternizer", patternizer},
    {"Pattern Explorer", patternExplorer},
    {"Backgrounds Material", background},
    {"Backgrounds Nature", background},
    {"Backgrounds Surface", background},
    {"Backgrounds Other", background},
    {"Backgrounds Utility", background},
    {"Texturize Emboss Material", texturizeEmboss},
    {"Texturize Emboss Nature", texturizeEmboss},
    {"Texturize Emboss Surface", texturizeEmboss},
    {"Texturize Emboss Other", texturizeEmboss},
    {"Texturize Emboss Utility", texturizeEmboss},
    {"Texturize Bump Material", texturizeBump},
    {"Texturize Bump Nature", texturizeBump},
    {"Texturize Bump Surface", texturizeBump},
    {"Texturize Bump Other", texturizeBump},
    {"Texturize Bump Utility", texturizeBump},
};

}  // namespace

}  // namespace effects

EffectFamily textureEffects() { return {effects::kEntries, sizeof effects::kEntries / sizeof effects::kEntries[0]}; }

}  // namespace mrv
