// Picture files through the engine's reading path (content sniffing, then
// the one reader for the format). Built once per format: FUZZ_FORMAT names
// the format this binary keeps to, so each target's corpus stays its own;
// bytes of any other format are skipped rather than wasted on a foreign
// reader.
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/imaging/codecs.h"

#ifndef FUZZ_FORMAT
#error "FUZZ_FORMAT must name a format: png, jpeg, gif, tiff, bmp, tga, pcx, psd"
#endif

namespace {

using namespace mrv::platform::codecs;

bool isTargetFormat(const uint8_t* d, size_t n) {
#define MRV_FUZZ_IS(fn) return fn(d, n)
#if FUZZ_FORMAT == 1
    MRV_FUZZ_IS(isPng);
#elif FUZZ_FORMAT == 2
    MRV_FUZZ_IS(isJpeg);
#elif FUZZ_FORMAT == 3
    MRV_FUZZ_IS(isGif);
#elif FUZZ_FORMAT == 4
    MRV_FUZZ_IS(isTiff);
#elif FUZZ_FORMAT == 5
    MRV_FUZZ_IS(isBmp);
#elif FUZZ_FORMAT == 6
    // TGA has no magic: anything the sniffing takes for another format is not ours.
    return isTga(d, n) && !isPng(d, n) && !isJpeg(d, n) && !isGif(d, n) && !isTiff(d, n) && !isBmp(d, n) &&
           !isPsd(d, n) && !isPcx(d, n) && !isEmf(d, n) && !isWmf(d, n);
#elif FUZZ_FORMAT == 7
    MRV_FUZZ_IS(isPcx);
#elif FUZZ_FORMAT == 8
    MRV_FUZZ_IS(isPsd);
#else
#error "unknown FUZZ_FORMAT"
#endif
#undef MRV_FUZZ_IS
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!isTargetFormat(data, size)) return 0;
    mrv::platform::DecodedImage image{nullptr, 0, 0};
    if (mrv::platform::readImageToRGBAFromMemory(data, size, &image)) {
        if (image.width <= 0 || image.height <= 0 || !image.pixels) std::abort();
        mrv::fuzz::touch(image.pixels, static_cast<size_t>(image.width) * image.height * 4);
        mrv::platform::codecs::freeDecoded(&image);
    }
#if FUZZ_FORMAT == 4
    // The resolution query opens the same directory on its own.
    uint32_t resolution = 0;
    int32_t unit = 0;
    tiffResolution(data, size, &resolution, &unit);
#endif
    return 0;
}
