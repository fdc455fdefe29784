// The one EngineState record, and the answers the core asks of it.
#include "engine/engine_state.h"

namespace mrv {

namespace {
// Constant-initialised: all zero except the defaults written in the structs.
EngineState gEngine;
}  // namespace

EngineState& engine() { return gEngine; }

CoreState& coreState() { return gEngine.core; }

EditMask editMask() {
    const SelectionState& s = gEngine.selection;
    return {s.maskEnabled ? s.maskPlane : nullptr, s.maskEnabled != 0};
}

}  // namespace mrv
