// Neighbourhood filters of the imaging platform: the light blur, the mean,
// order-statistic and midpoint filters, the median, mosaic cells, the three
// path blurs (motion, radial spin, zoom) and the despeckler.
//
// Common rules: images are interleaved bytes of 1, 3 or 4 bytes a pixel,
// rows `stride` bytes apart; src and dst are separate pictures of the same
// size unless an operation works in place. Edges repeat their outermost
// pixels, so a flat picture stays exactly flat under every filter. A channel
// mask has bit k set for each channel k (0 = first byte of a pixel) the
// filter may change; the other channels are copied from src unchanged.
// Every function returns false on null buffers, empty or impossible sizes,
// strides below a row or another pixel size, and then writes nothing.
// Sizes and amounts outside their documented ranges are clamped into them,
// so any slider value gives a defined result. Results are deterministic and
// do not depend on how many threads ran them.
#pragma once

#include <cstdint>

namespace mrv::platform {

// A light blur: the 3 x 3 box mean mixed with the original by level percent
// (0..100, clamped): out = in + (mean - in) * level / 100, rounded. Level 0
// leaves the picture as it was.
bool blurImageLight(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                    uint8_t* dst, int32_t dstStride, int32_t level, int32_t channelMask);

// The mean filters over the (2 radius + 1)-pixel square round each pixel
// (radius clamped to 1..127):
// arithmetic mean (rounded), geometric mean exp(mean(ln(v + 1))) - 1 (dark
// values weigh most, so bright specks vanish first) and harmonic mean
// n / sum(1 / (v + 1)) - 1 (darker still). Both rounded.
bool arithmeticMeanFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                          int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask);
bool geometricMeanFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                         int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask);
bool harmonicMeanFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                        int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask);
// Order statistics over the same square, per channel: the largest value
// (lightens, grows bright shapes), the smallest (darkens), the midpoint
// (max + min + 1) / 2 and the median.
bool maximumFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                   int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask);
bool minimumFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                   int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask);
bool midpointFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                    int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask);
bool medianFilter(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                  int32_t srcStride, int32_t dstStride, int32_t radius, int32_t channelMask);

// Mosaic, in place: the picture is cut into cellSize x cellSize squares from
// the top left (the last row and column of cells may be smaller) and every
// pixel of a cell takes the cell's rounded mean, all channels. cellSize below
// 1 counts as 1 (nothing changes), above the larger side as that side.
bool mosaicImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                 int32_t cellSize);

// Path blurs: each output pixel is the weighted mean of samples taken along a
// path through it (bilinear between pixels, edges repeated). fade (percent,
// 0..100) weights a sample at fraction t of the path's half length by
// 1 - fade / 100 * t: 0 smears evenly, 100 lets the trail die out.
//  kPathMotion: a straight path of `amount` pixels (clamped to 0..250),
//   centred on the pixel, at `angle` degrees (0 = left to right, counted
//   anticlockwise on the screen): the picture is smeared along that line.
//  kPathRadial: an arc round the picture's centre spanning `amount` degrees
//   (absolute value, at most 360), centred on the pixel: the picture spins.
//  kPathZoom: a path from the pixel towards the picture's centre, `amount`
//   percent (0..100) of the distance long: the picture streaks outward.
//   angle is ignored for these two.
// An amount of 0 leaves the picture as it was. Paths are sampled at least
// once a pixel, up to 65 samples, always one on the pixel itself (so even a
// full fade keeps a weight); 4-byte pixels are expected premultiplied.
constexpr int32_t kPathMotion = 0;
constexpr int32_t kPathRadial = 1;
constexpr int32_t kPathZoom = 2;
bool motionBlur(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                int32_t bytesPerPixel, double angle, double amount, int32_t fade, int32_t mode);

// Removes isolated specks, in place: each channel value of the mask that lies
// outside the range of its eight neighbours is pulled back to the nearest end
// of that range. A one-pixel dot vanishes into its surroundings, while a pixel
// on an edge, which always lies between its neighbours, keeps its value. Only
// neighbours inside the picture count (a 1 x 1 picture stays as it is).
bool despeckleImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                    int32_t channelMask);

}  // namespace mrv::platform
