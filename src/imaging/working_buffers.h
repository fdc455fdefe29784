// The four canvas-sized 8-bit working buffers of image processing (RGBA32
// source and destination, RGB24 source and destination). The host fills
// them before an effect and frees them after it; a new, resized or deleted
// canvas frees all four.
#pragma once

namespace mrv {

void releaseImagingBuffers();

}  // namespace mrv
