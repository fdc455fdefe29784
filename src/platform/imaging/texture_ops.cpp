// Alpha fill of whole pictures (see texture_ops.h).
#include "platform/imaging/texture_ops.h"

namespace mrv::platform {

void setAlpha(uint8_t* rgba, size_t count, uint8_t alpha) {
    if (!rgba) return;
    for (size_t i = 0; i < count; ++i) rgba[i * 4 + 3] = alpha;
}

}  // namespace mrv::platform
