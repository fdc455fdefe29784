// Image exchange's part of the engine state: the NewRGBA holding buffer that
// file readers, the clipboard, screen capture and the scanner fill and the
// host copies from. Empty (null, 0 x 0) at load; independent of the canvas.
#pragma once

#include <cstdint>

namespace mrv {

struct ExchangeState {
    uint8_t* newRGBA;  // RGBA32, packed rows of newRGBAWidth * 4 bytes; null when absent
    int32_t newRGBAWidth;
    int32_t newRGBAHeight;
};

}  // namespace mrv
