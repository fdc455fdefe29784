// Whole-image PNG and JPEG writing: packed RGB24 or RGBA32 handed to the
// row-by-row writers, which put the file at its path only once complete.
#include "platform/imaging/imaging.h"
#include "platform/imaging/line_writers.h"

namespace mrv::platform {

bool writePngLevel(const char* path, const uint8_t* pixels, int32_t width, int32_t height, int32_t channels,
                   int32_t pixelsPerMetre, int32_t level) {
    LineOptions o;
    o.width = width;
    o.height = height;
    o.channels = channels;
    o.xResolution = o.yResolution = pixelsPerMetre > 0 ? pixelsPerMetre : 0;
    o.pngLevel = level >= 0 && level <= 9 ? level : 6;
    return writeWholeImage(path, LineFormat::Png, o, pixels);
}

bool writePng(const char* path, const uint8_t* pixels, int32_t width, int32_t height, int32_t channels,
              int32_t pixelsPerMetre) {
    return writePngLevel(path, pixels, width, height, channels, pixelsPerMetre, 6);
}

bool writeJpeg(const char* path, const uint8_t* pixels, int32_t width, int32_t height, int32_t channels,
               int32_t quality, int32_t dpi) {
    LineOptions o;
    o.width = width;
    o.height = height;
    o.channels = channels;
    o.jpegQuality = quality;
    o.xResolution = o.yResolution = dpi > 0 && dpi <= 65535 ? dpi : 0;
    return writeWholeImage(path, LineFormat::Jpeg, o, pixels);
}

}  // namespace mrv::platform
