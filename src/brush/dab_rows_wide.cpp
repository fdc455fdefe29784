// The choice of the vector dab painters: which jobs they take and which
// copy (AVX2 or AVX-512) runs them. The lane code itself is in
// dab_rows_lanes.h, built once per instruction set by dab_rows_avx2.cpp and
// dab_rows_avx512.cpp.
#include "brush/dab_rows_wide.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "compositing/simd_isa.h"

// Built here for the baseline, only for wideDivideBy: the same float and
// integer operations as in the wide copies.
#include "brush/dab_rows_lanes.h"

namespace mrv::dabs {

namespace {

constexpr int32_t kMaxRemixWeight = 32768;  // keeps the remix sums inside 32-bit lanes
constexpr int32_t kMaxWideBrush = 32768;    // keeps sample indices inside 32-bit lanes
// Dabs narrower than this paint faster in the scalar painter: the set-up of
// the two passes outweighs the single step of a row. At eight columns the
// lanes already win for the heavier kinds (8 px dabs, one core: rotated
// 400 -> 245 ns, grit 275 -> 228 ns, pick-up 387 -> 350 ns) and tie for the
// plain soft and hard ones.
constexpr int32_t kMinWideColumns = 8;
// Rows narrower than this run faster in the AVX2 copy: sixteen-pixel steps
// would leave most of a small dab to the row ends.
constexpr int32_t kMinAvx512Columns = 32;
// Turned pick-up has no AVX2 copy (it measured slower than the scalar
// painter); sixteen lanes, a masked block for the row end, win from twelve
// columns: one core, 12 px dabs 918 -> 775 ns, 24 px 3637 -> 2276 ns, while
// 10 px tie (666 and 669 ns) and 8 px measured 454 ns scalar against 533.
constexpr int32_t kMinAvx512TurnedPickUpColumns = 12;

}  // namespace

RowPainter widePainter(const DabJob& j, bool rotate, bool pickup, MixFamily family) {
    const SimdLevel level = activeSimdLevel();
    const int32_t columns = j.xeTarget - j.place.xs;
    if (level == SimdLevel::Plain || columns < kMinWideColumns) return nullptr;
    if (family != MixFamily::Normal && family != MixFamily::Multiply) return nullptr;
    const bool varied = j.colourVary.on() || j.lumVary.on();
    // Sample indices fit 32-bit lanes, and the shape and grit reads of a
    // lane may take the word that ends with the sample (two values at least).
    if (j.bm > kMaxWideBrush || j.brushSize < 2) return nullptr;
    if (pickup) {
        if (j.imageBrush || j.primaryStrength != 0) return nullptr;
        // Varied picked-up colours only where no two pixels of a row share
        // a pick-up pixel: no rotation, and visible columns that go forward
        // through the shape.
        if (varied) {
            if (rotate) return nullptr;
            const int32_t* cols = j.table + j.place.skipX;
            for (int32_t i = 1; i < columns; ++i)
                if (cols[i] <= cols[i - 1]) return nullptr;
        }
        if (j.bmStride != 4 * j.bm) return nullptr;
        if (j.remix && (j.blendStrength < 0 || j.blendStrength > kMaxRemixWeight || j.blendInverse < 0 ||
                        j.blendInverse > kMaxRemixWeight))
            return nullptr;
    }
    const bool multiply = family == MixFamily::Multiply;
    // The AVX-512 copy also uses the conflict-detection instructions (every
    // processor with AVX-512 BW has them, but they are checked all the same).
    static const bool conflictDetection = __builtin_cpu_supports("avx512cd");
    const int32_t minAvx512 = rotate && pickup ? kMinAvx512TurnedPickUpColumns : kMinAvx512Columns;
    return level == SimdLevel::Avx512 && conflictDetection && columns >= minAvx512
               ? avx512RowPainter(rotate, pickup, multiply, j.erase, varied)
               : avx2RowPainter(rotate, pickup, multiply, j.erase, varied);
}

uint32_t wideDivideBy(uint32_t x, uint32_t d) {
    return divideBy<4>(Lanes<4>::U32{} + x, Lanes<4>::U32{} + d)[0];
}

}  // namespace mrv::dabs
