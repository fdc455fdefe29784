// The level is read from CPUID through the compiler's own helper, which also
// checks that the operating system saves the wide registers.
#include "compositing/simd_isa.h"

#include <atomic>

namespace mrv {

namespace {

SimdLevel detect() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
        return SimdLevel::Avx512;
    // The AVX2 copies use fused multiply-adds (the exact divisions of the
    // compositing loops), so that level needs FMA as well.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return SimdLevel::Avx2;
    return SimdLevel::Plain;
}

std::atomic<int32_t> gActive{-1};  // -1: not chosen yet

}  // namespace

SimdLevel supportedSimdLevel() {
    static const SimdLevel level = detect();
    return level;
}

SimdLevel activeSimdLevel() {
    const int32_t v = gActive.load(std::memory_order_relaxed);
    return v < 0 ? supportedSimdLevel() : static_cast<SimdLevel>(v);
}

void setActiveSimdLevel(SimdLevel level) {
    const int32_t top = static_cast<int32_t>(supportedSimdLevel());
    int32_t v = static_cast<int32_t>(level);
    if (v < 0) v = 0;
    gActive.store(v > top ? top : v, std::memory_order_relaxed);
}

}  // namespace mrv
