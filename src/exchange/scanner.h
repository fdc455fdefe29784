// Scanners: availability, the choice of source and one acquisition into the
// NewRGBA buffer.
#pragma once

#include <cstdint>

namespace mrv::exchange {

int32_t scannerIsAvailable();
int32_t scannerSelectSource();
// 1 when the NewRGBA buffer was filled; 0 leaves it as it was.
int32_t scannerAcquire();
void scannerSetDevice(const char* name);

}  // namespace mrv::exchange
