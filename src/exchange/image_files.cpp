// Image files: reading pictures into the NewRGBA buffer or a caller's buffer,
// the resolution query, and writing host buffers by extension. Extensions
// arrive apart from the path, with their dot, and are compared whole without
// regard to letter case.
#include "exchange/image_files.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/guard.h"
#include "core/memory.h"
#include "core/progress.h"
#include "engine/engine_state.h"
#include "exchange/new_rgba.h"
#include "platform/imaging/imaging.h"
#include "platform/imaging/line_writers.h"

namespace mrv::exchange {

namespace {

// Owns a reader's malloc-owned pixels for the length of a call.
struct Decoded {
    platform::DecodedImage image{nullptr, 0, 0};
    ~Decoded() { std::free(image.pixels); }
};

// Metafiles are rendered at the canvas size (their own size without a
// canvas) over the brush colour; a refused one says why in LastError.
bool decodeFileUnscoped(const char* path, Decoded* out) {
    if (!path || !*path) return false;
    const int32_t type = platform::guessFileType(path);
    if (type != platform::kFileEmf && type != platform::kFileWmf) return platform::readImageToRGBA(path, &out->image);
    const EngineState& e = engine();
    const uint8_t background[3] = {static_cast<uint8_t>(e.brush.brushColor[0] >> 8),
                                   static_cast<uint8_t>(e.brush.brushColor[1] >> 8),
                                   static_cast<uint8_t>(e.brush.brushColor[2] >> 8)};
    const char* why = nullptr;
    if (platform::readMetafileToRGBA(path, e.core.canvasWidth, e.core.canvasHeight, background, &out->image, &why))
        return true;
    char text[256];
    std::snprintf(text, sizeof text, "ReadFromFile: %s", why ? why : "the metafile cannot be read");
    setLastError(text);
    return false;
}

// A read cancelled while it ran delivers nothing: the caller's buffer and the
// NewRGBA buffer stay as they were.
bool decodeFile(const char* path, Decoded* out) {
    ProgressScope progress("Read file");
    const bool decoded = decodeFileUnscoped(path, out);
    if (cancelRequested()) {
        setLastError(kCancelledText);
        return false;
    }
    return decoded;
}

int32_t readIntoCaller(uint8_t* dst, int32_t width, int32_t height, const char* path, int32_t channels) {
    if (!dst) return 0;
    Decoded d;
    if (!decodeFile(path, &d) || d.image.width != width || d.image.height != height) return 0;
    const size_t count = static_cast<size_t>(width) * height;
    if (channels == 4)
        std::memcpy(dst, d.image.pixels, count * 4);
    else
        platform::rgbaToRgb(d.image.pixels, dst, count);
    return 1;
}

// Conversion factors of the resolution records to dots per inch.
constexpr double kCentimetresToInches = 2.5400000025908;
constexpr double kMetresToInches = 0.025400000025908;
constexpr int32_t kDefaultDpi = 72;

int64_t dotsPerInch(const platform::FileResolution& res) {
    const double r = res.resolution;
    switch (res.type) {
        case platform::kFileBmp:
            if (res.unit == 1) return static_cast<int64_t>(r * kCentimetresToInches);
            if (res.unit == 2) return static_cast<int64_t>(r * kMetresToInches);
            return kDefaultDpi;
        case platform::kFileJpeg:
            if (res.unit == 1) return res.resolution;
            if (res.unit == 2) return static_cast<int64_t>(r * kCentimetresToInches);
            return kDefaultDpi;
        case platform::kFilePng:
            return res.unit == 1 ? static_cast<int64_t>(r * kMetresToInches) : kDefaultDpi;
        case platform::kFileTiff:
        case platform::kFilePsd:
            if (res.unit == 2) return res.resolution;
            if (res.unit == 3) return static_cast<int64_t>(r * kCentimetresToInches);
            return kDefaultDpi;
        default: return kDefaultDpi;
    }
}

// Dots per inch to pixels per metre for the resolution records, truncated
// toward zero; a resolution that is not positive (or absurd) writes no record.
constexpr double kInchesPerMetre = 39.3700787;

int32_t pixelsPerMetre(int32_t dpi) {
    const double ppm = dpi * kInchesPerMetre;
    if (!(ppm >= 1.0) || ppm >= 2147483647.0) return 0;
    return static_cast<int32_t>(ppm);
}

bool sameExtension(const char* extension, const char* wanted) { return strcasecmp(extension, wanted) == 0; }

constexpr int32_t kJpegQuality = 97;

// GIF holds at most 256 colours: quantise into an 8-bit picture first. When
// that picture cannot be allocated nothing is written.
int32_t writeGif(const uint8_t* rgb, int32_t width, int32_t height, const char* path) {
    if (static_cast<int64_t>(width) * height > platform::kMaxDecodedPixels) return 0;
    UniqueBuffer<uint8_t> indices(allocArray<uint8_t>(static_cast<uint64_t>(width) * height));
    if (!indices) return 0;
    uint8_t palette[256 * 3];
    int32_t colours = 0;
    if (!platform::quantizeTo8Bit(rgb, width, height, indices.get(), palette, &colours)) return 0;
    return platform::writeGif8(path, indices.get(), width, height, palette, colours) ? 1 : 0;
}

}  // namespace

namespace {

int32_t writeToFileUnscoped(const uint8_t* image, int32_t width, int32_t height, const char* path,
                            const char* extension, int32_t dpi, int32_t channels) {
    if (!image || !path || !*path || !extension || width <= 0 || height <= 0) return 0;
    platform::LineOptions o;
    o.width = width;
    o.height = height;
    o.channels = channels;
    if (channels == 3) {
        if (sameExtension(extension, ".bmp")) {
            o.xResolution = o.yResolution = pixelsPerMetre(dpi);
            return platform::writeWholeImage(path, platform::LineFormat::Bmp, o, image) ? 1 : 0;
        }
        if (sameExtension(extension, ".png")) return platform::writePng(path, image, width, height, 3, pixelsPerMetre(dpi));
        if (sameExtension(extension, ".jpg") || sameExtension(extension, ".jpeg"))
            return platform::writeJpeg(path, image, width, height, 3, kJpegQuality, dpi) ? 1 : 0;
        if (sameExtension(extension, ".gif")) return writeGif(image, width, height, path);
        if (sameExtension(extension, ".pcx")) return platform::writePcx(path, image, width, height, dpi) ? 1 : 0;
        if (sameExtension(extension, ".psd")) return platform::writePsd(path, image, width, height, dpi) ? 1 : 0;
        // Both metafile extensions get the enhanced form.
        if (sameExtension(extension, ".emf") || sameExtension(extension, ".wmf"))
            return platform::writeEmf(path, image, width, height) ? 1 : 0;
        return 0;
    }
    if (sameExtension(extension, ".png")) return platform::writePng(path, image, width, height, 4, pixelsPerMetre(dpi));
    if (sameExtension(extension, ".tga")) return platform::writeWholeImage(path, platform::LineFormat::Tga, o, image);
    if (sameExtension(extension, ".tif") || sameExtension(extension, ".tiff")) {
        o.xResolution = o.yResolution = dpi > 0 ? dpi : 0;
        return platform::writeWholeImage(path, platform::LineFormat::Tiff, o, image) ? 1 : 0;
    }
    return 0;
}

}  // namespace

int32_t writeToFile(const uint8_t* image, int32_t width, int32_t height, const char* path, const char* extension,
                    int32_t dpi, int32_t channels) {
    ProgressScope progress("Write file");
    const int32_t written = writeToFileUnscoped(image, width, height, path, extension, dpi, channels);
    // A write that got to its end counts, even if a cancel came too late to stop it.
    if (!written && cancelRequested()) setLastError(kCancelledText);
    return written;
}

int32_t readFromFile(const char* path) {
    Decoded d;
    if (!decodeFile(path, &d)) return 0;
    return setNewRGBA(d.image.pixels, d.image.width, d.image.height) ? 1 : 0;
}

int32_t readFromFileRGB24(uint8_t* dst, int32_t width, int32_t height, const char* path) {
    return readIntoCaller(dst, width, height, path, 3);
}

int32_t readFromFileRGBA32(uint8_t* dst, int32_t width, int32_t height, const char* path) {
    return readIntoCaller(dst, width, height, path, 4);
}

int32_t snapDpi(int64_t dpi) {
    struct Snap {
        int64_t low, high;
        int32_t to;
    };
    static constexpr Snap kSnaps[] = {{95, 97, 96},    {149, 151, 150}, {199, 201, 200},
                                      {299, 301, 300}, {449, 451, 450}, {599, 601, 600}};
    for (const Snap& s : kSnaps)
        if (dpi >= s.low && dpi <= s.high) return s.to;
    return kDefaultDpi;
}

int32_t getDPIFromFile(const char* path) {
    platform::FileResolution res{};
    if (!platform::readFileResolution(path, &res)) return kDefaultDpi;
    return snapDpi(dotsPerInch(res));
}

}  // namespace mrv::exchange
