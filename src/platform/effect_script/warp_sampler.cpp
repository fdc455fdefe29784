#include "platform/effect_script/warp_sampler.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace mrv::platform {

namespace {

std::atomic<int32_t> gThreads{0};
constexpr int64_t kPixelsPerThread = 1 << 18;  // below this a thread costs more than it saves
constexpr double kFarAway = 1.0e9;             // keeps absurd coordinates inside int range

int32_t threadCount() {
    const int32_t n = gThreads.load(std::memory_order_relaxed);
    if (n > 0) return n;
    const unsigned hw = std::thread::hardware_concurrency();
    return static_cast<int32_t>(std::clamp<unsigned>(hw == 0 ? 1 : hw, 1, 8));
}

int64_t floorMod(int64_t a, int64_t m) {
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
}

// Index of source column/row i under the edge rule, or -1 for transparent.
int32_t resolve(int64_t i, int32_t n, WarpEdge edge) {
    if (i >= 0 && i < n) return static_cast<int32_t>(i);
    switch (edge) {
        case WarpEdge::Clamp: return i < 0 ? 0 : n - 1;
        case WarpEdge::Wrap: return static_cast<int32_t>(floorMod(i, n));
        case WarpEdge::Mirror: {
            const int64_t m = floorMod(i, 2 * static_cast<int64_t>(n));
            return static_cast<int32_t>(m < n ? m : 2 * static_cast<int64_t>(n) - 1 - m);
        }
        case WarpEdge::Transparent: break;
    }
    return -1;
}

// Splits a coordinate into a whole pixel and a weight 0..255 of the next one
// (256ths, rounded), so that points within 1/512 of a centre copy that pixel.
void split(double s, int64_t* whole, int32_t* weight) {
    if (!(s > -kFarAway)) s = -kFarAway;  // also catches NaN
    if (s > kFarAway) s = kFarAway;
    const double f = std::floor(s);
    int32_t wgt = static_cast<int32_t>((s - f) * 256.0 + 0.5);
    int64_t i = static_cast<int64_t>(f);
    if (wgt >= 256) {
        ++i;
        wgt = 0;
    }
    *whole = i;
    *weight = wgt;
}

}  // namespace

void setWarpThreads(int32_t n) { gThreads.store(n <= 0 ? 0 : std::min(n, 8), std::memory_order_relaxed); }

namespace {

// At most maxBands calls of body (band 0 and any rows a refused thread left
// over run on the caller's thread, so up to maxBands + 1 calls in all).
void runBands(int32_t rows, int64_t pixels, int32_t maxBands, const std::function<void(int32_t, int32_t)>& body) {
    if (rows <= 0) return;
    int32_t bands = maxBands;
    bands = static_cast<int32_t>(std::min<int64_t>({bands, rows, std::max<int64_t>(1, pixels / kPixelsPerThread)}));
    if (bands <= 1) {
        body(0, rows);
        return;
    }
    // A worker's fault (a refused allocation) is carried back and raised
    // here once every worker has finished.
    std::exception_ptr fault;
    std::mutex faultLock;
    auto guarded = [&](int32_t begin, int32_t end) {
        try {
            body(begin, end);
        } catch (...) {
            std::lock_guard<std::mutex> hold(faultLock);
            if (!fault) fault = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    int32_t done = 0;  // rows handed to a thread or run here
    try {
        workers.reserve(static_cast<size_t>(bands - 1));
        for (int32_t b = 1; b < bands; ++b) {
            const int32_t begin = static_cast<int32_t>(static_cast<int64_t>(rows) * b / bands);
            const int32_t end = static_cast<int32_t>(static_cast<int64_t>(rows) * (b + 1) / bands);
            workers.emplace_back(guarded, begin, end);
            done = end;
        }
    } catch (const std::system_error&) {
        // No more threads: the rows not yet handed out run here.
    } catch (const std::bad_alloc&) {
    }
    const int32_t firstEnd = static_cast<int32_t>(static_cast<int64_t>(rows) / bands);
    guarded(0, firstEnd);
    if (done < rows) {
        const int32_t from = done == 0 ? firstEnd : done;
        if (from < rows) guarded(from, rows);
    }
    for (auto& t : workers) t.join();
    if (fault) std::rethrow_exception(fault);
}

}  // namespace

void forRowBands(int32_t rows, int64_t pixels, const std::function<void(int32_t, int32_t)>& body) {
    runBands(rows, pixels, threadCount(), body);
}

void warpImage(uint8_t* bgra, int32_t width, int32_t height, WarpEdge edge, const WarpRowMap& map) {
    const size_t count = static_cast<size_t>(width) * height;
    std::vector<uint8_t> src(bgra, bgra + count * 4);
    const int32_t bands = threadCount();
    std::vector<double> coords(static_cast<size_t>(width) * 2 * static_cast<size_t>(bands + 1));
    const size_t stride = static_cast<size_t>(width) * 4;
    static const uint8_t kZero[4] = {0, 0, 0, 0};
    auto pixel = [&](int64_t x, int64_t y) -> const uint8_t* {
        const int32_t ix = resolve(x, width, edge), iy = resolve(y, height, edge);
        if (ix < 0 || iy < 0) return kZero;
        return &src[static_cast<size_t>(iy) * stride + static_cast<size_t>(ix) * 4];
    };
    // Each band has its own coordinate rows; the band's first row picks them.
    std::atomic<int32_t> nextSlot{0};
    runBands(height, static_cast<int64_t>(count), bands, [&](int32_t begin, int32_t end) {
        const int32_t slot = nextSlot.fetch_add(1);
        double* sx = &coords[static_cast<size_t>(slot) * 2 * width];
        double* sy = sx + width;
        for (int32_t y = begin; y < end; ++y) {
            map(y, sx, sy);
            uint8_t* out = bgra + static_cast<size_t>(y) * stride;
            for (int32_t x = 0; x < width; ++x, out += 4) {
                int64_t ix, iy;
                int32_t wx, wy;
                split(sx[x], &ix, &wx);
                split(sy[x], &iy, &wy);
                const uint8_t* p00 = pixel(ix, iy);
                if (wx == 0 && wy == 0) {
                    std::memcpy(out, p00, 4);
                    continue;
                }
                const uint8_t* p10 = pixel(ix + 1, iy);
                const uint8_t* p01 = pixel(ix, iy + 1);
                const uint8_t* p11 = pixel(ix + 1, iy + 1);
                for (int c = 0; c < 4; ++c) {
                    const int32_t top = p00[c] * (256 - wx) + p10[c] * wx;
                    const int32_t bottom = p01[c] * (256 - wx) + p11[c] * wx;
                    out[c] = static_cast<uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
                }
            }
        }
    });
}

}  // namespace mrv::platform
