// The row dealer under the threaded loops: every row goes to exactly one
// call, a worker number is never busy in two calls at once, and small jobs
// stay on the caller's thread in one call.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "compositing/parallel.h"

namespace {

struct Call {
    int32_t worker, begin, end;
};

struct RowsRun {
    std::vector<Call> calls;
    std::vector<int32_t> timesSeen;
    bool workerOverlap = false;
};

RowsRun runRows(int32_t threads, int32_t rows, int64_t pixels) {
    mrv::setCompositingThreads(threads);
    RowsRun r;
    r.timesSeen.assign(static_cast<size_t>(rows), 0);
    std::mutex m;
    std::vector<std::atomic<int32_t>> busy(8);
    mrv::parallelRows(rows, pixels, [&](int32_t worker, int32_t begin, int32_t end) {
        if (busy[static_cast<size_t>(worker)].fetch_add(1) != 0) r.workerOverlap = true;
        {
            std::lock_guard<std::mutex> lock(m);
            r.calls.push_back({worker, begin, end});
            for (int32_t y = begin; y < end; ++y) ++r.timesSeen[static_cast<size_t>(y)];
        }
        std::this_thread::yield();  // give another worker the chance to collide
        busy[static_cast<size_t>(worker)].fetch_sub(1);
    });
    mrv::setCompositingThreads(0);
    return r;
}

TEST(ParallelRows, EveryRowOnceAndWorkersNeverShared) {
    constexpr int64_t kBig = int64_t{1} << 30;  // always worth threads
    struct Case {
        int32_t threads, rows;
    };
    for (const Case c : {Case{2, 1080}, Case{2, 3}, Case{3, 1000}, Case{8, 7}, Case{8, 4097}, Case{2, 1}}) {
        const RowsRun r = runRows(c.threads, c.rows, kBig);
        for (int32_t y = 0; y < c.rows; ++y)
            ASSERT_EQ(r.timesSeen[static_cast<size_t>(y)], 1) << c.threads << " threads, " << c.rows << " rows, row " << y;
        EXPECT_FALSE(r.workerOverlap) << c.threads << " threads, " << c.rows << " rows";
        for (const Call& call : r.calls) {
            EXPECT_GE(call.worker, 0);
            EXPECT_LT(call.worker, std::min(c.threads, c.rows));
            EXPECT_LT(call.begin, call.end);
        }
    }
}

TEST(ParallelRows, SmallJobsAndOneWorkerStayInOneCall) {
    // 64 x 1024 pixels is the smallest job that is split; one fewer is not.
    for (const auto& [threads, pixels] : {std::pair<int32_t, int64_t>{2, 64 * 1024 - 1}, {1, int64_t{1} << 30}}) {
        const RowsRun r = runRows(threads, 500, pixels);
        ASSERT_EQ(r.calls.size(), 1u);
        EXPECT_EQ(r.calls[0].worker, 0);
        EXPECT_EQ(r.calls[0].begin, 0);
        EXPECT_EQ(r.calls[0].end, 500);
    }
    EXPECT_TRUE(runRows(2, 0, int64_t{1} << 30).calls.empty());
}

}  // namespace
