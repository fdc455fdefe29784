// Image processing's part of EngineState: the 8-bit working buffers that the
// host fills before an effect and frees after it.
#pragma once

#include <cstdint>

namespace mrv {

struct ImagingState {
    uint8_t* iplSrcBuffer32;
    uint8_t* iplDstBuffer32;
    uint8_t* iplSrcBuffer24;
    uint8_t* iplDstBuffer24;

    // The font MRV_IPLText draws with (the 60-byte font record; all zero = the
    // default sans face) and the host's font chooser, if it registered one.
    uint8_t textFont[60];
    int32_t (*fontChooser)(void* hostWindow, uint8_t* fontRecord);
};

}  // namespace mrv
