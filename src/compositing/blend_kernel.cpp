// BlendKernel. Each pixel goes through the same steps: skip a transparent
// source of an ordinary mode, weight by the layer mask and the opacity, let
// the Alpha family reshape it, then either take an integer shortcut
// (transparent destination, opaque Normal source, nothing left to add) or
// composite in single precision. The pixel loop is instantiated once per
// mode so each mode's branch folds away; rows are split over the cores, which
// cannot change a result because rows are independent. On processors with
// AVX2 or AVX-512 the ordinary modes, Alpha Normal and Layer Mask take
// eight or sixteen pixels per step, one channel per vector, in a copy of the loop that decides
// every lane as the plain loop decides every pixel and computes the same
// operations, so it writes the same bytes.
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

// Source pixels are asked for this far ahead of the wide pixel loop.
constexpr int32_t kPrefetchPixels = 128;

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

// The modes with a block copy: the ordinary ones, Alpha Normal and
// Layer Mask.
constexpr bool hasWideKernel(int32_t mode) { return mode <= blend::kLastPlainMode || mode == 21 || mode == 39; }

// The block copies of the loop, eight pixels a step on AVX2 and sixteen on
// AVX-512, one source built for each.
#if MRV_WIDE_AVX2
namespace w8 {
using namespace blend;
using namespace blend::w8;
#define MRV_WIDE_TARGET MRV_AVX2_TARGET
#include "compositing/kernel_blocks.inc"
#undef MRV_WIDE_TARGET
}  // namespace w8
#endif

#if MRV_WIDE_AVX512
namespace w16 {
using namespace blend;
using namespace blend::w16;
#define MRV_WIDE_TARGET MRV_AVX512_TARGET
#include "compositing/kernel_blocks.inc"
#undef MRV_WIDE_TARGET
}  // namespace w16
#endif

using RowsFn = void (*)(const KernelArgs&, int32_t, int32_t);

template <size_t... I>
constexpr std::array<RowsFn, sizeof...(I)> makeKernelTable(std::index_sequence<I...>) {
    return {&kernelRows<static_cast<int32_t>(I)>...};
}

template <int32_t Mode, SimdLevel Level>
constexpr RowsFn wideKernel() {
    if constexpr (hasWideKernel(Mode)) {
#if MRV_WIDE_AVX2
        if constexpr (Level == SimdLevel::Avx2) return &w8::kernelRowsWide<Mode>;
#endif
#if MRV_WIDE_AVX512
        if constexpr (Level == SimdLevel::Avx512) return &w16::kernelRowsWide<Mode>;
#endif
    }
    return &kernelRows<Mode>;
}

template <SimdLevel Level, size_t... I>
constexpr std::array<RowsFn, sizeof...(I)> makeWideKernelTable(std::index_sequence<I...>) {
    return {wideKernel<static_cast<int32_t>(I), Level>()...};
}

constexpr auto kKernelTable = makeKernelTable(std::make_index_sequence<42>());
constexpr auto kAvx2KernelTable = makeWideKernelTable<SimdLevel::Avx2>(std::make_index_sequence<42>());
constexpr auto kAvx512KernelTable = makeWideKernelTable<SimdLevel::Avx512>(std::make_index_sequence<42>());

// Rows of RGBA64 converted at a time by ApplyRGBA32ToLayer.
constexpr int32_t kApplyStripRows = 128;

}  // namespace

namespace {

// The kernel's arguments settled and its pixel loop chosen; false when there
// is nothing to do.
bool prepareKernel(const uint16_t* src, int32_t srcX, int32_t srcY, int32_t width, int32_t height, int32_t srcStride,
                   const uint16_t* mask, uint16_t* dst, int32_t dstX, int32_t dstY, int32_t dstStride, int32_t mode,
                   int32_t maskMode, int32_t opacity, uint8_t keepDstAlpha, uint8_t sameMode, KernelArgs& a,
                   RowsFn& rows) {
    if (!src || !dst || width <= 0 || height <= 0) return false;
    if (mode < 0 || mode >= static_cast<int32_t>(kKernelTable.size())) mode = 0;
    a = KernelArgs{src,    srcX, srcY, width, srcStride, maskMode == kMaskModeApply ? mask : nullptr,
                   dst,    dstX, dstY, dstStride,        std::max(opacity, 0),  keepDstAlpha != 0,
                   sameMode != 0, engine().core.alphaLayerOpacity};
    const SimdLevel level = activeSimdLevel();
    const auto& table = level == SimdLevel::Avx512 ? kAvx512KernelTable
                        : level == SimdLevel::Avx2 ? kAvx2KernelTable
                                                   : kKernelTable;
    rows = table[static_cast<size_t>(mode)];
    return true;
}

}  // namespace

void blendKernel(const uint16_t* src, int32_t srcX, int32_t srcY, int32_t width, int32_t height, int32_t srcStride,
                 const uint16_t* mask, uint16_t* dst, int32_t dstX, int32_t dstY, int32_t dstStride, int32_t mode,
                 int32_t maskMode, int32_t opacity, uint8_t keepDstAlpha, uint8_t sameMode) {
    KernelArgs a;
    RowsFn rows;
    if (!prepareKernel(src, srcX, srcY, width, height, srcStride, mask, dst, dstX, dstY, dstStride, mode, maskMode,
                       opacity, keepDstAlpha, sameMode, a, rows))
        return;
    parallelRows(height, static_cast<int64_t>(width) * height,
                 [&](int32_t, int32_t begin, int32_t end) { rows(a, begin, end); });
}

void blendKernelHere(const uint16_t* src, int32_t srcX, int32_t srcY, int32_t width, int32_t height,
                     int32_t srcStride, const uint16_t* mask, uint16_t* dst, int32_t dstX, int32_t dstY,
                     int32_t dstStride, int32_t mode, int32_t maskMode, int32_t opacity, uint8_t keepDstAlpha,
                     uint8_t sameMode) {
    KernelArgs a;
    RowsFn rows;
    if (prepareKernel(src, srcX, srcY, width, height, srcStride, mask, dst, dstX, dstY, dstStride, mode, maskMode,
                      opacity, keepDstAlpha, sameMode, a, rows))
        rows(a, 0, height);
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
