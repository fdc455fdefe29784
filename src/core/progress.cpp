// Progress reports and cancellation (see progress.h). The state is a handful
// of process-wide values: the callback lives between operations, the cancel
// flag is the one value another thread may touch, hence the atomic.
#include "core/progress.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>

#include "core/memory.h"

namespace mrv {

namespace {

constexpr int64_t kProgressIntervalNs = 50'000'000;  // at most 20 reports a second
constexpr int32_t kPercentDone = 100;

std::atomic<bool> gCancel{false};
// Set while an outermost scope is open, so that a flag raised between
// operations (or left by a cancelled one) stops nothing that runs unscoped.
std::atomic<bool> gActive{false};
ProgressCallback gCallback = nullptr;
void* gUserData = nullptr;

// The operation in progress, owned by the thread that opened the outermost scope.
thread_local int tDepth = 0;
const char* gOperation = "";
int64_t gLastReportNs = 0;
int32_t gLastPercent = 0;
// The part of the operation the present stage covers, as fractions of it.
double gStageBase = 0.0;
double gStageSpan = 1.0;

int64_t coarseNow() {
    // The coarse clock is a memory read in the vDSO: a few nanoseconds.
    timespec t;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Calls the callback; a refusal raises the cancel flag so that worker
// threads of the operation see it too.
bool report(int32_t percent) {
    gLastPercent = percent;
    gLastReportNs = coarseNow();
    if (gCallback && gCallback(gOperation, percent, gUserData) != 0) {
        gCancel.store(true, std::memory_order_relaxed);
        return true;
    }
    return false;
}

}  // namespace

void setProgressCallback(ProgressCallback callback, void* userData) {
    gCallback = callback;
    gUserData = userData;
}

void requestCancel() { gCancel.store(true, std::memory_order_relaxed); }

bool cancelRequested() {
    return gActive.load(std::memory_order_relaxed) && gCancel.load(std::memory_order_relaxed);
}

ProgressScope::ProgressScope(const char* operation)
    : outermost_(tDepth == 0), uncaught_(std::uncaught_exceptions()) {
    ++tDepth;
    if (!outermost_) return;
    gCancel.store(false, std::memory_order_relaxed);
    gActive.store(true, std::memory_order_relaxed);
    gOperation = operation ? operation : "";
    gLastPercent = 0;
    gStageBase = 0.0;
    gStageSpan = 1.0;
    if (gCallback) report(0);
}

ProgressScope::~ProgressScope() {
    --tDepth;
    if (!outermost_) return;
    // 100 only for an operation that ran to its end: not when it was
    // cancelled or is being left by a fault.
    if (gCallback && !cancelRequested() && std::uncaught_exceptions() == uncaught_) {
        gLastPercent = kPercentDone;
        gCallback(gOperation, kPercentDone, gUserData);
    }
    gActive.store(false, std::memory_order_relaxed);
    gOperation = "";
}

bool progressTick(int64_t done, int64_t total) {
    if (cancelRequested()) return true;
    if (!gCallback || tDepth == 0) return false;
    if (coarseNow() - gLastReportNs < kProgressIntervalNs) return false;
    int32_t percent = gLastPercent;
    const double share = total > 0 && done > 0 ? (done >= total ? 1.0 : static_cast<double>(done) / total) : 0.0;
    // 100 is kept for the end of the operation; the percentage never falls.
    const int64_t p = std::min<int64_t>(static_cast<int64_t>((gStageBase + gStageSpan * share) * kPercentDone),
                                        kPercentDone - 1);
    if (p > percent) percent = static_cast<int32_t>(p);
    // The callback may also have called MRV_CancelOperation and returned 0.
    return report(percent) || cancelRequested();
}

ProgressStage::ProgressStage(int64_t index, int64_t count) : savedBase_(gStageBase), savedSpan_(gStageSpan) {
    if (count <= 0) return;
    index = std::clamp<int64_t>(index, 0, count - 1);
    gStageSpan = savedSpan_ / static_cast<double>(count);
    gStageBase = savedBase_ + gStageSpan * static_cast<double>(index);
}

ProgressStage::~ProgressStage() {
    gStageBase = savedBase_;
    gStageSpan = savedSpan_;
}

ProgressHold::ProgressHold() : savedSpan_(gStageSpan) { gStageSpan = 0.0; }

ProgressHold::~ProgressHold() { gStageSpan = savedSpan_; }

void progressCheckpoint(int64_t done, int64_t total) {
    if (progressTick(done, total)) throw OperationCancelled{};
}

RestorePoint::~RestorePoint() {
    for (const Copy& c : copies_) std::free(c.saved);
}

bool RestorePoint::add(void* buffer, size_t bytes) {
    if (!buffer || bytes == 0) return true;
    void* saved = engineAlloc(bytes);
    if (!saved) return false;
    std::memcpy(saved, buffer, bytes);
    try {
        copies_.push_back({buffer, saved, bytes});
    } catch (...) {
        std::free(saved);
        return false;
    }
    return true;
}

void RestorePoint::restore() const {
    for (const Copy& c : copies_) std::memcpy(c.target, c.saved, c.bytes);
}

}  // namespace mrv
