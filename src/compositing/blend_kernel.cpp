// BlendKernel. Each pixel goes through the same steps: skip a transparent
// source of an ordinary mode, weight by the layer mask and the opacity, let
// the Alpha family reshape it, then either take an integer shortcut
// (transparent destination, opaque Normal source, nothing left to add) or
// composite in single precision. The pixel loop is instantiated once per
// mode so each mode's branch folds away; rows are split over the cores, which
// cannot change a result because rows are independent. On processors with
// AVX-512 the ordinary modes and Alpha Normal take four pixels per step in a
// copy of the loop that decides every lane as the plain loop decides every
// pixel and computes the same operations, so it writes the same bytes.
#include "compositing/blend_kernel.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "compositing/blend_math.h"
#include "compositing/blend_wide.h"
#include "compositing/parallel.h"
#include "compositing/simd_isa.h"
#include "engine/engine_state.h"
#include "core/memory.h"

namespace mrv {

namespace {

using blend::SourcePixel;

struct KernelArgs {
    const uint16_t* src;
    int32_t srcX, srcY, width, srcStride;
    const uint16_t* mask;  // null unless the mask applies
    uint16_t* dst;
    int32_t dstX, dstY, dstStride;
    int32_t opacity;
    bool keepDstAlpha;
    bool sameMode;
    int32_t alo;
};

inline void writePixel(uint16_t* d, int32_t r, int32_t g, int32_t b, int32_t a, bool keepDstAlpha) {
    d[0] = static_cast<uint16_t>(r);
    d[1] = static_cast<uint16_t>(g);
    d[2] = static_cast<uint16_t>(b);
    if (!keepDstAlpha) d[3] = static_cast<uint16_t>(a);
}

// Single-precision composite of a prepared source over a 16-bit destination.
inline void compositeFloat(const SourcePixel& p, uint16_t* d, int32_t da, bool keepDstAlpha) {
    using namespace blend;
    const float Sa = alphaOf(p.a);
    const float Da = alphaOf(da);
    const Float4 S = premultiply(p.r, p.g, p.b, Sa);
    const Float4 D = premultiply(d[0], d[1], d[2], Da);
    float Ra;
    const Float4 X = blendFormula(p.colourMode, S, D, Sa, Da, sourceLuminance(p), Ra);
    Ra = clamp01(Ra);
    const Int4 out = __builtin_convertvector(clamp01(X / Ra) * kColourScale, Int4);
    d[0] = static_cast<uint16_t>(out[0]);
    d[1] = static_cast<uint16_t>(out[1]);
    d[2] = static_cast<uint16_t>(out[2]);
    if (!keepDstAlpha) d[3] = static_cast<uint16_t>(Ra * kAlphaScale);
}

// One pixel of the kernel: source s (mask pixel m or null) onto d.
template <int32_t Mode>
[[gnu::always_inline]] inline void kernelPixel(const KernelArgs& a, const uint16_t* s, const uint16_t* m, uint16_t* d) {
    using namespace blend;
    constexpr bool kAlphaFamily = Mode > kLastPlainMode;
    int32_t sa = s[3];
    if (!kAlphaFamily && sa == 0) return;
    if (m && m[3] != 0) sa = applyLayerMask(sa, m);
    sa = applyOpacity(sa, a.opacity);
    SourcePixel p{s[0], s[1], s[2], sa, Mode, false};
    if constexpr (kAlphaFamily) alphaFamilyStep(p, Mode, a.sameMode, a.alo);
    const int32_t da = p.copy ? 0 : d[3];
    if (da == 0) {
        if (isTexturizeMode(p.colourMode))
            writePixel(d, 0, 0, 0, 0, a.keepDstAlpha);
        else
            writePixel(d, p.r, p.g, p.b, p.a, a.keepDstAlpha);
    } else if (p.a == 0) {
        // nothing left of the source: the destination stays
    } else if (p.a >= kOpaqueColourAlpha && p.colourMode == kModeNormal) {
        writePixel(d, p.r, p.g, p.b, p.a, a.keepDstAlpha);
    } else {
        compositeFloat(p, d, da, a.keepDstAlpha);
    }
}

template <int32_t Mode>
void kernelRows(const KernelArgs& a, int32_t rowBegin, int32_t rowEnd) {
    for (int32_t y = rowBegin; y < rowEnd; ++y) {
        const ptrdiff_t srcOffset = static_cast<ptrdiff_t>(a.srcY + y) * a.srcStride + static_cast<ptrdiff_t>(a.srcX) * 4;
        const uint16_t* s = a.src + srcOffset;
        const uint16_t* m = a.mask ? a.mask + srcOffset : nullptr;
        uint16_t* d = a.dst + static_cast<ptrdiff_t>(a.dstY + y) * a.dstStride + static_cast<ptrdiff_t>(a.dstX) * 4;
        for (int32_t x = 0; x < a.width; ++x, s += 4, d += 4) kernelPixel<Mode>(a, s, m ? m + x * 4 : nullptr, d);
    }
}

// The modes with a four-pixel copy: the ordinary ones and Alpha Normal.
constexpr bool hasWideKernel(int32_t mode) { return mode <= blend::kLastPlainMode || mode == 21; }

#if MRV_WIDE_AVX512
// Four pixels of kernelPixel at once; m is null or the four mask pixels.
template <int32_t Mode>
[[gnu::always_inline, gnu::target("avx512f,avx512bw,avx512dq,avx512vl")]] inline void kernelQuad(const KernelArgs& a,
                                                                                               const uint16_t* s,
                                                                                               const uint16_t* m,
                                                                                               uint16_t* d) {
    using namespace blend;
    constexpr bool kAlphaFamily = Mode > kLastPlainMode;
    const Int16 P = loadPixels(s);
    Int16 sa = channelOfPixel<3>(P);
    Int16 live = Int16{} - 1;
    if constexpr (!kAlphaFamily) {
        live = sa != 0;
        if (!anyLane(live)) return;
    }
    if (m) sa = applyLayerMaskLanes(sa, m);
    if (a.opacity < kFullOpacity) sa = ((a.opacity + 1) * sa) >> 8;
    const Int16 D = loadPixels(d);
    Int16 da = channelOfPixel<3>(D);
    if constexpr (Mode == 21) {
        // Alpha Normal: between two such layers a covered pixel is copied,
        // otherwise its coverage becomes the alpha-layer opacity.
        if (a.sameMode)
            da = sa > 0 ? Int16{} : da;
        else
            sa = sa > 0 ? Int16{} + a.alo : sa;
    }
    const Int16 copy = live & (da == 0);
    const Int16 opaqueNormal = Mode == kModeNormal ? (sa >= kOpaqueColourAlpha) : Int16{};
    const Int16 take = live & ~copy & (sa != 0) & opaqueNormal;
    const Int16 comp = live & ~copy & (sa != 0) & ~opaqueNormal;
    const Int16 source = kAlphaLanes ? sa : P;
    Int16 out = copy ? (isTexturizeMode(Mode) ? Int16{} : source) : D;
    out = take ? source : out;
    if (anyLane(comp)) {
        constexpr int32_t kFormula = Mode <= kModeTexturize3Colour ? Mode : kModeNormal;
        const Float16 Sa = divideExact(__builtin_convertvector(sa, Float16), kAlphaScale);
        const Float16 Da = alphaLanes(D);
        Float16 Ra;
        const Float16 X =
            blendLanes<Float16>(kFormula, premultiplyLanes(P, Sa), premultiplyLanes(D, Da), Sa, Da, luminanceLanes(P), Ra);
        Ra = clamp01(Ra);
        const Int16 colour = __builtin_convertvector(clamp01(X / Ra) * kColourScale, Int16);
        const Int16 alpha = __builtin_convertvector(Ra * kAlphaScale, Int16);
        out = comp ? (kAlphaLanes ? alpha : colour) : out;
    }
    if (a.keepDstAlpha) out = kAlphaLanes ? D : out;
    const U16x16 packed = __builtin_convertvector(out, U16x16);
    __builtin_memcpy(d, &packed, sizeof packed);
}

template <int32_t Mode>
[[gnu::target("avx512f,avx512bw,avx512dq,avx512vl")]] void kernelRowsAvx512(const KernelArgs& a, int32_t rowBegin,
                                                                          int32_t rowEnd) {
    for (int32_t y = rowBegin; y < rowEnd; ++y) {
        const ptrdiff_t srcOffset = static_cast<ptrdiff_t>(a.srcY + y) * a.srcStride + static_cast<ptrdiff_t>(a.srcX) * 4;
        const uint16_t* s = a.src + srcOffset;
        const uint16_t* m = a.mask ? a.mask + srcOffset : nullptr;
        uint16_t* d = a.dst + static_cast<ptrdiff_t>(a.dstY + y) * a.dstStride + static_cast<ptrdiff_t>(a.dstX) * 4;
        int32_t x = 0;
        for (; x + 4 <= a.width; x += 4, s += 16, d += 16) kernelQuad<Mode>(a, s, m ? m + x * 4 : nullptr, d);
        for (; x < a.width; ++x, s += 4, d += 4) kernelPixel<Mode>(a, s, m ? m + x * 4 : nullptr, d);
    }
}

#endif

using RowsFn = void (*)(const KernelArgs&, int32_t, int32_t);

template <size_t... I>
constexpr std::array<RowsFn, sizeof...(I)> makeKernelTable(std::index_sequence<I...>) {
    return {&kernelRows<static_cast<int32_t>(I)>...};
}

template <int32_t Mode>
constexpr RowsFn wideKernel() {
#if MRV_WIDE_AVX512
    if constexpr (hasWideKernel(Mode)) return &kernelRowsAvx512<Mode>;
#endif
    return &kernelRows<Mode>;
}

template <size_t... I>
constexpr std::array<RowsFn, sizeof...(I)> makeWideKernelTable(std::index_sequence<I...>) {
    return {wideKernel<static_cast<int32_t>(I)>()...};
}

constexpr auto kKernelTable = makeKernelTable(std::make_index_sequence<42>());
constexpr auto kAvx512KernelTable = makeWideKernelTable(std::make_index_sequence<42>());

// Rows of RGBA64 converted at a time by ApplyRGBA32ToLayer.
constexpr int32_t kApplyStripRows = 128;

}  // namespace

void blendKernel(const uint16_t* src, int32_t srcX, int32_t srcY, int32_t width, int32_t height, int32_t srcStride,
                 const uint16_t* mask, uint16_t* dst, int32_t dstX, int32_t dstY, int32_t dstStride, int32_t mode,
                 int32_t maskMode, int32_t opacity, uint8_t keepDstAlpha, uint8_t sameMode) {
    if (!src || !dst || width <= 0 || height <= 0) return;
    if (mode < 0 || mode >= static_cast<int32_t>(kKernelTable.size())) mode = 0;
    KernelArgs a{src,    srcX, srcY, width, srcStride, maskMode == kMaskModeApply ? mask : nullptr,
                 dst,    dstX, dstY, dstStride,        std::max(opacity, 0),  keepDstAlpha != 0,
                 sameMode != 0, engine().core.alphaLayerOpacity};
    const auto& table = activeSimdLevel() == SimdLevel::Avx512 ? kAvx512KernelTable : kKernelTable;
    const RowsFn rows = table[static_cast<size_t>(mode)];
    parallelRows(height, static_cast<int64_t>(width) * height,
                 [&](int32_t, int32_t begin, int32_t end) { rows(a, begin, end); });
}

void applyRGBA32ToLayer(const uint8_t* data, LayerSlot& layer, int32_t mode, int32_t maskMode, int32_t opacity,
                        uint8_t keepDstAlpha) {
    const CoreState& c = engine().core;
    if (!data || !layer.pixels) return;
    // The buffer is canvas-sized; the layer may lag behind a resize, so only
    // the part both cover is blended.
    const int32_t w = std::min(c.canvasWidth, layer.width);
    const int32_t h = std::min(c.canvasHeight, layer.height);
    if (w <= 0 || h <= 0) return;
    const int32_t stripRows = std::min(kApplyStripRows, h);
    UniqueBuffer<uint16_t> strip(allocArray<uint16_t>(static_cast<uint64_t>(w) * stripRows * 4));
    if (!strip) return;
    const size_t dataStride = static_cast<size_t>(c.canvasWidth) * 4;
    for (int32_t top = 0; top < h; top += stripRows) {
        const int32_t rows = std::min(stripRows, h - top);
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* in = data + static_cast<size_t>(top + y) * dataStride;
            uint16_t* out = strip.get() + static_cast<size_t>(y) * w * 4;
            for (int32_t i = 0; i < w * 4; ++i) out[i] = static_cast<uint16_t>(in[i] << 8);
        }
        blendKernel(strip.get(), 0, 0, w, rows, w * 4, nullptr, layer.pixels, 0, top, layer.stride, mode, maskMode,
                    opacity, keepDstAlpha, 0);
    }
}

}  // namespace mrv
