// Image files: whole pictures read into the NewRGBA buffer or a caller's
// buffer, host buffers written by extension, the composited page written row
// by row, thumbnails and web pictures, and the resolution query.
#pragma once

#include <cstdint>

namespace mrv::exchange {

// Decodes path (by content) into a new NewRGBA buffer; 1 on success. A file
// that cannot be read leaves the buffer as it was.
int32_t readFromFile(const char* path);
// Decodes path into dst (packed rows) only when its size is width x height.
int32_t readFromFileRGB24(uint8_t* dst, int32_t width, int32_t height, const char* path);
int32_t readFromFileRGBA32(uint8_t* dst, int32_t width, int32_t height, const char* path);

// The stored resolution in dots per inch, snapped to 96, 150, 200, 300, 450 or
// 600 when within one of them, otherwise 72.
int32_t getDPIFromFile(const char* path);
int32_t snapDpi(int64_t dpi);

// Writes a packed host buffer (channels 3 = RGB24, 4 = RGBA32) in the format
// its extension names; 0 when the extension is not written from that pixel
// format or the write fails (no file is then left behind, and an existing
// file at the path is kept).
int32_t writeToFile(const uint8_t* image, int32_t width, int32_t height, const char* path, const char* extension,
                    int32_t dpi, int32_t channels);

}  // namespace mrv::exchange
