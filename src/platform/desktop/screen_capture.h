// The whole screen (the X11 root window of the default screen) as a picture.
#pragma once

#include "platform/imaging/imaging.h"

namespace mrv::platform {

// Malloc-owned RGBA32 with alpha 255. False without a display or when the
// screen cannot be read.
bool captureScreen(DecodedImage* out);

}  // namespace mrv::platform
