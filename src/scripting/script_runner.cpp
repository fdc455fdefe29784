// The filter-script runner (see script_runner.h): one fresh Lua state per
// run, the globals a script sees, the budget and cancel hook, error text, and
// the write-back of the destination buffer.
#include "scripting/script_runner.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "core/guard.h"
#include "core/memory.h"
#include "core/pixel_transfer.h"
#include "core/progress.h"
#include "engine/engine_state.h"
#include "scripting/host_functions.h"
#include "scripting/paint_script.h"

#if __has_include(<luajit.h>)
#include <luajit.h>
#endif

namespace mrv {

namespace {

constexpr double kSliderScale = 0.001;  // the host passes thousandths

constexpr const char* kBlendModeGlobals[] = {
    "MERGE_NORMAL",   "MERGE_MULTIPLY",   "MERGE_SCREEN",     "MERGE_DARKEN",    "MERGE_LIGHTEN",
    "MERGE_DIFFERENCE", "MERGE_NEGATION", "MERGE_EXCLUSIO",   "MERGE_OVERLAY",   "MERGE_HARD_LIGHT",
    "MERGE_SOFT_LIGHT", "MERGE_DODGE",    "MERGE_BURN",       "MERGE_REFLECT",   "MERGE_GLOW",
    "MERGE_ADD",      "MERGE_SUBTRACT",   "MERGE_TEXTURIZE",  "MERGE_TEXTURIZE2", "MERGE_TEXTURIZE3",
};

struct LuaStateCloser {
    void operator()(lua_State* L) const { lua_close(L); }
};
using LuaStateHolder = std::unique_ptr<lua_State, LuaStateCloser>;

// Budget checks left in this run (one per kHookInterval instructions);
// negative: no budget.
int64_t hookChecksLeft = -1;

void budgetHook(lua_State* L, lua_Debug*) {
    if (scriptCancelFlag.load(std::memory_order_relaxed)) stopCancelledScript(L);
    // The hook is also the script's progress tick, estimated from how far
    // its writes have got through the destination buffer.
    if (progressTick(scriptWriteReach(), scriptPixelCount())) stopCancelledScript(L);
    if (hookChecksLeft >= 0 && --hookChecksLeft < 0) luaL_error(L, "script stopped: instruction limit reached");
}

void armBudget(lua_State* L) {
    const int32_t limit = engine().scripting.instructionLimitMillions;
    const int64_t millions = limit == 0 ? kDefaultInstructionLimitMillions : limit;
    // kHookInterval is one million instructions, so the count of checks is
    // the budget in millions.
    hookChecksLeft = millions < 0 ? -1 : millions;
    lua_sethook(L, budgetHook, LUA_MASKCOUNT, kHookInterval);
}

void setNumber(lua_State* L, const char* name, double v) {
    lua_pushnumber(L, v);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

// A script may not end the host's process.
int refuseExit(lua_State* L) { return luaL_error(L, "os.exit is not available to filter scripts"); }

// Everything before the script runs, under lua_cpcall so that a memory error
// while opening the libraries is an error and not a panic.
int prepareState(lua_State* L) {
    const FilterArguments& a = *static_cast<const FilterArguments*>(lua_touserdata(L, 1));
    luaL_openlibs(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "os");
    if (lua_istable(L, -1)) {
        lua_pushcclosure(L, refuseExit, 0);
        lua_setfield(L, -2, "exit");
    }
    lua_pop(L, 1);
    registerHostFunctions(L);

    const CoreState& c = engine().core;
    setNumber(L, "width", c.canvasWidth);
    setNumber(L, "height", c.canvasHeight);
    setNumber(L, "bound_x0", 0);
    setNumber(L, "bound_y0", 0);
    setNumber(L, "bound_x1", c.canvasWidth - 1);
    setNumber(L, "bound_y1", c.canvasHeight - 1);
    char name[16];
    for (int i = 0; i < kScriptSliderCount; ++i) {
        std::snprintf(name, sizeof name, "sliderVal%d", i + 1);
        setNumber(L, name, a.sliders[i] * kSliderScale);
    }
    for (int i = 0; i < kScriptFlagCount; ++i) {
        std::snprintf(name, sizeof name, "flagVal%d", i + 1);
        lua_pushboolean(L, (a.flags[i] & 0xFF) != 0);
        lua_setfield(L, LUA_GLOBALSINDEX, name);
    }
    for (int i = 0; i < kScriptStyleCount; ++i) {
        std::snprintf(name, sizeof name, "styleVal%d", i + 1);
        setNumber(L, name, static_cast<double>(a.styles[i]) + 1.0);
    }
    for (int mode = 0; mode < static_cast<int>(std::size(kBlendModeGlobals)); ++mode)
        setNumber(L, kBlendModeGlobals[mode], mode);
    return 0;
}

// The error value on top of L as the LastError text. Values that are not
// text (error({}), error(nil), error(true)) are named by their type.
void storeScriptError(lua_State* L) {
    const char* text = lua_tostring(L, -1);
    if (text) {
        setLastError(text);
    } else {
        char message[64];
        std::snprintf(message, sizeof message, "(error object is a %s value)", luaL_typename(L, -1));
        setLastError(message);
    }
    lua_pop(L, 1);
}

// Closes the paint-script file and lets the host functions forget the
// buffers on every way out of a run, a fault included.
struct RunEnd {
    ~RunEnd() {
        closePaintScript();
        endHostSession();
    }
};

// Loads and runs the script in L; true when it ended without error.
bool executeScript(lua_State* L, const char* path) {
    if (!path) {
        setLastError("cannot open script: no path given");
        return false;
    }
    if (luaL_loadfile(L, path) != 0) {
        storeScriptError(L);
        return false;
    }
    armBudget(L);
    // Whatever the chunk returns is dropped; a chunk that yields fails here
    // ("attempt to yield across ...").
    if (lua_pcall(L, 0, 1, 0) != 0) {
        storeScriptError(L);
        return false;
    }
    lua_settop(L, 0);
    return true;
}

struct DispatchCall {
    lua_CFunction function;
    const ScriptValue* args;
    int32_t argCount;
    double* results;
    int32_t resultCapacity;
    int32_t resultCount;
};

void pushScriptValue(lua_State* L, const ScriptValue& v) {
    switch (v.kind) {
        case ScriptValueKind::Nil: lua_pushnil(L); break;
        case ScriptValueKind::Boolean: lua_pushboolean(L, v.number != 0.0); break;
        case ScriptValueKind::Number: lua_pushnumber(L, v.number); break;
        case ScriptValueKind::Text: lua_pushstring(L, v.text ? v.text : ""); break;
        case ScriptValueKind::Table: lua_newtable(L); break;
    }
}

int dispatchInState(lua_State* L) {
    DispatchCall& call = *static_cast<DispatchCall*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    if (!lua_checkstack(L, call.argCount + 1)) return luaL_error(L, "too many arguments");
    lua_pushcclosure(L, call.function, 0);
    for (int32_t i = 0; i < call.argCount; ++i) pushScriptValue(L, call.args[i]);
    lua_call(L, call.argCount, LUA_MULTRET);
    call.resultCount = lua_gettop(L);
    for (int32_t i = 0; i < call.resultCount && i < call.resultCapacity; ++i)
        call.results[i] = lua_tonumber(L, i + 1);
    return 0;
}

}  // namespace

void runFilterScript(const FilterArguments& args) {
    EngineState& e = engine();
    const ScriptBuffers buffers = scriptBuffers();
    uint8_t* src = buffers.src;
    uint8_t* dst = buffers.dst;
    if (!src || !dst) return;
    const size_t bytes = static_cast<size_t>(buffers.width) * buffers.height * 4;
    // Pixels the script never writes come out as they went in.
    std::memcpy(dst, src, bytes);
    e.scripting.singleBuffer = 0;
    scriptCancelFlag.store(false, std::memory_order_relaxed);

    LuaStateHolder state(luaL_newstate());
    if (!state) throwFault();
    lua_State* L = state.get();
    RunEnd runEnd;
    beginHostSession();
    bool ok = false;
    if (lua_cpcall(L, prepareState, const_cast<FilterArguments*>(&args)) != 0)
        storeScriptError(L);
    else
        ok = executeScript(L, args.scriptPath);
    if (ok) loadRGBA32(dst, buffers.width * 4, 1);
    // A script that read its own writes leaves them in the source buffer too.
    if (e.scripting.singleBuffer) std::memcpy(src, dst, bytes);
}

void requestScriptCancel() { scriptCancelFlag.store(true, std::memory_order_relaxed); }

void setScriptInstructionLimit(int32_t millions) { engine().scripting.instructionLimitMillions = millions; }

const char* scriptEngineName() {
#ifdef LUAJIT_VERSION
    return LUAJIT_VERSION;
#else
    return LUA_RELEASE;
#endif
}

int32_t callHostFunction(const char* name, const ScriptValue* args, int32_t argCount, double* results,
                         int32_t resultCapacity) {
    if (!name) return -1;
    lua_CFunction function = nullptr;
    for (int32_t i = 0; i < kHostFunctionTableSize; ++i)
        if (std::strcmp(kHostFunctions[i].name, name) == 0) function = kHostFunctions[i].function;
    if (!function) return -1;
    if (argCount < 0 || (argCount > 0 && !args)) argCount = 0;
    if (!results) resultCapacity = 0;
    scriptCancelFlag.store(false, std::memory_order_relaxed);  // each call counts as a run of its own
    LuaStateHolder state(luaL_newstate());
    if (!state) return -2;
    beginHostSession();
    DispatchCall call{function, args, argCount, results, resultCapacity, 0};
    const int status = lua_cpcall(state.get(), dispatchInState, &call);
    endHostSession();
    return status == 0 ? call.resultCount : -2;
}

void endHostFunctionCalls() {
    closePaintScript();
    endHostSession();
}

int32_t hostFunctionCount() { return kHostFunctionTableSize; }

const char* hostFunctionName(int32_t index) {
    return index >= 0 && index < kHostFunctionTableSize ? kHostFunctions[index].name : nullptr;
}

}  // namespace mrv
