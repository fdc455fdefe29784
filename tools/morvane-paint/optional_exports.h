// Exports that the engine may or may not offer yet. The engine grows by
// families (the page writer, the effect catalogue);
// the paint program asks the loaded library for them when it starts and shows
// only what is there, so the same program runs on an older or newer engine
// without listing commands that would do nothing.
#pragma once

#include <cstdint>

namespace paint {

struct OptionalExports {
    // The composited page written row by row.
    int32_t (*savePageRGB24)(const char* path, const char* extension, int32_t dpi) = nullptr;
    // The effect catalogue and its working buffers.
    int32_t (*imageProcess)(int32_t reserved, const char* name, int32_t seed, int32_t s1, int32_t s2, int32_t s3,
                            int32_t s4, int32_t s5, int32_t s6, int32_t style1, int32_t style2, int32_t f1, int32_t f2,
                            int32_t f3, int32_t f4, int32_t f5, int32_t f6, int32_t red, int32_t green, int32_t blue,
                            const char* path) = nullptr;
    void (*allocSrc32)() = nullptr;
    void (*allocDst32)() = nullptr;
    void (*freeSrc32)() = nullptr;
    void (*freeDst32)() = nullptr;

    bool canRunEffects() const { return imageProcess && allocSrc32 && allocDst32 && freeSrc32 && freeDst32; }
};

// Looks every optional export up in the loaded engine (once).
const OptionalExports& optionalExports();

}  // namespace paint
