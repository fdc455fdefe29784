// Setting every alpha byte of a picture, as tiling and texturing need.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mrv::platform {

// Sets byte 3 of each of count 4-byte pixels.
void setAlpha(uint8_t* rgba, size_t count, uint8_t alpha);

}  // namespace mrv::platform
