// Enhanced metafiles through the metafile reader. The first two bytes pick
// the size the host asks for (0 = the metafile's own size, else 1..64 on a
// side), the rest is the file. A metafile's own size can legitimately be
// huge for a few bytes (a one-pixel bitmap stretched over a large page), so
// own-size reads of pages above 4096 x 4096 are asked at 64 x 64 instead: the
// fuzzer should look for faults, not for allocations the format allows.
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/imaging/codecs.h"

namespace {

int32_t le32At(const uint8_t* d) {
    return static_cast<int32_t>(static_cast<uint32_t>(d[0]) | static_cast<uint32_t>(d[1]) << 8 |
                                static_cast<uint32_t>(d[2]) << 16 | static_cast<uint32_t>(d[3]) << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    int32_t width = data[0] % 65;
    int32_t height = data[1] % 65;
    data += 2;
    size -= 2;
    if (!mrv::platform::codecs::isEmf(data, size)) return 0;
    if ((width == 0 || height == 0) && size >= 24) {
        const int64_t bw = static_cast<int64_t>(le32At(data + 16)) - le32At(data + 8) + 1;
        const int64_t bh = static_cast<int64_t>(le32At(data + 20)) - le32At(data + 12) + 1;
        if (bw * bh > 4096ll * 4096) width = height = 64;
    }
    const uint8_t background[3] = {10, 20, 30};
    mrv::platform::DecodedImage image{nullptr, 0, 0};
    const char* why = nullptr;
    if (mrv::platform::codecs::decodeEmf(data, size, width, height, background, &image, &why)) {
        if (image.width <= 0 || image.height <= 0 || !image.pixels) std::abort();
        if (width > 0 && height > 0 && (image.width != width || image.height != height)) std::abort();
        mrv::fuzz::touch(image.pixels, static_cast<size_t>(image.width) * image.height * 4);
        mrv::platform::codecs::freeDecoded(&image);
    } else if (!why || !*why || image.pixels) {
        std::abort();  // a refusal always says why and holds nothing
    }
    return 0;
}
