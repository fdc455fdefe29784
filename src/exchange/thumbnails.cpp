// Thumbnails and web pictures: a picture file read, its alpha dropped (not
// composited), scaled and written again (a 100-pixel BMP thumbnail, or a
// JPEG that fits a box).
#include "exchange/thumbnails.h"

#include <algorithm>
#include <cstdlib>

#include "core/memory.h"
#include "platform/imaging/imaging.h"
#include "platform/imaging/line_writers.h"

namespace mrv::exchange {

namespace {

// thumbnailSize computes the short side from the literal 100.0 rather than from this constant, so
// the two must change together.
constexpr int32_t kThumbnailSide = 100;
// This is the JPEG quality that makeWebPic passes to writeJpeg; thumbnails are BMP and never use
// it.
constexpr int32_t kWebQuality = 75;

// The pixels are packed 3-byte samples, row after row with no padding, so each row is width * 3
// bytes, the stride that scaled passes.
struct Rgb {
    UniqueBuffer<uint8_t> pixels;
    int32_t width = 0, height = 0;
};

// Returns false on a null or empty path or an unreadable file, leaving out untouched. Otherwise it
// drops the decoder's alpha byte rather than blending it.
bool readRgb(const char* path, Rgb* out) {
    platform::DecodedImage d{nullptr, 0, 0};
    if (!path || !*path || !platform::readImageToRGBA(path, &d)) return false;
    // The decoded RGBA block is owned here, so it is still released if the RGB allocation below
    // throws.
    UniqueBuffer<uint8_t> rgba(d.pixels);
    // The width is widened to size_t before multiplying, so a large picture's pixel count cannot
    // overflow int.
    const size_t count = static_cast<size_t>(d.width) * d.height;
    out->pixels.reset(allocArrayOrThrow<uint8_t>(count * 3));
    platform::rgbaToRgb(rgba.get(), out->pixels.get(), count);
    out->width = d.width;
    out->height = d.height;
    return true;
}

// Area-average decimation when both sides shrink, the ordinary resize otherwise.
UniqueBuffer<uint8_t> scaled(const Rgb& src, int32_t width, int32_t height) {
    // Both sides are widened to 64 bits before the product, so the byte count is computed without
    // int overflow.
    UniqueBuffer<uint8_t> dst(allocArrayOrThrow<uint8_t>(static_cast<uint64_t>(width) * height * 3));
    // Decimation is chosen only when both sides get smaller. A 60 x 40 source becomes a 100 x 66
    // thumbnail, growing, so it goes through resizeImage.
    const bool bothShrink = width < src.width && height < src.height;
    const bool ok =
        bothShrink ? platform::decimateImage(src.pixels.get(), src.width, src.height, src.width * 3, dst.get(), width,
                                             height, width * 3, 3, platform::kDecimateAreaAverage)
                   : platform::resizeImage(src.pixels.get(), src.width, src.height, src.width * 3, dst.get(), width,
                                           height, width * 3, 3);
    // A failed scale throws through throwFault instead of returning, so makeThumbnail and
    // makeWebPic never see a false from scaling.
    if (!ok) throwFault();
    return dst;
}

}  // namespace

void thumbnailSize(int32_t w, int32_t h, int32_t* tw, int32_t* th) {
    // Only a strictly wider picture takes this branch; equal sides go to the else branch, where
    // 100.0 / h * w gives 100. Example: 400 x 300 gives 100 x trunc(0.25 * 300) = 100 x 75.
    if (w > h) {
        *tw = kThumbnailSide;
        *th = static_cast<int32_t>(100.0 / w * h);
    } else {
        *th = kThumbnailSide;
        *tw = static_cast<int32_t>(100.0 / h * w);
    }
    // A very thin picture would otherwise get a side of 0, which no file holds.
    *tw = std::max(*tw, 1);
    *th = std::max(*th, 1);
}

void webPicSize(int32_t w, int32_t h, int32_t maxWidth, int32_t maxHeight, int32_t* ow, int32_t* oh) {
    // The ratio test and the scaled side use floats. Example: an 800 x 600 picture in a 400 x 400
    // box has ratio 1.333, not below 1, and 800 > 400, so it becomes 400 x trunc(600 * 0.5) = 400
    // x 300.
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    *ow = w;
    *oh = h;
    // A picture relatively taller than the box is limited by height, and it shrinks only when h
    // exceeds maxHeight, so a picture that fits keeps its size and is never enlarged.
    if (fw / fh < static_cast<float>(maxWidth) / static_cast<float>(maxHeight)) {
        if (h > maxHeight) {
            *ow = static_cast<int32_t>(fw * (static_cast<float>(maxHeight) / fh));
            *oh = maxHeight;
        }
    } else if (w > maxWidth) {
        *ow = maxWidth;
        *oh = static_cast<int32_t>(fh * (static_cast<float>(maxWidth) / fw));
    }
    *ow = std::max(*ow, 1);
    *oh = std::max(*oh, 1);
}

bool makeThumbnail(const char* sourcePath, const char* destinationPath) {
    Rgb src;
    // The destination is checked before the source is decoded, so an empty destination costs no
    // read.
    if (!destinationPath || !*destinationPath || !readRgb(sourcePath, &src)) return false;
    int32_t tw = 0, th = 0;
    thumbnailSize(src.width, src.height, &tw, &th);
    UniqueBuffer<uint8_t> thumb = scaled(src, tw, th);
    // Only size and channels are set; the BMP gets no resolution record.
    platform::LineOptions o;
    o.width = tw;
    o.height = th;
    o.channels = 3;
    return platform::writeWholeImage(destinationPath, platform::LineFormat::Bmp, o, thumb.get());
}

bool makeWebPic(const char* sourcePath, const char* destinationPath, int32_t maxWidth, int32_t maxHeight) {
    // The box is validated first because webPicSize divides by maxHeight, so zero must not reach
    // it.
    if (maxWidth <= 0 || maxHeight <= 0 || !destinationPath || !*destinationPath) return false;
    Rgb src;
    if (!readRgb(sourcePath, &src)) return false;
    int32_t ow = 0, oh = 0;
    webPicSize(src.width, src.height, maxWidth, maxHeight, &ow, &oh);
    UniqueBuffer<uint8_t> pic = scaled(src, ow, oh);
    // Three channels are used because readRgb has already dropped the alpha.
    return platform::writeJpeg(destinationPath, pic.get(), ow, oh, 3, kWebQuality, 0);
}

}  // namespace mrv::exchange
