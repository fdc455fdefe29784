// View rendering. Nothing is cached between calls: every call rebuilds the
// layer list and recomposites each displayed pixel from the layers.
//
// The work is organised by rows: for one canvas row, each list entry in turn
// is laid over an accumulator row covering the canvas columns on show, then
// the row is finished (tracing, checkerboard, overlay) and written out. The
// per-pixel arithmetic is exactly that of compositing pixel by pixel through
// the whole list (each pixel's accumulator is independent of its
// neighbours); doing it entry by entry lets each entry's mode, opacity and
// mask be fixed for a whole row, and lets the rows go to both cores.
//
// The accumulator of a pixel is either "direct" (set by a plain copy: a
// transparent accumulator taking the entry, or an opaque Normal entry) and
// then holds the entry's 16-bit values exactly, or a single-precision straight
// colour with its alpha once any entry needed the formula table.
//
// The plain loops keep accumulators four columns to a block, channel by
// channel side by side. On processors with AVX2 or AVX-512, the columns are
// composited eight or sixteen at a time with one channel per vector (the
// sampled columns of a reduced view copied side by side first); the entries
// and modes without that copy work on the same tile converted to blocks of
// four and back, exactly. The
// wide copies decide each lane exactly as the per-pixel loop decides each
// pixel and compute the same operations, so they write the same bytes.
#include "compositing/view_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "compositing/blend_math.h"
#include "compositing/blend_wide.h"
#include "compositing/parallel.h"
#include "compositing/simd_isa.h"
#include "engine/engine_state.h"
#include "core/layer_table.h"

namespace mrv {

namespace {

using namespace blend;

constexpr uint32_t kCheckerDark = 0x9FFF;
constexpr uint32_t kCheckerLight = 0xFFFF;
constexpr int32_t kSquareShift = 5;  // checkerboard and overlay squares are 32 x 32 canvas pixels
constexpr uint32_t kOverlayHalf = 0x7FFF;
// Layer pixels are asked for this far ahead of the pixel loop: every entry
// streams its own row, more streams than the hardware follows on its own.
constexpr int32_t kPrefetchPixels = 128;
constexpr int32_t kTileColumns = 512;  // 512 accumulators of 32 bytes: 16 KiB

// Four neighbouring accumulators: lane 4k + c is channel c of pixel k.
struct alignas(64) AccQuad {
    Float16 c;          // straight red, green, blue on 0..1 and the alpha, while not direct
    uint16_t d[16];     // the 16-bit values, while direct
    Int16 direct;       // per lane: -1 (every bit) while its pixel is direct, else 0
};

inline bool isDirect(const AccQuad& q, int k) { return q.direct[4 * k] != 0; }

inline void setDirectFlag(AccQuad& q, int k, int32_t flag) {
    for (int i = 0; i < 4; ++i) q.direct[4 * k + i] = flag;
}

struct Entry {
    const LayerSlot* slot;
    int32_t mode;
    int32_t opacity;
    int32_t index;      // position in the list, from 0
    bool forcedOpaque;  // the background as the first entry always counts as opaque
    const LayerSlot* mask;
    int32_t validCols;      // leading unique columns that lie inside the layer
    int32_t maskValidCols;  // the same for the mask layer
};

struct Plan {
    std::vector<Entry> entries;
    std::vector<int32_t> colX;      // canvas column of each unique column, non-decreasing
    std::vector<int32_t> rowY;      // canvas row of each displayed row
    std::vector<int32_t> maskRowY;  // MaskPlane row the overlay reads for each displayed row
    bool contiguous = false;        // colX[u] == colX[0] + u
    int32_t displayCols = 0;
    int32_t repeat = 1;  // displayed columns per unique column (the zoom when magnifying)
    bool oneToOne = false;
    int32_t alo = 65535;
    int32_t currentLayerNum = 0;
    const LayerSlot* trace = nullptr;
    int32_t traceValidCols = 0;
    const uint16_t* maskPlane = nullptr;  // non-null while the overlay is drawn
    int32_t canvasWidth = 0;
    bool fullStrength = false;
    uint32_t colourA[3] = {0, 0, 0};
    uint32_t colourB[3] = {0, 0, 0};
    SimdLevel level = SimdLevel::Plain;  // read once per call
};

int32_t columnsInside(const std::vector<int32_t>& colX, int32_t width) {
    return static_cast<int32_t>(std::lower_bound(colX.begin(), colX.end(), width) - colX.begin());
}

inline void setDirect(AccQuad& q, int k, int32_t r, int32_t g, int32_t b, int32_t a) {
    q.d[4 * k] = static_cast<uint16_t>(r);
    q.d[4 * k + 1] = static_cast<uint16_t>(g);
    q.d[4 * k + 2] = static_cast<uint16_t>(b);
    q.d[4 * k + 3] = static_cast<uint16_t>(a);
    setDirectFlag(q, k, -1);
}

inline void setFloat(AccQuad& q, int k, Float4 c) {
    for (int i = 0; i < 4; ++i) q.c[4 * k + i] = c[i];
    setDirectFlag(q, k, 0);
}

[[gnu::always_inline]] inline void compositeOnto(AccQuad& q, int k, const SourcePixel& p) {
    float Da;
    Float4 D;
    if (isDirect(q, k)) {
        // The same premultiplication the kernel applies to a 16-bit destination.
        Da = alphaOf(q.d[4 * k + 3]);
        D = premultiply(q.d[4 * k], q.d[4 * k + 1], q.d[4 * k + 2], Da);
    } else {
        Da = q.c[4 * k + 3];
        D = Float4{q.c[4 * k], q.c[4 * k + 1], q.c[4 * k + 2], 0.0f} * Da;
        D[3] = 0.0f;
    }
    const float Sa = alphaOf(p.a);
    const Float4 S = premultiply(p.r, p.g, p.b, Sa);
    float Ra;
    const Float4 X = blendFormula(p.colourMode, S, D, Sa, Da, sourceLuminance(p), Ra);
    Ra = clamp01(Ra);
    Float4 c = clamp01(X / Ra);
    c[3] = Ra;
    setFloat(q, k, c);
}

// One pixel of an entry: the source at px (mask pixel mp or null) laid over
// accumulator k of q.
template <int32_t Mode>
[[gnu::always_inline]] inline void entryPixel(const Entry& e, const Plan& plan, const uint16_t* px, const uint16_t* mp,
                                              AccQuad& q, int k) {
    constexpr bool kAlphaFamily = Mode > kLastPlainMode;
    int32_t sa = px[3];
    if (e.forcedOpaque) {
        sa = 65535;
    } else {
        if (!kAlphaFamily && sa == 0) return;
        if (mp && mp[3] != 0) sa = applyLayerMask(sa, mp);
    }
    sa = applyOpacity(sa, e.opacity);
    SourcePixel p{px[0], px[1], px[2], sa, Mode, false};
    if constexpr (kAlphaFamily) alphaFamilyStep(p, Mode, false, plan.alo);
    const bool empty = isDirect(q, k) ? q.d[4 * k + 3] == 0 : q.c[4 * k + 3] == 0.0f;
    if (empty) {
        if (isTexturizeMode(p.colourMode))
            setDirect(q, k, 0, 0, 0, 0);
        else
            setDirect(q, k, p.r, p.g, p.b, p.a);
    } else if (p.a >= kOpaqueColourAlpha && p.colourMode == kModeNormal) {
        setDirect(q, k, p.r, p.g, p.b, 65535);
    } else if (p.a == 0) {
        // Nothing of the entry is left: in exact arithmetic the formula
        // table returns the accumulator itself, so it is kept as it is.
    } else if (p.colourMode == kModeTexturize3Colour) {
        // Only the PaintLayer can get here; it shows as an opaque copy
        // when the current layer's number equals its list position.
        if (plan.currentLayerNum == e.index) {
            Float4 c = Float4{static_cast<float>(p.r), static_cast<float>(p.g), static_cast<float>(p.b), 0.0f} /
                       kColourScale;
            c[3] = 1.0f;
            setFloat(q, k, c);
        }
    } else {
        compositeOnto(q, k, p);
    }
}

// The rows an entry row reads: the layer's and its mask's, and how many
// unique columns of each lie inside them.
struct EntryRows {
    const uint16_t* row;
    const uint16_t* maskRow;
    int32_t maskCols;
    int32_t uStop;
};

inline bool entryRows(const Entry& e, int32_t y, int32_t uEnd, EntryRows& r) {
    const LayerSlot& s = *e.slot;
    if (y >= s.height) return false;
    r.row = s.pixels + static_cast<size_t>(y) * s.stride;
    r.maskRow = nullptr;
    r.maskCols = 0;
    if (e.mask && y < e.mask->height) {
        r.maskRow = e.mask->pixels + static_cast<size_t>(y) * e.mask->stride;
        r.maskCols = e.maskValidCols;
    }
    r.uStop = std::min(uEnd, e.validCols);
    return true;
}

// One list entry laid over the accumulators of canvas row y, pixel by pixel.
template <int32_t Mode, bool Contiguous>
void entryRow(const Entry& e, const Plan& plan, int32_t y, AccQuad* acc, int32_t uBegin, int32_t uEnd) {
    EntryRows r;
    if (!entryRows(e, y, uEnd, r)) return;
    const int32_t* colX = plan.colX.data();
    const int32_t firstX = colX[0];
    for (int32_t u = uBegin; u < r.uStop; ++u) {
        const int32_t x = Contiguous ? firstX + u : colX[u];
        const uint16_t* px = r.row + static_cast<size_t>(x) * 4;
        if (Contiguous && (u & 7) == 0) __builtin_prefetch(px + kPrefetchPixels * 4);
        const uint16_t* mp = u < r.maskCols ? r.maskRow + static_cast<size_t>(x) * 4 : nullptr;
        entryPixel<Mode>(e, plan, px, mp, acc[u >> 2], u & 3);
    }
}

// The sixteen-column copy takes the ordinary modes and Alpha Normal, over
// contiguous columns; the rest stay with the per-pixel loop.
constexpr bool hasWideEntry(int32_t mode) {
    return (mode <= kLastPlainMode && mode != kModeTexturize3Colour) || mode == 21;
}

using EntryRowFn = void (*)(const Entry&, const Plan&, int32_t, AccQuad*, int32_t, int32_t);

template <size_t... I>
constexpr std::array<EntryRowFn, sizeof...(I)> makeEntryTable(std::index_sequence<I...>, std::false_type) {
    return {&entryRow<static_cast<int32_t>(I), false>...};
}
template <size_t... I>
constexpr std::array<EntryRowFn, sizeof...(I)> makeEntryTable(std::index_sequence<I...>, std::true_type) {
    return {&entryRow<static_cast<int32_t>(I), true>...};
}

constexpr auto kGatherTable = makeEntryTable(std::make_index_sequence<kBlendModeCount>(), std::false_type{});
constexpr auto kContiguousTable = makeEntryTable(std::make_index_sequence<kBlendModeCount>(), std::true_type{});

// Finishes one composited pixel into three display bytes (blue, green, red).
inline void finishPixel(const AccQuad& q, int k, const Plan& plan, int32_t x, int32_t y, int32_t maskY, int32_t u,
                        uint8_t out[3]) {
    uint32_t ch[3];
    uint32_t A;
    if (isDirect(q, k)) {
        ch[0] = q.d[4 * k];
        ch[1] = q.d[4 * k + 1];
        ch[2] = q.d[4 * k + 2];
        A = q.d[4 * k + 3];
    } else {
        ch[0] = static_cast<uint32_t>(q.c[4 * k] * kColourScale);
        ch[1] = static_cast<uint32_t>(q.c[4 * k + 1] * kColourScale);
        ch[2] = static_cast<uint32_t>(q.c[4 * k + 2] * kColourScale);
        A = static_cast<uint32_t>(q.c[4 * k + 3] * kAlphaScale);
    }
    if (plan.trace && u < plan.traceValidCols && y < plan.trace->height) {
        const uint16_t* t = plan.trace->pixels + static_cast<size_t>(y) * plan.trace->stride + static_cast<size_t>(x) * 4;
        for (int i = 0; i < 3; ++i) ch[i] = (ch[i] + t[i]) / 2;
    }
    if (A < 65535) {
        const uint32_t c = (((x >> kSquareShift) + (y >> kSquareShift)) & 1) ? kCheckerDark : kCheckerLight;
        const uint32_t bg = (c * (65535 - A)) >> 8;
        for (int i = 0; i < 3; ++i) ch[i] = (((A * ch[i]) >> 8) + bg) >> 8;
    }
    if (plan.maskPlane) {
        uint32_t m = plan.maskPlane[static_cast<size_t>(maskY) * plan.canvasWidth + x];
        if (!(plan.oneToOne && m == 0xFFFF)) {
            if (!plan.fullStrength) m = m / 2 + kOverlayHalf;
            const uint32_t* K = (((x >> kSquareShift) + (maskY >> kSquareShift)) & 1) ? plan.colourA : plan.colourB;
            out[0] = static_cast<uint8_t>((((m * ch[2]) >> 8) + (((65535 - m) * K[2]) >> 8)) >> 16);
            out[1] = static_cast<uint8_t>((((m * ch[1]) >> 8) + (((65535 - m) * K[1]) >> 8)) >> 16);
            out[2] = static_cast<uint8_t>((((m * ch[0]) >> 8) + (((65535 - m) * K[0]) >> 8)) >> 16);
            return;
        }
    }
    out[0] = static_cast<uint8_t>(ch[2] >> 8);
    out[1] = static_cast<uint8_t>(ch[1] >> 8);
    out[2] = static_cast<uint8_t>(ch[0] >> 8);
}

// True when the row's first entry is the forced-opaque background in an
// ordinary mode that draws over an empty accumulator, lying under every
// column on show.
bool backgroundCoversRow(const Entry& e, int32_t y, int32_t uEnd) {
    return e.forcedOpaque && e.mode <= kLastPlainMode && !isTexturizeMode(e.mode) && e.validCols >= uEnd &&
           y < e.slot->height;
}

// The background entry laid over a row of empty accumulators: its alpha is
// 65535 through the opacity, the mask never applies to it, and an empty
// accumulator takes the entry's colour as it is.
void backgroundRow(const Entry& e, const Plan& plan, int32_t y, AccQuad* acc, int32_t uBegin, int32_t uEnd) {
    const LayerSlot& s = *e.slot;
    const uint16_t* row = s.pixels + static_cast<size_t>(y) * s.stride;
    const int32_t sa = applyOpacity(65535, e.opacity);
    const int32_t* colX = plan.colX.data();
    for (int32_t u = uBegin; u < uEnd; ++u) {
        const uint16_t* px = row + static_cast<size_t>(plan.contiguous ? colX[0] + u : colX[u]) * 4;
        setDirect(acc[u >> 2], u & 3, px[0], px[1], px[2], sa);
    }
}

// The display bytes of one pixel of a row without tracing or overlay: the
// checkerboard alone remains.
inline void finishPlainPixel(const AccQuad& q, int k, int32_t x, int32_t ySquare, uint8_t* out) {
    uint32_t r, g, b, A;
    if (isDirect(q, k)) {
        r = q.d[4 * k];
        g = q.d[4 * k + 1];
        b = q.d[4 * k + 2];
        A = q.d[4 * k + 3];
    } else {
        const Float4 f{q.c[4 * k], q.c[4 * k + 1], q.c[4 * k + 2], q.c[4 * k + 3]};
        const Int4 c = __builtin_convertvector(f * Float4{kColourScale, kColourScale, kColourScale, kAlphaScale}, Int4);
        r = static_cast<uint32_t>(c[0]);
        g = static_cast<uint32_t>(c[1]);
        b = static_cast<uint32_t>(c[2]);
        A = static_cast<uint32_t>(c[3]);
    }
    if (A < 65535) {
        const uint32_t c = (((x >> kSquareShift) + ySquare) & 1) ? kCheckerDark : kCheckerLight;
        const uint32_t bg = (c * (65535 - A)) >> 8;
        r = (((A * r) >> 8) + bg) >> 8;
        g = (((A * g) >> 8) + bg) >> 8;
        b = (((A * b) >> 8) + bg) >> 8;
    }
    out[0] = static_cast<uint8_t>(b >> 8);
    out[1] = static_cast<uint8_t>(g >> 8);
    out[2] = static_cast<uint8_t>(r >> 8);
}

// finishPixel for a row without tracing or overlay whose unique columns are
// the displayed ones.
void finishPlainRow(const AccQuad* acc, const Plan& plan, int32_t y, int32_t uBegin, int32_t uEnd, uint8_t* out) {
    const int32_t* colX = plan.colX.data();
    const int32_t ySquare = y >> kSquareShift;
    for (int32_t u = uBegin; u < uEnd; ++u)
        finishPlainPixel(acc[u >> 2], u & 3, colX[u], ySquare, out + static_cast<ptrdiff_t>(u) * 3);
}




using FinishRowFn = void (*)(const AccQuad*, const Plan&, int32_t, int32_t, int32_t, uint8_t*);

// The general finish of a tile: tracing, overlay and magnified copies.
void finishTile(const AccQuad* acc, const Plan& plan, int32_t y, int32_t maskY, int32_t uBegin, int32_t uEnd,
                uint8_t* out) {
    for (int32_t u = uBegin; u < uEnd; ++u) {
        uint8_t bytes[3];
        finishPixel(acc[static_cast<size_t>(u >> 2)], u & 3, plan, plan.colX[static_cast<size_t>(u)], y, maskY, u,
                    bytes);
        const int32_t firstCol = u * plan.repeat;
        const int32_t lastCol = std::min(firstCol + plan.repeat, plan.displayCols);
        for (int32_t i = firstCol; i < lastCol; ++i) {
            out[i * 3] = bytes[0];
            out[i * 3 + 1] = bytes[1];
            out[i * 3 + 2] = bytes[2];
        }
    }
}


// One tile of accumulators in blocks of four, taken through the list and
// finished.
void compositeTileQuads(const Plan& plan, const std::array<EntryRowFn, kBlendModeCount>& table, FinishRowFn finishRow,
                        int32_t y, int32_t maskY, int32_t uBegin, int32_t uEnd, std::vector<AccQuad>& acc,
                        uint8_t* out) {
    const Entry* first = plan.entries.data();
    const Entry* end = first + plan.entries.size();
    if (first != end && backgroundCoversRow(*first, y, uEnd)) {
        // The forced-opaque background meets an empty accumulator at
        // every column, so each pixel is a plain copy with the
        // opacity-scaled alpha: no need to clear the tile first.
        backgroundRow(*first, plan, y, acc.data(), uBegin, uEnd);
        ++first;
    } else {
        AccQuad emptyQuad{};
        emptyQuad.direct = Int16{} - 1;
        std::fill(acc.begin() + (uBegin >> 2), acc.begin() + ((uEnd + 3) >> 2), emptyQuad);
    }
    for (const Entry* e = first; e != end; ++e) table[static_cast<size_t>(e->mode)](*e, plan, y, acc.data(), uBegin, uEnd);
    if (!plan.trace && !plan.maskPlane && plan.repeat == 1)
        finishRow(acc.data(), plan, y, uBegin, uEnd, out);
    else
        finishTile(acc.data(), plan, y, maskY, uBegin, uEnd, out);
}

// ---- Blocks of columns, one channel per vector ------------------------
// Eight columns a step on AVX2, sixteen on AVX-512: one source built for
// each. storeBgr writes the three display bytes of the first n pixels of a
// block from their words 0x00RRGGBB (red in the high byte).
#if MRV_WIDE_AVX2
namespace w8 {
using namespace blend::w8;

[[gnu::always_inline, gnu::target(MRV_AVX2_TARGET)]] inline void storeBgr(uint8_t* out, UIntV words, int32_t n) {
    // Blue, green and red of each word into the first twelve bytes of each
    // 128-bit half, then the halves' twelve bytes side by side.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128, 0, 1, 2, 4,
                                          5, 6, 8, 9, 10, 12, 13, 14, -128, -128, -128, -128);
    __m256i v = _mm256_shuffle_epi8(reinterpret_cast<__m256i>(words), pack);
    v = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    if (n >= kBlockPixels) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(v));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(v, 1));
    } else {
        alignas(32) uint8_t bytes[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), v);
        std::memcpy(out, bytes, static_cast<size_t>(n) * 3);
    }
}

#define MRV_WIDE_TARGET MRV_AVX2_TARGET
#include "compositing/view_blocks.inc"
#undef MRV_WIDE_TARGET
}  // namespace w8
#endif  // MRV_WIDE_AVX2

#if MRV_WIDE_AVX512
namespace w16 {
using namespace blend::w16;

// Byte indices that keep blue, green and red of each 32-bit pixel word in
// the first twelve bytes of each 128-bit lane.
alignas(64) constexpr uint8_t kPackBytes[64] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0x80, 0x80, 0x80, 0x80,
                                                0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0x80, 0x80, 0x80, 0x80,
                                                0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0x80, 0x80, 0x80, 0x80,
                                                0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0x80, 0x80, 0x80, 0x80};

[[gnu::always_inline, gnu::target(MRV_AVX512_TARGET)]] inline void storeBgr(uint8_t* out, UIntV words, int32_t n) {
    const __m512i packBytes = _mm512_load_si512(kPackBytes);
    const IntV lanes = reinterpret_cast<IntV>(_mm512_shuffle_epi8(reinterpret_cast<__m512i>(words), packBytes));
    const __m512i bytes = reinterpret_cast<__m512i>(
        __builtin_shufflevector(lanes, lanes, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15));
    const uint64_t keep = (uint64_t{1} << (3 * n)) - 1;
    _mm512_mask_storeu_epi8(out, keep, bytes);
}

#define MRV_WIDE_TARGET MRV_AVX512_TARGET
#include "compositing/view_blocks.inc"
#undef MRV_WIDE_TARGET
}  // namespace w16
#endif  // MRV_WIDE_AVX512

// The scratch rows of one worker.
struct Scratch {
    std::vector<AccQuad> quads;
#if MRV_WIDE_AVX2
    std::vector<w8::AccBlock> blocks8;
#endif
#if MRV_WIDE_AVX512
    std::vector<w16::AccBlock> blocks16;
#endif
};

void renderRows(const Plan& plan, uint8_t* buffer, ptrdiff_t stride, int32_t rowBegin, int32_t rowEnd,
                Scratch& scratch) {
    const int32_t nu = static_cast<int32_t>(plan.colX.size());
    const SimdLevel level = plan.level;
    const std::array<EntryRowFn, kBlendModeCount>* table = &kGatherTable;
    const FinishRowFn finishRow = &finishPlainRow;
    if (plan.contiguous) table = &kContiguousTable;
    const bool blocks = (MRV_WIDE_AVX2 && level == SimdLevel::Avx2) || (MRV_WIDE_AVX512 && level == SimdLevel::Avx512);
    const size_t rowBytes = static_cast<size_t>(plan.displayCols) * 3;
    for (int32_t j = rowBegin; j < rowEnd; ++j) {
        uint8_t* out = buffer + static_cast<ptrdiff_t>(j) * stride;
        const int32_t y = plan.rowY[j];
        const int32_t maskY = plan.maskRowY[j];
        if (j > rowBegin && y == plan.rowY[j - 1] && maskY == plan.maskRowY[j - 1]) {
            // A magnified row repeats the one above it byte for byte.
            std::memmove(out, out - stride, rowBytes);
            continue;
        }
        // The row goes in tiles of columns, each taken through the whole
        // list before the next, so that the tile's accumulators stay in the
        // first-level cache instead of streaming a whole row of them past
        // every entry.
        for (int32_t uBegin = 0; uBegin < nu; uBegin += kTileColumns) {
            const int32_t uEnd = std::min(nu, uBegin + kTileColumns);
            if (blocks) {
#if MRV_WIDE_AVX512
                if (level == SimdLevel::Avx512) {
                    w16::compositeTileBlocks(plan, y, maskY, uBegin, uEnd, scratch.blocks16.data(),
                                             scratch.quads.data(), out);
                    continue;
                }
#endif
#if MRV_WIDE_AVX2
                w8::compositeTileBlocks(plan, y, maskY, uBegin, uEnd, scratch.blocks8.data(), scratch.quads.data(), out);
                continue;
#endif
            }
            compositeTileQuads(plan, *table, finishRow, y, maskY, uBegin, uEnd, scratch.quads, out);
        }
    }
}

// The display size and the canvas columns and rows on show. False when the
// view parameters give no usable mapping.
bool buildMapping(Plan& plan, int32_t x0, int32_t y0, int32_t w, int32_t h, int32_t canvasHeight) {
    const ViewState& v = engine().view;
    const int32_t zoom = v.viewZoom;
    const float scale = v.viewScale;
    const float zoomF = static_cast<float>(zoom);
    int32_t cols = 0, rows = 0;
    if (zoomF == scale) {
        plan.oneToOne = true;
        cols = std::min(w, v.viewWidth);
        rows = std::min(h, v.viewHeight);
        if (cols <= 0 || rows <= 0) return false;
        plan.colX.resize(static_cast<size_t>(cols));
        for (int32_t i = 0; i < cols; ++i) plan.colX[static_cast<size_t>(i)] = x0 + i;
        plan.rowY.resize(static_cast<size_t>(rows));
        for (int32_t j = 0; j < rows; ++j) plan.rowY[static_cast<size_t>(j)] = y0 + j;
        plan.maskRowY = plan.rowY;
        plan.contiguous = true;
    } else if (zoomF < scale) {
        if (!std::isfinite(scale) || scale <= 0.0f) return false;
        // Counts in double so that a tiny scale cannot overflow the conversion.
        const double colsF = std::trunc(static_cast<double>(static_cast<float>(w) / scale));
        const double rowsF = std::trunc(static_cast<double>(static_cast<float>(h) / scale));
        cols = static_cast<int32_t>(std::min<double>(colsF, v.viewWidth));
        rows = static_cast<int32_t>(std::min<double>(rowsF, v.viewHeight));
        if (cols <= 0 || rows <= 0) return false;
        plan.colX.resize(static_cast<size_t>(cols));
        int32_t x = x0;
        float f = 0.0f;
        for (int32_t i = 0; i < cols; ++i) {
            plan.colX[static_cast<size_t>(i)] = std::min(x, x0 + w - 1);
            f += scale;
            const int32_t step = static_cast<int32_t>(f);
            x += step;
            f -= static_cast<float>(step);
        }
        plan.rowY.resize(static_cast<size_t>(rows));
        plan.maskRowY.resize(static_cast<size_t>(rows));
        int32_t y = y0;
        f = 0.0f;
        for (int32_t j = 0; j < rows; ++j) {
            plan.rowY[static_cast<size_t>(j)] = std::min(y, y0 + h - 1);
            const double maskY = std::trunc(static_cast<double>(static_cast<float>(j) * scale));
            plan.maskRowY[static_cast<size_t>(j)] =
                static_cast<int32_t>(std::min<double>(y0 + maskY, std::min(y0 + h, canvasHeight) - 1));
            f += scale;
            const int32_t step = static_cast<int32_t>(f);
            y += step;
            f -= static_cast<float>(step);
        }
        plan.contiguous = false;
    } else if (zoomF > scale) {
        if (zoom < 1) return false;
        cols = static_cast<int32_t>(std::min<int64_t>(int64_t{w} * zoom, v.viewWidth));
        rows = static_cast<int32_t>(std::min<int64_t>(int64_t{h} * zoom, v.viewHeight));
        if (cols <= 0 || rows <= 0) return false;
        const int32_t unique = static_cast<int32_t>((int64_t{cols} + zoom - 1) / zoom);
        plan.colX.resize(static_cast<size_t>(unique));
        for (int32_t u = 0; u < unique; ++u) plan.colX[static_cast<size_t>(u)] = x0 + u;
        plan.rowY.resize(static_cast<size_t>(rows));
        for (int32_t j = 0; j < rows; ++j) plan.rowY[static_cast<size_t>(j)] = y0 + j / zoom;
        plan.maskRowY = plan.rowY;
        plan.repeat = zoom;
        plan.contiguous = true;
    } else {
        return false;  // a NaN scale compares neither way
    }
    plan.displayCols = cols;
    return true;
}

void buildLayerList(Plan& plan) {
    const CoreState& c = engine().core;
    const LayerSlot* current = c.currentLayer;
    const bool paintExists = c.paintLayer.pixels != nullptr;
    bool layer1Listed = false;
    auto append = [&](const LayerSlot& s) {
        Entry e{};
        e.slot = &s;
        e.mode = (s.blendMode >= 0 && s.blendMode < kBlendModeCount) ? s.blendMode : 0;
        e.opacity = s.opacity;
        e.index = static_cast<int32_t>(plan.entries.size());
        plan.entries.push_back(e);
    };
    for (int32_t n = 1; n < kLayerCount; ++n) {
        const LayerSlot& s = c.layers[n];
        if (s.pixels && s.visible && s.blendMode != kModeTexturize3) {
            if (n == 1) layer1Listed = true;
            append(s);
        }
        if (paintExists && s.pixels && s.pixels == current->pixels) append(c.paintLayer);
    }
    const size_t count = plan.entries.size();
    for (size_t i = 0; i < count; ++i) {
        Entry& e = plan.entries[i];
        e.forcedOpaque = i == 0 && layer1Listed;
        e.validCols = columnsInside(plan.colX, e.slot->width);
        if (i + 1 >= count) continue;
        size_t k = i + 1;
        // The current layer's mask sits above the stroke that follows it.
        const bool isCurrent = e.slot != &c.paintLayer && e.slot->pixels == current->pixels;
        if (isCurrent && paintExists && i + 2 < count) k = i + 2;
        const LayerSlot* cand = plan.entries[k].slot;
        if (cand->blendMode == kModeLayerMask && cand->pixels && cand->visible) {
            e.mask = cand;
            e.maskValidCols = columnsInside(plan.colX, cand->width);
        }
    }
}

}  // namespace

void renderView(uint8_t* buffer, int32_t stride, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    const EngineState& st = engine();
    const CoreState& c = st.core;
    if (!buffer || !c.currentLayer || !c.currentLayer->pixels) return;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (int64_t{x0} + w > c.canvasWidth) w = c.canvasWidth - x0;
    if (int64_t{y0} + h > c.canvasHeight) h = c.canvasHeight - y0;
    if (w <= 0 || h <= 0) return;

    Plan plan;
    if (!buildMapping(plan, x0, y0, w, h, c.canvasHeight)) return;
    buildLayerList(plan);
    plan.alo = c.alphaLayerOpacity;
    plan.level = activeSimdLevel();
    plan.currentLayerNum = c.currentLayerNum;
    plan.canvasWidth = c.canvasWidth;
    if (c.tracingMode && c.layers[0].pixels) {
        plan.trace = &c.layers[0];
        plan.traceValidCols = columnsInside(plan.colX, plan.trace->width);
    }
    // A Layer Mask entry draws nothing: at most it hands a transparent
    // accumulator its colour with alpha 0, and a result of alpha 0 shows only
    // the checkerboard whatever its colour. So it is left out of the pass (it
    // still masks the entry below; that was resolved with the list).
    std::erase_if(plan.entries, [](const Entry& e) { return e.mode == kModeLayerMask; });
    const SelectionState& sel = st.selection;
    if (sel.maskDisplayed && sel.maskEnabled && sel.maskPlane) {
        plan.maskPlane = sel.maskPlane;
        plan.fullStrength = sel.maskOverlay.fullStrength != 0;
        for (int i = 0; i < 3; ++i) {
            plan.colourA[i] = sel.maskOverlay.colourA[i];
            plan.colourB[i] = sel.maskOverlay.colourB[i];
        }
    }

    const int32_t rows = static_cast<int32_t>(plan.rowY.size());
    std::vector<Scratch> scratch(static_cast<size_t>(compositingThreads()));
    for (Scratch& s : scratch) {
        s.quads.resize((plan.colX.size() + 3) / 4);
#if MRV_WIDE_AVX512
        if (plan.level == SimdLevel::Avx512)
            s.blocks16.resize((plan.colX.size() + blend::w16::kBlockPixels - 1) / blend::w16::kBlockPixels);
#endif
#if MRV_WIDE_AVX2
        if (plan.level == SimdLevel::Avx2)
            s.blocks8.resize((plan.colX.size() + blend::w8::kBlockPixels - 1) / blend::w8::kBlockPixels);
#endif
    }
    const int64_t work = static_cast<int64_t>(plan.colX.size()) * rows * std::max<int64_t>(1, plan.entries.size());
    parallelRows(rows, work, [&](int32_t worker, int32_t begin, int32_t end) {
        renderRows(plan, buffer, stride, begin, end, scratch[static_cast<size_t>(worker)]);
    });
}

}  // namespace mrv
