// HSL and HSV shifts of packed RGBA32 buffers and the RGB24 blur. The shifts
// go through the colour models' truncating conversions, so even a zero shift
// can lower a channel by one: that is how these adjustments have always
// behaved, and hosts that compare results expect it.
#include "imaging/colour_adjust.h"

#include <cstring>

#include "core/memory.h"
#include "imaging/colour_models.h"
#include "platform/imaging/effects.h"

namespace mrv {

namespace {

constexpr double kPercent = 0.01;
constexpr int32_t kMaxSide = 1 << 16;

bool usable(const uint8_t* data, int32_t width, int32_t height) {
    return data && width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

double clampUnit(double v) { return v > 1.0 ? 1.0 : (v < 0.0 ? 0.0 : v); }

// One wrap each way, as the adjustment has always done.
double wrapHue(double h) {
    if (h > 360.0) h -= 360.0;
    if (h < 0.0) h += 360.0;
    return h;
}

}  // namespace

namespace {

using ToModel = void (*)(int32_t, int32_t, int32_t, double&, double&, double&);
using FromModel = void (*)(double, double, double, uint8_t&, uint8_t&, uint8_t&);

// The shift shared by HSL and HSV: a colour's hue turns and its saturation
// moves; a grey (red = green = blue, no hue) keeps hue and saturation 0 so
// it stays grey; the third coordinate moves for both.
template <ToModel toModel, FromModel fromModel>
void shiftBuffer(uint8_t* data, int32_t width, int32_t height, int32_t hueShift, int32_t saturation, int32_t third) {
    if (!usable(data, width, height)) return;
    const float ds = static_cast<float>(saturation * kPercent);
    const float dt = static_cast<float>(third * kPercent);
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = data + i * 4;
        double h, s, t;
        toModel(p[0], p[1], p[2], h, s, t);
        if (p[0] == p[1] && p[1] == p[2]) {
            h = 0.0;
            s = 0.0;
        } else {
            h = wrapHue(h + hueShift);
            s = clampUnit(s + ds);
        }
        t = clampUnit(t + dt);
        fromModel(h, s, t, p[0], p[1], p[2]);
    }
}

}  // namespace

void processBufferHSLAdjust(uint8_t* data, int32_t width, int32_t height, int32_t hueShift, int32_t saturation,
                            int32_t lightness) {
    shiftBuffer<RgbToHsl, HslToRgb>(data, width, height, hueShift, saturation, lightness);
}

void processBufferHSVAdjust(uint8_t* data, int32_t width, int32_t height, int32_t hueShift, int32_t saturation,
                            int32_t value) {
    // RgbToHsv gives hue -1 exactly for the greys the shared test catches.
    shiftBuffer<RgbToHsv, HsvToRgb>(data, width, height, hueShift, saturation, value);
}

void blurMoreBufferRGB24(uint8_t* data, int32_t width, int32_t height, int32_t radiusValue, int32_t strength) {
    if (!usable(data, width, height)) return;
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    UniqueBuffer<uint8_t> temporary(allocArray<uint8_t>(bytes));
    if (!temporary) return;
    const float s = static_cast<float>(strength * kPercent);
    if (platform::blurImage(data, width, height, temporary.get(), 3, width * 3, width * 3, radiusValue / 5, s,
                            platform::kAllChannels))
        std::memcpy(data, temporary.get(), bytes);
}

}  // namespace mrv
