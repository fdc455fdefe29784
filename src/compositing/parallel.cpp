// Rows over short-lived threads. The caller's thread works too, so a
// two-core split costs one thread start per call.
#include "compositing/parallel.h"

#include <pthread.h>
#include <sched.h>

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

struct Worker {
    const Dealer* dealer;
    int32_t worker;
    const cpu_set_t* anywhere;  // the caller's CPUs, given back once started; null: none taken away
};

void* workerEntry(void* arg) {
    const Worker* w = static_cast<const Worker*>(arg);
    // Started where it should: from here the scheduler may move it freely,
    // for instance onto the caller's CPU when that one waits in the join.
    if (w->anywhere != nullptr) pthread_setaffinity_np(pthread_self(), sizeof(cpu_set_t), w->anywhere);
    w->dealer->work(w->worker);
    return nullptr;
}

// Where new workers may start: the CPUs the caller may use, less the one it
// is running on. Left to itself the scheduler tends to start a new thread on
// the caller's own CPU when the other one has just been busy (its recent
// load still counts against it): after 200 ms of other work on the second
// core, the view's worker was seen sharing the caller's CPU in 4 ms turns
// while the second core sat idle for 11 to 12 ms, which made that repaint
// 40 % slower than the ones after it. A worker only ever needs this nudge
// at its start; false when there is no other CPU to offer. anywhere gets
// the caller's own set.
bool otherCpus(cpu_set_t& anywhere, cpu_set_t& elsewhere) {
    CPU_ZERO(&anywhere);
    if (sched_getaffinity(0, sizeof anywhere, &anywhere) != 0) return false;
    const int here = sched_getcpu();
    if (here < 0 || here >= CPU_SETSIZE || !CPU_ISSET(here, &anywhere)) return false;
    elsewhere = anywhere;
    CPU_CLR(here, &elsewhere);
    return CPU_COUNT(&elsewhere) > 0;
}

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
    pthread_attr_t attr;
    const bool haveAttr = pthread_attr_init(&attr) == 0;
    cpu_set_t anywhere, elsewhere;
    const bool placed = haveAttr && otherCpus(anywhere, elsewhere) &&
                        pthread_attr_setaffinity_np(&attr, sizeof elsewhere, &elsewhere) == 0;
    Worker jobs[kMaxWorkers];
    pthread_t threads[kMaxWorkers];
    int32_t started = 0;
    for (int32_t k = 1; k < workers; ++k) {
        jobs[k] = Worker{&dealer, k, placed ? &anywhere : nullptr};
        if (pthread_create(&threads[started], haveAttr ? &attr : nullptr, workerEntry, &jobs[k]) != 0 &&
            (!placed || pthread_create(&threads[started], nullptr, workerEntry, &jobs[k]) != 0))
            break;  // no thread to be had: the caller's thread takes the rest
        ++started;
    }
    if (haveAttr) pthread_attr_destroy(&attr);
    dealer.work(0);
    for (int32_t k = 0; k < started; ++k) pthread_join(threads[k], nullptr);
}

}  // namespace mrv
