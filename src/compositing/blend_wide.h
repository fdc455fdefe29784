// Helpers of the wide copies of the compositing loops (the view and the
// blend kernel): sixteen pixels with one channel per 512-bit vector, and the
// four-pixel vectors of blend_math.h. Only functions built for AVX-512 may
// call the 512-bit ones.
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

// The pixel each lane of a four-pixel vector belongs to.
constexpr Int16 kPixelOfLane{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};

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

#if MRV_WIDE_AVX512
// ---- Sixteen pixels, one channel per vector ----------------------------
// The loops that take sixteen pixels a step keep each channel in a vector of
// its own (lane k is pixel k), so that every instruction of the formula
// table works on sixteen pixels instead of four and no lane is spent on
// alphas. Pixels are split into channels as they are loaded and interleaved
// again as they are stored.

#define MRV_AVX512_TARGET "avx512f,avx512bw,avx512dq,avx512vl"

// Sixteen RGBA64 pixels as four channels of 32-bit lanes.
struct PixelPlanes {
    Int16 r, g, b, a;
};

constexpr int32_t kBlockPixels = 16;
constexpr Int16 kLaneIndex{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// True when any lane of m is set, through a mask register.
[[gnu::always_inline, gnu::target(MRV_AVX512_TARGET)]] inline bool anyLaneSet(Int16 m) {
    const __m512i v = reinterpret_cast<__m512i>(m);
    return _mm512_test_epi32_mask(v, v) != 0;
}

// Every lane below n (0..16).
[[gnu::always_inline]] inline Int16 firstLanes(int32_t n) { return kLaneIndex < n; }

// Word indices that gather red and green (and blue and alpha) of sixteen
// interleaved pixels held in two vectors, and that interleave them again.
alignas(64) inline constexpr uint16_t kGatherRG[32] = {0,  4,  8,  12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60,
                                                       1,  5,  9,  13, 17, 21, 25, 29, 33, 37, 41, 45, 49, 53, 57, 61};
alignas(64) inline constexpr uint16_t kGatherBA[32] = {2,  6,  10, 14, 18, 22, 26, 30, 34, 38, 42, 46, 50, 54, 58, 62,
                                                       3,  7,  11, 15, 19, 23, 27, 31, 35, 39, 43, 47, 51, 55, 59, 63};
alignas(64) inline constexpr uint16_t kScatterLow[32] = {0, 16, 32, 48, 1, 17, 33, 49, 2, 18, 34, 50, 3, 19, 35, 51,
                                                         4, 20, 36, 52, 5, 21, 37, 53, 6, 22, 38, 54, 7, 23, 39, 55};
alignas(64) inline constexpr uint16_t kScatterHigh[32] = {8,  24, 40, 56, 9,  25, 41, 57, 10, 26, 42, 58, 11, 27, 43, 59,
                                                          12, 28, 44, 60, 13, 29, 45, 61, 14, 30, 46, 62, 15, 31, 47, 63};

typedef uint16_t U16x32 __attribute__((vector_size(64)));

[[gnu::always_inline]] inline U16x16 lowHalf(U16x32 v) {
    return __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
[[gnu::always_inline]] inline U16x16 highHalf(U16x32 v) {
    return __builtin_shufflevector(v, v, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
}
[[gnu::always_inline]] inline U16x32 joinHalves(U16x16 lo, U16x16 hi) {
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                   21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
}

// Sixteen 16-bit values zero-extended to 32-bit lanes in one instruction
// (the generic conversion is lowered in halves).
[[gnu::always_inline, gnu::target(MRV_AVX512_TARGET)]] inline Int16 widen(U16x16 v) {
    return reinterpret_cast<Int16>(_mm512_maskz_cvtepu16_epi32(0xFFFF, reinterpret_cast<__m256i>(v)));
}

// The first n (1..16) pixels at p, split into channels; lanes from n on are
// 0 and nothing past pixel n is read.
[[gnu::always_inline, gnu::target(MRV_AVX512_TARGET)]] inline PixelPlanes loadPlanes(const uint16_t* p, int32_t n) {
    __m512i v0, v1;
    if (n >= kBlockPixels) {
        v0 = _mm512_loadu_si512(p);
        v1 = _mm512_loadu_si512(p + 32);
    } else {
        const uint64_t words = (uint64_t{1} << (4 * n)) - 1;
        v0 = _mm512_maskz_loadu_epi16(static_cast<__mmask32>(words), p);
        v1 = _mm512_maskz_loadu_epi16(static_cast<__mmask32>(words >> 32), p + 32);
    }
    const U16x32 rg = reinterpret_cast<U16x32>(_mm512_permutex2var_epi16(v0, _mm512_load_si512(kGatherRG), v1));
    const U16x32 ba = reinterpret_cast<U16x32>(_mm512_permutex2var_epi16(v0, _mm512_load_si512(kGatherBA), v1));
    PixelPlanes out;
    out.r = widen(lowHalf(rg));
    out.g = widen(highHalf(rg));
    out.b = widen(lowHalf(ba));
    out.a = widen(highHalf(ba));
    return out;
}

// The first n (1..16) pixels of v stored at p as 16-bit RGBA (each lane's
// low 16 bits); nothing past pixel n is written.
[[gnu::always_inline, gnu::target(MRV_AVX512_TARGET)]] inline void storePlanes(uint16_t* p, const PixelPlanes& v,
                                                                               int32_t n) {
    const __m512i rg = reinterpret_cast<__m512i>(joinHalves(__builtin_convertvector(v.r, U16x16),
                                                             __builtin_convertvector(v.g, U16x16)));
    const __m512i ba = reinterpret_cast<__m512i>(joinHalves(__builtin_convertvector(v.b, U16x16),
                                                             __builtin_convertvector(v.a, U16x16)));
    const __m512i v0 = _mm512_permutex2var_epi16(rg, _mm512_load_si512(kScatterLow), ba);
    const __m512i v1 = _mm512_permutex2var_epi16(rg, _mm512_load_si512(kScatterHigh), ba);
    if (n >= kBlockPixels) {
        _mm512_storeu_si512(p, v0);
        _mm512_storeu_si512(p + 32, v1);
    } else {
        const uint64_t words = (uint64_t{1} << (4 * n)) - 1;
        _mm512_mask_storeu_epi16(p, static_cast<__mmask32>(words), v0);
        _mm512_mask_storeu_epi16(p + 32, static_cast<__mmask32>(words >> 32), v1);
    }
}

// applyLayerMask() on sixteen pixels, where `where` is set and the mask
// pixel's alpha is not 0.
[[gnu::always_inline, gnu::target(MRV_AVX512_TARGET)]] inline Int16 maskPlanes(Int16 sa, const PixelPlanes& M,
                                                                               Int16 where) {
    const UInt16 grey = reinterpret_cast<UInt16>(M.r + M.g + M.b) / 3u;
    const Int16 masked = reinterpret_cast<Int16>((grey * reinterpret_cast<UInt16>(sa)) >> 16);
    return (where & (M.a != 0)) ? masked : sa;
}

// premultiply() of one channel of sixteen pixels.
[[gnu::always_inline, gnu::target(MRV_AVX512_TARGET)]] inline Float16 premultiplyPlane(Float16 channel, Float16 alpha) {
    return divideExact(channel * alpha, kColourScale);
}

// sourceLuminance() of sixteen pixels.
[[gnu::always_inline, gnu::target(MRV_AVX512_TARGET)]] inline Float16 luminancePlanes(const PixelPlanes& P) {
    return divideExact(__builtin_convertvector(P.r + P.g + P.b, Float16), 3.0f * kColourScale);
}

[[gnu::always_inline]] inline Float16 toFloat(Int16 v) { return __builtin_convertvector(v, Float16); }

// The formula table on sixteen pixels: S and D the premultiplied channels,
// X the unclamped result per channel, Ra the unclamped result alpha. The
// operations are blendLanes' on every lane, Texturize's mean of the three
// destination channels included.
template <int32_t Mode>
[[gnu::always_inline, gnu::target(MRV_AVX512_TARGET)]] inline void blendPlanes(const Float16 (&S)[3],
                                                                               const Float16 (&D)[3], Float16 sa,
                                                                               Float16 da, Float16 lumS,
                                                                               Float16 (&X)[3], Float16& Ra) {
    if constexpr (Mode == kModeTexturize) {
        const Float16 Dc[3] = {D[0] / da, D[1] / da, D[2] / da};
        const Float16 sum = Dc[0] + Dc[1] + Dc[2];
        const Float16 m = sum / 3.0f + (lumS - 0.5f) * sa;
        Ra = da;
        for (int c = 0; c < 3; ++c) X[c] = Dc[c] + 1.75f * sa * (m - 0.5f);
    } else {
        for (int c = 0; c < 3; ++c) X[c] = blendLanes<Float16, true>(Mode, S[c], D[c], sa, da, lumS, Ra);
    }
}
#endif  // MRV_WIDE_AVX512

}  // namespace mrv::blend
