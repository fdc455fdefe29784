// The generator effects of the effect-script library: numbered effects that
// draw on a 4-byte-per-pixel picture (blue first) in place: shapes (1 lines,
// 2 circles, 3 rectangles, 4 splines, 20 blobs, 37 worms, 43 points, 58 trees,
// 59 fibers) and fields (5 plasma, 11 Perlin noise, 21 noise, 24 sine plasma,
// 42 pattern, 55 fractal plasma). Slots, drawing kinds and what each draws are
// listed in docs/effect-scripts.md. Random draws come from the engine's
// generator seeded with the seed slot (its state is put back afterwards), so
// a seed always repeats its picture.
#pragma once

#include <cstdint>

namespace mrv::platform {

// Runs generator effect `effect` when the number is one; returns false when it
// is not a generator number (the caller goes on to its other effects). *ran
// then tells whether the generator ran on the picture.
bool runGeneratorEffect(int32_t effect, const int32_t* slots, int32_t slotCount, uint8_t* bgra, int32_t width,
                        int32_t height, bool* ran);

namespace gen {

// Slot k (3 onwards) of an effect call; slots not given read 0.
struct SlotValues {
    const int32_t* values;
    int32_t count;
    int32_t operator()(int32_t slot) const {
        const int32_t i = slot - 3;
        return i >= 0 && i < count ? values[i] : 0;
    }
};

// Shapes (generators.cpp) and fields (patterns.cpp); each draws on the picture.
void lines(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h);
void points(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h);
void circles(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h);
void rectangles(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h);
void splines(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h);
void worms(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h);
void fibers(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h);
void trees(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h);
void blobs(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h);
void noise(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h);
void plasma(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h);
void sinePlasma(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h);
void fractalPlasma(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h);
void perlinNoise(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h);
void pattern(const SlotValues& s, uint8_t* bgra, int32_t w, int32_t h);

}  // namespace gen

}  // namespace mrv::platform
