// The AVX-512 copy of the vector dab painters: the lane code of
// dab_rows_lanes.h built for AVX-512, 16 dab pixels a step. Chosen at run time
// (dab_rows_wide.cpp) only on processors that have AVX-512 (with conflict
// detection, which finds the pick-up samples shared within a block).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

// GCC 12's AVX-512 intrinsics start some results from a self-initialised
// "undefined" vector, which its flow analysis then reports as maybe
// uninitialised wherever they are inlined. The warning points into the
// intrinsics' own lines, so it is silenced for those lines only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include "brush/brush_state.h"
#include "brush/dab_job.h"
#include "brush/dab_rows_wide.h"

// clang has no per-file target pragma; a clang build (the fuzzing build)
// keeps to the scalar painter.
#if !defined(__clang__)
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl,avx512cd")
#include "brush/dab_rows_lanes.h"
#endif

namespace mrv::dabs {

#if !defined(__clang__)
RowPainter avx512RowPainter(bool rotate, bool pickup, bool multiply, bool erase, bool varied) {
    return lanePainter<16>(rotate, pickup, multiply, erase, varied);
}
#else
RowPainter avx512RowPainter(bool, bool, bool, bool, bool) { return nullptr; }
#endif

}  // namespace mrv::dabs
