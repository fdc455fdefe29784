// The catalogue's "Lua Filter": the layer is read into the source working
// buffer, then the filter script named by the call's path runs with the
// call's sliders, styles and flags; the script runner lays its own result
// onto the layer (and leaves it alone when the script fails). A call without
// a path does nothing.
#include "imaging/effect_families.h"
#include "imaging/effect_steps.h"
#include "scripting/script_runner.h"

namespace mrv {

namespace {

void luaFilter(const EffectCall& c) {
    if (!c.path) return;
    refresh(workspace());
    FilterArguments args{};
    args.scriptPath = c.path;
    for (int k = 0; k < kScriptSliderCount; ++k) args.sliders[k] = c.slider[k];
    args.styles[0] = c.style1;
    args.styles[1] = c.style2;
    for (int k = 0; k < kScriptFlagCount; ++k) args.flags[k] = c.flag[k];
    runFilterScript(args);
}

const EffectEntry kScriptEffects[] = {
    {"Lua Filter", luaFilter},
};

}  // namespace

EffectFamily scriptEffects() { return {kScriptEffects, sizeof kScriptEffects / sizeof kScriptEffects[0]}; }

}  // namespace mrv
