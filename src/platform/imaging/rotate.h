// Turning a picture by any angle about its centre (4-byte pixels).
#pragma once

#include <cstdint>

namespace mrv::platform {

// The size of the box that holds a w x h picture turned by angle radians;
// false for empty or impossible sizes.
bool rotatedSize(int32_t w, int32_t h, float angle, int32_t* rotatedW, int32_t* rotatedH);

// Turns src (w x h, packed rows) into the centre of dst (rotatedW x rotatedH,
// packed rows): counter-clockwise on screen for a positive angle. smooth
// samples bilinearly (outside the picture counts as transparent black, so
// edges come out soft), otherwise the nearest pixel. dst pixels outside the
// turned picture are left as they are.
bool rotateImage(const uint8_t* src, int32_t w, int32_t h, uint8_t* dst, int32_t rotatedW, int32_t rotatedH,
                 float angle, bool smooth);

}  // namespace mrv::platform
