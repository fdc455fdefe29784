// The system clipboard for pictures. With an X11 display the engine owns the
// CLIPBOARD selection after a copy, served from a background thread with its
// own connection and hidden window, offering image/png and image/bmp (large
// pictures by the INCR protocol); a paste asks the current owner for
// image/png, then image/bmp (then the other picture types the engine reads).
// Without a display an in-process store keeps copy and paste working inside
// the host.
#pragma once

#include <cstdint>

#include "platform/imaging/imaging.h"

namespace mrv::platform {

// Puts a packed RGBA32 picture on the clipboard. False when the clipboard
// refused it (the picture is then not on it).
bool clipboardPutImage(const uint8_t* rgba, int32_t width, int32_t height);

// The picture on the clipboard as malloc-owned RGBA32. False when there is
// none, it cannot be read, its owner vanished or a transfer stalled.
bool clipboardGetImage(DecodedImage* out);

// How long a transfer may wait for the other side (milliseconds; 0 restores
// the default of 3000). Tests shorten it.
void clipboardSetTimeout(int32_t milliseconds);

// Whether pictures go through an X11 display (else the in-process store).
bool clipboardUsesDisplay();

// Stops serving the clipboard (the engine gives up ownership and forgets its
// picture, and the in-process store is emptied); the next use looks for a
// display again. Tests use it to start from nothing.
void clipboardShutdown();

}  // namespace mrv::platform
