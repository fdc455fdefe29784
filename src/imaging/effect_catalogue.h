// The effect catalogue behind MRV_IPLImageProcess: the call's arguments as
// the effects see them, the table from effect name to handler, and the
// entry itself. Each family of effects (built-in-filter effects, composites,
// colour adjustments, library effects, script effects) lists its names in a
// table of its own file; effect_families.h collects the families, so a new
// family is one declaration and one line there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mrv {

constexpr int kEffectSliders = 6;
constexpr int kEffectFlags = 6;

// One call of MRV_IPLImageProcess, with the values derived at entry.
struct EffectCall {
    int32_t seed;
    int32_t slider[kEffectSliders];  // the host's integers, 0..1000 scale
    float p[kEffectSliders];         // P1..P6: slider * 0.1 held in single precision
    int32_t style1;
    int32_t style2;
    uint8_t flag[kEffectFlags];  // low bytes only
    int32_t red;
    int32_t green;
    int32_t blue;
    uint32_t packedColour;  // red | green << 8 | blue << 16, low bytes of each
    const char* path;

    double P(int k) const { return p[k - 1]; }  // P1..P6 widened to double
    int32_t S(int k) const { return slider[k - 1]; }
    bool F(int k) const { return flag[k - 1] != 0; }
};

EffectCall makeEffectCall(int32_t seed, const int32_t sliders[kEffectSliders], int32_t style1, int32_t style2,
                          const int32_t flags[kEffectFlags], int32_t red, int32_t green, int32_t blue,
                          const char* path);

using EffectRun = void (*)(const EffectCall&);

struct EffectEntry {
    const char* name;
    EffectRun run;
};

// A family's names: a pointer to its table and the number of entries.
struct EffectFamily {
    const EffectEntry* entries;
    size_t count;
};

// The handler registered for exactly this name (byte for byte, length
// included), or null; a null name finds nothing.
EffectRun findEffect(const char* name);
// Number of names in the table (all families), and the names themselves in
// the order they were registered.
size_t effectCount();
const char* effectName(size_t index);  // null past the end

// The entry: 0 when either 32-bit working buffer is absent (nothing changes);
// otherwise runs the named effect, if any, and returns 1. The 24-bit working
// buffers are released on every path, also when the effect faults (the fault
// then propagates to the export's guard).
int32_t imageProcess(const char* name, const EffectCall& call);

}  // namespace mrv
