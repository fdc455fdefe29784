// The imaging platform's grey-plane operations: 8-bit grey from colour, the
// lit relief (emboss) of a grey plane over a colour picture, Canny edges, a
// fingerprint of ridges following the picture, and two noise generators
// (lattice value noise and gradient noise, both summed over octaves).
//
// Common rules: a plane is one byte a pixel, rows `stride` bytes apart (at
// least the width). Colour pictures are RGB24 (or RGBA32 where a function
// says so), rows `stride` bytes apart. Every function returns false on null
// buffers, empty or oversized pictures (a side above 65536) or strides below a
// row, and then leaves its output as it was. Sizes down to 1 x 1 work.
// Results are deterministic: the same input (and, for the generators, the
// same sequence from `next`) gives the same bytes.
#pragma once

#include <cstdint>

namespace mrv::platform {

// Grey of every pixel of a 3- or 4-byte picture (red, green, blue first;
// alpha ignored) into the plane: (299 r + 587 g + 114 b + 500) / 1000, the
// rounded Rec. 601 luma, so grey pixels keep their value. `flags` is accepted
// and ignored.
bool imageToGrayScale8Bit(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                          int32_t srcStride, uint8_t* plane, int32_t planeStride, int32_t flags);

// The grey plane as a height field lit by a distant light, laid over the
// colour picture: the surface normal at each pixel is (-depth gx / 4,
// -depth gy / 4, 1) normalised, gx and gy being the 3 x 3 Sobel gradients of
// the plane in levels / 255 (edges repeated); the light points from azimuth
// (radians, 0 = from the right, counter-clockwise with y up, so pi/2 lights
// from the top) and elevation (radians above the picture plane, pi/2 =
// overhead). With shade = N . L and flat = L.z (the shade of a level
// surface), each colour channel becomes c + 255 (shade - flat), rounded and
// clamped: level areas keep their colour, slopes facing the light lighten and
// the others darken. depth is limited to 0..1000 (0 leaves the colour as it
// is). src and dst may be the same buffer.
bool embossRGB(const uint8_t* plane, int32_t width, int32_t height, int32_t planeStride, float azimuth,
               float elevation, int32_t depth, const uint8_t* src, int32_t srcStride, uint8_t* dst,
               int32_t dstStride);

// Canny edges of a grey plane (OpenCV), both planes with packed rows: the plane is smoothed by a Gaussian of
// deviation sigma (0.5..10), then edges are traced with hysteresis on the L2
// Sobel magnitude. highFraction (0..1) sets the upper threshold as a fraction
// of the strongest gradient of the smoothed plane; lowFraction (0..1) sets the
// lower threshold as a fraction of the upper one. Edge pixels are 255, all
// others 0. A plane without any gradient has no edges.
bool cannyEdgeDetector(const uint8_t* grey, int32_t width, int32_t height, uint8_t* edges, double sigma,
                       double lowFraction, double highFraction);

// A fingerprint of the picture: dark ridges on white that run in rings round
// the picture's middle and bend along its tones. The phase of a pixel is
// distance / spacing + influence / 100 * g / 16, g being the plane smoothed by a
// Gaussian of deviation spacing; ridges lie where cos(2 pi phase) is high.
// influence is a percent (0..100, clamped): 0 gives plain rings, 100 lets the
// tones bend them strongly. spacing is 3 + ridgeWidth pixels (ridgeWidth
// clamped to 0..50). hardRidges non-zero gives pure black-and-white ridges,
// else soft grey ones. grey and print must not overlap.
bool fingerprint(const uint8_t* grey, int32_t width, int32_t height, int32_t greyStride, uint8_t* print,
                 int32_t printStride, int32_t influence, int32_t ridgeWidth, int32_t hardRidges);

// Value noise over octaves: a lattice of random levels (from next(), the
// engine's generator, 0..32767) smoothly interpolated (cosine) at a base
// wavelength of 4 * 2^(zoom / 2) pixels (zoom clamped to 0..12), then
// octaves - 1 further layers of half the wavelength each (octaves clamped to
// 1..8), each weighted by persistence (clamped to 0..1) times the previous
// weight. The sum is scaled to 0..255 by the total weight.
bool generateHugoNoise(uint8_t* plane, int32_t width, int32_t height, int32_t stride, int32_t octaves, double zoom,
                       double persistence, int32_t (*next)());

// Gradient (Perlin) noise over octaves: random unit gradients on a lattice
// (from next()), quintic fade, base wavelength a quarter of the larger side
// (at least 4 pixels), octaves halving the wavelength down to 2 pixels, each
// weighted by persistence (clamped to 0..1) times the previous weight; the
// sum is mapped to 0..255 around mid-grey.
bool generatePerlinNoise(uint8_t* plane, int32_t width, int32_t height, int32_t stride, double persistence,
                         int32_t (*next)());

}  // namespace mrv::platform
