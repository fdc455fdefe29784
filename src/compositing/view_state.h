// The view's part of the engine record: zoom, scale and offset of the
// rendering into the host's display buffer.
#pragma once

#include <cstdint>

namespace mrv {

struct ViewState {
    int32_t viewZoom;
    float viewScale;
    int32_t viewOffsetX;
    int32_t viewOffsetY;
    int32_t viewWidth;
    int32_t viewHeight;
};

}  // namespace mrv
