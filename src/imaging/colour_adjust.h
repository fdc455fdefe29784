// Stand-alone colour adjustments of packed buffers: the HSL and HSV shifts
// (also the catalogue's "Adjust HSL" and "Adjust HSV") and the blur of a
// host's RGB24 buffer.
#pragma once

#include <cstdint>

namespace mrv {

// In place on width x height packed RGBA32 (red first); alpha is kept. The hue
// shift is in degrees (one wrap each way, so shifts within -360..360), the
// saturation and lightness (or value) changes in percent. A grey stays grey:
// only its lightness (value) changes. Nothing for a null buffer or an empty size.
void processBufferHSLAdjust(uint8_t* data, int32_t width, int32_t height, int32_t hueShift, int32_t saturation,
                            int32_t lightness);
void processBufferHSVAdjust(uint8_t* data, int32_t width, int32_t height, int32_t hueShift, int32_t saturation,
                            int32_t value);

// Box blur of radiusValue / 5 pixels (at least 1) mixed with the original by
// strength percent, in place on a packed RGB24 buffer. Nothing for a null
// buffer, an empty size or refused memory.
void blurMoreBufferRGB24(uint8_t* data, int32_t width, int32_t height, int32_t radiusValue, int32_t strength);

}  // namespace mrv
