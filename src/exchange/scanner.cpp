// Scanners. There is no source dialog here: the first device is used unless
// the host named one, and selecting a source checks that it is there.
#include "exchange/scanner.h"

#include <cstdlib>
#include <cstring>

#include "exchange/new_rgba.h"
#include "platform/scanner/sane_scanner.h"

namespace mrv::exchange {

int32_t scannerIsAvailable() { return platform::scannerAvailable() ? 1 : 0; }

int32_t scannerSelectSource() { return platform::scannerSelectSource() ? 1 : 0; }

int32_t scannerAcquire() {
    platform::DecodedImage image{nullptr, 0, 0};
    if (!platform::scannerAcquire(&image)) return 0;
    const bool filled = setNewRGBA(image.pixels, image.width, image.height);
    std::free(image.pixels);
    return filled ? 1 : 0;
}

void scannerSetDevice(const char* name) { platform::scannerSetDevice(name); }

}  // namespace mrv::exchange
