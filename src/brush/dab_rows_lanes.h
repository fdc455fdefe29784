// The lane code of the vector dab painters, shared by the AVX2 and AVX-512
// translation units. Each of them includes this file after its own
// `#pragma GCC target`, so that every helper here, comparisons included, is
// compiled for that instruction set (GCC would otherwise split vector
// comparisons of a helper built for the baseline into single lanes before
// inlining it). Everything here has internal linkage, so the two copies
// never meet; the including file brings the standard headers in first.
//
// Each dab row is painted in two passes: the coverage of every column
// first (shape sample, grit test, opacity, TextureMap, selection mask, solid
// mode), written to a small array, then the compositing of the target
// pixels, N at a time with one channel per vector. With the per-pixel
// variation a pass between them draws it for every covered column into
// planes (the varied colours themselves, or with pick-up each pixel's
// offset and lightness step). Every lane runs the
// integer operations of the scalar painter in the same order, with two
// exact replacements for its divisions:
//
// - x / 65535 for x up to 65535^2 is (x + 1 + (x >> 16)) >> 16, checked
//   against the division for every such x;
// - sum * 65535 / alpha (the division by the new alpha, sum and alpha both
//   below 65536 and sum <= alpha) takes a single-precision estimate, which
//   is within one of the quotient, and corrects it with the remainder;
//   checked against the division for every alpha and every sum up to twice
//   alpha (see wideDivideBy).
//
// In "Normal" the colour sum never exceeds the new alpha: with pD <= Da - 1
// and sC <= s - 1, sum <= (Da - 1)(65535 - s) / 65535 + s - 1 stays below
// NA + 1, and both are integers. "Multiply" clamps the quotient at 65535,
// which is exactly the case sum >= NA, and divides only below it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include <immintrin.h>

#include "brush/brush_state.h"
#include "brush/dab_job.h"

// The lane helpers pass vectors between functions that are always inlined
// into their callers: the ABI note does not apply (GCC reports it at the end
// of the file, so it stays off for the whole file).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace mrv::dabs {

namespace {


constexpr uint32_t kAlphaScaleShift = 7;    // alphaScale is 128 at full opacity
constexpr uint32_t kTextureNeutral = 255;   // a TextureMap byte that would leave coverage alone
constexpr uint32_t kBlobFaint = 8191;       // at or below this alpha a pixel is not part of the blob
constexpr uint32_t kBlobEraseFloor = 9215;  // erasing inside the blob never goes below this alpha

template <int N>
struct Lanes {
    typedef uint32_t U32 __attribute__((vector_size(4 * N)));
    typedef int32_t I32 __attribute__((vector_size(4 * N)));
    typedef float F32 __attribute__((vector_size(4 * N)));
    typedef uint16_t U16 __attribute__((vector_size(2 * N)));
    typedef uint8_t U8 __attribute__((vector_size(N)));
    typedef int8_t I8 __attribute__((vector_size(N)));
};

template <class T, class P>
[[gnu::always_inline]] inline T load(const P* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T, class P>
[[gnu::always_inline]] inline void store(P* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// True when any lane of a comparison mask is set: the halves are folded
// together down to one 64-bit word.
typedef int64_t I64x8 __attribute__((vector_size(64)));
typedef int64_t I64x4 __attribute__((vector_size(32)));
typedef int64_t I64x2 __attribute__((vector_size(16)));

[[gnu::always_inline]] inline bool anyWord(I64x4 w) {
    const I64x2 a = __builtin_shufflevector(w, w, 0, 1) | __builtin_shufflevector(w, w, 2, 3);
    return (a[0] | a[1]) != 0;
}

[[gnu::always_inline]] inline bool anyWord(I64x8 w) {
    return anyWord(__builtin_shufflevector(w, w, 0, 1, 2, 3) | __builtin_shufflevector(w, w, 4, 5, 6, 7));
}

template <int Bytes>
struct WordsOf {
    typedef int64_t T __attribute__((vector_size(Bytes)));
};

template <class V>
[[gnu::always_inline]] inline bool anyLane(V m) {
    return anyWord(reinterpret_cast<typename WordsOf<sizeof(V)>::T>(m));
}

// Pixels as pairs of 32-bit words (red | green << 16, blue | alpha << 16):
// the first and second words of N pixels held in two vectors, and back.
template <class V, std::size_t... I>
[[gnu::always_inline]] inline V evenWords(V a, V b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, (2 * I)...);
}

template <class V, std::size_t... I>
[[gnu::always_inline]] inline V oddWords(V a, V b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, (2 * I + 1)...);
}

template <int N, std::size_t... I>
[[gnu::always_inline]] inline typename Lanes<N>::U32 lowPairs(typename Lanes<N>::U32 a, typename Lanes<N>::U32 b,
                                                            std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, (I % 2 ? N + I / 2 : I / 2)...);
}

template <int N, std::size_t... I>
[[gnu::always_inline]] inline typename Lanes<N>::U32 highPairs(typename Lanes<N>::U32 a, typename Lanes<N>::U32 b,
                                                             std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, (I % 2 ? N + N / 2 + I / 2 : N / 2 + I / 2)...);
}

// N RGBA64 pixels as four channel vectors.
template <int N>
[[gnu::always_inline]] inline void loadPixels(const uint16_t* p, typename Lanes<N>::U32 ch[4]) {
    using U32 = typename Lanes<N>::U32;
    const U32 a = load<U32>(p), b = load<U32>(p + 2 * N);
    const U32 first = evenWords(a, b, std::make_index_sequence<N>());
    const U32 second = oddWords(a, b, std::make_index_sequence<N>());
    ch[0] = first & 0xFFFFu;
    ch[1] = first >> 16;
    ch[2] = second & 0xFFFFu;
    ch[3] = second >> 16;
}

// Four channel vectors (each lane below 65536) as N RGBA64 pixels.
template <int N>
[[gnu::always_inline]] inline void storePixels(uint16_t* p, const typename Lanes<N>::U32 ch[4]) {
    using U32 = typename Lanes<N>::U32;
    const U32 first = ch[0] | (ch[1] << 16), second = ch[2] | (ch[3] << 16);
    store(p, lowPairs<N>(first, second, std::make_index_sequence<N>()));
    store(p + 2 * N, highPairs<N>(first, second, std::make_index_sequence<N>()));
}

// Lane by lane: a where the mask is set, else b. Written with bitwise
// operations because GCC splits a vector ?: over lanes whose mask it did not
// compute itself.
template <class U, class M>
[[gnu::always_inline]] inline U pick(M mask, U a, U b) {
    const U m = reinterpret_cast<U>(mask);
    return (a & m) | (b & ~m);
}

template <class U>
[[gnu::always_inline]] inline U minLanes(U a, U b) {
    return pick(a < b, a, b);
}

// x / 65535 for 0 <= x <= 65535^2.
template <class U>
[[gnu::always_inline]] inline U div65535(U x) {
    return (x + 1u + (x >> 16)) >> 16;
}

// sum * 65535 / d for 0 <= sum <= 2d and 1 <= d <= 65535: the float
// estimate is within one of the quotient, the remainder decides which.
template <int N>
[[gnu::always_inline]] inline typename Lanes<N>::U32 divideBy(typename Lanes<N>::U32 sum, typename Lanes<N>::U32 d) {
    using I32 = typename Lanes<N>::I32;
    using U32 = typename Lanes<N>::U32;
    using F32 = typename Lanes<N>::F32;
    const F32 scale = 65535.0f / __builtin_convertvector(reinterpret_cast<I32>(d), F32);
    const I32 q0 = __builtin_convertvector(__builtin_convertvector(reinterpret_cast<I32>(sum), F32) * scale, I32);
    const I32 r = reinterpret_cast<I32>(sum * 65535u - reinterpret_cast<U32>(q0) * d);
    const I32 q = q0 - (r >= reinterpret_cast<I32>(d)) + (r < 0);  // comparisons give -1 where true
    return reinterpret_cast<U32>(q);
}

// Per-dab values of the compositing pass.
struct Setup {
    uint32_t colour[7];  // the dab colour (without pick-up), then the full-coverage colour
    bool fullCoverOn;  // "Normal" with an opaque dab colour: full coverage over alpha gives fullCoverPixel
    bool plainWrite;   // colour and alpha written as composited
    bool writeColour, writeAlpha, lockBlob;
    uint32_t alphaLevel;  // 0: the composited alpha
    bool remix;
    uint32_t blendStrength, blendInverse;
};

// The BlendBuffer pixels after the remix: where a lane has coverage, its
// picked-up colour c mixed with the target d as the compositing saw it
// (nothing over a transparent pixel); elsewhere c as it was.
template <int N>
[[gnu::always_inline]] inline void remixLanes(const Setup& k, const typename Lanes<N>::U32 d[4],
                                              const typename Lanes<N>::U32 c[4], typename Lanes<N>::I32 active,
                                              typename Lanes<N>::U32 r[4]) {
    using U32 = typename Lanes<N>::U32;
    using I32 = typename Lanes<N>::I32;
    const U32 zero{};
    const U32 full = zero + 65535u;
    const U32 da = d[3];
    const I32 empty = da == 0;
    U32 seen[3];
    for (int q = 0; q < 3; ++q) seen[q] = pick(empty, zero, d[q]);
    const U32 bi = zero + k.blendInverse, bs = zero + k.blendStrength;
    const I32 clear = c[3] == 0;
    for (int q = 0; q < 3; ++q) {
        const U32 mixed = minLanes(((bi * seen[q] + bs * c[q]) >> 8) + 1u, full);
        r[q] = pick(active, pick(clear, seen[q], pick(empty, c[q], mixed)), c[q]);
    }
    const U32 mixedA = minLanes((bi * da + bs * c[3]) >> 8, full);
    const U32 remixedA =
        pick(clear, minLanes((bi * da) >> 8, full), pick(empty, minLanes((bs * c[3]) >> 8, full), mixedA));
    r[3] = pick(active, remixedA, c[3]);
}

// The per-pixel variation (defined with the row pass that draws it).
struct VarySetup;
template <int N>
struct LaneVary;
template <int N>
[[gnu::always_inline]] inline void applyVary(const LaneVary<N>& a, const VarySetup& w, int count,
                                             typename Lanes<N>::U32 c[4]);

// Composites one block of N pixels (out: N RGBA64 pixels; blend: the N
// BlendBuffer pixels they sample when picking up; colour: without pick-up,
// the channels of each pixel's colour, or null for the dab colour) with
// coverage v. A lane
// with no coverage leaves its pixel and its BlendBuffer pixel as they were.
// kErase: the eraser, which thins alpha by the coverage and writes alpha
// only (picked-up paint in "Normal" still mixes its alpha in first).
// pickVary: with pick-up, the per-pixel variation of the picked-up colours
// (none on uncovered lanes), or null.
template <int N, bool kPickup, bool kMultiply, bool kErase>
[[gnu::always_inline]] inline void compositeBlock(const Setup& k, uint16_t* out, typename Lanes<N>::U32 v,
                                                  uint16_t* blend, const typename Lanes<N>::U32* colour = nullptr,
                                                  const LaneVary<N>* pickVary = nullptr,
                                                  const VarySetup* varySetup = nullptr) {
    using U32 = typename Lanes<N>::U32;
    using I32 = typename Lanes<N>::I32;
    const U32 zero{};
    const U32 full = zero + 65535u;
    U32 d[4];
    loadPixels<N>(out, d);
    const U32 da = d[3];
    const I32 active = v != 0;
    const I32 empty = da == 0;

    if (!kPickup && !kMultiply && !kErase && k.fullCoverOn && k.plainWrite) {
        // The inside of a hard dab: each pixel is untouched or takes the
        // fixed full-coverage colour; over a transparent pixel it takes the
        // dab colour as it is, with alpha 65535 * alpha >> 16 (the general
        // path below gives the same). Without that second case a hard dab on
        // fresh canvas left this path at every block.
        const I32 covered = v == full;
        if (!anyLane(active & ~covered)) {
            const U32 alphaOverEmpty = ((zero + k.colour[3]) * full) >> 16;
            U32 o[4];
            for (int q = 0; q < 3; ++q)
                o[q] = pick(covered, pick(empty, zero + k.colour[q], zero + k.colour[q + 4]), d[q]);
            o[3] = pick(covered, pick(empty, alphaOverEmpty, full), da);
            storePixels<N>(out, o);
            return;
        }
    }

    U32 c[4] = {};
    if constexpr (kPickup) {
        loadPixels<N>(blend, c);
        if (pickVary) applyVary<N>(*pickVary, *varySetup, 3, c);  // red, green and blue only
    } else if (colour) {
        for (int q = 0; q < 4; ++q) c[q] = colour[q];  // a colour per pixel (the per-pixel variation)
    } else {
        for (int q = 0; q < 4; ++q) c[q] = zero + k.colour[q];
    }

    U32 n[3];
    U32 na;
    if (kPickup && !kMultiply) {
        // Picked-up paint mixes by the coverage and its complement.
        const U32 w = 65536u - v;
        na = (((w * da) >> 8) + ((v * c[3]) >> 8)) >> 8;
        const I32 clear = c[3] == 0;
        for (int q = 0; q < 3; ++q) n[q] = pick(clear, d[q], (((w * d[q]) >> 8) + ((v * c[q]) >> 8)) >> 8);
    } else if constexpr (kErase) {
        na = ((65535u - v) * da) >> 16;
        for (int q = 0; q < 3; ++q) n[q] = d[q];  // not written: the eraser keeps colour
    } else {
        const U32 s = div65535(v * c[3]);
        na = div65535((65535u - da) * s) + da;
        // Lanes over transparent pixels are replaced below; dividing them
        // by 65535 keeps every estimate in range.
        const U32 divisor = pick(empty, full, na);
        // Over an opaque pixel the new alpha is 65535 and the division by it
        // gives the sum back, so a block whose covered pixels are all opaque
        // (the inside of a stroke painted over) leaves it out.
        const bool opaque = !anyLane(active & (da != full));
        for (int q = 0; q < 3; ++q) {
            const U32 pD = (d[q] * da) >> 16;
            const U32 sC = (s * c[q]) >> 16;
            if constexpr (kMultiply) {
                const U32 sum = div65535((65535u - s) * pD) + div65535((65535u - da) * sC) + div65535(pD * sC);
                n[q] = opaque ? minLanes(sum, full) : pick(sum >= na, full, divideBy<N>(minLanes(sum, na), divisor));
            } else {
                const U32 sum = div65535(pD * (65535u - s)) + sC;
                n[q] = opaque ? sum : divideBy<N>(sum, divisor);
            }
        }
    }
    // Over a transparent pixel the paint is taken as it is.
    na = pick(empty, (v * c[3]) >> 16, na);
    for (int q = 0; q < 3; ++q) n[q] = pick(empty, c[q], n[q]);

    if constexpr (kPickup) {
        if (k.remix) {
            U32 r[4];
            remixLanes<N>(k, d, c, active, r);
            storePixels<N>(blend, r);
        }
    }

    if constexpr (kErase) {
        // Alpha only, whatever the locks on colour and alpha say; with the
        // blob lock the faint pixels outside the blob are spared and the
        // blob itself is never thinned below a floor.
        I32 writeAlpha = active;
        U32 alpha = na;
        if (k.lockBlob) {
            writeAlpha &= da > kBlobFaint;
            alpha = pick(na < kBlobEraseFloor, zero + kBlobEraseFloor, na);
        }
        U32 o[4];
        for (int q = 0; q < 3; ++q) o[q] = d[q];
        o[3] = pick(writeAlpha, alpha, da);
        storePixels<N>(out, o);
        return;
    }

    // What the pixel is written with: colour unless locked, alpha where it
    // may change (not over faint pixels with the blob lock), at the fixed
    // level when one is set.
    const I32 writeColour = k.writeColour ? active : I32{};
    I32 writeAlpha = k.writeAlpha ? active : I32{};
    if (k.lockBlob) writeAlpha &= (da > kBlobFaint) & (na > kBlobFaint);
    const U32 alpha = k.alphaLevel > 0 ? zero + k.alphaLevel : na;
    U32 o[4];
    for (int q = 0; q < 3; ++q) o[q] = pick(writeColour, n[q], d[q]);
    o[3] = pick(writeAlpha, alpha, da);
    storePixels<N>(out, o);
}

// The lanes moved up by S: lane i takes lane i - S, the first S lanes take
// the lanes of fill.
template <int N, std::size_t S, std::size_t... I>
[[gnu::always_inline]] inline typename Lanes<N>::I32 shiftLanes(typename Lanes<N>::I32 a, typename Lanes<N>::I32 fill,
                                                               std::index_sequence<I...>) {
    return __builtin_shufflevector(a, fill, (I >= S ? I - S : N + I)...);
}

// For each lane, the nearest earlier lane that holds its index, or -1. The
// shifts run from the farthest to the nearest so that the nearest match is
// the one left; the fill value -N - 1 is below every index passed in.
template <int N, std::size_t... S>
[[gnu::always_inline]] inline typename Lanes<N>::I32 previousRepeat(typename Lanes<N>::I32 index,
                                                                   typename Lanes<N>::I32 lane,
                                                                   std::index_sequence<S...>) {
    using I32 = typename Lanes<N>::I32;
    const I32 none = I32{} - (N + 1);
    I32 previous = I32{} - 1;
    ((previous = pick(index == shiftLanes<N, N - 1 - S>(index, none, std::make_index_sequence<N>()),
                      lane - static_cast<int32_t>(N - 1 - S), previous)),
     ...);
    return previous;
}

template <std::size_t... I>
[[gnu::always_inline]] inline auto laneNumbers(std::index_sequence<I...>) {
    return typename Lanes<sizeof...(I)>::I32{static_cast<int32_t>(I)...};
}

// One bit per lane of a comparison mask, lane 0 lowest.
template <class V>
[[gnu::always_inline]] inline uint32_t laneBits(V m) {
    if constexpr (sizeof(V) == 32) {
        return static_cast<uint32_t>(_mm256_movemask_ps(reinterpret_cast<__m256>(m)));
    } else {
        return _mm512_movepi32_mask(reinterpret_cast<__m512i>(m));
    }
}

// The first and the last eight of sixteen 32-bit lanes.
typedef int32_t I32x16 __attribute__((vector_size(64)));
[[gnu::always_inline]] inline __m256i lowHalf(I32x16 a) {
    return reinterpret_cast<__m256i>(__builtin_shufflevector(a, a, 0, 1, 2, 3, 4, 5, 6, 7));
}
[[gnu::always_inline]] inline __m256i highHalf(I32x16 a) {
    return reinterpret_cast<__m256i>(__builtin_shufflevector(a, a, 8, 9, 10, 11, 12, 13, 14, 15));
}

// The RGBA64 pixels at the given pixel indices of base, in lane order, to
// dst (N pixels, aligned).
template <int N>
[[gnu::always_inline]] inline void gatherPixels(const uint16_t* base, typename Lanes<N>::I32 index, uint16_t* dst) {
    const auto* words = reinterpret_cast<const long long*>(base);
    if constexpr (N == 8) {
        const __m256i i = reinterpret_cast<__m256i>(index);
        _mm256_store_si256(reinterpret_cast<__m256i*>(dst),
                           _mm256_i32gather_epi64(words, _mm256_castsi256_si128(i), 8));
        _mm256_store_si256(reinterpret_cast<__m256i*>(dst + 16),
                           _mm256_i32gather_epi64(words, _mm256_extracti128_si256(i, 1), 8));
    } else {
        // (The masked forms: the plain ones start from an undefined vector,
        // which GCC 12 reports as uninitialised.)
        _mm512_store_si512(dst, _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), 0xFF, lowHalf(index), words, 8));
        _mm512_store_si512(dst + 32,
                           _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), 0xFF, highHalf(index), words, 8));
    }
}

// The per-pixel variation drawn a block at a time: the k-th covered pixel
// of a row takes the k-th byte of each stream, as in pixel order, so a
// block takes the next popcount bytes and spreads them over its covered
// lanes. The colours are kept as channel vectors, never packed to pixels.
//
// u mod range for a byte u: q = (u * m) >> 16 with m = 65536 / range + 1 is
// the quotient for every u below 256 and every range from 2 to 255 (the
// error u * (m - 65536 / range) / 65536 stays below 1 / range); range 1
// gives 0 and a range past 255 leaves u as it is. Both multiplications fit
// 16-bit lanes.
struct ModSetup {
    uint32_t mul, range, mask;
};

inline ModSetup modSetupFor(int32_t range) {
    constexpr int32_t kByteValues = 256;
    if (range <= 1) return {0, 0, 0};
    if (range >= kByteValues) return {0, 0, ~0u};
    return {static_cast<uint32_t>(65536 / range + 1), static_cast<uint32_t>(range), ~0u};
}

// Per-dab values of the variation.
//
// Colour: the offset (range with its lowest bit cleared) * 128 - 256 * d
// is added to each channel and clamped. From a base of 131071 on, every
// offset is above 65535 and takes every channel to 65535 whatever d is, so
// the base is held there and the sums fit 32-bit lanes.
//
// Lightness: with d = u mod range and h = range >> 1, f = (128 - h + d) / 256
// makes k = |d - h| / 128 and the channel ch + (65535 - ch) * k towards white
// (d > h) or ch - ch * k towards black. Every one of those values is a
// multiple of 1 / 128 below 2^25, exact in double, so the truncated result is
// the integer ch + (((65535 - ch) * e) >> 7) or ch + ((-ch * e) >> 7) with
// e = |d - h| (an arithmetic shift floors, which truncates the non-negative
// value). From e = 128 on the channel is white or black, as the clamp of the
// double leaves it, so e is held at 128 and the products fit 32-bit lanes.
struct VarySetup {
    bool colour, lum;
    ModSetup colourMod, lumMod;
    int32_t colourBase;
    int32_t lumHalf;
};

constexpr int64_t kMaxColourBase = 131071;
constexpr int32_t kLumSteps = 128;

inline VarySetup varySetupFor(const DabJob& j) {
    VarySetup w{};
    w.colour = j.colourVary.on();
    w.lum = j.lumVary.on();
    if (w.colour) {
        const int32_t range = j.colourOffsets->range;
        w.colourMod = modSetupFor(range);
        const int64_t base = static_cast<int64_t>(range & ~1) * 128;
        w.colourBase = static_cast<int32_t>(base < kMaxColourBase ? base : kMaxColourBase);
    }
    if (w.lum) {
        const int32_t range = j.lumFactors->range;
        w.lumMod = modSetupFor(range);
        w.lumHalf = range >> 1;
    }
    return w;
}

// Ranks of the covered lanes of eight: byte i of entry m is the number of
// set bits of m below bit i, the draw lane i takes.
struct ExpandRanks {
    uint64_t lanes[256];
};

constexpr ExpandRanks makeExpandRanks() {
    ExpandRanks r{};
    for (uint32_t m = 0; m < 256; ++m) {
        uint64_t ranks = 0;
        uint64_t rank = 0;
        for (uint32_t i = 0; i < 8; ++i) {
            if ((m >> i) & 1u) ranks |= rank++ << (8 * i);
        }
        r.lanes[m] = ranks;
    }
    return r;
}

constexpr ExpandRanks kExpandRanks = makeExpandRanks();

// The bytes of a variation stream as a row pass reads them: a cursor kept
// in a register for the row, and the end of the array.
struct ByteCursor {
    const uint8_t* at;
    const uint8_t* end;
};

inline ByteCursor cursorOf(const VaryStream& s) {
    if (!s.on()) return {nullptr, nullptr};
    return {s.cursor(), s.cursor() + s.left()};
}

// The next draws bytes of a stream spread over the covered lanes (bits);
// the other lanes take some byte of the stream or 0.
template <int N>
[[gnu::always_inline]] inline typename Lanes<N>::U32 drawBytes(ByteCursor& s, uint32_t bits, int32_t draws) {
    using U32 = typename Lanes<N>::U32;
    U32 u;
    if constexpr (N == 8) {
        // Eight bytes are read at once; near the end of the array the
        // ones left are copied out first.
        const uint8_t* src = s.at;
        uint8_t spare[8] = {};
        const std::ptrdiff_t left = s.end - s.at;
        if (left < 8) {
            if (left > 0) std::memcpy(spare, src, static_cast<std::size_t>(left));
            src = spare;
        }
        uint64_t raw;
        std::memcpy(&raw, src, sizeof raw);
        const __m256i bytes = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(raw)));
        const __m256i ranks = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(kExpandRanks.lanes[bits])));
        u = reinterpret_cast<U32>(_mm256_permutevar8x32_epi32(bytes, ranks));
    } else {
        const __m128i bytes = _mm_maskz_loadu_epi8(static_cast<__mmask16>((1u << draws) - 1), s.at);
        // (The masked forms here: the plain ones start from an undefined
        // vector, which GCC 12 reports as uninitialised.)
        const __m512i words = _mm512_maskz_cvtepu8_epi32(static_cast<__mmask16>(0xFFFF), bytes);
        u = reinterpret_cast<U32>(_mm512_maskz_expand_epi32(static_cast<__mmask16>(bits), words));
    }
    s.at += draws;
    return u;
}

// u mod range for bytes u, lane by lane (see ModSetup).
template <int N>
[[gnu::always_inline]] inline typename Lanes<N>::U32 modLanes(typename Lanes<N>::U32 u, const ModSetup& m) {
    using U32 = typename Lanes<N>::U32;
    const U32 mul = U32{} + m.mul, range = U32{} + m.range;
    U32 t;
    if constexpr (N == 8) {
        const __m256i q = _mm256_mulhi_epu16(reinterpret_cast<__m256i>(u), reinterpret_cast<__m256i>(mul));
        t = reinterpret_cast<U32>(_mm256_mullo_epi16(q, reinterpret_cast<__m256i>(range)));
    } else {
        const __m512i q = _mm512_mulhi_epu16(reinterpret_cast<__m512i>(u), reinterpret_cast<__m512i>(mul));
        t = reinterpret_cast<U32>(_mm512_mullo_epi16(q, reinterpret_cast<__m512i>(range)));
    }
    return (u - t) & m.mask;
}

// Each lane held to 0..65535.
template <int N>
[[gnu::always_inline]] inline typename Lanes<N>::U32 clampLanes(typename Lanes<N>::I32 x) {
    using U32 = typename Lanes<N>::U32;
    if constexpr (N == 8) {
        const __m256i low = _mm256_max_epi32(reinterpret_cast<__m256i>(x), _mm256_setzero_si256());
        return reinterpret_cast<U32>(_mm256_min_epi32(low, _mm256_set1_epi32(kChannelMax)));
    } else {
        const __mmask16 all = 0xFFFF;
        const __m512i low = _mm512_maskz_max_epi32(all, reinterpret_cast<__m512i>(x), _mm512_setzero_si512());
        return reinterpret_cast<U32>(_mm512_maskz_min_epi32(all, low, _mm512_set1_epi32(kChannelMax)));
    }
}

// Room for the colour channels of a row with the per-pixel variation: one
// plane of 32-bit lanes per channel, whole blocks past the last column.
constexpr int32_t kColourPlane = (kDabScaleTableSize + 16 + 15) / 16 * 16;

// The variation of each lane of a block as the row pass draws it: the
// colour offset, and the lightness step e (0..128) with its direction in
// the sign (positive: towards white).
template <int N>
struct LaneVary {
    typename Lanes<N>::I32 offset, step;
};

template <int N>
[[gnu::always_inline]] inline LaneVary<N> drawVary(ByteCursor& colourBytes, ByteCursor& lumBytes, const VarySetup& w,
                                                   uint32_t bits, int32_t draws) {
    using U32 = typename Lanes<N>::U32;
    using I32 = typename Lanes<N>::I32;
    LaneVary<N> r{};
    if (w.colour) {
        const U32 d = modLanes<N>(drawBytes<N>(colourBytes, bits, draws), w.colourMod);
        r.offset = w.colourBase - reinterpret_cast<I32>(d << 8);
    }
    if (w.lum) {
        const U32 d = modLanes<N>(drawBytes<N>(lumBytes, bits, draws), w.lumMod);
        const I32 t = reinterpret_cast<I32>(d) - w.lumHalf;
        const I32 lighter = t > 0;
        const I32 distance = pick(lighter, t, -t);
        const I32 e = pick(distance > kLumSteps, I32{} + kLumSteps, distance);
        r.step = pick(lighter, e, -e);
    }
    return r;
}

// The colour variation on channels 0..count-1, then the lightness
// variation on red, green and blue.
template <int N>
[[gnu::always_inline]] inline void applyVary(const LaneVary<N>& a, const VarySetup& w, int count,
                                             typename Lanes<N>::U32 c[4]) {
    using U32 = typename Lanes<N>::U32;
    using I32 = typename Lanes<N>::I32;
    if (w.colour) {
        for (int q = 0; q < count; ++q) c[q] = clampLanes<N>(reinterpret_cast<I32>(c[q]) + a.offset);
    }
    if (w.lum) {
        const I32 lighter = a.step > 0;
        const I32 e = pick(lighter, a.step, -a.step);
        for (int q = 0; q < 3; ++q) {
            const I32 ch = reinterpret_cast<I32>(c[q]);
            const I32 product = pick(lighter, kChannelMax - ch, ch) * e;
            c[q] = reinterpret_cast<U32>(ch + (pick(lighter, product, -product) >> 7));
        }
    }
}

// The per-pixel variation of a row, a block at a time, done for the whole
// row before the compositing so that the long chain from a draw to a colour
// does not add to the compositing's own. Blocks without coverage take no
// draws and are left unset (the compositing pass skips them).
//
// Without pick-up the colours themselves go to the planes: the dab colour
// with the colour variation on all four channels and the lightness
// variation on red, green and blue. (The eraser needs them too: over a
// transparent pixel it leaves the varied alpha.) With pick-up the colour is
// only known in the compositing, so planes 0 and 1 take each lane's offset
// and lightness step, none for uncovered lanes, which must keep their
// pick-up pixel as it is.
template <int N, bool kPickup>
[[gnu::always_inline]] inline void varyRow(DabJob& j, const VarySetup& w, const uint32_t* cover, int32_t columns,
                                           uint32_t* planes) {
    using U32 = typename Lanes<N>::U32;
    using I32 = typename Lanes<N>::I32;
    ByteCursor colourBytes = cursorOf(j.colourVary), lumBytes = cursorOf(j.lumVary);
    const uint8_t* const colourStart = colourBytes.at;
    const uint8_t* const lumStart = lumBytes.at;
    U32 dab[4];
    for (int q = 0; q < 4; ++q) dab[q] = U32{} + static_cast<uint32_t>(j.dab[q]);
    for (int32_t i = 0; i < columns; i += N) {
        const I32 covered = load<U32>(cover + i) != 0;
        const uint32_t bits = laneBits(covered);
        if (bits == 0) continue;
        const LaneVary<N> a = drawVary<N>(colourBytes, lumBytes, w, bits, __builtin_popcount(bits));
        if constexpr (kPickup) {
            store(planes + i, pick(covered, a.offset, I32{}));
            store(planes + kColourPlane + i, pick(covered, a.step, I32{}));
        } else {
            U32 c[4] = {dab[0], dab[1], dab[2], dab[3]};
            applyVary<N>(a, w, 4, c);
            for (int q = 0; q < 4; ++q) store(planes + q * kColourPlane + i, c[q]);
        }
    }
    if (w.colour) j.colourVary.skip(static_cast<int32_t>(colourBytes.at - colourStart));
    if (w.lum) j.lumVary.skip(static_cast<int32_t>(lumBytes.at - lumStart));
}

// The pixels of src (N pixels, aligned) back to base at the given pixel
// indices, for the lanes set in bits. Lanes are written in lane order (the
// AVX-512 scatter orders writes to one address from the lowest lane up), so
// where lanes share an index the highest one's pixel stays.
template <int N>
[[gnu::always_inline]] inline void scatterPixels(uint16_t* base, typename Lanes<N>::I32 index, const uint16_t* src,
                                                 uint32_t bits) {
    if constexpr (N == 8) {
        for (; bits != 0; bits &= bits - 1) {
            const int q = __builtin_ctz(bits);
            std::memcpy(base + static_cast<int64_t>(index[q]) * 4, src + 4 * q, 8);
        }
    } else {
        _mm512_mask_i32scatter_epi64(base, static_cast<__mmask8>(bits), lowHalf(index), _mm512_load_si512(src), 8);
        _mm512_mask_i32scatter_epi64(base, static_cast<__mmask8>(bits >> 8), highHalf(index),
                                     _mm512_load_si512(src + 32), 8);
    }
}

// Picked-up "Normal" paint in whole pixels (AVX-512): eight RGBA64 pixels to
// a vector of 32 channels in the order they lie in memory, so that the
// gathered BlendBuffer pixels, the target and the remix need no reordering
// into channel vectors, and each product of two channels takes one 16-bit
// multiply for its low half and one for its high half (a 32-bit product
// took two operations for half as many lanes). The arithmetic is that of
// compositeBlock and remixLanes, each shifted sum rebuilt exactly from the
// halves of its products (x >> 8 = hi(x) * 256 + (lo(x) >> 8)):
//
// - (((w * d) >> 8) + ((v * c) >> 8)) >> 8 with w = 65536 - v is
//   hi(w d) + hi(v c) + (((lo(w d) >> 8) + (lo(v c) >> 8)) >> 8), at most
//   65535 since w + v = 65536. w wraps to 0 where v is 0, a pixel that is
//   not written. Coverage never passes 65535 (alphaScale is at most 128).
// - (bi * s + bs * c) >> 8 with bi and bs at most 32768 is
//   hi * 256 + (lo >> 8), lo the wrapped sum of the low halves and hi the
//   sum of the high halves plus the carry out of lo; it passes 65535
//   exactly when hi does 255.
constexpr __mmask32 kAlphaWords = 0x88888888u;  // the fourth channel of each pixel

// One bit per pixel: its alpha is 0.
[[gnu::always_inline]] inline __mmask8 clearPixels(__m512i x) {
    return _mm512_testn_epi64_mask(x, _mm512_set1_epi64(static_cast<int64_t>(0xFFFF000000000000u)));
}

// The colour channels of a, the alpha of b.
[[gnu::always_inline]] inline __m512i coloursWithAlpha(__m512i a, __m512i b) {
    return _mm512_mask_mov_epi16(a, kAlphaWords, b);
}

// The BlendBuffer pixels after the remix of picked-up pixels c over
// targets d (empty: the transparent targets).
template <int N>
[[gnu::always_inline]] inline __m512i remixPixels(__m512i c, __m512i d, __mmask8 empty, __m512i bi, __m512i bs) {
    const __m512i one = _mm512_set1_epi16(1);
    const __m512i seen = _mm512_maskz_mov_epi64(static_cast<__mmask8>(~empty), d);  // the target as the compositing saw it
    const __m512i plo = _mm512_mullo_epi16(bi, seen), phi = _mm512_mulhi_epu16(bi, seen);
    const __m512i qlo = _mm512_mullo_epi16(bs, c), qhi = _mm512_mulhi_epu16(bs, c);
    const __m512i lo = _mm512_add_epi16(plo, qlo);
    __m512i hi = _mm512_add_epi16(phi, qhi);
    hi = _mm512_mask_add_epi16(hi, _mm512_cmplt_epu16_mask(lo, plo), hi, one);
    const __m512i x = _mm512_or_si512(_mm512_slli_epi16(hi, 8), _mm512_srli_epi16(lo, 8));
    // Colours add one before the ceiling, alpha does not.
    __m512i r = coloursWithAlpha(_mm512_adds_epu16(x, one), x);
    r = _mm512_mask_mov_epi16(r, _mm512_cmpgt_epu16_mask(hi, _mm512_set1_epi16(255)), _mm512_set1_epi16(-1));
    r = _mm512_mask_mov_epi64(r, empty, coloursWithAlpha(c, r));
    return _mm512_mask_mov_epi64(r, clearPixels(c), coloursWithAlpha(seen, r));
}

// The target pixels d after picked-up pixels c mixed in by coverage v
// (in all four channels of each pixel).
template <int N>
[[gnu::always_inline]] inline __m512i mixPickedPixels(__m512i c, __m512i d, __m512i v, __mmask8 empty) {
    const __m512i w = _mm512_sub_epi16(_mm512_setzero_si512(), v);
    const __m512i alo = _mm512_mullo_epi16(w, d), ahi = _mm512_mulhi_epu16(w, d);
    const __m512i blo = _mm512_mullo_epi16(v, c), bhi = _mm512_mulhi_epu16(v, c);
    const __m512i t = _mm512_add_epi16(_mm512_srli_epi16(alo, 8), _mm512_srli_epi16(blo, 8));
    __m512i n = _mm512_add_epi16(_mm512_add_epi16(ahi, bhi), _mm512_srli_epi16(t, 8));
    // Clear paint leaves the colour; over a transparent pixel the paint is
    // taken as it is, its alpha scaled by the coverage.
    n = _mm512_mask_mov_epi64(n, clearPixels(c), coloursWithAlpha(d, n));
    return _mm512_mask_mov_epi64(n, empty, coloursWithAlpha(c, bhi));
}

// The work of compositeSampled for "Normal" pick-up written as composited
// (no locks, no fixed alpha level), sixteen pixels as two vectors of
// eight. Shared samples are followed in registers as there; pixels move
// between the two vectors with one two-source permute. nearRepeats: the
// block's shared samples lie at most two columns apart (see nearTurn in
// wideRows), so comparing each pixel with the two before it finds them;
// otherwise conflict detection does. lanes: the block's columns inside the
// row, the only target pixels read or written.
template <int N>
[[gnu::always_inline]] inline void compositePickedPixels(const Setup& k, uint16_t* out, __m512i cover,
                                                         uint16_t* blendBuffer, __m512i index, bool nearRepeats,
                                                         uint32_t lanes = 0xFFFF) {
    static_assert(N == 16);
    const __m512i bi = _mm512_set1_epi16(static_cast<int16_t>(k.blendInverse));
    const __m512i bs = _mm512_set1_epi16(static_cast<int16_t>(k.blendStrength));
    // The low half of each pixel's coverage word in its four channels.
    const __m512i spread[2] = {
        _mm512_set_epi16(14, 14, 14, 14, 12, 12, 12, 12, 10, 10, 10, 10, 8, 8, 8, 8, 6, 6, 6, 6, 4, 4, 4, 4, 2, 2, 2, 2,
                         0, 0, 0, 0),
        _mm512_set_epi16(30, 30, 30, 30, 28, 28, 28, 28, 26, 26, 26, 26, 24, 24, 24, 24, 22, 22, 22, 22, 20, 20, 20,
                         20, 18, 18, 18, 18, 16, 16, 16, 16)};
    const __m256i indexOf[2] = {_mm512_castsi512_si256(index), _mm512_extracti64x4_epi64(index, 1)};
    const __mmask16 active = _mm512_test_epi32_mask(cover, cover);
    // A row end of eight columns or fewer takes the first vector only; the
    // second then repeats it and is never written.
    const int halves = lanes >> 8 ? 2 : 1;
    __m512i c[2], d[2], v[2];
    __mmask8 empty[2];
    for (int h = 0; h < halves; ++h) {
        c[h] = _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), 0xFF, indexOf[h], blendBuffer, 8);
        d[h] = _mm512_maskz_loadu_epi64(static_cast<__mmask8>(lanes >> (8 * h)), out + 32 * h);
        v[h] = _mm512_permutexvar_epi16(spread[h], cover);
        empty[h] = clearPixels(d[h]);
    }
    if (halves == 1) {
        c[1] = c[0];
        d[1] = d[0];
        v[1] = v[0];
        empty[1] = empty[0];
    }
    if (k.remix) {
        // Uncovered pixels take negative indices of their own, which no
        // sample has, so that only covered pixels count.
        const __m512i lane = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
        const __m512i distinct = _mm512_mask_mov_epi32(_mm512_sub_epi32(_mm512_set1_epi32(-1), lane), active, index);
        __mmask16 repeats;
        __m512i previous;
        if (nearRepeats) {
            // Only the two lanes before can share a lane's sample (the
            // fill, -100, is no index).
            const __m512i none = _mm512_set1_epi32(-100);
            const __mmask16 one = _mm512_cmpeq_epi32_mask(distinct, _mm512_alignr_epi32(distinct, none, 15));
            const __mmask16 two = _mm512_cmpeq_epi32_mask(distinct, _mm512_alignr_epi32(distinct, none, 14));
            repeats = one | two;
            previous = _mm512_mask_sub_epi32(_mm512_sub_epi32(lane, _mm512_set1_epi32(2)), one, lane,
                                             _mm512_set1_epi32(1));
        } else {
            const __m512i conflicts = _mm512_conflict_epi32(distinct);
            repeats = _mm512_test_epi32_mask(conflicts, conflicts);
            previous = _mm512_sub_epi32(_mm512_set1_epi32(31), _mm512_lzcnt_epi32(conflicts));
        }
        if (repeats) {
            const __m512i from[2] = {_mm512_cvtepi32_epi64(_mm512_castsi512_si256(previous)),
                                     _mm512_cvtepi32_epi64(_mm512_extracti64x4_epi64(previous, 1))};
            const __m512i picked[2] = {c[0], c[1]};
            __mmask16 waiting = repeats;
            do {
                const __m512i r0 = remixPixels<N>(c[0], d[0], empty[0], bi, bs);
                const __m512i r1 = halves == 2 ? remixPixels<N>(c[1], d[1], empty[1], bi, bs) : r0;
                for (int h = 0; h < 2; ++h)
                    c[h] = _mm512_mask_mov_epi64(picked[h], static_cast<__mmask8>(repeats >> (8 * h)),
                                                 _mm512_permutex2var_epi64(r0, from[h], r1));
                waiting &= _mm512_movepi32_mask(_mm512_permutexvar_epi32(previous, _mm512_movm_epi32(waiting)));
            } while (waiting);
        }
    }
    for (int h = 0; h < halves; ++h) {
        const __mmask8 written = static_cast<__mmask8>(active >> (8 * h));
        _mm512_mask_storeu_epi64(out + 32 * h, written, mixPickedPixels<N>(c[h], d[h], v[h], empty[h]));
        // Pixels 0 to 7 before 8 to 15, each scatter in lane order: the
        // last of the pixels sharing a sample leaves its remix.
        if (k.remix)
            _mm512_mask_i32scatter_epi64(blendBuffer, written, indexOf[h], remixPixels<N>(c[h], d[h], empty[h], bi, bs),
                                         8);
    }
}

// Composites a block whose pick-up samples lie anywhere in the BlendBuffer
// (a scaled or rotated dab): the BlendBuffer pixels are gathered,
// composited and the remixed ones put back. Where covered pixels of the
// block sample the same BlendBuffer pixel (rotation and scaling can land
// two columns on one sample; a rotated row does so in about half of its
// blocks), each must see what the one before it left, as in pixel order.
// The remix of a pixel depends only on its picked-up colour and its target,
// so the chain is followed in registers: each repeating lane takes the
// remix of the nearest earlier lane with its sample, once per link of the
// longest chain, and the block is then composited once. The scatter writes
// lanes in order, so of the lanes sharing a sample the last one (the last
// in pixel order) leaves its remix. Lanes past the row end have no
// coverage and sample a pixel in the row, so every gathered read stays
// inside the buffer.
template <int N, bool kMultiply, bool kErase>
[[gnu::always_inline]] inline void compositeSampled(const Setup& k, uint16_t* out, typename Lanes<N>::U32 v,
                                                    uint16_t* blendBuffer, const int32_t* sample) {
    using U32 = typename Lanes<N>::U32;
    using I32 = typename Lanes<N>::I32;
    const I32 index = load<I32>(sample);
    alignas(64) uint16_t blend[4 * N];
    gatherPixels<N>(blendBuffer, index, blend);
    if (!k.remix) {
        // Nothing is written back, so repeats read the same colour.
        compositeBlock<N, true, kMultiply, kErase>(k, out, v, blend);
        return;
    }
    const I32 active = v != 0;
    // Uncovered lanes take negative indices of their own, which no sample
    // has, so that only covered pixels count.
    const I32 lane = laneNumbers(std::make_index_sequence<N>());
    const I32 distinct = pick(active, index, I32{} - 1 - lane);
    I32 previous, repeats;
    if constexpr (N == 16) {
        const __m512i conflicts = _mm512_conflict_epi32(reinterpret_cast<__m512i>(distinct));
        previous = (I32{} + 31) - reinterpret_cast<I32>(_mm512_lzcnt_epi32(conflicts));
        repeats = reinterpret_cast<I32>(conflicts) != 0;
    } else {
        previous = previousRepeat<N>(distinct, lane, std::make_index_sequence<N - 1>());
        repeats = previous >= 0;
    }
    if (anyLane(repeats)) {
        U32 d[4], picked[4], c[4];
        loadPixels<N>(out, d);
        loadPixels<N>(blend, picked);
        for (int q = 0; q < 4; ++q) c[q] = picked[q];
        // Lanes still waiting for an earlier link of their chain.
        I32 waiting = repeats;
        do {
            U32 r[4];
            remixLanes<N>(k, d, c, active, r);
            for (int q = 0; q < 4; ++q) c[q] = pick(repeats, __builtin_shuffle(r[q], reinterpret_cast<U32>(previous)), picked[q]);
            waiting &= __builtin_shuffle(waiting, previous);
        } while (anyLane(waiting));
        storePixels<N>(blend, c);
    }
    compositeBlock<N, true, kMultiply, kErase>(k, out, v, blend);
    scatterPixels<N>(blendBuffer, index, blend, laneBits(active));
}

// 32-bit words at the given byte offsets from base, one per lane; on
// sixteen lanes only the lanes in `lanes` are read (the others are 0).
template <int N>
[[gnu::always_inline]] inline typename Lanes<N>::U32 gatherWords(const void* base, typename Lanes<N>::I32 offset,
                                                                 uint32_t lanes = 0xFFFF) {
    using U32 = typename Lanes<N>::U32;
    if constexpr (N == 8) {
        return reinterpret_cast<U32>(_mm256_i32gather_epi32(static_cast<const int*>(base), reinterpret_cast<__m256i>(offset), 1));
    } else {
        return reinterpret_cast<U32>(_mm512_mask_i32gather_epi32(
            _mm512_setzero_si512(), static_cast<__mmask16>(lanes), reinterpret_cast<__m512i>(offset), base, 1));
    }
}

// The shape values at the sample indices. Each is read as the upper half of
// the word that ends with it (index 0: the lower half of the first word),
// so that no read passes the end of the shape (at least two values).
template <int N>
[[gnu::always_inline]] inline typename Lanes<N>::U32 gatherShape(const uint16_t* shape, typename Lanes<N>::I32 index,
                                                                 uint32_t lanes = 0xFFFF) {
    using I32 = typename Lanes<N>::I32;
    const I32 first = index == 0;
    const typename Lanes<N>::U32 words = gatherWords<N>(shape, pick(first, I32{}, (index - 1) * 2), lanes);
    return pick(first, words & 0xFFFFu, words >> 16);
}

// The grit bytes at the sample indices, the same way: each the top byte of
// the word that ends with it, except within the first word, which the grit
// texture always holds whole (a dab of at least two pixels reaches further).
template <int N>
[[gnu::always_inline]] inline typename Lanes<N>::U32 gatherGrit(const uint8_t* grit, typename Lanes<N>::I32 index,
                                                                uint32_t lanes = 0xFFFF) {
    using I32 = typename Lanes<N>::I32;
    const I32 head = index < 3;
    const typename Lanes<N>::U32 words = gatherWords<N>(grit, pick(head, I32{}, index - 3), lanes);
    const typename Lanes<N>::U32 shift = reinterpret_cast<typename Lanes<N>::U32>(pick(head, index * 8, I32{} + 24));
    return (words >> shift) & 0xFFu;
}

// The values of a block's columns from p; with kTail (sixteen lanes) only
// the columns in `lanes` are read, the others 0, so that nothing past the
// row is touched.
template <class V, bool kTail, class T>
[[gnu::always_inline]] inline V loadColumns(const T* p, uint32_t lanes) {
    if constexpr (!kTail) {
        return load<V>(p);
    } else if constexpr (sizeof(T) == 1) {
        return reinterpret_cast<V>(_mm_maskz_loadu_epi8(static_cast<__mmask16>(lanes), p));
    } else if constexpr (sizeof(T) == 2) {
        return reinterpret_cast<V>(_mm256_maskz_loadu_epi16(static_cast<__mmask16>(lanes), p));
    } else {
        return reinterpret_cast<V>(_mm512_maskz_loadu_epi32(static_cast<__mmask16>(lanes), p));
    }
}

// The coverage of one pixel in scalar form, for the columns after the last
// whole block; the same steps as the scalar painter.
struct CoverageSetup {
    const uint16_t* shape;
    const uint8_t* grit;
    int32_t densityLimit;
    bool scaleByAlpha;
    uint32_t alphaScale;
    bool solid;
};

[[gnu::always_inline]] inline uint32_t coverageOne(const CoverageSetup& g, int32_t index, const uint8_t* tex,
                                                   const uint16_t* msk, int32_t i) {
    if (g.grit && static_cast<int32_t>(g.grit[index]) > g.densityLimit) return 0;
    uint32_t v = g.shape[index];
    if (g.scaleByAlpha) v = (v * g.alphaScale) >> kAlphaScaleShift;
    if (tex && tex[i] < kTextureNeutral) v = (v * tex[i]) >> 8;
    if (msk && msk[i] < 65535u) v = (v * msk[i]) >> 16;
    if (v != 0 && g.solid) v = 65535u;
    return v;
}

// The sample index (row * bm + column) of dab column sc on shape row sr
// with rotation, exactly as the scalar painter computes it; inside says
// whether the turned position fell inside the shape (else the column
// samples itself).
[[gnu::always_inline]] inline int32_t rotatedIndex(const DabJob& j, int32_t sr, int32_t sc, float dySin,
                                                   float dyCos, bool& inside) {
    const int32_t dx = sc - j.centre;
    const int32_t px = static_cast<int32_t>(dx * j.rotateCos - dySin) + j.centre;
    const int32_t py = static_cast<int32_t>(dx * j.rotateSin + dyCos) + j.centre;
    inside = px >= 0 && px < j.brushSize && py >= 0 && py < j.brushSize;
    return inside ? py * j.bm + px : sr * j.bm + sc;
}

// kVaried: the colour varies per pixel (with pick-up only unrotated, and
// with shape columns in increasing order).
template <int N, bool kRotate, bool kPickup, bool kMultiply, bool kErase, bool kVaried>
[[gnu::always_inline]] inline void wideRows(DabJob& j) {
    using U32 = typename Lanes<N>::U32;
    using I32 = typename Lanes<N>::I32;
    using F32 = typename Lanes<N>::F32;
    using U16 = typename Lanes<N>::U16;
    using U8 = typename Lanes<N>::U8;

    const Placement& pl = j.place;
    // (No std::min or std::max here: their instantiations are shared with
    // code built for the baseline.)
    const int32_t columns = j.xeTarget > pl.xs ? j.xeTarget - pl.xs : 0;
    const int32_t* const cols = j.table + pl.skipX;
    bool contiguous = true;  // the shape columns of the row step by one (an unscaled dab)
    for (int32_t i = 1; i < columns && contiguous; ++i) contiguous = cols[i] == cols[i - 1] + 1;
    // Columns of a row that share a pick-up sample lie at most two apart
    // when an unscaled dab is turned by a rotation whose larger component
    // is at least 0.7 (every true rotation has one of 0.707 or more) and
    // no covered column falls outside the shape: each of the turned
    // coordinates moves monotonically along the row, so the columns of one
    // sample are consecutive, and three steps move one of them by more
    // than 2, wider than the band that truncation towards zero maps to one
    // value. Such rows find their shared samples by comparing neighbours
    // instead of a full conflict search.
    const float absCos = __builtin_fabsf(j.rotateCos), absSin = __builtin_fabsf(j.rotateSin);
    const bool nearTurn = kRotate && contiguous && (absCos >= 0.7f || absSin >= 0.7f);

    const CoverageSetup g{j.shape, j.grit, j.densityLimit, j.scaleByAlpha, static_cast<uint32_t>(j.alphaScale),
                          j.solid};
    Setup k{};
    for (int q = 0; q < 4; ++q) k.colour[q] = static_cast<uint32_t>(j.dab[q]);
    k.fullCoverOn = j.fullCoverOn;
    for (int q = 0; q < 3; ++q) k.colour[q + 4] = static_cast<uint16_t>(j.fullCover[q]);
    k.writeColour = j.writeColour;
    k.writeAlpha = j.writeAlpha;
    k.lockBlob = j.lockBlob;
    k.alphaLevel = j.alphaLevel > 0 ? static_cast<uint32_t>(j.alphaLevel) : 0;
    k.plainWrite = k.writeColour && k.writeAlpha && !k.lockBlob && k.alphaLevel == 0;
    k.remix = j.remix;
    k.blendStrength = static_cast<uint32_t>(j.blendStrength);
    k.blendInverse = static_cast<uint32_t>(j.blendInverse);

    const U32 zero{};
    const I32 izero{};
    const I32 centre = izero + j.centre, brushSize = izero + j.brushSize, bm = izero + j.bm;
    const F32 rotateSin = F32{} + j.rotateSin, rotateCos = F32{} + j.rotateCos;

    // Coverage and sample index of every column of a row, padded with
    // empty columns up to a whole block.
    alignas(64) uint32_t cover[kDabScaleTableSize + N];
    alignas(64) int32_t sample[kDabScaleTableSize + N];
    // Turned pick-up on sixteen lanes takes the last columns of a row as a
    // masked block too (column by column they cost more than the row's
    // whole blocks), and picked-up "Normal" paint written as composited
    // goes whole pixels at a time (compositePickedPixels).
    constexpr bool kTailLanes = N == 16 && kRotate && kPickup;
    constexpr bool kPackedPick = N == 16 && kPickup && !kMultiply && !kErase && !kVaried;
    // With the per-pixel variation, the colour channels of every column of a row.
    const VarySetup vary = kVaried ? varySetupFor(j) : VarySetup{};
    alignas(64) uint32_t colours[kVaried ? 4 * kColourPlane : 1];

    for (int32_t y = pl.ys; y < pl.ye; ++y) {
        const int32_t sr = j.table[pl.skipY + (y - pl.ys)];
        // Cursors move for every row, visible pixels or not, as in the
        // scalar painter.
        j.colourVary.placeForRow(j.dabSize, j.bm);
        j.lumVary.placeForRow(j.dabSize, j.bm);
        if (y >= j.yeTarget || columns == 0) continue;

        uint16_t* const outRow = j.target + y * j.targetStride + static_cast<int64_t>(pl.xs) * 4;
        const int64_t canvasIndex = static_cast<int64_t>(y) * j.canvasWidth + pl.xs;
        const uint8_t* const tex = j.texture ? j.texture + canvasIndex : nullptr;
        const uint16_t* const msk = j.mask ? j.mask + canvasIndex : nullptr;
        const int32_t rowBase = sr * j.bm;
        if constexpr (kRotate && kPickup) {
            // The next row's target pixels and selection weights, a canvas
            // row away, where the processor's own prefetching does not look:
            // on large turned smudge dabs the loads of the target waited on
            // the second-level cache.
            if (y + 1 < j.yeTarget) {
                const char* nextOut = reinterpret_cast<const char*>(outRow + j.targetStride);
                for (int32_t b = 0; b < columns * 8; b += 64) __builtin_prefetch(nextOut + b);
                if (msk) {
                    const char* nextMask = reinterpret_cast<const char*>(msk + j.canvasWidth);
                    for (int32_t b = 0; b < columns * 2; b += 64) __builtin_prefetch(nextMask + b);
                }
            }
        }
        float dySin = 0, dyCos = 0;
        if constexpr (kRotate) {
            const int32_t dy = sr - j.centre;
            dySin = dy * j.rotateSin;
            dyCos = dy * j.rotateCos;
        }

        // Pass 1: coverage.
        int32_t i = 0;
        bool outsideCovered = false;  // a covered column samples itself, its turned position outside the shape
        // One block of columns; with kTail, the last columns of the row
        // only (lanes marks them), read through masked loads so that nothing
        // past them is touched, the other lanes left uncovered.
        auto coverBlock = [&](int32_t i, auto tail, uint32_t lanes) {
            constexpr bool kTail = decltype(tail)::value;
            U32 v;
            U32 gritBytes{};
            I32 index;
            I32 inside = izero - 1;
            if (!kTail && !kRotate && contiguous) {
                index = rowBase + load<I32>(cols + i);
                v = __builtin_convertvector(load<U16>(g.shape + rowBase + cols[i]), U32);
                if (g.grit) gritBytes = __builtin_convertvector(load<U8>(g.grit + rowBase + cols[i]), U32);
            } else {
                const I32 sc = loadColumns<I32, kTail>(cols + i, lanes);
                if constexpr (kRotate) {
                    const F32 dx = __builtin_convertvector(sc - centre, F32);
                    const I32 px = __builtin_convertvector(dx * rotateCos - dySin, I32) + centre;
                    const I32 py = __builtin_convertvector(dx * rotateSin + dyCos, I32) + centre;
                    // (Unsigned, a negative position is past the end.)
                    inside = reinterpret_cast<I32>((reinterpret_cast<U32>(px) < reinterpret_cast<U32>(brushSize)) &
                                                   (reinterpret_cast<U32>(py) < reinterpret_cast<U32>(brushSize)));
                    index = pick(inside, py * bm + px, rowBase + sc);
                } else {
                    index = rowBase + sc;
                }
                // (A row's last block reads only its own columns.)
                const uint32_t read = kTail ? lanes : 0xFFFF;
                v = gatherShape<N>(g.shape, index, read);
                if (g.grit) gritBytes = gatherGrit<N>(g.grit, index, read);
            }
            if (g.grit) v = pick(reinterpret_cast<I32>(gritBytes) > g.densityLimit, zero, v);
            if (g.scaleByAlpha) v = (v * g.alphaScale) >> kAlphaScaleShift;
            if (tex) {
                const U32 t = __builtin_convertvector(loadColumns<U8, kTail>(tex + i, lanes), U32);
                v = pick(t < kTextureNeutral, (v * t) >> 8, v);
            }
            if (msk) {
                const U32 m = __builtin_convertvector(loadColumns<U16, kTail>(msk + i, lanes), U32);
                v = pick(m < 65535u, (v * m) >> 16, v);
            }
            if (g.solid) v = pick(v != 0, zero + 65535u, zero);
            if constexpr (kTail) v = reinterpret_cast<U32>(_mm512_maskz_mov_epi32(static_cast<__mmask16>(lanes), reinterpret_cast<__m512i>(v)));
            store(cover + i, v);
            if constexpr (kPickup) store(sample + i, index);
            if constexpr (kRotate && kPickup) outsideCovered |= anyLane(~inside & (v != 0));
        };
        for (; i + N <= columns; i += N) coverBlock(i, std::false_type{}, 0);
        if constexpr (kTailLanes) {
            if (i < columns) {
                coverBlock(i, std::true_type{}, (1u << (columns - i)) - 1);
                i = columns;
            }
        }
        for (; i < columns; ++i) {
            bool inside = true;
            const int32_t index = kRotate ? rotatedIndex(j, sr, cols[i], dySin, dyCos, inside) : rowBase + cols[i];
            cover[i] = coverageOne(g, index, tex, msk, i);
            sample[i] = index;
            if (!inside && cover[i] != 0) outsideCovered = true;
        }
        // (A row's masked last block already holds uncovered lanes past the
        // end: storing them again over it would stall its loads below,
        // which then span two stores.)
        if (!kTailLanes) {
            store(cover + columns, zero);
            store(sample + columns, izero + rowBase);
        }
        if constexpr (kVaried) varyRow<N, kPickup>(j, vary, cover, columns, colours);
        // Pass 2: compositing, a block at a time; the last block of a row
        // works on copies so that nothing past the dab is read or written.
        for (i = 0; i < columns; i += N) {
            const U32 v = load<U32>(cover + i);
            if (!anyLane(v)) continue;
            const int32_t count = columns - i < N ? columns - i : N;
            uint16_t* out = outRow + static_cast<int64_t>(i) * 4;
            alignas(64) uint16_t outCopy[4 * N];
            const bool whole = count == N;
            if constexpr (kPackedPick) {
                // Masked loads and stores keep the row end in place.
                if (k.plainWrite && (kRotate || !contiguous || !whole)) {
                    compositePickedPixels<N>(k, out, load<__m512i>(cover + i), j.blend, load<__m512i>(sample + i),
                                             nearTurn && !outsideCovered, (1u << count) - 1);
                    continue;
                }
            }
            if (!whole) {
                std::memset(outCopy, 0, sizeof outCopy);
                std::memcpy(outCopy, out, sizeof(uint16_t) * 4 * count);
                out = outCopy;
            }
            if constexpr (kPickup && kVaried) {
                // Only unrotated dabs whose columns sample the shape in
                // increasing order come here (lanePainter, widePainter), so
                // no two pixels of a row share a pick-up pixel. Unscaled, the
                // block's pick-up pixels follow each other from 4 * the first
                // sample index, and the last block of a row works on a copy
                // of them like the target pixels; scaled, they are gathered
                // and the covered ones put back.
                const LaneVary<N> a{load<I32>(colours + i), load<I32>(colours + kColourPlane + i)};
                alignas(64) uint16_t blendCopy[4 * N];
                if (contiguous) {
                    uint16_t* blend = j.blend + static_cast<int64_t>(sample[i]) * 4;
                    if (!whole) {
                        std::memset(blendCopy, 0, sizeof blendCopy);
                        std::memcpy(blendCopy, blend, sizeof(uint16_t) * 4 * count);
                    }
                    compositeBlock<N, true, kMultiply, kErase>(k, out, v, whole ? blend : blendCopy, nullptr, &a,
                                                               &vary);
                    if (!whole) std::memcpy(blend, blendCopy, sizeof(uint16_t) * 4 * count);
                } else {
                    const I32 index = load<I32>(sample + i);
                    gatherPixels<N>(j.blend, index, blendCopy);
                    compositeBlock<N, true, kMultiply, kErase>(k, out, v, blendCopy, nullptr, &a, &vary);
                    if (k.remix) scatterPixels<N>(j.blend, index, blendCopy, laneBits(v != 0));
                }
            } else if constexpr (kPickup) {
                // Each picked-up pixel sits at 4 * its sample index (the
                // BlendBuffer rows are 4 * bm units apart).
                if (!kRotate && contiguous && whole)
                    compositeBlock<N, true, kMultiply, kErase>(k, out, v, j.blend + static_cast<int64_t>(sample[i]) * 4);
                else
                    compositeSampled<N, kMultiply, kErase>(k, out, v, j.blend, sample + i);
            } else if constexpr (kVaried) {
                U32 c[4];
                for (int q = 0; q < 4; ++q) c[q] = load<U32>(colours + q * kColourPlane + i);
                compositeBlock<N, false, kMultiply, kErase>(k, out, v, nullptr, c);
            } else {
                compositeBlock<N, false, kMultiply, kErase>(k, out, v, nullptr);
            }
            if (!whole) std::memcpy(outRow + static_cast<int64_t>(i) * 4, outCopy, sizeof(uint16_t) * 4 * count);
        }
    }
}

template <int N, bool kRotate, bool kPickup, bool kMultiply, bool kErase, bool kVaried>
void paintWide(DabJob& j) {
    wideRows<N, kRotate, kPickup, kMultiply, kErase, kVaried>(j);
}

template <int N, bool kRotate, bool kPickup, bool kErase, bool kVaried = false>
RowPainter forFamily(bool multiply) {
    return multiply ? &paintWide<N, kRotate, kPickup, true, kErase, kVaried>
                    : &paintWide<N, kRotate, kPickup, false, kErase, kVaried>;
}

template <int N, bool kErase>
RowPainter forShape(bool rotate, bool pickup, bool multiply, bool varied) {
    if (pickup) {
        if (varied) return rotate ? nullptr : forFamily<N, false, true, kErase, true>(multiply);
        return rotate ? forFamily<N, true, true, kErase>(multiply) : forFamily<N, false, true, kErase>(multiply);
    }
    // Without pick-up the eraser is the same in both families.
    if (kErase) multiply = false;
    if (varied)
        return rotate ? forFamily<N, true, false, kErase, true>(multiply) : forFamily<N, false, false, kErase, true>(multiply);
    return rotate ? forFamily<N, true, false, kErase>(multiply) : forFamily<N, false, false, kErase>(multiply);
}

// The painter of this copy for a job; null for rotated pick-up on eight
// lanes: the pick-up pixels of a rotated row are gathered and put back one
// by one there (AVX2 has no scatter), and 8 px dabs measured 690 ns
// against 454 ns in the scalar painter (sixteen lanes gain).
// varied: the per-pixel colour or lightness variation is on; with pick-up
// only unrotated (null for rotation), and the caller keeps tables that
// repeat or go back away.
template <int N>
RowPainter lanePainter(bool rotate, bool pickup, bool multiply, bool erase, bool varied) {
    if (N < 16 && rotate && pickup) return nullptr;
    return erase ? forShape<N, true>(rotate, pickup, multiply, varied)
                 : forShape<N, false>(rotate, pickup, multiply, varied);
}

}  // namespace

}  // namespace mrv::dabs
