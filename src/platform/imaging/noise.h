// Noise generators of the imaging platform: uniform, negative exponential
// and Rayleigh noise added to a picture (the Gaussian one is addGaussianNoise
// in effects.h and follows the same rules).
//
// Common rules: in place on 1-, 3- or 4-byte pixels, rows `stride` bytes
// apart. amount 0..20000 (clamped) sets the noise's standard deviation to
// amount / 200 levels, whatever its distribution, so one amount gives the
// same strength of grain in every generator. The skewed distributions
// (exponential, Rayleigh) are shifted to mean 0, so the picture keeps its
// average brightness. Each channel of channelMask takes its own draw, or with
// monochrome non-zero one draw a pixel shared by all of them (grey grain).
// Results are added, rounded and clamped to 0..255. Uniform draws come from
// the caller's source next() (0..32767, the engine's generator), row by row,
// so a seed repeats the grain. False on a null image or source, empty or
// impossible sizes or a stride below a row; nothing changes then.
#pragma once

#include <cstdint>

namespace mrv::platform {

// Uniform noise over a band of half width sqrt(3) * amount / 200, plus mean
// (-255..255).
bool addUniformNoise(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                     int32_t amount, int32_t mean, int32_t monochrome, int32_t channelMask, int32_t (*next)());
// Negative exponential noise: scale * (-ln u - 1) for uniform u in (0, 1),
// scale = amount / 200: long bright tails, a floor just below zero.
bool addNegativeExpNoise(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                         int32_t amount, int32_t monochrome, int32_t channelMask, int32_t (*next)());
// Rayleigh noise: s * (sqrt(-2 ln u) - sqrt(pi / 2)) with s chosen so the
// standard deviation is amount / 200 (s = sd / sqrt(2 - pi / 2)).
bool addRayleighNoise(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                      int32_t amount, int32_t monochrome, int32_t channelMask, int32_t (*next)());

}  // namespace mrv::platform
