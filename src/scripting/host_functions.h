// The library of host functions a filter script calls: pixel access to the
// working buffers in several colour models, the selection mask, the brush
// colours, write-back to the layer, bit operations and the paint-script
// records. Internal to src/scripting/ (it speaks Lua).
//
// Each function addresses one pixel and is called once per pixel by most
// scripts, so the pixel functions do no allocation, no string work and no
// lookup: they read a small context set once per run.
#pragma once

#include <atomic>
#include <cstdint>

#include <lua.hpp>

namespace mrv {

struct HostFunction {
    const char* name;
    lua_CFunction function;
};

// In the order scripts have always seen them registered.
extern const HostFunction kHostFunctions[];
extern const int32_t kHostFunctionTableSize;

// Raised by requestScriptCancel(); tested by the count hook and on entry to
// every host function.
extern std::atomic<bool> scriptCancelFlag;

// Raises the Lua error that stops a cancelled script. Never returns.
int stopCancelledScript(lua_State* L);

// The two RGBA32 working buffers when both exist with the canvas size;
// otherwise all null and 0 (a run then does nothing).
struct ScriptBuffers {
    uint8_t* src;
    uint8_t* dst;
    int32_t width;
    int32_t height;
};
ScriptBuffers scriptBuffers();

// Points the host functions at the working buffers and canvas as they are
// now, and at the buffer the single-buffer flag selects for reading.
void beginHostSession();
// Forgets the buffers again (host functions then see an empty picture).
void endHostSession();

// How far the running script has got, for its progress report: pixels of
// the destination buffer up to the furthest one written (in whichever of row
// or column order gives the smaller count) against all of them. Most scripts
// write the buffer in one sweep, so this rises steadily; it never falls
// during a run.
int64_t scriptWriteReach();
int64_t scriptPixelCount();

// Registers every host function as a global of L, in table order.
void registerHostFunctions(lua_State* L);

}  // namespace mrv
