// The magic wand and the flood fill. Both work on the RGBA32 source working
// buffer, a copy of the current layer: region modes paint the region found in
// a marker colour that occurs nowhere in the copy, so the region's pixels can
// afterwards be recognised exactly. The wand turns the result into mask
// weights; the fill loads the copy back into the layer through the weighted
// load path, which honours the mask and alphaLocked.
#include <cstring>

#include "core/core_state.h"
#include "core/memory.h"
#include "core/pixel_transfer.h"
#include "imaging/working_buffers.h"
#include "platform/imaging/regions.h"
#include "selection/mask_plane.h"
#include "selection/mask_tools.h"

namespace mrv {

namespace {

constexpr int32_t kBackgroundLayer = 1;
constexpr uint32_t kOpaqueAlpha = 0xFFu << 24;

bool named(const char* mode, const char* name) { return mode && std::strcmp(mode, name) == 0; }

// Opens the source working buffer for one call and releases it on every way
// out, a fault included: after the wand or the fill it never exists.
class SourceBufferScope {
public:
    SourceBufferScope() : open_(openWorkingBuffer(WorkingBufferId::kSrc32)) {}
    ~SourceBufferScope() { freeWorkingBuffer(WorkingBufferId::kSrc32); }
    SourceBufferScope(const SourceBufferScope&) = delete;
    SourceBufferScope& operator=(const SourceBufferScope&) = delete;
    WorkingBuffer buffer() const { return open_ ? workingBuffer(WorkingBufferId::kSrc32) : WorkingBuffer{}; }

private:
    bool open_;
};

// What both tools read at the seed: the current layer's 8-bit colour and the
// high byte of its alpha.
struct Seed {
    int32_t x, y;
    uint32_t colour;  // r | g << 8 | b << 16
    int32_t red, green, blue, alpha;
};

Seed seedAt(int32_t x, int32_t y) {
    const uint32_t argb = colorAt(slotSource(coreState().currentLayer), x, y);
    Seed s{x, y, 0, static_cast<int32_t>((argb >> 16) & 0xFF), static_cast<int32_t>((argb >> 8) & 0xFF),
           static_cast<int32_t>(argb & 0xFF), currentChannelAt(x, y, 3) >> 8};
    s.colour = platform::packColour(s.red, s.green, s.blue);
    return s;
}

bool seedInsideCanvas(int32_t x, int32_t y) {
    const CoreState& c = coreState();
    return x >= 0 && y >= 0 && x < c.canvasWidth && y < c.canvasHeight;
}

bool currentLayerHoldsPixels() {
    const LayerSlot* s = coreState().currentLayer;
    return s && s->pixels;
}

// Erasing only lowers alpha, which an alpha-locked layer keeps; loading the
// marked copy would instead write the marker colour into the region.
bool alphaLocked() {
    const LayerSlot* s = coreState().currentLayer;
    return s && s->alphaLocked;
}

uint8_t red8(uint32_t c) { return static_cast<uint8_t>(c); }
uint8_t green8(uint32_t c) { return static_cast<uint8_t>(c >> 8); }
uint8_t blue8(uint32_t c) { return static_cast<uint8_t>(c >> 16); }

// The connected region of similar alpha around the seed, found on a grey
// picture of the current layer's alpha. Null when either temporary cannot be
// allocated (the mode then does nothing) or the flood refuses.
UniqueBuffer<uint8_t> alphaRegionMap(const WorkingBuffer& b, const Seed& seed, int32_t tlib) {
    const int32_t greyStride = b.width * 3;
    UniqueBuffer<uint8_t> grey(allocZeroedArray<uint8_t>(static_cast<uint64_t>(greyStride) * b.height));
    UniqueBuffer<uint8_t> map(allocZeroedArray<uint8_t>(static_cast<uint64_t>(b.width) * b.height));
    if (!grey || !map) return nullptr;
    getRGB24FromAlpha(grey.get(), greyStride);
    if (!platform::floodRegionMap(grey.get(), b.width, b.height, 3, greyStride, seed.x, seed.y, tlib,
                                  platform::kConnect4, map.get(), b.width))
        return nullptr;
    return map;
}

bool floodWithMarker(const WorkingBuffer& b, const Seed& seed, uint32_t marker, int32_t tlib) {
    return platform::floodFillColour(b.pixels, b.width, b.height, b.stride, seed.x, seed.y, marker, tlib,
                                     platform::kConnect4);
}

bool replaceWithin(const WorkingBuffer& b, uint32_t from, uint32_t to, int32_t tolerance, int32_t mode) {
    return platform::replaceColour(b.pixels, b.width, b.height, b.stride, from, to, tolerance, mode);
}

void clearMarkerAlpha(const WorkingBuffer& b, uint32_t marker) {
    setAlphaFromRGBAImageColor(b.pixels, red8(marker), green8(marker), blue8(marker));
}

void loadIntoCurrentLayer(const WorkingBuffer& b) {
    LayerSlot* s = coreState().currentLayer;
    if (s) loadRGBA32IntoSlot(*s, b.pixels, b.stride, 0, 0, b.width, b.height, 1);
}

}  // namespace

void maskWand(int32_t x, int32_t y, int32_t tolerance, int32_t level, const char* mode) {
    const int32_t tlib = libraryTolerance(tolerance);
    const int32_t percent = percentTolerance(tolerance);
    const int32_t level8 = toolLevel8(level);
    if (!seedInsideCanvas(x, y)) return;
    SourceBufferScope scope;
    const WorkingBuffer b = scope.buffer();
    if (!b || !currentLayerHoldsPixels()) return;
    const Seed seed = seedAt(x, y);
    uint8_t* image = b.pixels;

    if (named(mode, "Non-connected")) {
        const uint32_t marker = findAbsentColour(image, b.width, b.height);
        if (replaceWithin(b, seed.colour, marker, tlib, platform::kReplaceColour))
            createMaskFromRGBAImageColor(image, red8(marker), green8(marker), blue8(marker), level8);
    } else if (named(mode, "Color Range")) {
        createMaskFromRGBAImageColorRange(image, seed.red, seed.green, seed.blue, percent, level8);
    } else if (named(mode, "Luminance Range")) {
        createMaskFromRGBAImageLuminanceRange(image, seed.red, seed.green, seed.blue, percent, level8);
    } else if (named(mode, "Hue Range")) {
        createMaskFromRGBAImageHueRange(image, seed.red, seed.green, seed.blue, percent, level8);
    } else if (named(mode, "HSL Range")) {
        const double f = fractionTolerance(tolerance);
        createMaskFromRGBAImageHSLRange(image, seed.red, seed.green, seed.blue, f, f, f, level8);
    } else if (named(mode, "Connected")) {
        const uint32_t marker = findAbsentColour(image, b.width, b.height);
        if (floodWithMarker(b, seed, marker, tlib))
            createMaskFromRGBAImageColor(image, red8(marker), green8(marker), blue8(marker), level8);
    } else if (named(mode, "Alpha Connected")) {
        if (coreState().currentLayerNum <= kBackgroundLayer) return;
        const UniqueBuffer<uint8_t> map = alphaRegionMap(b, seed, tlib);
        if (map) createMaskFromFloodMask(map.get(), level8);
    } else if (named(mode, "Alpha Non-connected")) {
        createMaskFromRGBAImageAlphaRange(image, seed.alpha, percent, level8);
    }
}

void floodFill(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t tolerance, const char* mode) {
    const int32_t tlib = libraryTolerance(tolerance);
    const int32_t percent = percentTolerance(tolerance);
    if (!seedInsideCanvas(x, y)) return;
    SourceBufferScope scope;
    const WorkingBuffer b = scope.buffer();
    if (!b || !currentLayerHoldsPixels()) return;
    const Seed seed = seedAt(x, y);
    const uint32_t fill = platform::packColour(red, green, blue);
    const bool background = coreState().currentLayerNum == kBackgroundLayer;
    uint8_t* image = b.pixels;

    // On the background "erase" paints: it has nothing to show through.
    const bool paintNonConnected = named(mode, "Paint Non-connected") || (background && named(mode, "Erase Non-connected"));
    const bool paintConnected = named(mode, "Paint Connected") || (background && named(mode, "Erase Connected"));

    if (paintNonConnected) {
        if (replaceWithin(b, seed.colour, fill, tlib, platform::kReplaceColour)) loadIntoCurrentLayer(b);
    } else if (named(mode, "Erase Non-connected")) {
        if (alphaLocked()) return;
        const uint32_t marker = findAbsentColour(image, b.width, b.height);
        if (!replaceWithin(b, seed.colour, marker, tlib, platform::kReplaceColour)) return;
        clearMarkerAlpha(b, marker);
        loadIntoCurrentLayer(b);
    } else if (paintConnected) {
        const uint32_t marker = findAbsentColour(image, b.width, b.height);
        floodWithMarker(b, seed, marker, tlib);  // its answer is not needed: the replacement decides
        if (replaceWithin(b, marker, fill | kOpaqueAlpha, 0, platform::kReplaceColourAndAlpha)) loadIntoCurrentLayer(b);
    } else if (named(mode, "Erase Connected")) {
        if (alphaLocked()) return;
        const uint32_t marker = findAbsentColour(image, b.width, b.height);
        floodWithMarker(b, seed, marker, tlib);
        clearMarkerAlpha(b, marker);
        loadIntoCurrentLayer(b);
    } else if (named(mode, "Paint Alpha Connected")) {
        if (coreState().currentLayerNum <= kBackgroundLayer) return;
        const UniqueBuffer<uint8_t> map = alphaRegionMap(b, seed, tlib);
        if (!map) return;
        colorRGBA32FromFloodMask(image, map.get(), red, green, blue, 255);
        loadIntoCurrentLayer(b);
    } else if (named(mode, "Paint Alpha Non-Connected")) {
        replaceFromRGBAImageAlphaRange(image, seed.alpha, percent, red, green, blue, 255);
        loadIntoCurrentLayer(b);
    }
}

void colorRGBA32FromFloodMask(uint8_t* image, const uint8_t* regionMap, int32_t red, int32_t green, int32_t blue,
                              int32_t alpha) {
    MaskCanvas canvas;
    if (!image || !regionMap || !maskCanvas(canvas)) return;
    const uint8_t pixel[4] = {static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue),
                              static_cast<uint8_t>(alpha)};
    const size_t count = static_cast<size_t>(canvas.width) * canvas.height;
    for (size_t i = 0; i < count; ++i)
        if (regionMap[i] == 1) std::memcpy(image + i * 4, pixel, 4);
}

}  // namespace mrv
