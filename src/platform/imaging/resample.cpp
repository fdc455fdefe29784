// Resampling of 1-, 3-, 4- and 8-byte pixels (8 = four 16-bit channels kept at
// 16-bit precision throughout).
//
// - Bilinear, bicubic and the fourteen named filters (resample_kernels.cpp)
//   are separable convolutions: bilinear is the triangle, bicubic the cubic
//   convolution kernel (a = -0.5). When a side shrinks, the kernel widens by
//   the shrink factor so that every source pixel contributes (no aliasing).
//   Weights are normalised per output pixel, so a flat picture stays flat.
//   The horizontal pass runs once per source row into a small ring of float
//   rows; the vertical pass reads the ring, so memory stays a few rows. Two
//   threads share large pictures by bands of output rows, bit-identically.
// - Area averaging is exact integer arithmetic: each output pixel is the
//   coverage-weighted mean of the source pixels under it, rounded.
// - Nearest takes the source pixel under each output pixel's centre.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "core/progress.h"
#include "platform/imaging/imaging.h"
#include "platform/imaging/resample_kernels.h"

namespace mrv::platform {

namespace {

// After each output row: the caller's thread reports how far it has got,
// worker threads only look whether the operation was cancelled. True when
// the resize must stop (it then reports failure; the caller sees the cancel).
inline bool rowStopped(bool reports, int32_t done, int32_t total) {
    return reports ? progressTick(done, total) : cancelRequested();
}

template <class T>
inline T loadChannel(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T>
inline void storeChannel(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

bool validArguments(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, const uint8_t* dst,
                    int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t bytesPerPixel) {
    if (!src || !dst) return false;
    if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4 && bytesPerPixel != 8) return false;
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) return false;
    if (static_cast<int64_t>(srcWidth) * srcHeight > kMaxDecodedPixels) return false;
    if (static_cast<int64_t>(dstWidth) * dstHeight > kMaxDecodedPixels) return false;
    if (static_cast<int64_t>(srcStride) < static_cast<int64_t>(srcWidth) * bytesPerPixel) return false;
    if (static_cast<int64_t>(dstStride) < static_cast<int64_t>(dstWidth) * bytesPerPixel) return false;
    return true;
}

// ---- Separable convolution ------------------------------------------------------
//
// Taps are computed once per axis: for every output index, the first source
// index and the normalised float weights of the source pixels within the
// kernel's reach (widened by the shrink factor). The horizontal pass turns
// each needed source row into a row of float pixels once; the vertical pass
// mixes those rows into each output row. Four-channel pixels travel as one
// four-float vector, so a tap is one multiply-add of a whole pixel.
//
// Output rows may be split into bands, one per thread: every band computes
// the same rows with the same operations in the same order, so the result is
// bit-identical whatever the thread count (a test compares).

typedef float Pixel4 __attribute__((vector_size(16)));

struct Taps {
    int32_t maxCount = 0;
    std::vector<int32_t> start;    // first source index per output index
    std::vector<int32_t> count;    // taps used per output index
    std::vector<float> weights;    // maxCount per output index, normalised, zero-padded
};

Taps buildTaps(int32_t srcLen, int32_t dstLen, KernelFn kernel, double support) {
    Taps taps;
    const double scale = static_cast<double>(dstLen) / srcLen;
    const double widen = scale < 1.0 ? 1.0 / scale : 1.0;
    const double reach = support * widen;
    // Pixels whose centres lie strictly within reach of the output centre:
    // an open interval of length 2 reach holds at most ceil(2 reach) of them.
    taps.maxCount = static_cast<int32_t>(std::ceil(2.0 * reach)) + 1;
    if (taps.maxCount > srcLen) taps.maxCount = srcLen;
    taps.start.resize(dstLen);
    taps.count.resize(dstLen);
    taps.weights.assign(static_cast<size_t>(dstLen) * taps.maxCount, 0.0f);
    std::vector<double> w(taps.maxCount);
    for (int32_t d = 0; d < dstLen; ++d) {
        const double centre = (d + 0.5) / scale;  // in source coordinates, pixel centres at s + 0.5
        int32_t lo = static_cast<int32_t>(std::floor(centre - reach - 0.5)) + 1;
        int32_t hi = static_cast<int32_t>(std::ceil(centre + reach - 0.5)) - 1;
        lo = std::max(lo, 0);
        hi = std::min(hi, srcLen - 1);
        if (hi - lo + 1 > taps.maxCount) hi = lo + taps.maxCount - 1;  // rounding guard
        double sum = 0.0;
        int32_t n = 0;
        for (int32_t s = lo; s <= hi; ++s, ++n) {
            w[n] = kernel((s + 0.5 - centre) / widen);
            sum += w[n];
        }
        if (n == 0 || sum == 0.0) {
            // A centre exactly between two pixels of a kernel that reaches
            // only half a pixel (the box) sees none: take the nearer one.
            const int32_t nearest = std::min(std::max(static_cast<int32_t>(centre), 0), srcLen - 1);
            lo = nearest;
            n = 1;
            w[0] = sum = 1.0;
        }
        taps.start[d] = lo;
        taps.count[d] = n;
        float* out = &taps.weights[static_cast<size_t>(d) * taps.maxCount];
        for (int32_t k = 0; k < n; ++k) out[k] = static_cast<float>(w[k] / sum);
    }
    return taps;
}

// One source row as float pixels of four channels.
template <class T>
void widenRow4(const uint8_t* row, int32_t width, Pixel4* out) {
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = row + static_cast<size_t>(x) * 4 * sizeof(T);
        out[x] = Pixel4{static_cast<float>(loadChannel<T>(p)), static_cast<float>(loadChannel<T>(p + sizeof(T))),
                        static_cast<float>(loadChannel<T>(p + 2 * sizeof(T))),
                        static_cast<float>(loadChannel<T>(p + 3 * sizeof(T)))};
    }
}

void horizontalPass4(const Pixel4* row, const Taps& tx, int32_t dstWidth, float* out) {
    for (int32_t x = 0; x < dstWidth; ++x) {
        const float* w = &tx.weights[static_cast<size_t>(x) * tx.maxCount];
        const Pixel4* s = row + tx.start[x];
        const int32_t n = tx.count[x];
        Pixel4 acc = s[0] * w[0];
        for (int32_t k = 1; k < n; ++k) acc += s[k] * w[k];
        std::memcpy(out + static_cast<size_t>(x) * 4, &acc, sizeof acc);
    }
}

template <class T, int C>
void horizontalPassAny(const uint8_t* srcRow, const Taps& tx, int32_t dstWidth, float* out) {
    for (int32_t x = 0; x < dstWidth; ++x) {
        const float* w = &tx.weights[static_cast<size_t>(x) * tx.maxCount];
        const uint8_t* s = srcRow + static_cast<size_t>(tx.start[x]) * C * sizeof(T);
        float acc[C] = {};
        for (int32_t k = 0; k < tx.count[x]; ++k) {
            for (int c = 0; c < C; ++c) acc[c] += w[k] * static_cast<float>(loadChannel<T>(s + (k * C + c) * sizeof(T)));
        }
        for (int c = 0; c < C; ++c) out[static_cast<size_t>(x) * C + c] = acc[c];
    }
}

// Mixes n float rows with their weights into one output row, rounding and
// clamping to the channel's range. Worked in blocks that stay in the first
// cache level; the wider vector unit is used where the machine has it.
constexpr size_t kMixBlock = 512;

template <class T>
[[gnu::always_inline]] inline void mixRowsBody(const float* const* rows, const float* w, int32_t n, size_t count,
                                               uint8_t* out) {
    constexpr float kMax = static_cast<float>(sizeof(T) == 1 ? 255 : 65535);
    float acc[kMixBlock];
    for (size_t base = 0; base < count; base += kMixBlock) {
        const size_t m = std::min(kMixBlock, count - base);
        const float* r0 = rows[0] + base;
        const float w0 = w[0];
        for (size_t i = 0; i < m; ++i) acc[i] = w0 * r0[i];
        for (int32_t k = 1; k < n; ++k) {
            const float* r = rows[k] + base;
            const float wk = w[k];
            for (size_t i = 0; i < m; ++i) acc[i] += wk * r[i];
        }
        for (size_t i = 0; i < m; ++i) {
            float v = acc[i] + 0.5f;
            v = v < 0.0f ? 0.0f : (v > kMax ? kMax : v);
            storeChannel<T>(out + (base + i) * sizeof(T), static_cast<T>(v));
        }
    }
}

// One copy per channel type, each cloned for AVX2 and the baseline (clang
// does not clone templates).
__attribute__((target_clones("avx2", "default"))) void mixRows8(const float* const* rows, const float* w, int32_t n,
                                                                size_t count, uint8_t* out) {
    mixRowsBody<uint8_t>(rows, w, n, count, out);
}

__attribute__((target_clones("avx2", "default"))) void mixRows16(const float* const* rows, const float* w, int32_t n,
                                                                 size_t count, uint8_t* out) {
    mixRowsBody<uint16_t>(rows, w, n, count, out);
}

template <class T>
void mixRows(const float* const* rows, const float* w, int32_t n, size_t count, uint8_t* out) {
    if constexpr (sizeof(T) == 1)
        mixRows8(rows, w, n, count, out);
    else
        mixRows16(rows, w, n, count, out);
}

struct ConvolveJob {
    const uint8_t* src;
    int32_t srcWidth, srcHeight, srcStride;
    uint8_t* dst;
    int32_t dstWidth, dstHeight, dstStride;
    const Taps* tx;
    const Taps* ty;
};

// Output rows [firstRow, endRow) of one job. False when scratch memory is
// refused or the operation was cancelled. The band that starts at row 0 runs
// on the caller's thread and reports progress for all of them (the bands are
// of equal height); the others only look at the cancel flag.
template <class T, int C>
bool convolveBand(const ConvolveJob& job, int32_t firstRow, int32_t endRow) noexcept {
    const bool reports = firstRow == 0;
    try {
        const Taps& tx = *job.tx;
        const Taps& ty = *job.ty;
        const size_t rowFloats = static_cast<size_t>(job.dstWidth) * C;
        const int32_t ringRows = ty.maxCount;
        std::vector<float> ring(rowFloats * ringRows);
        std::vector<Pixel4> wide(C == 4 ? static_cast<size_t>(job.srcWidth) : 0);
        std::vector<const float*> rows(ringRows);
        int32_t nextSourceRow = 0;  // rows below this are in the ring (the last ringRows of them)
        bool ringEmpty = true;
        for (int32_t y = firstRow; y < endRow; ++y) {
            const int32_t first = ty.start[y], n = ty.count[y];
            // Windows only move down; should one ever step back past the ring,
            // recompute its rows rather than read stale ones.
            if (ringEmpty || nextSourceRow < first || first < nextSourceRow - ringRows) nextSourceRow = first;
            ringEmpty = false;
            while (nextSourceRow < first + n) {
                const uint8_t* srcRow = job.src + static_cast<size_t>(nextSourceRow) * job.srcStride;
                float* out = &ring[rowFloats * (nextSourceRow % ringRows)];
                if constexpr (C == 4) {
                    widenRow4<T>(srcRow, job.srcWidth, wide.data());
                    horizontalPass4(wide.data(), tx, job.dstWidth, out);
                } else {
                    horizontalPassAny<T, C>(srcRow, tx, job.dstWidth, out);
                }
                ++nextSourceRow;
            }
            for (int32_t k = 0; k < n; ++k) rows[k] = &ring[rowFloats * ((first + k) % ringRows)];
            mixRows<T>(rows.data(), &ty.weights[static_cast<size_t>(y) * ty.maxCount], n, rowFloats,
                       job.dst + static_cast<size_t>(y) * job.dstStride);
            if (rowStopped(reports, y + 1 - firstRow, endRow - firstRow)) return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Below this many output pixels a second thread costs more than it saves.
constexpr int64_t kThreadMinPixels = 1 << 18;
std::atomic<int32_t> gResampleThreads{0};

int32_t threadsFor(int64_t pixels, int32_t rows) {
    int32_t n = gResampleThreads.load(std::memory_order_relaxed);
    if (n <= 0) n = static_cast<int32_t>(std::min(2u, std::max(1u, std::thread::hardware_concurrency())));
    if (pixels < kThreadMinPixels) n = 1;
    return std::max(1, std::min(n, rows));
}

template <class T, int C>
bool convolve(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
              int32_t dstWidth, int32_t dstHeight, int32_t dstStride, KernelFn kernel, double support) {
    const Taps tx = buildTaps(srcWidth, dstWidth, kernel, support);
    const Taps ty = buildTaps(srcHeight, dstHeight, kernel, support);
    const ConvolveJob job{src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, &tx, &ty};
    const int32_t threads = threadsFor(static_cast<int64_t>(dstWidth) * dstHeight, dstHeight);
    if (threads == 1) return convolveBand<T, C>(job, 0, dstHeight);
    std::vector<char> ok(threads, 0);
    std::vector<std::thread> workers;
    try {
        for (int32_t t = 1; t < threads; ++t) {
            const int32_t a = static_cast<int32_t>(static_cast<int64_t>(dstHeight) * t / threads);
            const int32_t b = static_cast<int32_t>(static_cast<int64_t>(dstHeight) * (t + 1) / threads);
            workers.emplace_back([&job, &ok, t, a, b] { ok[t] = convolveBand<T, C>(job, a, b); });
        }
    } catch (...) {
        // No thread to be had: the caller's thread does the missing bands.
    }
    const int32_t started = static_cast<int32_t>(workers.size()) + 1;
    ok[0] = convolveBand<T, C>(job, 0, static_cast<int32_t>(static_cast<int64_t>(dstHeight) / threads));
    for (int32_t t = started; t < threads; ++t) {
        const int32_t a = static_cast<int32_t>(static_cast<int64_t>(dstHeight) * t / threads);
        const int32_t b = static_cast<int32_t>(static_cast<int64_t>(dstHeight) * (t + 1) / threads);
        ok[t] = convolveBand<T, C>(job, a, b);
    }
    for (std::thread& w : workers) w.join();
    return std::all_of(ok.begin(), ok.end(), [](char v) { return v != 0; });
}

bool convolveAny(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                 int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t bytesPerPixel, KernelFn kernel,
                 double support) {
    switch (bytesPerPixel) {
        case 1: return convolve<uint8_t, 1>(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, kernel, support);
        case 3: return convolve<uint8_t, 3>(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, kernel, support);
        case 4: return convolve<uint8_t, 4>(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, kernel, support);
        case 8: return convolve<uint16_t, 4>(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, kernel, support);
        default: return false;
    }
}

// ---- Area average -----------------------------------------------------------------

// Output pixel d covers source span [d sw, (d + 1) sw) and source pixel s
// covers [s dw, (s + 1) dw), both in units of 1 / dw source pixels; the
// overlap is the integer weight, and the weights of one output pixel add up
// to sw exactly.
struct Spans {
    std::vector<int32_t> start, count;
    std::vector<int32_t> weights;  // flattened, count[d] per d
    std::vector<size_t> offset;
};

Spans buildSpans(int32_t srcLen, int32_t dstLen) {
    Spans sp;
    sp.start.resize(dstLen);
    sp.count.resize(dstLen);
    sp.offset.resize(dstLen);
    for (int32_t d = 0; d < dstLen; ++d) {
        const int64_t a = static_cast<int64_t>(d) * srcLen, b = static_cast<int64_t>(d + 1) * srcLen;
        const int32_t first = static_cast<int32_t>(a / dstLen);
        const int32_t last = static_cast<int32_t>((b - 1) / dstLen);
        sp.start[d] = first;
        sp.count[d] = last - first + 1;
        sp.offset[d] = sp.weights.size();
        for (int32_t s = first; s <= last; ++s) {
            const int64_t lo = std::max(a, static_cast<int64_t>(s) * dstLen);
            const int64_t hi = std::min(b, static_cast<int64_t>(s + 1) * dstLen);
            sp.weights.push_back(static_cast<int32_t>(hi - lo));
        }
    }
    return sp;
}

template <class T, int C>
bool areaAverage(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                 int32_t dstWidth, int32_t dstHeight, int32_t dstStride) {
    const Spans sx = buildSpans(srcWidth, dstWidth);
    const Spans sy = buildSpans(srcHeight, dstHeight);
    const int64_t total = static_cast<int64_t>(srcWidth) * srcHeight;
    std::vector<int64_t> column(static_cast<size_t>(srcWidth) * C);
    for (int32_t y = 0; y < dstHeight; ++y) {
        std::fill(column.begin(), column.end(), 0);
        for (int32_t k = 0; k < sy.count[y]; ++k) {
            const int64_t wy = sy.weights[sy.offset[y] + k];
            const uint8_t* row = src + static_cast<size_t>(sy.start[y] + k) * srcStride;
            for (size_t i = 0; i < column.size(); ++i) column[i] += wy * loadChannel<T>(row + i * sizeof(T));
        }
        uint8_t* out = dst + static_cast<size_t>(y) * dstStride;
        for (int32_t x = 0; x < dstWidth; ++x) {
            int64_t acc[C] = {};
            const int64_t* col = &column[static_cast<size_t>(sx.start[x]) * C];
            for (int32_t k = 0; k < sx.count[x]; ++k) {
                const int64_t wx = sx.weights[sx.offset[x] + k];
                for (int c = 0; c < C; ++c) acc[c] += wx * col[k * C + c];
            }
            for (int c = 0; c < C; ++c)
                storeChannel<T>(out + (static_cast<size_t>(x) * C + c) * sizeof(T),
                                static_cast<T>((acc[c] + total / 2) / total));
        }
        if (rowStopped(true, y + 1, dstHeight)) return false;
    }
    return true;
}

// ---- Nearest ----------------------------------------------------------------------

// Source index under the centre of output index d.
inline int32_t nearestIndex(int32_t d, int32_t srcLen, int32_t dstLen) {
    return static_cast<int32_t>(((2 * static_cast<int64_t>(d) + 1) * srcLen) / (2 * static_cast<int64_t>(dstLen)));
}

bool nearest(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
             int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t bytesPerPixel) {
    std::vector<int32_t> columns(dstWidth);
    for (int32_t x = 0; x < dstWidth; ++x) columns[x] = nearestIndex(x, srcWidth, dstWidth) * bytesPerPixel;
    for (int32_t y = 0; y < dstHeight; ++y) {
        const uint8_t* row = src + static_cast<size_t>(nearestIndex(y, srcHeight, dstHeight)) * srcStride;
        uint8_t* out = dst + static_cast<size_t>(y) * dstStride;
        for (int32_t x = 0; x < dstWidth; ++x)
            std::memcpy(out + static_cast<size_t>(x) * bytesPerPixel, row + columns[x], bytesPerPixel);
        if (rowStopped(true, y + 1, dstHeight)) return false;
    }
    return true;
}

}  // namespace

namespace {

// The two smooth resizers differ only in their kernel and its reach.
bool resizeWithKernel(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                      int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t bytesPerPixel,
                      KernelFn kernel, double support) {
    if (!validArguments(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, bytesPerPixel))
        return false;
    try {
        return convolveAny(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, bytesPerPixel,
                           kernel, support);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

bool resizeImage(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                 int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t bytesPerPixel) {
    const ResampleKernel& k = triangleResampleKernel();
    return resizeWithKernel(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, bytesPerPixel,
                            k.weight, k.support);
}

bool resizeImageBicubic(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                        int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t bytesPerPixel) {
    const ResampleKernel& k = bicubicResampleKernel();
    return resizeWithKernel(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, bytesPerPixel,
                            k.weight, k.support);
}

bool resizeFilterImage(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                       int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t bytesPerPixel, int32_t filter) {
    const ResampleKernel* k = resampleKernel(filter);
    if (!k) return false;
    return resizeWithKernel(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, bytesPerPixel,
                            k->weight, k->support);
}

void setResampleThreads(int32_t n) { gResampleThreads.store(n < 0 ? 0 : std::min(n, 8), std::memory_order_relaxed); }

bool decimateImage(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                   int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t bytesPerPixel, int32_t mode) {
    if (!validArguments(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, bytesPerPixel))
        return false;
    try {
        if (mode == kDecimateNearest)
            return nearest(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, bytesPerPixel);
        if (mode != kDecimateAreaAverage) return false;
        switch (bytesPerPixel) {
            case 1: return areaAverage<uint8_t, 1>(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride);
            case 3: return areaAverage<uint8_t, 3>(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride);
            case 4: return areaAverage<uint8_t, 4>(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride);
            case 8: return areaAverage<uint16_t, 4>(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride);
            default: return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool simpleResampleImage(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                         int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t bytesPerPixel) {
    if (!validArguments(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, bytesPerPixel))
        return false;
    try {
        return nearest(src, srcWidth, srcHeight, srcStride, dst, dstWidth, dstHeight, dstStride, bytesPerPixel);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace mrv::platform
