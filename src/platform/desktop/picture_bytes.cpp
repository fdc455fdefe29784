// In-memory PNG and BMP files of packed RGBA32 pictures.
#include "platform/desktop/picture_bytes.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/imaging/imaging.h"

namespace mrv::platform {

namespace {

// libpng calls this for each chunk of encoded bytes; it appends them to the vector that
// png_set_write_fn registered as the io pointer, so the whole file builds up in memory.
void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// All bytes already sit in the vector, so a flush has nothing to push out.
void flushNothing(png_structp) {}

// A clipboard copy is read once, soon after: a fast deflate level suits it
// better than the smallest file.
constexpr int kClipboardPngLevel = 1;

}  // namespace

bool encodePngBytes(const uint8_t* rgba, int32_t width, int32_t height, std::vector<uint8_t>* out) {
    if (!rgba || !out || width <= 0 || height <= 0) return false;
    out->clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back to this setjmp; the branch frees both structs and
    // clears any partial output, so a failed encode leaves *out empty.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        out->clear();
        return false;
    }
    png_set_write_fn(png, out, appendToVector, flushNothing);
    png_set_compression_level(png, kClipboardPngLevel);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed width*4 bytes apart; the size_t cast keeps y*width*4 from overflowing int32
    // on large pictures.
    for (int32_t y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba + static_cast<size_t>(y) * width * 4));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool encodeBmpBytes(const uint8_t* rgba, int32_t width, int32_t height, std::vector<uint8_t>* out) {
    if (!rgba || !out) return false;
    const size_t dib = dibSize(width, height, 32);
    // dibSize returns 0 for sizes it rejects, so bad dimensions stop here before any allocation.
    if (dib == 0) return false;
    constexpr size_t kFileHeader = 14;
    constexpr size_t kInfoHeader = 40;
    // Zero-filled, so the reserved header bytes 6..9 stay zero.
    out->assign(kFileHeader + dib, 0);
    if (!rgbaToDib(rgba, width, height, 32, out->data() + kFileHeader, dib)) return false;
    const uint32_t fileSize = static_cast<uint32_t>(out->size());
    const uint32_t pixelOffset = static_cast<uint32_t>(kFileHeader + kInfoHeader);
    uint8_t* h = out->data();
    h[0] = 'B';
    h[1] = 'M';
    // Bytes 2..5 hold the total file length, and bytes 10..13 hold the pixel offset 14 + 40 = 54.
    std::memcpy(h + 2, &fileSize, 4);
    std::memcpy(h + 10, &pixelOffset, 4);
    return true;
}

}  // namespace mrv::platform
