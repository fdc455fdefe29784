// The MaskPlane as a whole: its allocation with the canvas, and the copies
// and run-length rows by which hosts save and restore it.
#pragma once

#include <cstdint>

namespace mrv {

// Allocates the canvas-sized plane with every pixel open, enables the mask
// and sets its stride. Throws EngineFault when the plane cannot be allocated.
void allocateMaskPlane(int32_t canvasWidth, int32_t canvasHeight);
void releaseMaskPlane();

// Whole-plane copies to and from a canvas-sized caller buffer.
void getMaskData16(uint16_t* buffer);
void setMaskData16(const uint16_t* buffer);

// Row y as 2-byte runs (count, high byte); see core/rle_codecs.h.
int32_t getMaskLineRLE(uint8_t* out, int32_t y);
void putMaskLineRLE(const uint8_t* in, int32_t y);

}  // namespace mrv
