// Writing the composited page one row at a time: each canvas row is
// flattened on demand into one RGBA64 row, narrowed to 8 bits and handed to
// a row-by-row writer, so a canvas of any size needs two rows of memory
// beside what the codec keeps.
#include "exchange/page_writer.h"

#include <strings.h>

#include "compositing/merges.h"
#include "core/memory.h"
#include "core/guard.h"
#include "core/pixel_transfer.h"
#include "core/progress.h"
#include "engine/engine_state.h"
#include "platform/imaging/line_writers.h"

namespace mrv::exchange {

namespace {

constexpr double kInchesPerMetre = 39.3700787;
constexpr int32_t kPageJpegQuality = 97;

bool is(const char* extension, const char* wanted) { return strcasecmp(extension, wanted) == 0; }

// Picks the format and its options by extension; false for one this pixel
// format is not written in.
bool choose(const char* extension, int32_t channels, double dpi, platform::LineFormat* format,
            platform::LineOptions* o) {
    const double perMetre = dpi * kInchesPerMetre;
    if (channels == 3) {
        if (is(extension, ".bmp")) {
            *format = platform::LineFormat::Bmp;
            o->xResolution = o->yResolution = perMetre;
            return true;
        }
        if (is(extension, ".png")) {
            *format = platform::LineFormat::Png;
            o->xResolution = o->yResolution = perMetre;
            return true;
        }
        if (is(extension, ".jpg") || is(extension, ".jpeg")) {
            *format = platform::LineFormat::Jpeg;
            o->jpegQuality = kPageJpegQuality;
            o->jpegFullChroma = true;
            o->xResolution = o->yResolution = dpi;
            return true;
        }
        return false;
    }
    if (is(extension, ".png")) {
        *format = platform::LineFormat::Png;
        o->xResolution = o->yResolution = perMetre;
        return true;
    }
    if (is(extension, ".tga")) {
        *format = platform::LineFormat::Tga;
        return true;
    }
    if (is(extension, ".tif") || is(extension, ".tiff")) {
        *format = platform::LineFormat::Tiff;
        o->xResolution = o->yResolution = dpi;
        return true;
    }
    return false;
}

}  // namespace

bool savePage(const char* path, const char* extension, double dpi, int32_t channels) {
    const CoreState& core = engine().core;
    const int32_t width = core.canvasWidth, height = core.canvasHeight;
    if (!path || !*path || !extension || width <= 0 || height <= 0) return false;
    platform::LineFormat format;
    platform::LineOptions o;
    o.width = width;
    o.height = height;
    o.channels = channels;
    if (!choose(extension, channels, dpi, &format, &o)) return false;
    UniqueBuffer<uint16_t> wide(allocArray<uint16_t>(static_cast<uint64_t>(width) * 4));
    UniqueBuffer<uint8_t> narrow(allocArray<uint8_t>(static_cast<uint64_t>(width) * channels));
    if (!wide || !narrow) return false;
    ProgressScope progress("Save page");
    std::unique_ptr<platform::LineWriter> writer = platform::openLineWriter(path, format, o);
    if (!writer) return false;
    // BMP stores its rows from the bottom up.
    const bool bottomUp = format == platform::LineFormat::Bmp;
    for (int32_t i = 0; i < height; ++i) {
        const int32_t y = bottomUp ? height - 1 - i : i;
        mergeRect(wide.get(), 0, y, width, 1);
        if (channels == 3)
            convertRGBA64ToRGB24(narrow.get(), width * 3, wide.get(), width * 8, width, 1);
        else
            convertRGBA64ToRGBA32(narrow.get(), width * 4, wide.get(), width * 8, width, 1);
        if (!writer->writeLine(narrow.get())) return false;
        // Returning abandons the writer: no file appears, an existing one stays.
        if (progressTick(i + 1, height)) {
            setLastError(kCancelledText);
            return false;
        }
    }
    return writer->finish();
}

}  // namespace mrv::exchange
