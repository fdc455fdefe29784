// Scanners and cameras through SANE. Each call starts SANE, does its work and
// stops it again, so a scanner plugged in later is found and nothing is held
// between calls. The chosen device is remembered by name.
#pragma once

#include <cstdint>

#include "platform/imaging/imaging.h"

namespace mrv::platform {

// True when SANE starts and lists at least one device.
bool scannerAvailable();

// The device later acquisitions use: a SANE device name, or null or "" for
// the first device listed.
void scannerSetDevice(const char* name);

// Chooses the source: the named device when it is listed, else (no name set)
// the first device. False when there is no such device.
bool scannerSelectSource();

// Acquires one image from the chosen device into malloc-owned RGBA32 with
// alpha 255 (grey, colour, three-pass and line-art frames at 1, 8 or 16 bits).
// False when there is no device, the scan fails or is cancelled, or the image
// would exceed kMaxDecodedPixels.
bool scannerAcquire(DecodedImage* out);

}  // namespace mrv::platform
