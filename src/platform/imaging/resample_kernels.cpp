// The resampling kernels. Each is the textbook filter of its name; where a
// name leaves a choice (the windowed sincs' reach, the two cubics' sharpness)
// the choice is written beside it. Every kernel is even, so only |t| matters,
// and the resampler normalises the weights of each output pixel, so a kernel
// need not integrate to exactly one.
#include "platform/imaging/resample_kernels.h"

#include <cmath>
#include <numbers>

namespace mrv::platform {

namespace {

constexpr double kPi = std::numbers::pi;

double sinc(double t) {
    if (t == 0.0) return 1.0;
    const double x = kPi * t;
    return std::sin(x) / x;
}

// Box: the pixel's own cell (a centre exactly on a cell border is given to
// one of the two by the resampler).
double box(double t) { return std::fabs(t) < 0.5 ? 1.0 : 0.0; }

double triangle(double t) {
    t = std::fabs(t);
    return t < 1.0 ? 1.0 - t : 0.0;
}

// Hamming and Hanning (Hann): the sinc under a raised-cosine window reaching
// two pixels, the usual compromise between sharpness and ringing.
constexpr double kWindowedSupport = 2.0;
double hamming(double t) {
    t = std::fabs(t);
    if (t >= kWindowedSupport) return 0.0;
    return sinc(t) * (0.54 + 0.46 * std::cos(kPi * t / kWindowedSupport));
}
double hanning(double t) {
    t = std::fabs(t);
    if (t >= kWindowedSupport) return 0.0;
    return sinc(t) * (0.5 + 0.5 * std::cos(kPi * t / kWindowedSupport));
}

// Gaussian of standard deviation 1/2, cut at three deviations.
constexpr double kGaussianSupport = 1.5;
double gaussian(double t) {
    t = std::fabs(t);
    if (t >= kGaussianSupport) return 0.0;
    return std::exp(-2.0 * t * t) * std::sqrt(2.0 / kPi);
}

// Bell: the quadratic B-spline.
double bell(double t) {
    t = std::fabs(t);
    if (t < 0.5) return 0.75 - t * t;
    if (t < 1.5) {
        const double u = t - 1.5;
        return 0.5 * u * u;
    }
    return 0.0;
}

// The cubic B-spline.
double bSpline(double t) {
    t = std::fabs(t);
    if (t < 1.0) return (0.5 * t - 1.0) * t * t + 2.0 / 3.0;
    if (t < 2.0) {
        const double u = 2.0 - t;
        return u * u * u / 6.0;
    }
    return 0.0;
}

// The two-parameter cubic family (B, C): B = 0 gives the interpolating
// cubic convolutions with a = -C, B = C = 1/3 the Mitchell-Netravali filter.
double bcCubic(double t, double b, double c) {
    t = std::fabs(t);
    if (t < 1.0)
        return ((12.0 - 9.0 * b - 6.0 * c) * t * t * t + (-18.0 + 12.0 * b + 6.0 * c) * t * t + (6.0 - 2.0 * b)) / 6.0;
    if (t < 2.0)
        return ((-b - 6.0 * c) * t * t * t + (6.0 * b + 30.0 * c) * t * t + (-12.0 * b - 48.0 * c) * t +
                (8.0 * b + 24.0 * c)) /
               6.0;
    return 0.0;
}
// Cubic 1: the moderately sharp convolution (a = -0.75); Cubic 2: the sharp
// one (a = -1); Catmull-Rom: a = -0.5, also the bicubic resizer's kernel.
double cubic1(double t) { return bcCubic(t, 0.0, 0.75); }
double cubic2(double t) { return bcCubic(t, 0.0, 1.0); }
double catmullRom(double t) { return bcCubic(t, 0.0, 0.5); }
double mitchell(double t) { return bcCubic(t, 1.0 / 3.0, 1.0 / 3.0); }

constexpr double kLanczosLobes = 3.0;
double lanczos3(double t) {
    t = std::fabs(t);
    if (t >= kLanczosLobes) return 0.0;
    return sinc(t) * sinc(t / kLanczosLobes);
}

// Sinc: the ideal low-pass, windowed by a Blackman window over four pixels
// so that it stays finite.
constexpr double kSincSupport = 4.0;
double windowedSinc(double t) {
    t = std::fabs(t);
    if (t >= kSincSupport) return 0.0;
    const double x = kPi * t / kSincSupport;
    return sinc(t) * (0.42 + 0.5 * std::cos(x) + 0.08 * std::cos(2.0 * x));
}

// Hermite: the cubic with zero slope at both ends, 2|t|^3 - 3|t|^2 + 1.
double hermite(double t) {
    t = std::fabs(t);
    return t < 1.0 ? (2.0 * t - 3.0) * t * t + 1.0 : 0.0;
}

constexpr ResampleKernel kKernels[kResampleFilterCount] = {
    {box, 0.5, true},
    {triangle, 1.0, true},
    {hamming, kWindowedSupport, true},
    {gaussian, kGaussianSupport, false},
    {bell, 1.5, false},
    {bSpline, 2.0, false},
    {cubic1, 2.0, true},
    {cubic2, 2.0, true},
    {lanczos3, kLanczosLobes, true},
    {mitchell, 2.0, false},
    {windowedSinc, kSincSupport, true},
    {hermite, 1.0, true},
    {hanning, kWindowedSupport, true},
    {catmullRom, 2.0, true},
};

}  // namespace

const ResampleKernel* resampleKernel(int32_t filter) {
    if (filter < 0 || filter >= kResampleFilterCount) return nullptr;
    return &kKernels[filter];
}

const ResampleKernel& triangleResampleKernel() { return kKernels[1]; }
const ResampleKernel& bicubicResampleKernel() { return kKernels[13]; }

}  // namespace mrv::platform
