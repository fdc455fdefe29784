// Runtime choice of the widest vector instructions the hot pixel loops may
// use. The library is built for the x86-64 baseline; the view, the blend
// kernel and the dab renderer carry extra copies of their inner loops built
// for AVX2 and AVX-512 (GCC target attributes on the same source), and pick
// one copy per call from the level chosen here. Every copy computes the same
// IEEE and integer operations in the same order as the plain loop, so the
// level changes the speed, never a byte of the result (tests compare them).
#pragma once

#include <cstdint>

namespace mrv {

enum class SimdLevel : int32_t {
    Plain = 0,   // x86-64 baseline: the scalar loops
    Avx2 = 1,    // AVX2
    Avx512 = 2,  // AVX-512 F, BW, DQ and VL
};

// The widest level this processor supports (read once).
SimdLevel supportedSimdLevel();

// The level the loops use now: the supported one unless lowered.
SimdLevel activeSimdLevel();

// Lowers (or restores) the level the loops use; a level above the supported
// one is held at the supported one. For tests and benchmarks that compare
// the copies on the same input.
void setActiveSimdLevel(SimdLevel level);

}  // namespace mrv
