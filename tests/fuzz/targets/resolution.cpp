// The resolution query: each format's own resolution record (BMP, JPEG's
// JFIF segment, PNG's pHYs chunk, TIFF and PSD) read from a file by content.
#include <cstdio>

#include "fuzz_support.h"
#include "platform/imaging/imaging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = mrv::fuzz::scratchFile(data, size);
    if (path.empty()) return 0;
    mrv::platform::FileResolution res{};
    mrv::platform::readFileResolution(path.c_str(), &res);
    std::remove(path.c_str());
    return 0;
}
