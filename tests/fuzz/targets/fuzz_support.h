// Helpers shared by the fuzz targets: a scratch file for parsers that read
// from a path, and a tiny canvas for the exports that work on layers. Every
// target is built twice: with libFuzzer for `make fuzz`, and with the plain
// replay driver so the test suite runs each seed corpus.
#pragma once

#include <morvane/morvane.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace mrv::fuzz {

// Writes data to a per-process scratch file and returns its path ("" when
// the file cannot be written).
inline std::string scratchFile(const uint8_t* data, size_t size) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/morvane_fuzz_" + std::to_string(getpid());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return "";
    const bool ok = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    return ok ? path : "";
}

// A small canvas with the white background and one transparent layer, made
// once per process: targets change pixels, never the canvas size.
constexpr int32_t kCanvasSide = 16;

inline void ensureCanvas() {
    static const bool made = [] {
        MRV_CreateImage(nullptr, kCanvasSide, kCanvasSide, 16, 0);
        MRV_CreateLayer(1, kCanvasSide, kCanvasSide);
        MRV_CreateLayer(2, kCanvasSide, kCanvasSide);
        MRV_SetLayer(2);
        return true;
    }();
    (void)made;
}

// Reads a decoded buffer from end to end, so that a size the reader reports
// but did not allocate shows under AddressSanitizer. Every 16th byte and the
// last are enough: the sanitizer's red zones between heap blocks are at
// least 16 bytes wide, so a range running past its block lands in one.
// Reading every byte cost four fifths of each execution (the coverage hook on
// the loop's comparison) and lets the sanitizer see nothing more.
inline uint32_t touch(const uint8_t* p, size_t n) {
    if (n == 0) return 0;
    uint32_t sum = p[n - 1];
    for (size_t i = 0; i < n; i += 16) sum += p[i];
    return sum;
}

}  // namespace mrv::fuzz
