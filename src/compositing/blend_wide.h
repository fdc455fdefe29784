// Helpers of the wide copies of the compositing loops (the view and the
// blend kernel): a block of pixels with one channel per vector, sixteen on
// AVX-512 (namespace w16) and eight on AVX2 (namespace w8), and the
// four-pixel vectors of blend_math.h. Both namespaces offer the same names,
// so the loops built on them are one source compiled once per instruction
// set (the .inc files included in each namespace with MRV_WIDE_TARGET set).
// Only functions built for a namespace's instructions may call its helpers.
#pragma once

// GCC 12's AVX-512 intrinsics start some results (the gathers among them)
// from a self-initialised "undefined" vector, which its flow analysis then
// reports as maybe uninitialised wherever they are inlined. The warning
// points into the intrinsics' own lines, so it is silenced for those only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <cstdint>

#include "compositing/blend_math.h"

// GCC inlines these helpers, and the generic vector helpers of
// blend_math.h, into the wide loops that call them; clang refuses 256- and
// 512-bit vector values in any function not itself built for AVX or
// AVX-512, so a clang build (the fuzzing build) keeps to the plain loops.
#if defined(__clang__)
#define MRV_WIDE_AVX2 0
#define MRV_WIDE_AVX512 0
#else
#define MRV_WIDE_AVX2 1
#define MRV_WIDE_AVX512 1
#endif

namespace mrv::blend {

typedef uint16_t U16x16 __attribute__((vector_size(32)));
typedef uint32_t UInt16 __attribute__((vector_size(64)));

// ---- A block of pixels, one channel per vector --------------------------
// The loops that take a block of pixels a step keep each channel in a vector
// of its own (lane k is pixel k), so that every instruction of the formula
// table works on a whole block instead of four pixels and no lane is spent on
// alphas. Pixels are split into channels as they are loaded and interleaved
// again as they are stored.
//
// divideExact: x / d for the divisors below, as the product with the rounded
// reciprocal corrected once by a fused multiply-add: the divider is the
// bottleneck of the wide loops and this takes it out. For d = 65535 the
// result equals the quotient for every float; for d = 65280 for every float
// from 1e-30 up to 65536 (the products of a 16-bit channel and an alpha are
// 0 or at least 1/65535); for d = 3 * 65280 for every integer sum of three
// channels. All three were checked against the division exhaustively; the
// check is per lane, so it holds for any vector width using the same three
// operations.

#define MRV_AVX2_TARGET "avx2,fma"
#define MRV_AVX512_TARGET "avx512f,avx512bw,avx512dq,avx512vl"

#if MRV_WIDE_AVX2
// ---- Eight pixels per block (AVX2 with FMA) -----------------------------
namespace w8 {

typedef float FloatV __attribute__((vector_size(32)));
typedef int32_t IntV __attribute__((vector_size(32)));
typedef uint32_t UIntV __attribute__((vector_size(32)));

// Eight RGBA64 pixels as four channels of 32-bit lanes.
struct PixelPlanes {
    IntV r, g, b, a;
};

constexpr int32_t kBlockPixels = 8;
constexpr IntV kLaneIndex{0, 1, 2, 3, 4, 5, 6, 7};

[[gnu::always_inline, gnu::target(MRV_AVX2_TARGET)]] inline FloatV divideExact(FloatV x, float d) {
    const __m256 X = reinterpret_cast<__m256>(x);
    const __m256 y = _mm256_set1_ps(1.0f / d);
    const __m256 q = _mm256_mul_ps(X, y);
    const __m256 r = _mm256_fnmadd_ps(q, _mm256_set1_ps(d), X);
    return reinterpret_cast<FloatV>(_mm256_fmadd_ps(r, y, q));
}

// True when any lane of m is set.
[[gnu::always_inline, gnu::target(MRV_AVX2_TARGET)]] inline bool anyLaneSet(IntV m) {
    const __m256i v = reinterpret_cast<__m256i>(m);
    return !_mm256_testz_si256(v, v);
}

// The 32-bit words of the first n (0..8) pixels: each pixel is two words,
// and the first vector holds pixels 0..3.
[[gnu::always_inline, gnu::target(MRV_AVX2_TARGET)]] inline __m256i wordsOfPixels(int32_t n, int32_t firstPixel) {
    const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(2 * (n - firstPixel)), index);
}

// The first n (1..8) pixels at p, split into channels; lanes from n on are
// 0 and nothing past pixel n is read.
[[gnu::always_inline, gnu::target(MRV_AVX2_TARGET)]] inline PixelPlanes loadPlanes(const uint16_t* p, int32_t n) {
    __m256i v0, v1;
    if (n >= kBlockPixels) {
        v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16));
    } else {
        const int* words = reinterpret_cast<const int*>(p);
        v0 = _mm256_maskload_epi32(words, wordsOfPixels(n, 0));
        v1 = _mm256_maskload_epi32(words + 8, wordsOfPixels(n, 4));
    }
    // The red-green words (low half of each pixel) and the blue-alpha words
    // of all eight pixels, in the order 0 1 4 5 | 2 3 6 7, then put in
    // order by swapping the middle 64-bit quarters.
    const __m256 f0 = _mm256_castsi256_ps(v0), f1 = _mm256_castsi256_ps(v1);
    const __m256i rg = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(f0, f1, 0x88)), 0xD8);
    const __m256i ba = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(f0, f1, 0xDD)), 0xD8);
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    PixelPlanes out;
    out.r = reinterpret_cast<IntV>(_mm256_and_si256(rg, low));
    out.g = reinterpret_cast<IntV>(_mm256_srli_epi32(rg, 16));
    out.b = reinterpret_cast<IntV>(_mm256_and_si256(ba, low));
    out.a = reinterpret_cast<IntV>(_mm256_srli_epi32(ba, 16));
    return out;
}

// The first n (1..8) pixels of v stored at p as 16-bit RGBA (each lane's
// low 16 bits); nothing past pixel n is written.
[[gnu::always_inline, gnu::target(MRV_AVX2_TARGET)]] inline void storePlanes(uint16_t* p, const PixelPlanes& v,
                                                                             int32_t n) {
    // Red-green and blue-alpha words in the order 0 1 4 5 | 2 3 6 7, so that
    // interleaving them within each 128-bit half gives pixels 0..3 and 4..7.
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const __m256i rg = _mm256_permute4x64_epi64(
        _mm256_or_si256(_mm256_and_si256(reinterpret_cast<__m256i>(v.r), low),
                        _mm256_slli_epi32(reinterpret_cast<__m256i>(v.g), 16)),
        0xD8);
    const __m256i ba = _mm256_permute4x64_epi64(
        _mm256_or_si256(_mm256_and_si256(reinterpret_cast<__m256i>(v.b), low),
                        _mm256_slli_epi32(reinterpret_cast<__m256i>(v.a), 16)),
        0xD8);
    const __m256i v0 = _mm256_unpacklo_epi32(rg, ba);
    const __m256i v1 = _mm256_unpackhi_epi32(rg, ba);
    if (n >= kBlockPixels) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 16), v1);
    } else {
        int* words = reinterpret_cast<int*>(p);
        _mm256_maskstore_epi32(words, wordsOfPixels(n, 0), v0);
        _mm256_maskstore_epi32(words + 8, wordsOfPixels(n, 4), v1);
    }
}

#define MRV_WIDE_TARGET MRV_AVX2_TARGET
#include "compositing/wide_planes.inc"
#undef MRV_WIDE_TARGET

}  // namespace w8
#endif  // MRV_WIDE_AVX2

#if MRV_WIDE_AVX512
// ---- Sixteen pixels per block (AVX-512) ---------------------------------
namespace w16 {

typedef float FloatV __attribute__((vector_size(64)));
typedef int32_t IntV __attribute__((vector_size(64)));
typedef uint32_t UIntV __attribute__((vector_size(64)));

// Sixteen RGBA64 pixels as four channels of 32-bit lanes.
struct PixelPlanes {
    IntV r, g, b, a;
};

constexpr int32_t kBlockPixels = 16;
constexpr IntV kLaneIndex{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

[[gnu::always_inline, gnu::target(MRV_AVX512_TARGET)]] inline FloatV divideExact(FloatV x, float d) {
    const __m512 X = reinterpret_cast<__m512>(x);
    const __m512 y = _mm512_set1_ps(1.0f / d);
    const __m512 q = _mm512_mul_ps(X, y);
    const __m512 r = _mm512_fnmadd_ps(q, _mm512_set1_ps(d), X);
    return reinterpret_cast<FloatV>(_mm512_fmadd_ps(r, y, q));
}

// True when any lane of m is set, through a mask register.
[[gnu::always_inline, gnu::target(MRV_AVX512_TARGET)]] inline bool anyLaneSet(IntV m) {
    const __m512i v = reinterpret_cast<__m512i>(m);
    return _mm512_test_epi32_mask(v, v) != 0;
}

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
[[gnu::always_inline, gnu::target(MRV_AVX512_TARGET)]] inline IntV widen(U16x16 v) {
    return reinterpret_cast<IntV>(_mm512_maskz_cvtepu16_epi32(0xFFFF, reinterpret_cast<__m256i>(v)));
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

#define MRV_WIDE_TARGET MRV_AVX512_TARGET
#include "compositing/wide_planes.inc"
#undef MRV_WIDE_TARGET

}  // namespace w16
#endif  // MRV_WIDE_AVX512

}  // namespace mrv::blend
