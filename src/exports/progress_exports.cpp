// Boundary of progress reports and cancellation, and the list of effect
// names: extra exports of this engine for hosts that show a progress bar, a
// stop button or a menu of effects.
#include <cstdint>

#include "core/guard.h"
#include "core/progress.h"
#include "imaging/effect_catalogue.h"
#include "morvane/morvane.h"
#include "scripting/script_runner.h"

using namespace mrv;

extern "C" {

MRV_API void MRV_SetProgressCallback(MRV_ProgressCallback callback, void* userData) {
    guardedVoid("SetProgressCallback Excpt", [&] { setProgressCallback(callback, userData); });
}

MRV_API void MRV_CancelOperation(void) {
    // Only atomic flags: this runs on any thread, beside a running operation.
    requestCancel();
    requestScriptCancel();
}

MRV_API int32_t MRV_EffectCount(void) {
    return guarded("EffectCount Excpt", 0, [] { return static_cast<int32_t>(effectCount()); });
}

MRV_API const char* MRV_EffectName(int32_t index) {
    return guarded("EffectName Excpt", static_cast<const char*>(nullptr), [&]() -> const char* {
        return index < 0 ? nullptr : effectName(static_cast<size_t>(index));
    });
}

}  // extern "C"
