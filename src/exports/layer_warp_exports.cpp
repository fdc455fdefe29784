// Boundary of the current-layer warps: pan, push and bump displacement.
#include <cstdint>

#include "core/guard.h"
#include "imaging/layer_warps.h"
#include "morvane/morvane.h"

using namespace mrv;

extern "C" {

MRV_API void MRV_IPLPan(int32_t dx, int32_t dy, int32_t edgeMode, int32_t b0, int32_t b1, int32_t b2, int32_t b3,
                        int32_t adjust) {
    guardedVoid("IPLPan Excpt", [&] { panLayer(dx, dy, edgeMode, b0, b1, b2, b3, adjust); });
}

MRV_API void MRV_WarpPointToPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // The push has no failure text of its own: a fault ends it quietly,
    // LastError untouched.
    try {
        warpPointToPoint(x1, y1, x2, y2);
    } catch (...) {
    }
}

MRV_API void MRV_IPLDisplacementBummp(const char* path, double strength, int32_t fill) {
    // The text is spelt with one "m", unlike the export's name.
    guardedVoid("IPLDisplacementBump Excpt",
                [&] { displacementBump(path, strength, static_cast<uint32_t>(fill)); });
}

}  // extern "C"
