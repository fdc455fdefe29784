// The row dealer under the threaded loops: every row goes to exactly one
// call, a worker number is never busy in two calls at once, and small jobs
// stay on the caller's thread in one call.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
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

// Workers are started away from the caller's CPU, but once running they may
// use every CPU the caller may: a worker kept off the caller's CPU could not
// move there while the caller waits for it. With the caller held to one CPU
// there is nowhere else to start, and the rows are still all done.
TEST(ParallelRows, WorkersEndUpFreeToUseTheCallersCpus) {
    cpu_set_t callers;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof callers, &callers), 0);
    if (CPU_COUNT(&callers) < 2) GTEST_SKIP() << "one CPU: no other CPU to start a worker on";
    std::vector<cpu_set_t> seen;
    std::mutex m;
    mrv::setCompositingThreads(2);
    mrv::parallelRows(64, int64_t{1} << 30, [&](int32_t worker, int32_t, int32_t) {
        if (worker == 0) {
            // Leaves rows for the worker however late it starts.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return;
        }
        cpu_set_t mine;
        ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof mine, &mine), 0);
        std::lock_guard<std::mutex> lock(m);
        seen.push_back(mine);
    });
    ASSERT_FALSE(seen.empty());
    for (const cpu_set_t& mine : seen) EXPECT_TRUE(CPU_EQUAL(&mine, &callers));

    // Held to one CPU.
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &callers)) {
            CPU_SET(c, &one);
            break;
        }
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    const RowsRun r = runRows(2, 300, int64_t{1} << 30);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof callers, &callers), 0);
    for (int32_t y = 0; y < 300; ++y) ASSERT_EQ(r.timesSeen[static_cast<size_t>(y)], 1) << "row " << y;
    EXPECT_FALSE(r.workerOverlap);
    mrv::setCompositingThreads(0);
}

}  // namespace
