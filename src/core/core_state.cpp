// LastError: the fixed text of the last failure, kept in the core's state.
#include <cstring>

#include "core/core_state.h"
#include "core/guard.h"

namespace mrv {

void setLastError(const char* text) {
    char* out = coreState().lastError;
    if (!text) text = "";
    const size_t n = strnlen(text, kLastErrorSize - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

const char* lastError() { return coreState().lastError; }

}  // namespace mrv
