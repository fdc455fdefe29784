// The run-length line decoders: the two codecs on a buffer of the caller's
// size and the two line functions on canvas rows. The line formats carry no
// length (the runs must add up to the pixel count), so after the fuzzed bytes
// the harness appends runs of 255 that finish any line: the decoders are
// then held to reading only what a well-behaved caller would supply.
#include <vector>

#include "fuzz_support.h"

namespace {
constexpr int32_t kMaxPixels = 600;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    mrv::fuzz::ensureCanvas();
    const int which = data[0] & 3;
    const int32_t count = ((data[1] << 8) | data[2]) % (kMaxPixels + 1);
    const int32_t y = data[1] % (mrv::fuzz::kCanvasSide + 2) - 1;  // -1 .. 16: two rows outside
    const size_t body = size - 3;
    // Enough whole runs of 255 to end any line, whatever the alignment left
    // by the fuzzed part.
    const size_t tail = 5 * (static_cast<size_t>(kMaxPixels) / 255 + 2);
    std::vector<uint8_t> in(body + tail, 0xFF);
    std::copy(data + 3, data + size, in.begin());
    switch (which) {
        case 0: {
            std::vector<uint16_t> px(static_cast<size_t>(count) * 4 + 4, 0xABCD);
            MRV_RLEUncompressRGBA32ToRGBA64(in.data(), px.data(), count);
            break;
        }
        case 1: {
            std::vector<uint16_t> v(static_cast<size_t>(count) + 1, 0xABCD);
            MRV_RLEUncompressG8ToG16(in.data(), v.data(), count);
            break;
        }
        case 2: MRV_PutRGBA32LayerLineRLE(in.data(), 2, y); break;
        default: MRV_PutMaskLineRLE(in.data(), y); break;
    }
    return 0;
}
