// The filter-script runner: runs one Lua script over the 8-bit working
// buffers and lays the destination buffer onto the current layer when the
// script ends without error. This header is free of Lua types so that the
// exports, the tests and the fuzz targets can use it; only src/scripting/
// sees the interpreter.
//
// Failures never reach the host as faults: a script that cannot be loaded,
// that raises an error or that is stopped leaves the layer as it was (apart
// from what its own flush, merge and set_mask calls did before) and its error
// text becomes the LastError text. There is no user interface here: where a
// desktop build would show a message box, this engine stores the text.
//
// Scripts that never end: every run has an instruction budget (default
// kDefaultInstructionLimitMillions million VM instructions, settable) checked
// by a count hook every kHookInterval instructions, and a cancel flag that
// any thread may raise while the run is going on. Both stop the script with a
// Lua error ("script stopped: ..."), which the run reports like any other
// error. The host functions test the cancel flag too, so that a cancel also
// reaches loops that a just-in-time compiler turned into machine code (there
// the count hook does not run); such a compiled loop that calls no host
// function at all cannot be stopped under LuaJIT, which is why Lua 5.1 stays
// the default engine.
#pragma once

#include <cstdint>

namespace mrv {

constexpr int32_t kScriptSliderCount = 6;
constexpr int32_t kScriptFlagCount = 6;
constexpr int32_t kScriptStyleCount = 2;
constexpr int64_t kDefaultInstructionLimitMillions = 100000;  // 1e11 instructions: many minutes of work
constexpr int32_t kHookInterval = 1000000;                   // instructions between two budget checks

struct FilterArguments {
    const char* scriptPath;
    int32_t sliders[kScriptSliderCount];  // thousandths: 500 reaches the script as 0.5
    int32_t styles[kScriptStyleCount];    // reach the script as style + 1
    int32_t flags[kScriptFlagCount];      // only the low byte counts
};

// The body of MRV_LuaFilterRun. Does nothing when either 32-bit working
// buffer is absent.
void runFilterScript(const FilterArguments& args);

// Raises the cancel flag of the run in progress; safe from any thread. A
// cancel raised while no script runs is forgotten when the next run starts.
void requestScriptCancel();

// Sets the instruction budget of the following runs, in millions of VM
// instructions: 0 restores the default, a negative value removes the budget.
void setScriptInstructionLimit(int32_t millions);

// "Lua 5.1.5" or "LuaJIT 2.1.0-beta3": the engine this build runs scripts on.
const char* scriptEngineName();

// ---- Direct access to the host functions (tests and fuzzing) -----------------
// Each call creates a script state exactly as a run does (working buffers as
// they are now, absent buffers allowed), calls the named host function with
// the given arguments and copies up to resultCapacity results out as numbers
// (non-numbers as 0). The single-buffer flag and an open paint-script file
// persist from one call to the next, as they would within one script;
// endHostFunctionCalls() closes the file like the end of a run.

enum class ScriptValueKind : uint8_t { Nil, Boolean, Number, Text, Table };

struct ScriptValue {
    ScriptValueKind kind;
    double number;     // Number; Boolean when non-zero is true
    const char* text;  // Text (null counts as "")
};

// The number of results, -1 for a name that is not a host function, -2 when
// the function raised a Lua error (only a cancelled run does that).
int32_t callHostFunction(const char* name, const ScriptValue* args, int32_t argCount, double* results,
                         int32_t resultCapacity);
void endHostFunctionCalls();

// The host functions in registration order.
int32_t hostFunctionCount();
const char* hostFunctionName(int32_t index);

}  // namespace mrv
