// The compressed layer blob: zlib-deflated RGBA32 of a whole layer, read back
// by MRV_LoadRGBA32LayerCompressed into a 16 x 16 canvas. The input's first
// byte picks the layer (two of them outside 0..63), the rest is the blob.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    mrv::fuzz::ensureCanvas();
    static const int32_t kLayers[4] = {2, 1, 64, -1};
    const int32_t layer = kLayers[data[0] & 3];
    MRV_LoadRGBA32LayerCompressed(data + 1, 0, static_cast<int32_t>(size - 1), layer);
    // What was loaded must read back whole.
    static uint8_t out[mrv::fuzz::kCanvasSide * mrv::fuzz::kCanvasSide * 4];
    MRV_GetRGBA32Layer(out, 0, 2);
    return 0;
}
