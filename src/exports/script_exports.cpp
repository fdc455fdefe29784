// Boundary of the filter-script runner.
#include "core/guard.h"
#include "engine/cancellable.h"
#include "morvane/morvane.h"
#include "scripting/script_runner.h"

using namespace mrv;

extern "C" {

MRV_API void MRV_LuaFilterRun(const char* scriptPath, int32_t slider1, int32_t slider2, int32_t slider3,
                              int32_t slider4, int32_t slider5, int32_t slider6, int32_t style1, int32_t style2,
                              int32_t flag1, int32_t flag2, int32_t flag3, int32_t flag4, int32_t flag5,
                              int32_t flag6) {
    // The fifteen arguments are grouped: path, six sliders, two styles, six flags, in call order.
    const FilterArguments args{scriptPath,
                               {slider1, slider2, slider3, slider4, slider5, slider6},
                               {style1, style2},
                               {flag1, flag2, flag3, flag4, flag5, flag6}};
    // The guard sits outside runCancellable, so a fault that escapes the labelled,
    // LayerAndMask-scoped run is still reported under LuaFilterRun's text.
    guardedVoid("LuaFilterRun Excpt",
                [&] { runCancellable("Lua Filter", CancelScope::LayerAndMask, [&] { runFilterScript(args); }); });
}

// Unguarded; the same request MRV_CancelOperation sends along with its general cancel.
MRV_API void MRV_LuaFilterCancel(void) { requestScriptCancel(); }

MRV_API void MRV_LuaFilterSetInstructionLimit(int32_t millions) {
    // The limit is in millions of instructions, passed on unscaled.
    guardedVoid("LuaFilterSetInstructionLimit Excpt", [&] { setScriptInstructionLimit(millions); });
}

}  // extern "C"
