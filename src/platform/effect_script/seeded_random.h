// The engine's random sequence, seeded for one script command or one
// generator run. The generator is engine-wide (brush variation and grit draw
// from it too), so the scope puts its state back when it ends: rendering a
// texture or a generator in the middle of a stroke leaves the stroke's own
// sequence as it was, and a seed always repeats the same picture.
#pragma once

#include <cstdint>

#include "core/random.h"

namespace mrv::platform {

class SeededRandom {
public:
    explicit SeededRandom(int64_t seed) : saved_(randomState()) { seedRandom(static_cast<uint32_t>(seed)); }
    ~SeededRandom() { seedRandom(saved_); }
    SeededRandom(const SeededRandom&) = delete;
    SeededRandom& operator=(const SeededRandom&) = delete;

    int32_t next() const { return nextRandom(); }                  // 0..32767
    double unit() const { return nextRandom() / 32768.0; }         // 0 <= u < 1
    double signedUnit() const { return nextRandom() / 16383.5 - 1.0; }  // -1..1
    // 0..n-1 for n >= 1 (two draws, so ranges above 32768 are reachable).
    int32_t below(int32_t n) const {
        if (n <= 1) return 0;
        const int64_t v = (static_cast<int64_t>(nextRandom()) << 15) | nextRandom();
        return static_cast<int32_t>(v % n);
    }

private:
    uint32_t saved_;
};

}  // namespace mrv::platform
