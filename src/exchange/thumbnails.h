// Thumbnails and size-limited web pictures made from picture files.
#pragma once

#include <cstdint>

namespace mrv::exchange {

// The thumbnail's size: the longer side 100, the other trunc(100.0 / long *
// short) (at least 1); a square picture gives 100 x 100.
void thumbnailSize(int32_t w, int32_t h, int32_t* tw, int32_t* th);
// The web picture's size: kept when it fits, otherwise the limiting side
// (decided by comparing aspect ratios in single precision) takes its maximum
// and the other side follows, truncated (at least 1).
void webPicSize(int32_t w, int32_t h, int32_t maxWidth, int32_t maxHeight, int32_t* ow, int32_t* oh);

// Reads the source, drops its alpha, scales it to thumbnailSize and writes a
// 24-bit BMP without a resolution record. True when written.
bool makeThumbnail(const char* sourcePath, const char* destinationPath);
// The same scaled to webPicSize and written as JPEG of quality 75.
bool makeWebPic(const char* sourcePath, const char* destinationPath, int32_t maxWidth, int32_t maxHeight);

}  // namespace mrv::exchange
