// Tonal operations of the imaging platform, in place on 3- or 4-byte pixels
// (red, green, blue first): brightness and contrast, gamma, the histogram
// equalisers and stretchers (on brightness, per channel and on HSL
// lightness), duotone, the two-level threshold, tint and deinterlacing.
//
// Common rules: rows are `stride` bytes apart. The fourth byte of a 4-byte
// pixel is its coverage: no tonal operation changes it, and the histogram
// operations leave fully transparent pixels (coverage 0) out of their
// counts, since their colour is never seen. Brightness is Rec. 601 luma
// Y = 0.299 R + 0.587 G + 0.114 B; an operation that changes brightness adds
// the change to all three colour channels, which keeps the pixel's chroma
// (its distance from grey) and clamps only where a channel would leave
// 0..255. A channel mask has bit k set for each colour channel k the
// operation may change. Every function returns false on a null image, empty
// or impossible sizes, a stride below a row or another pixel size, and then
// changes nothing. Values outside their documented ranges are clamped, so
// any slider gives a defined result; results are deterministic.
#pragma once

#include <cstdint>

namespace mrv::platform {

// Brightness and contrast, each -1..1 (0 keeps the picture): each colour
// channel becomes (c - 127.5) * k + 127.5 + brightness * 255, rounded, with
// k = (1 + contrast) / (1 - contrast) (0 at -1: flat grey; at most 255: a hard
// threshold at mid grey). `reserved` is accepted and ignored.
bool adjustBrightnessContrast(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                              double brightness, double contrast, int32_t reserved);

// Gamma correction: c' = 255 (c / 255)^(1 / gamma), rounded; gamma 1 keeps the
// picture, above 1 lightens the midtones, below 1 darkens them (clamped to
// 0.01..100, so gamma 0 gives almost black midtones). `reserved` is ignored.
bool adjustGamma(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride, double gamma,
                 int32_t reserved);

// Histogram equalisation into the output range lo..hi (0..255 each, taken in
// either order; lo = hi counts as the full range 0..255). A level v present in
// the picture maps to lo + (hi - lo) * (cdf(v) - cdf(first)) / (n - cdf(first)),
// rounded, where cdf counts the pixels at or below v: the levels spread evenly
// over the output range. The brightness form equalises luma and shifts the
// colour channels of the mask by each pixel's luma change; the per-channel form
// equalises every colour channel of the mask on its own histogram. A channel
// (or brightness) with one level only is left as it is.
bool brightnessHistogramEqualize(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                                 int32_t lo, int32_t hi, int32_t channelMask);
bool histogramEqualize(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                       int32_t lo, int32_t hi, int32_t channelMask);

// Histogram stretch: the darkest lowPercent and the brightest highPercent of
// the pixels (0..100 each; together at most 99, else scaled down to that) are
// let go to black and white, and the levels between the two cut points a < b
// are spread linearly over 0..255: v' = (v - a) * 255 / (b - a), rounded and
// clamped. The brightness form stretches luma and shifts the colours (the two
// `reserved` values are ignored); the per-channel form stretches each colour
// channel of the mask on its own histogram (`reserved` ignored); the HSL form
// stretches HSL lightness L = (max + min) / 2 and rebuilds the colour with the
// pixel's hue and saturation kept (`reserved` ignored). Where a = b (one level
// only) nothing changes.
bool brightnessHistogramStretch(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                                double lowPercent, double highPercent, int32_t reserved1, int32_t reserved2);
bool histogramStretch(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                      double lowPercent, double highPercent, int32_t reserved, int32_t channelMask);
bool brightnessHistogramStretchHsl(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel,
                                   int32_t stride, double lowPercent, double highPercent, int32_t reserved);

// Duotone: the picture printed in black and one ink. colour holds the ink as
// percentages, red in the low byte, green in the second, blue in the third
// (0..100 each, larger bytes count as 100), scaled to ink = percent * 255 / 100.
// A pixel of luma Y (0..1) becomes black..ink over the dark half (2 Y ink) and
// ink..white over the light half (ink + (255 - ink)(2 Y - 1)), rounded.
// `reserved` is ignored.
bool duotoneImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                  uint32_t colour, int32_t reserved);

// Two-level threshold: a pixel whose luma (rounded, 0..255) lies in lo..hi
// (either order, both included) turns white, every other pixel black, in the
// colour channels of the mask.
bool thresholdImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride, int32_t lo,
                    int32_t hi, int32_t channelMask);

// Tint: turns each pixel's colour round the grey axis by `degrees` (any value;
// 0 and whole turns keep the picture) in the luma-chroma plane (YIQ), so hues
// move round the colour wheel while luma stays; rounded and clamped. `reserved`
// is ignored.
bool adjustTint(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride, int32_t degrees,
                int32_t reserved);

// Deinterlacing, in place on 1-, 3- or 4-byte pixels (all channels): one field
// of an interlaced frame is kept and the other rebuilt from it. mode bit 0
// (kDeinterlaceBlend) rebuilds a line as the rounded mean of the kept lines
// above and below it (the one that exists at the picture's edge), else as a
// copy of the kept line above it (below at the top); bit 2
// (kDeinterlaceEvenLines) rebuilds the even lines 0, 2, 4 ... from the odd
// ones, else the odd lines 1, 3, 5 ... from the even ones. A one-line picture
// is left as it is.
constexpr int32_t kDeinterlaceBlend = 1;
constexpr int32_t kDeinterlaceEvenLines = 4;
bool deinterlaceImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                      int32_t mode);

}  // namespace mrv::platform
