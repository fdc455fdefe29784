// The DIB conversion (clipboard pictures): header checks, then the pixels
// into RGBA32 at the size the header reports.
#include <vector>

#include "fuzz_support.h"
#include "platform/imaging/imaging.h"

namespace {
constexpr int64_t kMaxPixels = 1 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int32_t w = mrv::platform::dibWidth(data, size);
    const int32_t h = mrv::platform::dibHeight(data, size);
    if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxPixels) return 0;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    if (mrv::platform::dibToRgba(data, size, rgba.data())) mrv::fuzz::touch(rgba.data(), rgba.size());
    return 0;
}
