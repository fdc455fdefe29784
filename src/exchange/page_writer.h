// The composited page (every visible layer, as the flatten produces it)
// written to a file row by row.
#pragma once

#include <cstdint>

namespace mrv::exchange {

// channels 3: ".bmp", ".png", ".jpg"/".jpeg" (quality 97, no chroma
// subsampling); channels 4: ".png", ".tga", ".tif"/".tiff". dpi becomes each
// format's resolution record (pixels per metre for BMP and PNG). True when
// the file was written; an unlisted extension writes nothing and leaves an
// existing file as it was.
bool savePage(const char* path, const char* extension, double dpi, int32_t channels);

}  // namespace mrv::exchange
