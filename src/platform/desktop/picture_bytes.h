// Pictures as the bytes of a file held in memory, for the clipboard: PNG
// through libpng and BMP (a file header and a 32-bit bitmap with alpha).
#pragma once

#include <cstdint>
#include <vector>

namespace mrv::platform {

bool encodePngBytes(const uint8_t* rgba, int32_t width, int32_t height, std::vector<uint8_t>* out);
bool encodeBmpBytes(const uint8_t* rgba, int32_t width, int32_t height, std::vector<uint8_t>* out);

}  // namespace mrv::platform
