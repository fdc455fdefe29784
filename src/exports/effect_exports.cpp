// Boundary of the effect catalogue, drawing and colour adjustments.
#include <cstdint>

#include "core/guard.h"
#include "imaging/colour_adjust.h"
#include "imaging/drawing.h"
#include "imaging/effect_catalogue.h"
#include "imaging/effect_steps.h"
#include "morvane/morvane.h"

using namespace mrv;

namespace {

// The text, font and adjustment calls report no failure text: a fault ends
// them quietly with their failure value, LastError untouched.
template <class R, class F>
R quietly(R failValue, F&& body) noexcept {
    // Being noexcept and catching everything keeps any exception from leaving through the C
    // boundary; body's result is converted to R.
    try {
        return body();
    } catch (...) {
        return failValue;
    }
}

}  // namespace

extern "C" {

MRV_API int32_t MRV_IPLImageProcess(int32_t reserved, const char* name, int32_t seed, int32_t slider1,
                                    int32_t slider2, int32_t slider3, int32_t slider4, int32_t slider5,
                                    int32_t slider6, int32_t style1, int32_t style2, int32_t flag1, int32_t flag2,
                                    int32_t flag3, int32_t flag4, int32_t flag5, int32_t flag6, int32_t red,
                                    int32_t green, int32_t blue, const char* path) {
    return guarded("IPLImageProc Excpt", 0, [&] {
        // Each array has six initialisers in argument order; a smaller constant would not compile,
        // and a larger one would zero the extra entries.
        const int32_t sliders[kEffectSliders] = {slider1, slider2, slider3, slider4, slider5, slider6};
        const int32_t flags[kEffectFlags] = {flag1, flag2, flag3, flag4, flag5, flag6};
        // The name and the packed call record go to imageProcess, whose int is returned, or 0 on a
        // fault.
        return imageProcess(name, makeEffectCall(seed, sliders, style1, style2, flags, red, green, blue, path));
    });
}

MRV_API void MRV_IPLRectangle(int32_t red, int32_t green, int32_t blue, int32_t x1, int32_t y1, int32_t x2,
                              int32_t y2, int32_t opacityPercent) {
    guardedVoid("IPLRectangle Excpt", [&] { drawRectangle(red, green, blue, x1, y1, x2, y2, opacityPercent); });
}

MRV_API void MRV_IPLEllipse(int32_t red, int32_t green, int32_t blue, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2, int32_t opacityPercent) {
    guardedVoid("IPLEllipse Excpt", [&] { drawEllipse(red, green, blue, x1, y1, x2, y2, opacityPercent); });
}

MRV_API void MRV_IPLGradient(int32_t c1a, int32_t c1b, int32_t c1c, int32_t c2a, int32_t c2b, int32_t c2c,
                             int32_t c3a, int32_t c3b, int32_t c3c, int32_t c4a, int32_t c4b, int32_t c4c,
                             int32_t count, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* kind) {
    guardedVoid("IPLGradient Excpt", [&] {
        // The array holds four colours of three components each, in argument order; count travels
        // separately.
        const int32_t colours[12] = {c1a, c1b, c1c, c2a, c2b, c2c, c3a, c3b, c3c, c4a, c4b, c4c};
        drawGradient(colours, count, x1, y1, x2, y2, kind);
    });
}

MRV_API int32_t MRV_ChooseFont(void) {
    // A fault returns 0 and leaves no failure text.
    return quietly(0, [] { return chooseFont(); });
}

// The chooser is a host callback given a window and a font record buffer. Storing it is wrapped so
// that nothing can throw across the boundary.
MRV_API void MRV_SetFontChooser(int32_t (*chooser)(void* hostWindow, uint8_t* fontRecord)) {
    quietly(0, [&] {
        setFontChooser(chooser);
        return 0;
    });
}

MRV_API void MRV_SetTextFont(const char* face, int32_t height, int32_t weight, int32_t italic) {
    quietly(0, [&] {
        setTextFont(face, height, weight, italic);
        return 0;
    });
}

MRV_API void MRV_IPLText(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t ignored1,
                         int32_t ignored2, int32_t ignored3, int32_t ignored4, const char* text, int32_t alphaMode) {
    // The four ignored arguments are dropped; only colour, position, text and alphaMode reach
    // drawText.
    quietly(0, [&] {
        drawText(red, green, blue, x, y, text, alphaMode);
        return 0;
    });
}

MRV_API int32_t MRV_ProcessBuffer_HSLAdjust(uint8_t* data, int32_t width, int32_t height, int32_t hueShift,
                                            int32_t saturation, int32_t lightness) {
    return quietly(width, [&] {
        processBufferHSLAdjust(data, width, height, hueShift, saturation, lightness);
        return width;
    });
}

// This has the same shape as the HSL form, with value in place of lightness.
MRV_API int32_t MRV_ProcessBuffer_HSVAdjust(uint8_t* data, int32_t width, int32_t height, int32_t hueShift,
                                            int32_t saturation, int32_t value) {
    return quietly(width, [&] {
        processBufferHSVAdjust(data, width, height, hueShift, saturation, value);
        return width;
    });
}

MRV_API void MRV_BlurMoreBufferRGB24(uint8_t* data, int32_t width, int32_t height, int32_t radiusValue,
                                     int32_t strength) {
    // Unlike the HSL and HSV adjustments, the blur goes through guarded, so a fault sets the
    // failure text.
    guardedVoid("BlurMoreBuffer Excpt", [&] { blurMoreBufferRGB24(data, width, height, radiusValue, strength); });
}

MRV_API int32_t MRV_IPLPhotoPop(int32_t contrast, double saturation, int32_t flag) {
    // Only the low byte of flag is compared with 1, so 257 turns the option on and 2 leaves it
    // off.
    return quietly(0, [&] { return effects::photoPop(contrast, saturation, (flag & 0xFF) == 1); });
}

}  // extern "C"
