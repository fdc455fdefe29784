// The mode-family row painter. A row of a dab is painted in two passes:
// the first walks the row in order and gathers each pixel's coverage and
// colour (shape, grit, opacity, TextureMap, selection, pick-up and the
// variation streams, whose cursors must advance pixel by pixel); the second
// computes the adjusted target, the mode colour, the coverage mix, the remix
// and the write for the whole row. The second pass has AVX2 and AVX-512
// copies that work on 8 or 16 pixels at once, one channel per vector, with
// the same integer widths, shifts and double-precision steps as the plain
// per-pixel loop, which remains the reference.
//
// A row may be split into the two passes only when no pixel of the row
// reads what an earlier pixel of the same row writes: with pick-up that
// means every visible column samples its own BlendBuffer pixel, which a
// rotated or column-repeating dab does not guarantee. Those dabs, and the
// random modes 253 and 254 (one draw per painted pixel, in pixel order),
// run pixel by pixel.
#include "brush/dab_mode_rows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "brush/brush_state.h"
#include "core/memory.h"
#include "compositing/simd_isa.h"

#if defined(__clang__)
// clang refuses vector values passed between inlined helpers that are not
// themselves built for the wider instruction sets, so the clang build (the
// fuzzing build) keeps to the plain loop.
#define MRV_MODE_WIDE 0
#else
#define MRV_MODE_WIDE 1
#include <immintrin.h>
// The helpers below are always inlined into the AVX2 and AVX-512 copies;
// the warning about how such vectors would be passed out of line does not
// apply.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace mrv::dabs {

namespace {

using namespace levels;

constexpr int32_t kAlphaScaleShift = 7;   // alphaScale is 128 at full opacity
constexpr int32_t kTextureNeutral = 255;  // a TextureMap byte that would leave coverage alone
constexpr int32_t kBlobFaint = 8191;      // at or below this alpha a pixel is not part of the blob
constexpr int32_t kBlobEraseFloor = 9215; // erasing inside the blob never goes below this alpha
constexpr int32_t kMaxLanes = 16;
constexpr int32_t kRowMax = kDabScaleTableSize;  // a dab row is at most this many pixels

// Where a row of the dab reads from: the shape row, the shape column of
// each visible pixel and the row's TextureMap and MaskPlane bytes.
struct RowSource {
    int32_t sr;
    const int32_t* cols;
    const uint8_t* tex;
    const uint16_t* msk;
    float dySin, dyCos;
};

// Pixel steps 1 to 8 for the i-th visible pixel of a row: the sample
// position, the grit test, the coverage and the colour. False when the
// pixel takes no paint (then no variation byte is used either).
template <bool kRotate, bool kGrit, bool kPickup>
[[gnu::always_inline]] inline bool samplePixel(DabJob& j, const RowSource& r, int32_t i, uint32_t& vOut, int32_t c[4],
                                               uint16_t*& bp) {
    const int32_t sc = r.cols[i];
    int32_t row = r.sr;
    int32_t col = sc;
    if constexpr (kRotate) {
        const int32_t dx = sc - j.centre;
        const int32_t px = static_cast<int32_t>(dx * j.rotateCos - r.dySin) + j.centre;
        const int32_t py = static_cast<int32_t>(dx * j.rotateSin + r.dyCos) + j.centre;
        if (px >= 0 && px < j.brushSize && py >= 0 && py < j.brushSize) {
            row = py;
            col = px;
        }
    }
    const int64_t shapeIndex = static_cast<int64_t>(row) * j.bm + col;
    if constexpr (kGrit) {
        if (static_cast<int32_t>(j.grit[shapeIndex]) > j.densityLimit) return false;
    }
    uint32_t v = j.shape[shapeIndex];
    if (j.scaleByAlpha) v = (v * static_cast<uint32_t>(j.alphaScale)) >> kAlphaScaleShift;
    if (r.tex && r.tex[i] < kTextureNeutral) v = (v * r.tex[i]) >> 8;
    if (r.msk && r.msk[i] < kChannelMax) v = (v * r.msk[i]) >> 16;
    if (v == 0) return false;
    if (j.solid) v = kChannelMax;
    if constexpr (kPickup) {
        bp = j.blend + static_cast<int64_t>(row) * j.bmStride + static_cast<int64_t>(col) * 4;
        pickedColour(j, bp, c, v);
    } else {
        plainColour(j, c);
    }
    vOut = v;
    return true;
}

// The plain second pass for one pixel: adjusted target, mode colour,
// coverage, remix and write. bp is the sampled BlendBuffer pixel with
// pick-up, else null.
void finishPixel(const DabJob& j, uint32_t v, int32_t c[4], uint16_t* out, uint16_t* bp) {
    const int32_t da = out[3];
    // The target is first pulled towards the paint where it is translucent,
    // so that a mode result over thin paint is not computed against colour
    // that barely shows.
    int32_t dp[3] = {out[0], out[1], out[2]};
    if (da == 0) {
        dp[0] = c[0];
        dp[1] = c[1];
        dp[2] = c[2];
    } else if (da < kChannelMax) {
        int64_t k = ((static_cast<int64_t>(kChannelMax - da) * v) >> 16) * 3;
        if (k > kChannelMax) k = kChannelMax;
        for (int q = 0; q < 3; ++q)
            dp[q] = static_cast<int32_t>((((k * c[q]) >> 8) + (((kChannelMax - k) * out[q]) >> 8)) >> 8);
    }
    if (j.erase) c[3] = 0;
    const ModeColour mc = modeColour(j.mix, c, dp, da);
    if (mc.greyTarget) dp[0] = dp[1] = dp[2] = kChannelHalf;
    int32_t n[3];
    int32_t na;
    if (v < static_cast<uint32_t>(kChannelMax)) {
        const int64_t w = 65536 - static_cast<int64_t>(v);
        for (int q = 0; q < 3; ++q) {
            const int64_t t = ((((v * static_cast<int64_t>(mc.o[q])) >> 8) + ((w * dp[q]) >> 8)) >> 8) + 1;
            n[q] = t > kChannelMax ? kChannelMax : static_cast<int32_t>(t);
        }
        na = clampChannel((((v * static_cast<int64_t>(mc.alpha)) >> 8) + ((w * da) >> 8)) >> 8);
    } else {
        n[0] = mc.o[0];
        n[1] = mc.o[1];
        n[2] = mc.o[2];
        na = mc.alpha;
    }

    if (bp && j.remix) {
        // The BlendBuffer takes up the target as the mode saw it.
        const int64_t bi = j.blendInverse;
        const int64_t bs = j.blendStrength;
        if (c[3] == 0) {
            for (int q = 0; q < 3; ++q) bp[q] = static_cast<uint16_t>(dp[q]);
            bp[3] = static_cast<uint16_t>(clampChannel((bi * da) >> 8));
        } else if (da == 0) {
            for (int q = 0; q < 3; ++q) bp[q] = static_cast<uint16_t>(c[q]);
            bp[3] = static_cast<uint16_t>(clampChannel((bs * c[3]) >> 8));
        } else {
            for (int q = 0; q < 3; ++q) bp[q] = static_cast<uint16_t>(clampChannel(((bi * dp[q] + bs * c[q]) >> 8) + 1));
            bp[3] = static_cast<uint16_t>(clampChannel((bi * da + bs * c[3]) >> 8));
        }
    }

    if (j.erase) {
        // Erasing writes alpha only; with the blob lock it spares what lies
        // outside the blob and never thins the blob below a floor.
        if (j.lockBlob) {
            if (da <= kBlobFaint) return;
            out[3] = static_cast<uint16_t>(std::max(na, kBlobEraseFloor));
        } else {
            out[3] = static_cast<uint16_t>(na);
        }
        return;
    }
    if (j.writeColour) {
        out[0] = static_cast<uint16_t>(n[0]);
        out[1] = static_cast<uint16_t>(n[1]);
        out[2] = static_cast<uint16_t>(n[2]);
    }
    if (j.writeAlpha) {
        if (j.lockBlob && (da <= kBlobFaint || na <= kBlobFaint)) return;
        out[3] = static_cast<uint16_t>(j.alphaLevel > 0 ? j.alphaLevel : na);
    }
}

// One row gathered by the first pass. Coverage 0 marks a pixel that takes
// no paint. The arrays run kMaxLanes past the longest row so that the vector
// pass may read whole blocks; that padding stays at coverage 0.
struct GatheredRow {
    uint32_t cov[kRowMax + kMaxLanes];
    int32_t colour[4][kRowMax + kMaxLanes];  // filled only when the colour varies per pixel
    uint16_t* blendPixel[kRowMax + kMaxLanes];
    int32_t remix[4][kRowMax + kMaxLanes];  // what the vector pass computed for the BlendBuffer
};

// Per-dab values of the vector pass.
struct WideDab {
    bool uniform;       // every pixel has the dab colour
    bool remix;         // the BlendBuffer takes up what the pixels saw
    int32_t colour[4];  // the dab colour (alpha 0 when erasing)
    double cf[3];       // "Soft Light": the dab colour over 65535
    const double* roots;  // "Soft Light": sqrt(d / 65535.0) for every d
    // "Soft Light" with one brush colour for the whole dab: per channel the
    // remembered mode colours (see SoftLightMemo), or null to compute them.
    uint32_t* memo[3];
    uint32_t stamp[3];
};

// ---- remembered "Soft Light" colours --------------------------------------
//
// With one brush colour for the whole dab, the mode colour of a "Soft Light"
// channel depends on the target value alone. Its double arithmetic (a
// division, a square root and the blend) costs far more than the rest of the
// pixel, and a stroke meets the same few target values again and again, so
// each result is remembered the first time the vector pass computes it.
// A memo belongs to one brush channel value and one pair of mix weights; an
// entry holds the mode colour in its low 16 bits and, in its high 16 bits,
// the stamp the memo carried when the entry was written. A memo handed over
// to another channel value or other weights takes a new stamp, which
// disowns every entry at once; only when the stamps run out are the entries
// cleared. Memos start
// zeroed (stamp 0 is never handed out) and their pages are touched only as
// entries are written. When the memory is refused, the dabs compute every
// lane as they would without a memo.
constexpr int32_t kMemoSlots = 6;  // two dab colours' worth of channels
constexpr uint32_t kLastStamp = 0xFFFF;

struct SoftLightMemo {
    uint64_t key;       // brush value | mix amount << 16 | mix inverse << 32 | 1 << 63; 0 = unused
    uint64_t lastUse;
    uint32_t stamp;
    uint32_t entries[65536];
};

struct SoftLightMemos {
    uint64_t clock;
    uint64_t lastKeys[3];  // the channels of the last dab that could use a memo
    SoftLightMemo slot[kMemoSlots];
};

// Dabs are painted one at a time on the caller's thread; the memos live
// until the library is unloaded.
std::unique_ptr<SoftLightMemos, FreeDeleter> gMemos;

SoftLightMemos* softLightMemos() {
    if (!gMemos) gMemos.reset(allocZeroedArray<SoftLightMemos>(1));
    return gMemos.get();
}

uint64_t memoKey(int32_t brushValue, int32_t mixAmount, int32_t mixInverse) {
    return static_cast<uint64_t>(brushValue) | static_cast<uint64_t>(mixAmount) << 16 |
           static_cast<uint64_t>(mixInverse) << 32 | uint64_t{1} << 63;
}

// The memo of one brush channel value and pair of weights: the one that
// already holds them, else, when takeOver allows, the least recently used,
// re-stamped; else null.
SoftLightMemo* memoFor(SoftLightMemos& memos, uint64_t key, bool takeOver) {
    ++memos.clock;
    SoftLightMemo* oldest = &memos.slot[0];
    for (SoftLightMemo& m : memos.slot) {
        if (m.key == key) {
            m.lastUse = memos.clock;
            return &m;
        }
        if (m.lastUse < oldest->lastUse) oldest = &m;
    }
    if (!takeOver) return nullptr;
    SoftLightMemo& m = *oldest;
    if (m.stamp >= kLastStamp) {
        // Every stamp has been used: entries of an earlier owner could carry
        // the next one, so they go.
        std::memset(m.entries, 0, sizeof m.entries);
        m.stamp = 0;
    }
    ++m.stamp;
    m.key = key;
    m.lastUse = memos.clock;
    return &m;
}

// Points the dab's channels at their memos. A memo is worth filling only for
// a colour that comes back, so a channel value gets one when it was met in
// the last such dab too; a colour that changes with every dab (per-dab
// variation) is computed as without memos instead of scattering entries
// that nobody reads again.
void useMemos(SoftLightMemos& memos, int32_t mixAmount, int32_t mixInverse, WideDab& w) {
    uint64_t keys[3];
    for (int q = 0; q < 3; ++q) keys[q] = memoKey(w.colour[q], mixAmount, mixInverse);
    for (int q = 0; q < 3; ++q) {
        const uint64_t* last = memos.lastKeys;
        const bool cameBack = keys[q] == last[0] || keys[q] == last[1] || keys[q] == last[2];
        if (SoftLightMemo* m = memoFor(memos, keys[q], cameBack)) {
            w.memo[q] = m->entries;
            w.stamp[q] = m->stamp;
        }
    }
    for (int q = 0; q < 3; ++q) memos.lastKeys[q] = keys[q];
}

using WideRowFn = void (*)(const DabJob& j, const WideDab& w, GatheredRow& g, uint16_t* out, int32_t columns);

// The coverage of a row whose shape columns follow one another (the dab at
// its brush size): shapeRow points at the first visible column.
using WideCoverageFn = void (*)(const DabJob& j, const uint16_t* shapeRow, const uint8_t* tex, const uint16_t* msk,
                                uint32_t* cov, int32_t columns);

#if MRV_MODE_WIDE

// ---- vector lanes -------------------------------------------------------

template <int W>
struct Lanes;

template <>
struct Lanes<8> {
    typedef uint32_t U __attribute__((vector_size(32)));
    typedef int32_t I __attribute__((vector_size(32)));
    typedef int32_t IHalf __attribute__((vector_size(16)));
    typedef double D __attribute__((vector_size(32)));  // half the lanes
    typedef int64_t DMask __attribute__((vector_size(32)));
    typedef float F __attribute__((vector_size(32)));
    typedef uint16_t Ch __attribute__((vector_size(16)));  // one channel of W pixels
    typedef uint16_t Px __attribute__((vector_size(32)));  // W / 2 whole pixels
};

template <>
struct Lanes<16> {
    typedef uint32_t U __attribute__((vector_size(64)));
    typedef int32_t I __attribute__((vector_size(64)));
    typedef int32_t IHalf __attribute__((vector_size(32)));
    typedef double D __attribute__((vector_size(64)));
    typedef int64_t DMask __attribute__((vector_size(64)));
    typedef float F __attribute__((vector_size(64)));
    typedef uint16_t Ch __attribute__((vector_size(32)));
    typedef uint16_t Px __attribute__((vector_size(64)));
};

template <int W>
struct Pixels {
    typename Lanes<W>::U ch[4];
};

// W pixels as raw 16-bit words, in two halves of W/2 pixels. The partial
// loads and stores touch only the first `count` pixels (the rest read as 0),
// so the last block of a row never reaches past the row.
[[gnu::target("avx512f,avx512bw")]] inline void loadRaw(const uint16_t* p, int32_t count, Lanes<16>::Px& a,
                                                        Lanes<16>::Px& b) {
    const int32_t first = count < 8 ? count : 8;
    const __mmask32 ma = first >= 8 ? ~__mmask32{0} : (__mmask32{1} << (4 * first)) - 1;
    const __mmask32 mb = count <= 8 ? 0 : count >= 16 ? ~__mmask32{0} : (__mmask32{1} << (4 * (count - 8))) - 1;
    a = reinterpret_cast<Lanes<16>::Px>(_mm512_maskz_loadu_epi16(ma, p));
    b = reinterpret_cast<Lanes<16>::Px>(_mm512_maskz_loadu_epi16(mb, p + 32));
}

[[gnu::target("avx512f,avx512bw")]] inline void storeRaw(uint16_t* p, int32_t count, Lanes<16>::Px a,
                                                         Lanes<16>::Px b) {
    const int32_t first = count < 8 ? count : 8;
    const __mmask32 ma = first >= 8 ? ~__mmask32{0} : (__mmask32{1} << (4 * first)) - 1;
    const __mmask32 mb = count <= 8 ? 0 : count >= 16 ? ~__mmask32{0} : (__mmask32{1} << (4 * (count - 8))) - 1;
    _mm512_mask_storeu_epi16(p, ma, reinterpret_cast<__m512i>(a));
    _mm512_mask_storeu_epi16(p + 32, mb, reinterpret_cast<__m512i>(b));
}

// With AVX2 the masks work on 32-bit words, two to a pixel.
[[gnu::target("avx2,fma")]] inline __m256i pixelWordMask(int32_t pixels) {
    const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(2 * pixels), index);
}

[[gnu::target("avx2,fma")]] inline void loadRaw(const uint16_t* p, int32_t count, Lanes<8>::Px& a, Lanes<8>::Px& b) {
    const int32_t first = count < 4 ? count : 4;
    const int32_t second = count <= 4 ? 0 : count - 4;
    a = reinterpret_cast<Lanes<8>::Px>(_mm256_maskload_epi32(reinterpret_cast<const int*>(p), pixelWordMask(first)));
    b = reinterpret_cast<Lanes<8>::Px>(
        _mm256_maskload_epi32(reinterpret_cast<const int*>(p + 16), pixelWordMask(second)));
}

[[gnu::target("avx2,fma")]] inline void storeRaw(uint16_t* p, int32_t count, Lanes<8>::Px a, Lanes<8>::Px b) {
    const int32_t first = count < 4 ? count : 4;
    const int32_t second = count <= 4 ? 0 : count - 4;
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), pixelWordMask(first), reinterpret_cast<__m256i>(a));
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p + 16), pixelWordMask(second), reinterpret_cast<__m256i>(b));
}

// Even and odd 32-bit words of two vectors: the red-green and the
// blue-alpha halves of each pixel.
template <int W, std::size_t... K>
[[gnu::always_inline]] inline typename Lanes<W>::U wordsOf(typename Lanes<W>::U a, typename Lanes<W>::U b,
                                                          std::size_t odd, std::index_sequence<K...>) {
    if (odd == 0) return __builtin_shufflevector(a, b, (2 * K)...);
    return __builtin_shufflevector(a, b, (2 * K + 1)...);
}

// Pixels P0 .. P0 + W/2 - 1 from their red-green and blue-alpha words.
template <int W, int P0, std::size_t... K>
[[gnu::always_inline]] inline typename Lanes<W>::U pixelWords(typename Lanes<W>::U rg, typename Lanes<W>::U ba,
                                                             std::index_sequence<K...>) {
    return __builtin_shufflevector(rg, ba, ((K % 2) * W + P0 + K / 2)...);
}

// Loads `count` (1..W) pixels and splits them into one channel per vector.
template <int W, bool kWhole>
[[gnu::always_inline]] inline Pixels<W> loadPixels(const uint16_t* p, int32_t count) {
    using U = typename Lanes<W>::U;
    typename Lanes<W>::Px a, b;
    if constexpr (kWhole) {
        std::memcpy(&a, p, sizeof a);
        std::memcpy(&b, p + 2 * W, sizeof b);
    } else {
        loadRaw(p, count, a, b);
    }
    constexpr auto seq = std::make_index_sequence<W>{};
    const U rg = wordsOf<W>(reinterpret_cast<U>(a), reinterpret_cast<U>(b), 0, seq);
    const U ba = wordsOf<W>(reinterpret_cast<U>(a), reinterpret_cast<U>(b), 1, seq);
    Pixels<W> out;
    out.ch[0] = rg & 0xFFFFu;
    out.ch[1] = rg >> 16;
    out.ch[2] = ba & 0xFFFFu;
    out.ch[3] = ba >> 16;
    return out;
}

// Joins the channels (each 0..65535) back into pixels and stores `count`.
template <int W, bool kWhole>
[[gnu::always_inline]] inline void storePixels(uint16_t* p, const Pixels<W>& px, int32_t count) {
    using U = typename Lanes<W>::U;
    const U rg = px.ch[0] | (px.ch[1] << 16);
    const U ba = px.ch[2] | (px.ch[3] << 16);
    constexpr auto seq = std::make_index_sequence<W>{};
    const U lo = pixelWords<W, 0>(rg, ba, seq);
    const U hi = pixelWords<W, W / 2>(rg, ba, seq);
    typename Lanes<W>::Px a = reinterpret_cast<typename Lanes<W>::Px>(lo);
    typename Lanes<W>::Px b = reinterpret_cast<typename Lanes<W>::Px>(hi);
    if constexpr (kWhole) {
        std::memcpy(p, &a, sizeof a);
        std::memcpy(p + 2 * W, &b, sizeof b);
    } else {
        storeRaw(p, count, a, b);
    }
}

template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::U loadU(const uint32_t* p) {
    typename Lanes<W>::U v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::I loadI(const int32_t* p) {
    typename Lanes<W>::I v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <int W>
[[gnu::always_inline]] inline void storeI(int32_t* p, typename Lanes<W>::I v) {
    std::memcpy(p, &v, sizeof v);
}

// True when any lane of a comparison result is set; for the double masks,
// which lanes are set (bit k for lane k).
[[gnu::target("avx512f")]] inline bool anyLane(Lanes<16>::I m) {
    const __m512i x = reinterpret_cast<__m512i>(m);
    return _mm512_test_epi32_mask(x, x) != 0;
}

[[gnu::target("avx2,fma")]] inline bool anyLane(Lanes<8>::I m) {
    const __m256i x = reinterpret_cast<__m256i>(m);
    return !_mm256_testz_si256(x, x);
}

[[gnu::target("avx512f")]] inline uint32_t laneBits(Lanes<16>::DMask m) {
    const __m512i x = reinterpret_cast<__m512i>(m);
    return _mm512_test_epi64_mask(x, x);
}

[[gnu::target("avx2,fma")]] inline uint32_t laneBits(Lanes<8>::DMask m) {
    return static_cast<uint32_t>(_mm256_movemask_pd(reinterpret_cast<__m256d>(m)));
}

template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::U minU(typename Lanes<W>::U a, typename Lanes<W>::U b) {
    return a < b ? a : b;
}

template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::I minI(typename Lanes<W>::I a, typename Lanes<W>::I b) {
    return a < b ? a : b;
}

template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::I maxI(typename Lanes<W>::I a, typename Lanes<W>::I b) {
    return a > b ? a : b;
}

// The low and high halves of W int32 lanes, as integers or as doubles, and
// two halves of doubles back into W int32 lanes (the conversion truncates
// toward zero, as a cast does).
template <int W, std::size_t... K>
[[gnu::always_inline]] inline typename Lanes<W>::IHalf halfOf(typename Lanes<W>::I v, std::size_t from,
                                                             std::index_sequence<K...>) {
    if (from == 0) return __builtin_shufflevector(v, v, K...);
    return __builtin_shufflevector(v, v, (K + W / 2)...);
}

template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::IHalf halfOf(typename Lanes<W>::I v, std::size_t from) {
    return halfOf<W>(v, from, std::make_index_sequence<W / 2>{});
}

template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::D lowHalf(typename Lanes<W>::I v) {
    return __builtin_convertvector(halfOf<W>(v, 0), typename Lanes<W>::D);
}

template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::D highHalf(typename Lanes<W>::I v) {
    return __builtin_convertvector(halfOf<W>(v, 1), typename Lanes<W>::D);
}

template <int W, std::size_t... K>
[[gnu::always_inline]] inline typename Lanes<W>::I joinTruncated(typename Lanes<W>::D lo, typename Lanes<W>::D hi,
                                                                std::index_sequence<K...>) {
    const typename Lanes<W>::IHalf a = __builtin_convertvector(lo, typename Lanes<W>::IHalf);
    const typename Lanes<W>::IHalf b = __builtin_convertvector(hi, typename Lanes<W>::IHalf);
    return __builtin_shufflevector(a, b, K...);
}

template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::I truncateJoin(typename Lanes<W>::D lo, typename Lanes<W>::D hi) {
    return joinTruncated<W>(lo, hi, std::make_index_sequence<W>{});
}

// x / 65535.0 for the "Soft Light" lanes. The quotient is the
// product with the rounded reciprocal corrected once by a fused
// multiply-add; for every integer 0..65535 that equals the division exactly
// (a test checks the identity over all of them, and runs "Soft Light" over
// every 16-bit value at every level). The AVX2 level is only chosen on
// processors with FMA, so its copies are built with it and take the same
// route. The target-specific helpers are not marked always-inline (a helper
// built for the baseline may not force-inline them); the vector copies
// flatten every call instead. Contraction stays off, so FMA appears only
// where it is written.
[[gnu::target("avx512f")]] inline Lanes<16>::D over65535(Lanes<16>::D x) {
    const __m512d X = reinterpret_cast<__m512d>(x);
    const __m512d r = _mm512_set1_pd(1.0 / 65535.0);
    const __m512d q = _mm512_mul_pd(X, r);
    const __m512d e = _mm512_fnmadd_pd(q, _mm512_set1_pd(65535.0), X);
    return reinterpret_cast<Lanes<16>::D>(_mm512_fmadd_pd(e, r, q));
}

[[gnu::target("avx2,fma")]] inline Lanes<8>::D over65535(Lanes<8>::D x) {
    const __m256d X = reinterpret_cast<__m256d>(x);
    const __m256d r = _mm256_set1_pd(1.0 / 65535.0);
    const __m256d q = _mm256_mul_pd(X, r);
    const __m256d e = _mm256_fnmadd_pd(q, _mm256_set1_pd(65535.0), X);
    return reinterpret_cast<Lanes<8>::D>(_mm256_fmadd_pd(e, r, q));
}

// sqrt(d / 65535.0) for every 16-bit d, computed by the same double
// expression as the plain "Soft Light": looking it up gives the bits of
// the square root instruction at a fraction of its cost. Built on first
// use (512 KB).
struct SqrtTable {
    double v[65536];
    SqrtTable() {
        for (int32_t d = 0; d < 65536; ++d) v[d] = std::sqrt(d / 65535.0);
    }
};

const double* sqrtTable() {
    static const SqrtTable table;
    return table.v;
}

// The square roots of W/2 channel values d (0..65535) from the table.
[[gnu::target("avx512f")]] inline Lanes<16>::D rootsOf(Lanes<16>::IHalf d, const double* table) {
    return reinterpret_cast<Lanes<16>::D>(_mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xFF, reinterpret_cast<__m256i>(d), table, 8));
}

[[gnu::target("avx2,fma")]] inline Lanes<8>::D rootsOf(Lanes<8>::IHalf d, const double* table) {
    return reinterpret_cast<Lanes<8>::D>(_mm256_mask_i32gather_pd(_mm256_setzero_pd(), table, reinterpret_cast<__m128i>(d),
                                                                _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8));
}

// ---- mode functions on lanes ---------------------------------------------

// "Soft Light" for W/2 lanes: c < 0.5: d (2c + (1 - 2c) d); else
// 2d (1 - c) + sqrt(d) (2c - 1), the same operations in the same order as
// the plain function. Only the branches some lane needs are computed.
template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::D softLightHalf(typename Lanes<W>::D cf, typename Lanes<W>::IHalf d,
                                                               const double* roots) {
    using D = typename Lanes<W>::D;
    using M = typename Lanes<W>::DMask;
    const D df = over65535(__builtin_convertvector(d, D));
    const M low = cf < 0.5;
    const uint32_t lowBits = laneBits(low);
    const bool anyLow = lowBits != 0;
    const bool anyHigh = lowBits != (1u << (W / 2)) - 1;
    const D twoC = 2 * cf;
    D lo{}, hi{};
    if (anyLow) lo = df * (twoC + (1 - twoC) * df);
    if (anyHigh) hi = 2 * df * (1 - cf) + rootsOf(d, roots) * (twoC - 1);
    if (!anyHigh) return lo;
    if (!anyLow) return hi;
    return low ? lo : hi;
}

template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::I softLight(const WideDab& w, int q, typename Lanes<W>::I c,
                                                            typename Lanes<W>::I d) {
    using D = typename Lanes<W>::D;
    D cfLo, cfHi;
    if (w.uniform) {
        cfLo = cfHi = D{} + w.cf[q];
    } else {
        cfLo = over65535(lowHalf<W>(c));
        cfHi = over65535(highHalf<W>(c));
    }
    const D lo = softLightHalf<W>(cfLo, halfOf<W>(d, 0), w.roots);
    const D hi = softLightHalf<W>(cfHi, halfOf<W>(d, 1), w.roots);
    return truncateJoin<W>(lo * 65535, hi * 65535);
}

// W 32-bit words of a table at W indices.
[[gnu::target("avx512f")]] inline Lanes<16>::U gatherWords(const uint32_t* table, Lanes<16>::I index) {
    return reinterpret_cast<Lanes<16>::U>(
        _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), 0xFFFF, reinterpret_cast<__m512i>(index), table, 4));
}

[[gnu::target("avx2,fma")]] inline Lanes<8>::U gatherWords(const uint32_t* table, Lanes<8>::I index) {
    return reinterpret_cast<Lanes<8>::U>(
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), reinterpret_cast<__m256i>(index), 4));
}

// trunc(num / den), limited to 65535, for integer num < 2^33 and den in
// 1..65535: the double quotient is within far less than 1/den of the exact
// one, so truncating it gives the integer quotient.
template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::I quotientAtMost65535(typename Lanes<W>::D numLo,
                                                                      typename Lanes<W>::D numHi,
                                                                      typename Lanes<W>::I den) {
    using D = typename Lanes<W>::D;
    const D qLo = numLo / lowHalf<W>(den);
    const D qHi = numHi / highHalf<W>(den);
    const D top = D{} + 65535.0;
    return truncateJoin<W>(qLo < top ? qLo : top, qHi < top ? qHi : top);
}

// F(C, D) of modes 34..48 on W lanes; C and D are 0..65535.
template <int W, int kMode>
[[gnu::always_inline]] inline typename Lanes<W>::I modeFunction(const WideDab& w, int q, typename Lanes<W>::I c,
                                                               typename Lanes<W>::I d) {
    using U = typename Lanes<W>::U;
    using I = typename Lanes<W>::I;
    const I max = I{} + kChannelMax;
    const U cu = reinterpret_cast<U>(c);
    const U du = reinterpret_cast<U>(d);
    const U maxU = U{} + static_cast<uint32_t>(kChannelMax);
    if constexpr (kMode == 34) {  // "Screen"
        return max - reinterpret_cast<I>(((maxU - du) * (maxU - cu)) >> 16);
    } else if constexpr (kMode == 35) {  // "Darken"
        return d < c ? d : c;
    } else if constexpr (kMode == 36) {  // "Lighten"
        return d > c ? d : c;
    } else if constexpr (kMode == 37) {  // "Difference"
        return d > c ? d - c : c - d;
    } else if constexpr (kMode == 38) {  // "Negation"
        const I s = max - d - c;
        return max - (s < 0 ? -s : s);
    } else if constexpr (kMode == 39) {  // "Exclusion"
        return d - reinterpret_cast<I>((du * cu) >> 15) + c;
    } else if constexpr (kMode == 40 || kMode == 41) {  // "Overlay" (target decides), "Hard Light" (brush)
        const I multiply = reinterpret_cast<I>((du * cu) >> 15);
        const I screen = max - reinterpret_cast<I>(((maxU - du) * (maxU - cu)) >> 15);
        const I decider = kMode == 40 ? d : c;
        return decider < kChannelHalf ? multiply : screen;
    } else if constexpr (kMode == 42) {  // "Soft Light"
        return softLight<W>(w, q, c, d);
    } else if constexpr (kMode == 43) {  // "Dodge": D * 65536 / (65535 - C)
        const I den = max - c;
        const I safe = den == 0 ? I{} + 1 : den;
        const I f = quotientAtMost65535<W>(lowHalf<W>(d) * 65536.0, highHalf<W>(d) * 65536.0, safe);
        return den == 0 ? max : f;
    } else if constexpr (kMode == 44) {  // "Burn": 65535 - (65535 - D) * 65536 / C, not below 0
        const I safe = c == 0 ? I{} + 1 : c;
        const I inv = max - d;
        const I f = max - quotientAtMost65535<W>(lowHalf<W>(inv) * 65536.0, highHalf<W>(inv) * 65536.0, safe);
        return c == 0 ? I{} : f;
    } else if constexpr (kMode == 45) {  // "Reflect": D^2 / (65535 - C)
        const I den = max - c;
        const I safe = den == 0 ? I{} + 1 : den;
        const auto dLo = lowHalf<W>(d);
        const auto dHi = highHalf<W>(d);
        const I f = quotientAtMost65535<W>(dLo * dLo, dHi * dHi, safe);
        return den == 0 ? max : f;
    } else if constexpr (kMode == 46) {  // "Glow": C^2 / (65535 - D)
        const I den = max - d;
        const I safe = den == 0 ? I{} + 1 : den;
        const auto cLo = lowHalf<W>(c);
        const auto cHi = highHalf<W>(c);
        const I f = quotientAtMost65535<W>(cLo * cLo, cHi * cHi, safe);
        return den == 0 ? max : f;
    } else if constexpr (kMode == 47) {  // "Add"
        return minI<W>(d + c, max);
    } else {  // 48 "Subtract"
        return maxI<W>(d + c - max, I{});
    }
}

// The mode colour of one channel: F mixed with the brush colour by the mix
// weights, limited to 0..65535.
template <int W, int kMode>
[[gnu::always_inline]] inline typename Lanes<W>::I mixedModeColour(const WideDab& w, int q, typename Lanes<W>::I c,
                                                                  typename Lanes<W>::I d, typename Lanes<W>::I inverse,
                                                                  typename Lanes<W>::I amount) {
    using I = typename Lanes<W>::I;
    const I f = modeFunction<W, kMode>(w, q, c, d);
    const I m = (((inverse * c) >> 4) + ((amount * f) >> 4)) >> 4;
    return minI<W>(maxI<W>(m, I{}), I{} + kChannelMax);
}

// The "Soft Light" mode colour of channel q from its memo. Lanes whose
// target value has no entry under the memo's stamp are computed (the whole
// block, as without the memo) and written into it for the next time.
template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::I rememberedSoftLight(const WideDab& w, int q, typename Lanes<W>::I c,
                                                                      typename Lanes<W>::I d,
                                                                      typename Lanes<W>::I inverse,
                                                                      typename Lanes<W>::I amount) {
    using U = typename Lanes<W>::U;
    using I = typename Lanes<W>::I;
    const I index = d & 0xFFFF;
    // Over flat paint every lane holds the same target value; one load then
    // serves the block.
    const uint32_t first = static_cast<uint32_t>(index[0]);
    const U entry = anyLane(index != static_cast<int32_t>(first)) ? gatherWords(w.memo[q], index)
                                                                  : U{} + w.memo[q][first];
    const I miss = (entry >> 16) != w.stamp[q];
    if (!anyLane(miss)) return reinterpret_cast<I>(entry & 0xFFFFu);
    const I o = mixedModeColour<W, kMixSoftLight>(w, q, c, d, inverse, amount);
    int32_t at[W], value[W], missing[W];
    std::memcpy(at, &index, sizeof at);
    std::memcpy(value, &o, sizeof value);
    std::memcpy(missing, &miss, sizeof missing);
    const uint32_t stamped = w.stamp[q] << 16;
    for (int k = 0; k < W; ++k)
        if (missing[k]) w.memo[q][at[k]] = stamped | static_cast<uint32_t>(value[k]);
    return o;
}

// L = (R + G + B) / 3 of the brush colour. The sum is below 2^18, exact in
// single precision, and a third of it lies at least 1/3 from the next
// integer unless it is one, so the rounded quotient truncates to L.
template <int W>
[[gnu::always_inline]] inline typename Lanes<W>::I lightnessOf(const typename Lanes<W>::I c[4]) {
    using F = typename Lanes<W>::F;
    return __builtin_convertvector(__builtin_convertvector(c[0] + c[1] + c[2], F) / 3.0f, typename Lanes<W>::I);
}

// The lanes of a bank or level mode that keep the target.
template <int W, int kMode>
[[gnu::always_inline]] inline typename Lanes<W>::I keepOf(typename Lanes<W>::I lum) {
    using I = typename Lanes<W>::I;
    const I all = I{} - 1;
    if constexpr (kMode == 256) return lum < kShadow ? all : I{};
    if constexpr (kMode == 257) return lum > kHighlight ? all : I{};
    if constexpr (kMode == 258) return lum < kShadow ? all : (lum > kHighlight ? all : I{});
    if constexpr (kMode == 259) return lum > kDeepShadow ? all : I{};
    if constexpr (kMode == 260) return lum >= kBrightHighlight ? I{} : all;
    return I{};
}

// F of channel q for the lanes that mix (the keep lanes are replaced).
template <int W, int kMode>
[[gnu::always_inline]] inline typename Lanes<W>::I bankFunction(const uint16_t (*banks)[4], int q,
                                                               typename Lanes<W>::I c, typename Lanes<W>::I lum) {
    using I = typename Lanes<W>::I;
    const I b0 = I{} + banks[0][q];
    const I b1 = I{} + banks[1][q];
    const I b2 = I{} + banks[2][q];
    const I b3 = I{} + banks[3][q];
    if constexpr (kMode == 249) return lum < kChannelHalf ? b0 : b1;
    if constexpr (kMode == 250) return lum < kThird ? b0 : (lum < kTwoThirds ? b1 : b2);
    if constexpr (kMode == 251) return lum < kQuarter ? b0 : (lum < kChannelHalf ? b1 : (lum < kThreeQuarters ? b2 : b3));
    if constexpr (kMode == 252) {
        // Blends neighbouring banks by the lightness within each half.
        const I tLow = (2 * lum) >> 8;
        const I tHigh = (2 * lum - 65534) >> 8;
        const I low = (b1 * tLow + b0 * (256 - tLow)) >> 8;
        const I high = (b2 * tHigh + b1 * (256 - tHigh)) >> 8;
        return lum < kChannelHalf ? low : high;
    }
    if constexpr (kMode == 255) return lum < kShadow ? b0 : (lum > kHighlight ? b1 : c);
    if constexpr (kMode == 259 || kMode == 260) return b0;
    if constexpr (kMode == 261)
        return c < 10922 ? I{} : (c < kChannelHalf ? I{} + kThird : (c < 54613 ? I{} + kTwoThirds : I{} + kChannelMax));
    if constexpr (kMode == 262) return c < kThird ? I{} : (c < kTwoThirds ? I{} + kChannelHalf : I{} + kChannelMax);
    return c;  // 256, 257, 258: the brush colour where they do not keep
}

// ---- the vector pass -----------------------------------------------------

// One block of W pixels (pixel i0 onwards of the row) through the adjusted
// target, the mode colour, the coverage mix, the remix and the write.
template <int W, int kMode, bool kWhole>
[[gnu::always_inline]] inline void modeBlock(const DabJob& j, const WideDab& w, GatheredRow& g, uint16_t* out,
                                             int32_t i0, int32_t count) {
    using U = typename Lanes<W>::U;
    using I = typename Lanes<W>::I;
    const U v = loadU<W>(g.cov + i0);
    const I live = v != 0;
    if (!anyLane(live)) return;

    Pixels<W> px = loadPixels<W, kWhole>(out, count);
    const I da = reinterpret_cast<I>(px.ch[3]);
    I c[4];
    for (int q = 0; q < 4; ++q) c[q] = w.uniform ? I{} + w.colour[q] : loadI<W>(g.colour[q] + i0);

    // Adjusted target D'.
    const I max = I{} + kChannelMax;
    const U maxU = U{} + static_cast<uint32_t>(kChannelMax);
    I dp[3];
    for (int q = 0; q < 3; ++q) dp[q] = reinterpret_cast<I>(px.ch[q]);
    // Masks are built from one comparison each (here 1 <= da <= 65534 as
    // one unsigned compare) and combined through nested selects: GCC lowers
    // the AND of two vector comparisons lane by lane.
    const I empty = da == 0;
    const I translucent = reinterpret_cast<U>(da) - 1u < maxU - 1u;
    if (anyLane(translucent)) {
        U k = (((maxU - reinterpret_cast<U>(da)) * v) >> 16) * 3u;
        k = minU<W>(k, maxU);
        for (int q = 0; q < 3; ++q) {
            const U mixed = (((k * reinterpret_cast<U>(c[q])) >> 8) + (((maxU - k) * px.ch[q]) >> 8)) >> 8;
            dp[q] = translucent ? reinterpret_cast<I>(mixed) : dp[q];
        }
    }
    const bool anyEmpty = anyLane(empty);
    if (anyEmpty)
        for (int q = 0; q < 3; ++q) dp[q] = empty ? c[q] : dp[q];
    if (j.erase) c[3] = I{};

    // Mode colour O and mode alpha A'.
    I o[3];
    I modeAlpha = c[3];
    if constexpr (kMode == kMixPosterize) {
        const int n = j.mix.mixShift & 31;
        for (int q = 0; q < 3; ++q) o[q] = reinterpret_cast<I>((reinterpret_cast<U>(c[q]) >> n) << n);
    } else if constexpr (kMode == kMixGrey) {
        const I lum = lightnessOf<W>(c);
        for (int q = 0; q < 3; ++q) {
            o[q] = I{} + kChannelHalf;
            dp[q] = I{} + kChannelHalf;
        }
        modeAlpha = lum;
    } else if constexpr (kMode >= kMixFirstBank) {
        // Bank and level modes: F chosen per pixel from the lightness (or
        // per channel from the brush colour); "keep" pixels take the
        // adjusted target and its alpha without mixing.
        const I lum = lightnessOf<W>(c);
        const I inverse = I{} + j.mix.mixInverse;
        const I amount = I{} + j.mix.mixAmount;
        const I keep = keepOf<W, kMode>(lum);
        for (int q = 0; q < 3; ++q) {
            const I f = bankFunction<W, kMode>(j.mix.banks, q, c[q], lum);
            const I m = (((inverse * c[q]) >> 4) + ((amount * f) >> 4)) >> 4;
            const I mixed = minI<W>(maxI<W>(m, I{}), max);
            o[q] = keep ? dp[q] : mixed;
        }
        modeAlpha = keep ? da : c[3];
    } else {
        const I inverse = I{} + j.mix.mixInverse;
        const I amount = I{} + j.mix.mixAmount;
        for (int q = 0; q < 3; ++q) {
            if constexpr (kMode == kMixSoftLight) {
                if (w.memo[q]) {
                    o[q] = rememberedSoftLight<W>(w, q, c[q], dp[q], inverse, amount);
                    continue;
                }
            }
            o[q] = mixedModeColour<W, kMode>(w, q, c[q], dp[q], inverse, amount);
        }
    }

    // Coverage: below full, N = ((V O >> 8) + ((65536 - V) D' >> 8)) >> 8, plus
    // one, and the alpha likewise without the one.
    const I partial = reinterpret_cast<I>(v) != max;
    I n[3] = {o[0], o[1], o[2]};
    I na = modeAlpha;
    if (anyLane(partial)) {
        const U rest = (U{} + 65536u) - v;
        for (int q = 0; q < 3; ++q) {
            const U t =
                ((((v * reinterpret_cast<U>(o[q])) >> 8) + ((rest * reinterpret_cast<U>(dp[q])) >> 8)) >> 8) + 1u;
            n[q] = partial ? reinterpret_cast<I>(minU<W>(t, maxU)) : o[q];
        }
        const U ta = (((v * reinterpret_cast<U>(modeAlpha)) >> 8) + ((rest * reinterpret_cast<U>(da)) >> 8)) >> 8;
        na = partial ? reinterpret_cast<I>(minU<W>(ta, maxU)) : modeAlpha;
    }

    if (w.remix) {
        const I bi = I{} + j.blendInverse;
        const I bs = I{} + j.blendStrength;
        const I noPaint = c[3] == 0;
        for (int q = 0; q < 3; ++q) {
            const I both = minI<W>(maxI<W>(((bi * dp[q] + bs * c[q]) >> 8) + 1, I{}), max);
            storeI<W>(g.remix[q] + i0, noPaint ? dp[q] : (empty ? c[q] : both));
        }
        const I alphaNoPaint = minI<W>(maxI<W>((bi * da) >> 8, I{}), max);
        const I alphaEmpty = minI<W>(maxI<W>((bs * c[3]) >> 8, I{}), max);
        const I alphaBoth = minI<W>(maxI<W>((bi * da + bs * c[3]) >> 8, I{}), max);
        storeI<W>(g.remix[3] + i0, noPaint ? alphaNoPaint : empty ? alphaEmpty : alphaBoth);
    }

    // The write, with the locks.
    const I faint = I{} + kBlobFaint;
    if (j.erase) {
        I alpha = na;
        if (j.lockBlob) alpha = da > faint ? maxI<W>(na, I{} + kBlobEraseFloor) : da;
        px.ch[3] = reinterpret_cast<U>(live ? alpha : da);
    } else {
        if (j.writeColour)
            for (int q = 0; q < 3; ++q) px.ch[q] = reinterpret_cast<U>(live ? n[q] : reinterpret_cast<I>(px.ch[q]));
        if (j.writeAlpha) {
            I alpha = j.alphaLevel > 0 ? I{} + j.alphaLevel : na;
            if (j.lockBlob) alpha = da > faint ? (na > faint ? alpha : da) : da;
            px.ch[3] = reinterpret_cast<U>(live ? alpha : da);
        }
    }
    storePixels<W, kWhole>(out, px, count);
}

template <int W, int kMode>
[[gnu::always_inline]] inline void modeRowWide(const DabJob& j, const WideDab& w, GatheredRow& g, uint16_t* out,
                                               int32_t columns) {
    int32_t i = 0;
    for (; i + W <= columns; i += W) modeBlock<W, kMode, true>(j, w, g, out + static_cast<int64_t>(i) * 4, i, W);
    // The last partial block loads and stores only the pixels of the row;
    // its missing pixels have coverage 0.
    if (i < columns) modeBlock<W, kMode, false>(j, w, g, out + static_cast<int64_t>(i) * 4, i, columns - i);
}

template <int kMode>
[[gnu::target("avx2,fma"), gnu::flatten]] void modeRowAvx2(const DabJob& j, const WideDab& w, GatheredRow& g, uint16_t* out,
                                         int32_t columns) {
    modeRowWide<8, kMode>(j, w, g, out, columns);
}

template <int kMode>
[[gnu::target("avx512f,avx512bw,avx512dq,avx512vl"), gnu::flatten]] void modeRowAvx512(const DabJob& j, const WideDab& w,
                                                                         GatheredRow& g, uint16_t* out,
                                                                         int32_t columns) {
    modeRowWide<16, kMode>(j, w, g, out, columns);
}

// The coverage steps on W lanes: opacity scale, TextureMap, selection mask
// and the solid brush, as gatherCoverage() does them pixel by pixel.
template <int W>
[[gnu::always_inline]] inline void coverageWide(const DabJob& j, const uint16_t* shapeRow, const uint8_t* tex,
                                                const uint16_t* msk, uint32_t* cov, int32_t columns) {
    using U = typename Lanes<W>::U;
    typedef uint8_t Bytes __attribute__((vector_size(W)));
    const bool scaleByAlpha = j.scaleByAlpha;
    const uint32_t alphaScale = static_cast<uint32_t>(j.alphaScale);
    const bool solid = j.solid;
    const U maxU = U{} + static_cast<uint32_t>(kChannelMax);
    int32_t i = 0;
    for (; i + W <= columns; i += W) {
        typename Lanes<W>::Ch raw;
        std::memcpy(&raw, shapeRow + i, sizeof raw);
        U v = __builtin_convertvector(raw, U);
        if (scaleByAlpha) v = (v * alphaScale) >> kAlphaScaleShift;
        if (tex) {
            Bytes t8;
            std::memcpy(&t8, tex + i, sizeof t8);
            const U t = __builtin_convertvector(t8, U);
            v = t < static_cast<uint32_t>(kTextureNeutral) ? (v * t) >> 8 : v;
        }
        if (msk) {
            typename Lanes<W>::Ch m16;
            std::memcpy(&m16, msk + i, sizeof m16);
            const U m = __builtin_convertvector(m16, U);
            v = m < maxU ? (v * m) >> 16 : v;
        }
        if (solid) v = v != 0 ? maxU : v;
        std::memcpy(cov + i, &v, sizeof v);
    }
    for (; i < columns; ++i) {
        uint32_t v = shapeRow[i];
        if (scaleByAlpha) v = (v * alphaScale) >> kAlphaScaleShift;
        if (tex && tex[i] < kTextureNeutral) v = (v * tex[i]) >> 8;
        if (msk && msk[i] < kChannelMax) v = (v * msk[i]) >> 16;
        if (solid && v != 0) v = kChannelMax;
        cov[i] = v;
    }
}

[[gnu::target("avx2,fma"), gnu::flatten]] void coverageAvx2(const DabJob& j, const uint16_t* shapeRow, const uint8_t* tex,
                                                        const uint16_t* msk, uint32_t* cov, int32_t columns) {
    coverageWide<8>(j, shapeRow, tex, msk, cov, columns);
}

[[gnu::target("avx512f,avx512bw,avx512dq,avx512vl"), gnu::flatten]] void coverageAvx512(
    const DabJob& j, const uint16_t* shapeRow, const uint8_t* tex, const uint16_t* msk, uint32_t* cov,
    int32_t columns) {
    coverageWide<16>(j, shapeRow, tex, msk, cov, columns);
}

WideCoverageFn wideCoverageFor(SimdLevel level) {
    if (level == SimdLevel::Avx512) return &coverageAvx512;
    if (level == SimdLevel::Avx2) return &coverageAvx2;
    return nullptr;
}

template <int kMode>
WideRowFn wideRowFor(SimdLevel level) {
    if (level == SimdLevel::Avx512) return &modeRowAvx512<kMode>;
    if (level == SimdLevel::Avx2) return &modeRowAvx2<kMode>;
    return nullptr;
}

WideRowFn wideRowForMode(int32_t mode, SimdLevel level) {
    switch (mode) {
        case 34: return wideRowFor<34>(level);
        case 35: return wideRowFor<35>(level);
        case 36: return wideRowFor<36>(level);
        case 37: return wideRowFor<37>(level);
        case 38: return wideRowFor<38>(level);
        case 39: return wideRowFor<39>(level);
        case 40: return wideRowFor<40>(level);
        case 41: return wideRowFor<41>(level);
        case 42: return wideRowFor<42>(level);
        case 43: return wideRowFor<43>(level);
        case 44: return wideRowFor<44>(level);
        case 45: return wideRowFor<45>(level);
        case 46: return wideRowFor<46>(level);
        case 47: return wideRowFor<47>(level);
        case 48: return wideRowFor<48>(level);
        case kMixPosterize: return wideRowFor<kMixPosterize>(level);
        case kMixGrey: return wideRowFor<kMixGrey>(level);
        case 249: return wideRowFor<249>(level);
        case 250: return wideRowFor<250>(level);
        case 251: return wideRowFor<251>(level);
        case 252: return wideRowFor<252>(level);
        case 255: return wideRowFor<255>(level);
        case 256: return wideRowFor<256>(level);
        case 257: return wideRowFor<257>(level);
        case 258: return wideRowFor<258>(level);
        case 259: return wideRowFor<259>(level);
        case 260: return wideRowFor<260>(level);
        case 261: return wideRowFor<261>(level);
        case 262: return wideRowFor<262>(level);
        // 253 and 254 draw from the random sequence for every painted
        // pixel and keep to the plain loop, which draws in pixel order.
        default: return nullptr;
    }
}

#else

WideRowFn wideRowForMode(int32_t, SimdLevel) { return nullptr; }
WideCoverageFn wideCoverageFor(SimdLevel) { return nullptr; }

#endif  // MRV_MODE_WIDE

bool inWeightRange(int32_t w) { return w >= 0 && w <= 256; }

// The level for this dab's rows. Rows of up to 32 pixels run faster on the
// 8-lane copy (measured on this engine's dab benchmarks): a 16-lane block
// is half empty at the narrowest sizes, and the wide copy costs more to set
// going than such a row repays. "Soft Light" from its memo is the
// exception: its table lookups cost per block rather than per lane, so the
// 16-lane copy already wins from rows of 12 pixels on. Both copies give the
// same bytes.
constexpr int32_t kNarrowRow = 32;
constexpr int32_t kNarrowRememberedRow = 8;

SimdLevel narrowLevel(const DabJob& j, bool remembered) {
    const SimdLevel level = activeSimdLevel();
    const int32_t columns = j.xeTarget - j.place.xs;
    const int32_t narrow = remembered ? kNarrowRememberedRow : kNarrowRow;
    return level == SimdLevel::Avx512 && columns <= narrow ? SimdLevel::Avx2 : level;
}

// The vector pass for this dab, or null for the plain loop. The lanes hold
// 32-bit integers, so the weights that multiply channels must be the
// 0..256 weights the setters make; anything else takes the plain loop,
// which computes in 64 bits.
WideRowFn chooseWideRow(const DabJob& j, bool pickup, bool rotate, bool remembered) {
    const SimdLevel level = narrowLevel(j, remembered);
    if (level == SimdLevel::Plain) return nullptr;
    if (!inWeightRange(j.mix.mixAmount) || !inWeightRange(j.mix.mixInverse)) return nullptr;
    if (pickup) {
        if (j.remix && (!inWeightRange(j.blendStrength) || !inWeightRange(j.blendInverse))) return nullptr;
        // Each visible pixel must sample its own BlendBuffer pixel, or a
        // remix would feed a later pixel of the same row.
        if (rotate) return nullptr;
        const int32_t columns = std::max(j.xeTarget - j.place.xs, 0);
        const int32_t* cols = j.table + j.place.skipX;
        for (int32_t i = 1; i < columns; ++i)
            if (cols[i] <= cols[i - 1]) return nullptr;
    }
    return wideRowForMode(j.mix.mode, level);
}

// The first pass for the common brush: no rotation, grit, pick-up or
// variation, so a pixel's colour is the dab colour and only its coverage
// is gathered. The per-dab values are held in locals, which the stores into
// the row would otherwise make the compiler reload for every pixel.
void gatherCoverage(const DabJob& j, const RowSource& r, uint32_t* cov, int32_t columns) {
    const uint16_t* shapeRow = j.shape + static_cast<int64_t>(r.sr) * j.bm;
    const int32_t* cols = r.cols;
    const bool scaleByAlpha = j.scaleByAlpha;
    const uint32_t alphaScale = static_cast<uint32_t>(j.alphaScale);
    const bool solid = j.solid;
    const uint8_t* tex = r.tex;
    const uint16_t* msk = r.msk;
    for (int32_t i = 0; i < columns; ++i) {
        uint32_t v = shapeRow[cols[i]];
        if (scaleByAlpha) v = (v * alphaScale) >> kAlphaScaleShift;
        if (tex && tex[i] < kTextureNeutral) v = (v * tex[i]) >> 8;
        if (msk && msk[i] < kChannelMax) v = (v * msk[i]) >> 16;
        if (solid && v != 0) v = kChannelMax;
        cov[i] = v;
    }
}

// The first pass in general: every pixel in order, so that the variation
// cursors advance exactly as they do pixel by pixel.
template <bool kRotate, bool kGrit, bool kPickup>
void gatherRow(DabJob& j, const RowSource& r, bool uniform, GatheredRow& g, int32_t columns) {
    for (int32_t i = 0; i < columns; ++i) {
        uint32_t v = 0;
        int32_t c[4];
        uint16_t* bp = nullptr;
        if (!samplePixel<kRotate, kGrit, kPickup>(j, r, i, v, c, bp)) {
            g.cov[i] = 0;
            continue;
        }
        g.cov[i] = v;
        g.blendPixel[i] = bp;
        if (!uniform)
            for (int q = 0; q < 4; ++q) g.colour[q][i] = c[q];
    }
}

template <bool kRotate, bool kGrit, bool kPickup>
void paintModeRows(DabJob& j) {
    const Placement& pl = j.place;
    const int32_t columns = std::max(j.xeTarget - pl.xs, 0);
    WideDab w{};
    w.uniform = !kPickup && !j.colourVary.on() && !j.lumVary.on();
    // "Soft Light" with one brush colour takes its mode colours from the memo.
    const bool remembered = w.uniform && j.mix.mode == kMixSoftLight;
    const WideRowFn wide = columns > 0 ? chooseWideRow(j, kPickup, kRotate, remembered) : nullptr;
    w.remix = kPickup && j.remix;
    for (int q = 0; q < 4; ++q) w.colour[q] = j.dab[q];
    for (int q = 0; q < 3; ++q) w.cf[q] = j.dab[q] / 65535.0;
    w.roots = wide && j.mix.mode == kMixSoftLight ? sqrtTable() : nullptr;
    if (w.roots && remembered)
        if (SoftLightMemos* memos = softLightMemos()) useMemos(*memos, j.mix.mixAmount, j.mix.mixInverse, w);

    // Shape columns that follow one another can be read as a block.
    bool contiguous = columns > 0;
    for (int32_t i = 1; contiguous && i < columns; ++i) contiguous = j.table[pl.skipX + i] == j.table[pl.skipX] + i;
    const WideCoverageFn coverage = wide ? wideCoverageFor(narrowLevel(j, remembered)) : nullptr;

    // The gathered row lives for the dab only; it is large, so it is kept
    // in static storage rather than on every dab's stack (dabs are painted
    // on the caller's thread, one at a time).
    static GatheredRow g;

    for (int32_t y = pl.ys; y < pl.ye; ++y) {
        RowSource r{};
        r.sr = j.table[pl.skipY + (y - pl.ys)];
        // Cursors move for every row, visible pixels or not, so that a
        // stroke's random sequence does not depend on where it is clipped.
        j.colourVary.placeForRow(j.dabSize, j.bm);
        j.lumVary.placeForRow(j.dabSize, j.bm);
        if (y >= j.yeTarget || columns == 0) continue;

        uint16_t* out = j.target + y * j.targetStride + static_cast<int64_t>(pl.xs) * 4;
        const int64_t canvasIndex = static_cast<int64_t>(y) * j.canvasWidth + pl.xs;
        r.tex = j.texture ? j.texture + canvasIndex : nullptr;
        r.msk = j.mask ? j.mask + canvasIndex : nullptr;
        r.cols = j.table + pl.skipX;
        if constexpr (kRotate) {
            const int32_t dy = r.sr - j.centre;
            r.dySin = dy * j.rotateSin;
            r.dyCos = dy * j.rotateCos;
        }

        if (!wide) {
            for (int32_t i = 0; i < columns; ++i) {
                uint32_t v;
                int32_t c[4];
                uint16_t* bp = nullptr;
                if (samplePixel<kRotate, kGrit, kPickup>(j, r, i, v, c, bp)) finishPixel(j, v, c, out + 4 * i, bp);
            }
            continue;
        }

        if (!kRotate && !kGrit && w.uniform) {
            if (contiguous && coverage)
                coverage(j, j.shape + static_cast<int64_t>(r.sr) * j.bm + r.cols[0], r.tex, r.msk, g.cov, columns);
            else
                gatherCoverage(j, r, g.cov, columns);
        } else {
            gatherRow<kRotate, kGrit, kPickup>(j, r, w.uniform, g, columns);
        }
        std::fill(g.cov + columns, g.cov + columns + kMaxLanes, 0u);
        wide(j, w, g, out, columns);
        if (kPickup && j.remix) {
            for (int32_t i = 0; i < columns; ++i) {
                if (!g.cov[i]) continue;
                uint16_t* bp = g.blendPixel[i];
                for (int q = 0; q < 4; ++q) bp[q] = static_cast<uint16_t>(g.remix[q][i]);
            }
        }
    }
}

template <bool kRotate, bool kGrit>
RowPainter painterForPickup(bool pickup) {
    return pickup ? &paintModeRows<kRotate, kGrit, true> : &paintModeRows<kRotate, kGrit, false>;
}

}  // namespace

RowPainter modeRowPainter(bool rotate, bool grit, bool pickup) {
    if (rotate) return grit ? painterForPickup<true, true>(pickup) : painterForPickup<true, false>(pickup);
    return grit ? painterForPickup<false, true>(pickup) : painterForPickup<false, false>(pickup);
}

bool modeHasWideRows(int32_t mode) { return wideRowForMode(mode, activeSimdLevel()) != nullptr; }

void clearSoftLightMemos() { gMemos.reset(); }

void ageSoftLightMemos() {
    if (!gMemos) return;
    for (SoftLightMemo& m : gMemos->slot) {
        m.key = 0;
        m.stamp = kLastStamp;
    }
}

}  // namespace mrv::dabs
