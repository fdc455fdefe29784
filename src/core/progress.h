// Progress reports and cancellation of long operations.
//
// A long operation (an effect on a large picture, a filter script, a page
// write, a file read) opens a ProgressScope with its name. While the
// outermost scope is open, the host's progress callback hears a percentage
// 0..100 (0 when the operation starts, at most one report every
// kProgressInterval in between, 100 when it ends normally), always on the
// thread that runs the operation. The operation stops when the host calls
// MRV_CancelOperation (from any thread: an atomic flag) or when the callback
// returns non-zero. The cancel flag is cleared when a new outermost scope
// opens, so a request made between operations is forgotten.
//
// Ticks are cheap: with no callback a tick is one relaxed atomic load; with
// one, a coarse clock read decides whether it is time to report. Worker
// threads may tick too: they only look at the cancel flag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mrv {

// Receives the operation's name and its percentage; non-zero asks it to stop.
using ProgressCallback = int32_t (*)(const char* operation, int32_t percent, void* userData);

// The last-error text of a cancelled operation.
constexpr const char* kCancelledText = "Operation cancelled";

// Raised by progressCheckpoint on the operation's own thread; the operation
// that opened the scope catches it, puts back what it changed and reports
// kCancelledText. Temporaries are released by unwinding like any fault.
struct OperationCancelled {};

void setProgressCallback(ProgressCallback callback, void* userData);
// Raises the cancel flag; safe from any thread at any time.
void requestCancel();
// True once the running operation must stop (cancel requested or the
// callback refused to go on).
bool cancelRequested();

class ProgressScope {
public:
    explicit ProgressScope(const char* operation);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    // True for the scope that owns the reports (not nested in another).
    bool outermost() const { return outermost_; }

private:
    bool outermost_;
    int uncaught_;
};

// A share of the running operation: while a stage is open, ticks report
// their done / total as the stage's part of the whole, so an operation made
// of several passes (one per layer, say) rises smoothly from 0 to 100 instead
// of starting over in every pass. Stage `index` of `count` covers
// [index / count, (index + 1) / count) of the enclosing range; stages nest.
class ProgressStage {
public:
    ProgressStage(int64_t index, int64_t count);
    ~ProgressStage();
    ProgressStage(const ProgressStage&) = delete;
    ProgressStage& operator=(const ProgressStage&) = delete;

private:
    double savedBase_;
    double savedSpan_;
};

// A side step of the running operation (scaling a small tile inside an
// effect, say) whose own ticks must not move the percentage: while a hold is
// open, ticks still honour a cancel but report no progress of their own.
class ProgressHold {
public:
    ProgressHold();
    ~ProgressHold();
    ProgressHold(const ProgressHold&) = delete;
    ProgressHold& operator=(const ProgressHold&) = delete;

private:
    double savedSpan_;
};

// Reports done / total of the current operation when kProgressInterval has
// passed since the last report (total <= 0: the share is unknown and the last
// percentage is repeated). True when the operation must stop.
bool progressTick(int64_t done, int64_t total);
// The same, raising OperationCancelled instead of returning true. Only on the
// thread that opened the scope, only where unwinding leaves things sound.
void progressCheckpoint(int64_t done, int64_t total);

// Copies of buffers an operation may change, taken before it runs and
// written back when it is cancelled. add() is false when the copy cannot be
// allocated (the caller then runs without a way back).
class RestorePoint {
public:
    RestorePoint() = default;
    ~RestorePoint();
    RestorePoint(const RestorePoint&) = delete;
    RestorePoint& operator=(const RestorePoint&) = delete;
    bool add(void* buffer, size_t bytes);
    void restore() const;

private:
    struct Copy {
        void* target;
        void* saved;
        size_t bytes;
    };
    std::vector<Copy> copies_;
};

}  // namespace mrv
