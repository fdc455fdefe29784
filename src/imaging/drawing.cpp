// Rectangles, ellipses, gradients and text on the current layer. Shapes and
// gradients take a fresh destination working buffer (the host's one is
// replaced, and the buffer is absent again afterwards), are drawn there by
// the imaging platform and blended onto the layer through the selection and
// paper texture; text is drawn into the source working buffer, which holds
// the layer, and loaded back.
#include "imaging/drawing.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "compositing/blend_kernel.h"
#include "compositing/merges.h"
#include "core/memory.h"
#include "core/pixel_transfer.h"
#include "engine/engine_state.h"
#include "imaging/effect_steps.h"
#include "imaging/working_buffers.h"
#include "platform/imaging/effects.h"

namespace mrv {

namespace {

// At 100 percent the product 255.9 truncates to 255, so full opacity still fits a byte.
constexpr double kPercentToOpacity = 2.559;
constexpr uint32_t kOpaqueByte = 255;
constexpr double kEllipseOpacity = 100.0;
constexpr int32_t kEllipseFilled = 1;
constexpr int32_t kEllipseAntialias = 4;
// A drag narrower or shorter than four pixels still gives radii of 2, so a tiny ellipse is drawn
// rather than nothing.
constexpr int32_t kMinEllipseRadius = 2;
constexpr int32_t kMaxStopCount = 4;

// Keeps only the low byte, so 256 becomes 0 and -1 becomes 255; a component outside 0..255 cannot
// spill into its neighbour's byte.
uint32_t byteOf(int32_t v) { return static_cast<uint32_t>(v) & 0xFF; }

// First value in the low byte (rectangle, text).
uint32_t wordFirstLow(int32_t a, int32_t b, int32_t c) {
    // Example: (10, 20, 30) gives 0xFF1E140A.
    return byteOf(a) | byteOf(b) << 8 | byteOf(c) << 16 | kOpaqueByte << 24;
}

// A fresh canvas-sized destination working buffer, freed again when the
// drawing ends (however it ends), as the drawing calls have always left it.
struct ScratchDestination {
    uint8_t* data = nullptr;
    // When the buffer cannot be opened, data stays null and both drawing paths return before
    // drawing.
    ScratchDestination() {
        if (openWorkingBuffer(WorkingBufferId::kDst32)) data = workingBuffer(WorkingBufferId::kDst32).pixels;
    }
    ~ScratchDestination() { freeWorkingBuffer(WorkingBufferId::kDst32); }
};

// Null when there is no current layer or it holds no pixels; blendShape relies on callers having
// checked this.
LayerSlot* drawableLayer() {
    LayerSlot* s = engine().core.currentLayer;
    return s && s->pixels ? s : nullptr;
}

// The buffer's alpha is weighted over the whole canvas by the selection and paper texture, then
// blended in Normal mode; an alpha-locked layer keeps its own alpha.
void blendShape(uint8_t* data, int32_t opacity) {
    const CoreState& c = engine().core;
    LayerSlot* layer = drawableLayer();
    adjustRGBA32RectByMaskAndTexture(data, 0, 0, c.canvasWidth, c.canvasHeight);
    applyRGBA32ToLayer(data, *layer, effects::kModeNormal, 0, opacity, layer->alphaLocked);
}

void drawShape(int32_t red, int32_t green, int32_t blue, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               int32_t percent, bool ellipse) {
    const ShapeRect r = shapeRect(x1, y1, x2, y2);
    const int32_t opacity = shapeOpacity(percent);
    ScratchDestination dst;
    // The buffer is opened before the layer check, so this early return also frees it through the
    // destructor.
    if (!dst.data || !drawableLayer()) return;
    const CoreState& c = engine().core;
    const int32_t W = c.canvasWidth, H = c.canvasHeight;
    // Every pixel starts with the shape's colour values and a last value of 0, so only what the
    // platform draws carries weight into the blend.
    clearRGBA32(dst.data, W * 4, red, green, blue, 0);
    bool drawn;
    if (ellipse) {
        // The difference is taken in 64 bits so extreme corners cannot overflow; left 10 and right
        // 29 give rx 9 and a centre column of 19.
        int32_t rx = static_cast<int32_t>((int64_t{r.right} - r.left) / 2);
        int32_t ry = static_cast<int32_t>((int64_t{r.bottom} - r.top) / 2);
        if (rx < kMinEllipseRadius) rx = kMinEllipseRadius;
        if (ry < kMinEllipseRadius) ry = kMinEllipseRadius;
        // Blue in the low byte: the ellipse reads its colour word the other way round.
        const uint32_t word = byteOf(blue) | byteOf(green) << 8 | byteOf(red) << 16 | kOpaqueByte << 24;
        drawn = platform::drawEllipseOnImage(dst.data, W, H, 4, W * 4, word, static_cast<int32_t>(r.left + int64_t{rx}),
                                             static_cast<int32_t>(r.top + int64_t{ry}), rx, ry, kEllipseFilled,
                                             kEllipseOpacity, 0, 0, kEllipseAntialias);
    } else {
        drawn = platform::fillSolidRect(dst.data, W, H, 4, W * 4, r.left, r.top, r.right, r.bottom,
                                        wordFirstLow(red, green, blue), 0);
    }
    // When the platform reports failure, the layer is left untouched.
    if (drawn) blendShape(dst.data, opacity);
}

}  // namespace

// Example: x1 = 30, x2 = 10 gives left 11 and right 30; x1 = 10, x2 = 30 gives left 10 and right
// 29.
ShapeRect shapeRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    ShapeRect r{};
    if (x1 < x2) {
        r.left = x1;
        r.right = x2 - 1;
    } else {
        // The clamp stops x2 = INT32_MAX from overflowing when 1 is added.
        r.left = static_cast<int32_t>(std::min<int64_t>(int64_t{x2} + 1, INT32_MAX));
        r.right = x1;
    }
    r.top = y1 < y2 ? y1 : y2;
    r.bottom = y1 < y2 ? y2 : y1;
    return r;
}

int32_t shapeOpacity(int32_t percent) { return static_cast<int32_t>(percent * kPercentToOpacity); }

void drawRectangle(int32_t red, int32_t green, int32_t blue, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   int32_t percent) {
    drawShape(red, green, blue, x1, y1, x2, y2, percent, false);
}

void drawEllipse(int32_t red, int32_t green, int32_t blue, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 int32_t percent) {
    drawShape(red, green, blue, x1, y1, x2, y2, percent, true);
}

// The stop spacing is 100 / (n - 1) in integer division: n = 3 gives 0, 50, 100, while n = 4 gives
// 0, 33, 66, 99.
GradientStops gradientStops(const int32_t colours[12], int32_t n) {
    if (n < 0) n = 0;
    if (n > kMaxStopCount) n = kMaxStopCount;
    GradientStops g{};
    // A stop word: the colour's third value, second, first, then 255 - alpha.
    auto word = [&](int32_t k, uint32_t transparency) {
        const int32_t* c = colours + 3 * k;
        return byteOf(c[2]) | byteOf(c[1]) << 8 | byteOf(c[0]) << 16 | transparency << 24;
    };
    if (n <= 1) {
        g.count = 2;
        // For n = 0, transparency runs from 255 to 0, so colour 1 fades in once the fourth bytes
        // are inverted. For n = 1 it runs the other way.
        g.words[0] = word(0, n == 0 ? 255u : 0u);
        g.words[1] = word(0, n == 0 ? 0u : 255u);
        g.positions[0] = 0.0;
        g.positions[1] = 100.0;
        return g;
    }
    g.count = n;
    const int32_t step = 100 / (n - 1);
    for (int32_t k = 0; k < n; ++k) {
        g.words[k] = word(k, 0u);
        g.positions[k] = k * step;
    }
    return g;
}

void drawGradient(const int32_t colours[12], int32_t n, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  const char* kind) {
    const GradientStops g = gradientStops(colours, n);
    ScratchDestination dst;
    if (!dst.data || !drawableLayer()) return;
    const CoreState& c = engine().core;
    const int32_t W = c.canvasWidth, H = c.canvasHeight;
    bool filled;
    // A null kind, or any name other than exactly "Linear", gives a radial fill.
    if (kind && std::strcmp(kind, "Linear") == 0) {
        filled = platform::gradientFillImageLinear(dst.data, W, H, 4, W * 4, x1, y1, x2, y2, g.words, g.positions,
                                                   g.count, 1, 1.0, 0);
    } else {
        const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
        // The radius is the truncated distance from (x1, y1) to (x2, y2), computed in 64 bits: dx
        // 3 and dy 4 give 5.
        const double radius = std::fabs(std::trunc(std::sqrt(static_cast<double>(dx * dx + dy * dy))));
        filled = platform::gradientFillImageRadial(dst.data, W, H, 4, W * 4, radius, x1, y1, g.words, g.positions,
                                                   g.count, 0, 1.0, 0);
    }
    if (!filled) return;
    invertAlphaRGBA32(dst.data);  // the stops' fourth bytes become their alphas
    // Full opacity is used because each stop's alpha already carries the fade.
    blendShape(dst.data, effects::kFullOpacity);
}

void drawText(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, const char* text, int32_t alphaMode) {
    const effects::Workspace w = effects::workspace();
    // With no source buffer or no layer pixels, nothing is read or written.
    if (!w.source || !w.layer || !w.layer->pixels) return;
    // The source is refreshed so the text lands on the layer's current pixels.
    effects::refresh(w);
    const uint32_t word = wordFirstLow(red, green, blue);
    platform::FontRecord font;
    std::memcpy(&font, engine().imaging.textFont, sizeof font);
    // For null text, the unchanged source is still loaded back onto the layer.
    if (text) {
        // Only the low byte selects the premultiplied path; higher bits of alphaMode are ignored.
        if (alphaMode & 0xFF) {
            setColorAlphaRGBABuf(w.source, w.width, w.height, 0, 0, 0);
            effects::premultiply(w, w.source);
            platform::drawSmoothText(w.source, w.width, w.height, w.width * 4, text, font,
                                     platform::kTextModePremultiplied, x, y, w.width, w.height, word);
            effects::unpremultiply(w, w.source);
        } else {
            platform::drawSmoothText(w.source, w.width, w.height, w.width * 4, text, font, platform::kTextModeColour,
                                     x, y, w.width, w.height, word);
        }
    }
    // Loading weights the result by the selection and texture, so text outside the selection does
    // not reach the layer.
    effects::load(w, w.source);
}

int32_t chooseFont() {
    ImagingState& im = engine().imaging;
    // Without a registered chooser, the font stays as it is.
    if (!im.fontChooser) return 0;
    // The chooser edits a copy, so a record it changes but then declines (returning 0) never
    // reaches the text font.
    uint8_t record[sizeof im.textFont];
    std::memcpy(record, im.textFont, sizeof record);
    const int32_t chosen = im.fontChooser(engine().core.hostWindow, record);
    if (chosen) std::memcpy(im.textFont, record, sizeof record);
    return chosen;
}

void setFontChooser(int32_t (*chooser)(void* hostWindow, uint8_t* fontRecord)) {
    engine().imaging.fontChooser = chooser;
}

void setTextFont(const char* face, int32_t height, int32_t weight, int32_t italic) {
    // The record is zero-initialised and at most size - 1 face bytes are copied, so the face name
    // always ends in a zero byte.
    platform::FontRecord font{};
    font.height = height;
    font.weight = weight;
    font.italic = italic ? 1 : 0;
    if (face) {
        const size_t n = strnlen(face, sizeof font.faceName - 1);
        std::memcpy(font.faceName, face, n);
    }
    std::memcpy(engine().imaging.textFont, &font, sizeof font);
}

}  // namespace mrv
