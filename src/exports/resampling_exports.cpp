// Boundary of the whole-picture size changes: resampling, page size and seam
// carving. A refused size or a canvas-sized block that cannot be allocated
// changes nothing and leaves the operation's failure text in LastError; a
// cancelled call changes nothing and leaves "Operation cancelled".
#include "core/guard.h"
#include "core/progress.h"
#include "imaging/resampling.h"
#include "morvane/morvane.h"

using namespace mrv;

namespace {

void reportRefusal(ResizeOutcome outcome, const char* failText) {
    if (outcome == ResizeOutcome::kCancelled)
        setLastError(kCancelledText);
    else if (outcome != ResizeOutcome::kDone)
        setLastError(failText);
}

}  // namespace

extern "C" {

MRV_API void MRV_IPLResize(int32_t newWidth, int32_t newHeight, const char* method) {
    static constexpr const char* kFailText = "IPLResize Excpt";
    guardedVoid(kFailText, [&] { reportRefusal(resizeLayers(newWidth, newHeight, method), kFailText); });
}

MRV_API void MRV_IPLResizePage(int32_t newWidth, int32_t newHeight, const char* anchor) {
    static constexpr const char* kFailText = "IPLResizePage Excpt";
    guardedVoid(kFailText, [&] { reportRefusal(resizePage(newWidth, newHeight, anchor), kFailText); });
}

MRV_API void MRV_IPLSeamCarvingRGBA(int32_t newWidth, int32_t newHeight, int32_t ignored) {
    // The carver shares the resize's failure text.
    static constexpr const char* kFailText = "IPLResize Excpt";
    guardedVoid(kFailText, [&] { reportRefusal(seamCarveLayers(newWidth, newHeight), kFailText); });
}

}  // extern "C"
