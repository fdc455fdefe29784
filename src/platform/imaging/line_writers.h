// Row-by-row picture writers: PNG, JPEG and TIFF through their libraries,
// BMP and TGA by our own code. Rows go in one at a time, in file order, so a
// picture of any height needs only one row in memory. The file appears at
// its path only when the last row is in and the writer ends successfully;
// an abandoned or failed write leaves no file and keeps what was there.
#pragma once

#include <cstdint>
#include <memory>

namespace mrv::platform {

enum class LineFormat { Png, Jpeg, Tiff, Bmp, Tga };

struct LineOptions {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 3;  // rows handed in: 3 = RGB24, 4 = RGBA32
    // Resolution in the unit of the format's own record: pixels per metre for
    // PNG and BMP, dots per inch for JPEG and TIFF (TGA has none); 0 = no record.
    double xResolution = 0;
    double yResolution = 0;
    int32_t jpegQuality = 97;
    bool jpegFullChroma = false;  // no chroma subsampling, no smoothing
    int32_t pngLevel = 6;         // zlib level 0..9
};

// Format constraints: PNG takes 3 or 4 channels (colour type 2 or 6), JPEG 3
// or 4 (alpha dropped), TIFF 4 (32 bits, deflate), BMP 3 (24 bits, rows go in
// from the bottom row up as the format stores them), TGA 4 (32 bits, rows
// from the top).
class LineWriter {
public:
    virtual ~LineWriter() = default;
    // Hands in the next row (width * channels bytes); false when the write failed.
    virtual bool writeLine(const uint8_t* row) = 0;
    // Finishes the file and puts it at its path; false when anything failed
    // (rows missing included), and then no file is left.
    virtual bool finish() = 0;
};

// Null when the options do not suit the format or the file cannot be created.
std::unique_ptr<LineWriter> openLineWriter(const char* path, LineFormat format, const LineOptions& options);

// Writes a whole packed picture through a line writer, rows in the format's order.
bool writeWholeImage(const char* path, LineFormat format, const LineOptions& options, const uint8_t* pixels);

}  // namespace mrv::platform
