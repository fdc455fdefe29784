// Image processing's part of EngineState: the 8-bit working buffers that the
// host fills before an effect and frees after it, the canvas size each one
// was allocated for, whether the imaging platform has been started, and the
// parameter block of the built-in filters.
#pragma once

#include <cstdint>

#include "imaging/filter_params.h"

namespace mrv {

// Width and height a working buffer was allocated for; 0 x 0 while absent.
struct WorkingBufferSize {
    int32_t width;
    int32_t height;
};

// The picture "Pattern Explorer" last rendered from an effect script, kept so
// that the same path is rendered once: the path (at most 1023 characters),
// RGBA32 pixels (engine-allocated, or null) and their size. Kept for the life
// of the library.
constexpr int kPatternPathSize = 1024;
struct PatternCache {
    char path[kPatternPathSize];
    uint8_t* pixels;
    int32_t width;
    int32_t height;
};

struct ImagingState {
    uint8_t* iplSrcBuffer32;  // RGBA32, rows width * 4 bytes, no gaps
    uint8_t* iplDstBuffer32;  // RGBA32
    uint8_t* iplSrcBuffer24;  // RGB24, rows width * 3 bytes
    uint8_t* iplDstBuffer24;  // RGB24
    WorkingBufferSize iplSrcBuffer32Size;
    WorkingBufferSize iplDstBuffer32Size;
    WorkingBufferSize iplSrcBuffer24Size;
    WorkingBufferSize iplDstBuffer24Size;
    uint8_t iplStarted;  // set by MRV_IPLInit, cleared by MRV_IPLExit
    FilterParams filterParams;

    // The font MRV_IPLText draws with (the 60-byte font record; all zero = the
    // default sans face) and the host's font chooser, if it registered one.
    uint8_t textFont[60];
    int32_t (*fontChooser)(void* hostWindow, uint8_t* fontRecord);

    PatternCache patternCache;
};

}  // namespace mrv
