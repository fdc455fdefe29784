// Row bands on worker threads (see bands.h).
#include "platform/imaging/bands.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include "platform/imaging/effects.h"

namespace mrv::platform {

namespace {

constexpr int32_t kMaxThreads = 8;
// Below this many pixels starting a thread costs more than it saves.
constexpr int64_t kMinPixelsPerBand = 1 << 16;

// hardware_concurrency() may report 0, so the clamp keeps the result in 1..kMaxThreads.
int32_t defaultThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int32_t>(cores), 1, kMaxThreads);
}

std::atomic<int32_t> gThreads{0};  // 0: the default

}  // namespace

int32_t imagingThreads() {
    const int32_t n = gThreads.load(std::memory_order_relaxed);
    return n > 0 ? n : defaultThreads();
}

// Zero or a negative count restores the hardware default.
void setImagingThreads(int32_t n) { gThreads.store(n <= 0 ? 0 : std::min(n, kMaxThreads), std::memory_order_relaxed); }

void forEachBand(int32_t rows, int64_t pixels, const std::function<void(int32_t, int32_t)>& body) {
    int32_t bands = imagingThreads();
    // Bands are the smallest of the thread count, the row count and one per 65536 pixels (at least
    // one): 8 threads, 100 rows and 200000 pixels give 3 bands.
    bands = static_cast<int32_t>(std::min<int64_t>({bands, rows, std::max<int64_t>(1, pixels / kMinPixelsPerBand)}));
    if (bands <= 1) {
        if (rows > 0) body(0, rows);
        return;
    }
    std::vector<std::exception_ptr> errors(static_cast<size_t>(bands));
    auto run = [&](int32_t band) {
        // The 64-bit product avoids overflow and spreads the remainder: 100 rows in 3 bands give
        // 0-33, 33-66, 66-100.
        const int32_t begin = static_cast<int32_t>(int64_t{rows} * band / bands);
        const int32_t end = static_cast<int32_t>(int64_t{rows} * (band + 1) / bands);
        try {
            body(begin, end);
        } catch (...) {
            errors[static_cast<size_t>(band)] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    std::vector<int32_t> inline_;  // bands no thread could be started for
    workers.reserve(static_cast<size_t>(bands - 1));
    inline_.reserve(static_cast<size_t>(bands));
    for (int32_t band = 1; band < bands; ++band) {
        try {
            workers.emplace_back(run, band);
        } catch (...) {
            // A band whose thread cannot be started runs on the calling thread after band 0.
            inline_.push_back(band);
        }
    }
    run(0);
    for (int32_t band : inline_) run(band);
    for (std::thread& t : workers) t.join();
    // Every band finishes and is joined first; then only the lowest-numbered band's exception is
    // rethrown.
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace mrv::platform
