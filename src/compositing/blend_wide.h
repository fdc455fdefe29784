// Helpers of the AVX-512 copies of the compositing loops (the view and the
// blend kernel): four pixels of four lanes in one 512-bit vector, as in
// blend_math.h. Only functions built for AVX-512 may call these.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "compositing/blend_math.h"

// GCC inlines these helpers into the AVX-512 loops that call them; clang
// refuses 512-bit vector values in any function not itself built for AVX-512,
// so a clang build (the fuzzing build) keeps to the plain and AVX2 loops.
#if defined(__clang__)
#define MRV_WIDE_AVX512 0
#else
#define MRV_WIDE_AVX512 1
#endif

namespace mrv::blend {

typedef uint16_t U16x16 __attribute__((vector_size(32)));
typedef uint32_t UInt16 __attribute__((vector_size(64)));

// The alpha lane of each pixel, and the pixel each lane belongs to.
constexpr Int16 kAlphaLanes{0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1};
constexpr Int16 kPixelOfLane{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};

// Four 16-bit RGBA pixels as 32-bit lanes.
[[gnu::always_inline]] inline Int16 loadPixels(const uint16_t* p) {
    U16x16 raw;
    __builtin_memcpy(&raw, p, sizeof raw);
    return __builtin_convertvector(raw, Int16);
}

// applyLayerMask() on four pixels: where a mask pixel's alpha is not 0, the
// mean grey of its colour scales the coverage.
[[gnu::always_inline]] inline Int16 applyLayerMaskLanes(Int16 sa, const uint16_t* maskPixels) {
    const Int16 M = loadPixels(maskPixels);
    const UInt16 grey = reinterpret_cast<UInt16>(channelOfPixel<0>(M) + channelOfPixel<1>(M) + channelOfPixel<2>(M)) / 3u;
    const Int16 masked = reinterpret_cast<Int16>((grey * reinterpret_cast<UInt16>(sa)) >> 16);
    return channelOfPixel<3>(M) != 0 ? masked : sa;
}

// True when any lane of the mask is set.
[[gnu::always_inline]] inline bool anyLane(Int16 m) {
    typedef int64_t Int64x8 __attribute__((vector_size(64)));
    typedef int64_t Int64x4 __attribute__((vector_size(32)));
    typedef int64_t Int64x2 __attribute__((vector_size(16)));
    const Int64x8 w = reinterpret_cast<Int64x8>(m);
    const Int64x4 a = __builtin_shufflevector(w, w, 0, 1, 2, 3) | __builtin_shufflevector(w, w, 4, 5, 6, 7);
    const Int64x2 b = __builtin_shufflevector(a, a, 0, 1) | __builtin_shufflevector(a, a, 2, 3);
    return (b[0] | b[1]) != 0;
}

// x / d for the divisors below, as the product with the rounded reciprocal
// corrected once by a fused multiply-add: the divider is the bottleneck of
// the wide loops and this takes it out. For d = 65535 the result equals the
// quotient for every float; for d = 65280 for every float from 1e-30 up to
// 65536 (the products of a 16-bit channel and an alpha are 0 or at least
// 1/65535); for d = 3 * 65280 for every integer sum of three channels. All
// three were checked against the division exhaustively.
[[gnu::always_inline, gnu::target("avx512f")]] inline Float16 divideExact(Float16 x, float d) {
    const __m512 X = reinterpret_cast<__m512>(x);
    const __m512 y = _mm512_set1_ps(1.0f / d);
    const __m512 q = _mm512_mul_ps(X, y);
    const __m512 r = _mm512_fnmadd_ps(q, _mm512_set1_ps(d), X);
    return reinterpret_cast<Float16>(_mm512_fmadd_ps(r, y, q));
}

// premultiply() of four pixels: channel * alpha / 65280, the alpha lanes 0.
[[gnu::always_inline, gnu::target("avx512f")]] inline Float16 premultiplyLanes(Int16 pixels, Float16 alpha) {
    return divideExact(__builtin_convertvector(kAlphaLanes ? Int16{} : pixels, Float16) * alpha, kColourScale);
}

// alphaOf() of each pixel's alpha lane, over its four lanes.
[[gnu::always_inline, gnu::target("avx512f")]] inline Float16 alphaLanes(Int16 pixels) {
    return divideExact(__builtin_convertvector(channelOfPixel<3>(pixels), Float16), kAlphaScale);
}

// sourceLuminance() of four pixels.
[[gnu::always_inline, gnu::target("avx512f")]] inline Float16 luminanceLanes(Int16 pixels) {
    const Int16 sum = channelOfPixel<0>(pixels) + channelOfPixel<1>(pixels) + channelOfPixel<2>(pixels);
    return divideExact(__builtin_convertvector(sum, Float16), 3.0f * kColourScale);
}

}  // namespace mrv::blend
