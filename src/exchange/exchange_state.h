// Image exchange's part of the engine state: the NewRGBA holding buffer that
// file readers, the clipboard, screen capture and the scanner fill and the
// host copies from. Empty (null, 0 x 0) at load; independent of the canvas.
#pragma once

#include <cstdint>

namespace mrv {

namespace platform {
struct AviMovie;
}

struct ExchangeState {
    uint8_t* newRGBA;  // RGBA32, packed rows of newRGBAWidth * 4 bytes; null when absent
    int32_t newRGBAWidth;
    int32_t newRGBAHeight;

    // The movie being written, from MRV_CreateAVI to MRV_CloseAVI (null when
    // none), and the frame coding a host chose in place of a compression
    // dialog: movieCodec 0 Motion JPEG (movieQuality 1..100), 1 uncompressed.
    platform::AviMovie* movie;
    int32_t movieCodec;
    int32_t movieQuality;
};

}  // namespace mrv
