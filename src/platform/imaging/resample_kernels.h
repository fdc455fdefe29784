// The named resampling kernels: fourteen separable filters, numbered as the
// filter resize takes them, each a weight function of the distance from the
// output pixel's centre (in source pixels at scale 1) and the reach beyond
// which it is zero.
#pragma once

#include <cstdint>

namespace mrv::platform {

using KernelFn = double (*)(double);

struct ResampleKernel {
    KernelFn weight;
    double support;  // weight(t) is 0 for |t| >= support
    bool interpolating;  // weight(0) = 1 and weight(k) = 0 at every other whole k
};

constexpr int32_t kResampleFilterCount = 14;

// Filter numbers 0..13: box, triangle, Hamming, Gaussian, bell, B-spline,
// cubic 1, cubic 2, Lanczos3, Mitchell, sinc, Hermite, Hanning, Catmull-Rom.
// Null for any other number.
const ResampleKernel* resampleKernel(int32_t filter);

// The kernels of the two fixed resizers: triangle (bilinear) and the cubic
// convolution with a = -0.5 (bicubic).
const ResampleKernel& triangleResampleKernel();
const ResampleKernel& bicubicResampleKernel();

}  // namespace mrv::platform
