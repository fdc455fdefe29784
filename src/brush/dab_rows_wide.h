// Vector copies of the dab renderer's "Normal" and "Multiply" row painters.
// They run the same fixed-point pipeline as the scalar painter, eight (AVX2)
// or sixteen (AVX-512) dab pixels at a time, and give the same bytes; the
// scalar painter stays the reference and takes every job these do not.
#pragma once

#include "brush/dab_job.h"
#include "brush/mix_modes.h"

namespace mrv::dabs {

// The vector painter for the active SIMD level when the job is one it
// handles ("Normal" or "Multiply", erasing included, per-pixel variation
// only without pick-up, pick-up only with a plain brush colour, rotated
// pick-up only on sixteen lanes); null when the scalar painter must run.
RowPainter widePainter(const DabJob& j, bool rotate, bool pickup, MixFamily family);

// The lane code built for AVX2 and for AVX-512 (null where the build has no
// such copy, or for a combination it does not cover). Only for processors
// that have the instruction set; widePainter makes that choice.
RowPainter avx2RowPainter(bool rotate, bool pickup, bool multiply, bool erase, bool varied);
RowPainter avx512RowPainter(bool rotate, bool pickup, bool multiply, bool erase, bool varied);

// x * 65535 / d for 0 <= x <= 65535 and 1 <= d <= 65535, the way the vector
// painters divide (a single-precision estimate corrected by one remainder
// step); exposed so that tests can hold it against the integer division.
uint32_t wideDivideBy(uint32_t x, uint32_t d);

}  // namespace mrv::dabs
