// The main() of the Google Benchmark programs: the vector level from
// MORVANE_BENCH_SIMD first, then the usual benchmark run.
#pragma once

#include <benchmark/benchmark.h>

#include "simd_env.h"

namespace mrv::bench {

inline int runBenchmarks(int argc, char** argv) {
    applySimdLevelFromEnv();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace mrv::bench
