// MORVANE_BENCH_SIMD=plain|avx2|avx512 lowers the vector level the engine's
// loops use, so that one machine can measure each copy of them.
#pragma once

#include <cstdlib>
#include <cstring>

#include "compositing/simd_isa.h"

namespace mrv::bench {

inline void applySimdLevelFromEnv() {
    const char* v = std::getenv("MORVANE_BENCH_SIMD");
    if (!v) return;
    if (std::strcmp(v, "plain") == 0) setActiveSimdLevel(SimdLevel::Plain);
    if (std::strcmp(v, "avx2") == 0) setActiveSimdLevel(SimdLevel::Avx2);
    if (std::strcmp(v, "avx512") == 0) setActiveSimdLevel(SimdLevel::Avx512);
}

}  // namespace mrv::bench
