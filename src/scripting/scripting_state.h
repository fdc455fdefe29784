// The filter-script runner's part of EngineState: the single-buffer flag that
// chooses which working buffer the reading host functions see, the open
// paint-script file, and the instruction budget of a run.
#pragma once

#include <cstdint>
#include <cstdio>

namespace mrv {

struct ScriptingState {
    uint8_t singleBuffer;  // set: reads see the destination buffer (the script's own writes)
    std::FILE* paintFile;  // the paint script being recorded, or null
    // Budget of a run in millions of VM instructions: 0 is the default budget,
    // a negative value means no budget (only a cancel stops the script).
    int32_t instructionLimitMillions;
};

}  // namespace mrv
