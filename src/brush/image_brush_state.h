// The image brush's part of the engine state: the picture the brush paints
// (RGBA64), its copy sized to the brush, the RGBA32 pair used for rotation
// and the strip of cells a brush can be picked from. Empty at load; canvas
// creation, resizing and deletion leave all of it alone.
#pragma once

#include <cstdint>

namespace mrv {

struct ImageBrushState {
    uint16_t* imageBrush;  // imageBrushWidth x imageBrushHeight, packed rows of width * 4 values
    int32_t imageBrushWidth;
    int32_t imageBrushHeight;

    uint16_t* imageBrushSized;  // imageBrushSizedWidth squared, the brush resampled to brushSize
    int32_t imageBrushSizedWidth;

    uint8_t* rotationSource;  // RGBA32 copy of the sized brush
    uint8_t* rotationResult;  // the same turned by the last rotation
    int32_t rotationWidth;
    int32_t rotationHeight;
    uint8_t rotationValid;  // the source matches the sized brush

    uint16_t* imageBrushStrip;  // stripWidth x stripHeight of square cells side by side
    int32_t stripWidth;
    int32_t stripHeight;
    int32_t stripCells;
};

}  // namespace mrv
