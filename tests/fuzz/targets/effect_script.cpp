// Effect scripts: the parser and, for pictures small enough to render in a
// fuzzing budget, the renderer with its generators and numbered effects.
#include <cstdio>
#include <vector>

#include "fuzz_support.h"
#include "platform/effect_script/effect_script.h"

namespace {
// Rendering cost grows with the area; larger sizes still go through the parser.
constexpr int64_t kMaxRenderedPixels = 128 * 128;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = mrv::fuzz::scratchFile(data, size);
    if (path.empty()) return 0;
    int32_t w = 0, h = 0;
    if (mrv::platform::scriptImageSize(path.c_str(), &w, &h)) {
        if (w <= 0 || h <= 0) std::abort();
        if (static_cast<int64_t>(w) * h <= kMaxRenderedPixels) {
            std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4);
            if (mrv::platform::renderScript(path.c_str(), bgra.data(), w, h))
                mrv::fuzz::touch(bgra.data(), bgra.size());
        }
    }
    std::remove(path.c_str());
    return 0;
}
