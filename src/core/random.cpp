// The engine's linear congruential generator and the random byte arrays cut
// from it. The generator is engine-wide; seeding sets its state directly.
#include "core/random.h"

#include <cstdlib>

#include "core/core_state.h"
#include "core/memory.h"

namespace mrv {

namespace {
constexpr uint32_t kRandMultiplier = 214013u;
constexpr uint32_t kRandIncrement = 2531011u;
uint32_t gRandomState = 0;
}  // namespace

// Any value is taken as the state as it stands, zero included; the next nextRandom call steps on
// from exactly this state.
void seedRandom(uint32_t seed) { gRandomState = seed; }

int32_t nextRandom() {
    // The result drops the low 16 bits of the new state and keeps the bits above them, masked by
    // kRandMax.
    gRandomState = gRandomState * kRandMultiplier + kRandIncrement;  // wraps mod 2^32
    return static_cast<int32_t>((gRandomState >> 16) & kRandMax);
}

uint32_t randomState() { return gRandomState; }

bool makeRandArrayByte(RandArrayByte& array, int32_t modulus, int32_t length) {
    // A built array is reused only when its length, modulus and the engine's current seed all
    // match, so a new seed from setRandomSeed forces a rebuild.
    const int32_t seed = static_cast<int32_t>(coreState().randomSeed);
    if (array.data && array.length == length && array.modulus == modulus && array.seed == seed)
        return true;
    // Checked after the cache test: a negative length or a modulus of 0 or below fails and leaves
    // the array untouched.
    if (length < 0 || modulus <= 0) return false;
    uint8_t* bytes = allocArray<uint8_t>(static_cast<uint64_t>(length));
    if (!bytes) return false;
    // Reseeding makes the bytes depend on the seed alone, so the same seed rebuilds the same
    // array; it also leaves the engine-wide generator length steps past the seed.
    seedRandom(static_cast<uint32_t>(seed));
    for (int32_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(nextRandom() % modulus);
    // The old bytes are freed only once the new ones are filled, so a failed allocation leaves the
    // earlier array in place.
    std::free(array.data);
    array.data = bytes;
    array.length = length;
    array.modulus = modulus;
    array.seed = seed;
    return true;
}

void freeRandArrayByte(RandArrayByte& array) {
    releaseBuffer(array.data);
    array.length = 0;
}

}  // namespace mrv
