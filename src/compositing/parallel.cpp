// Rows over std::thread. The caller's thread works too, so a two-core split
// costs one thread start per call.
#include "compositing/parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace mrv {

namespace {

constexpr int32_t kMaxWorkers = 8;
// Below this many pixels a thread start costs more than it saves.
constexpr int64_t kMinPixelsForThreads = 64 * 1024;

int32_t gWorkers = 0;  // 0 = not chosen yet

// Rows go out in chunks, taken by whichever worker is free, rather than as
// one fixed band per worker: two bands of equal rows measured 10 to 16 ms
// apart on the 8-layer view (the layers' shapes differ by band, and the
// other core is sometimes late to start or shared), and the call lasts as
// long as the slower band. With chunks both workers finish within one chunk
// of each other. Every caller's rows are independent, so the split changes
// no result.
constexpr int32_t kChunksPerWorker = 16;

struct Dealer {
    const std::function<void(int32_t, int32_t, int32_t)>* body;
    std::atomic<int64_t>* next;
    int32_t rows, chunk;
    void work(int32_t worker) const {
        for (;;) {
            const int64_t begin = next->fetch_add(chunk, std::memory_order_relaxed);
            if (begin >= rows) return;
            (*body)(worker, static_cast<int32_t>(begin), static_cast<int32_t>(std::min<int64_t>(rows, begin + chunk)));
        }
    }
};

// A worker thread's entry. A type of this file only, so the thread
// machinery instantiated for it stays out of the library's exported symbols.
struct Worker {
    const Dealer* dealer;
    int32_t worker;
    void operator()() const { dealer->work(worker); }
};

int32_t defaultWorkers() {
    const unsigned hw = std::thread::hardware_concurrency();
    return std::clamp<int32_t>(hw == 0 ? 1 : static_cast<int32_t>(hw), 1, kMaxWorkers);
}

}  // namespace

int32_t compositingThreads() {
    if (gWorkers == 0) gWorkers = defaultWorkers();
    return gWorkers;
}

void setCompositingThreads(int32_t n) { gWorkers = n <= 0 ? defaultWorkers() : std::min(n, kMaxWorkers); }

void parallelRows(int32_t rows, int64_t pixels, const std::function<void(int32_t, int32_t, int32_t)>& body) {
    if (rows <= 0) return;
    int32_t workers = std::min(compositingThreads(), rows);
    if (pixels < kMinPixelsForThreads) workers = 1;
    if (workers <= 1) {
        body(0, 0, rows);
        return;
    }
    std::atomic<int64_t> next{0};
    const Dealer dealer{&body, &next, rows, std::max<int32_t>(1, rows / (workers * kChunksPerWorker))};
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(workers - 1));
    for (int32_t k = 1; k < workers; ++k) {
        try {
            threads.emplace_back(Worker{&dealer, k});
        } catch (...) {
            break;  // no thread to be had: the caller's thread takes the rest
        }
    }
    dealer.work(0);
    for (std::thread& t : threads) t.join();
}

}  // namespace mrv
