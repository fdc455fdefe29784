// Connections of the engine's own to the X display. X errors on them (a
// window that vanished, a refused shared-memory attach) are expected and
// ignored instead of ending the process as Xlib's default handler would;
// errors on the host's own connections still reach the host's handler.
#pragma once

#include <X11/Xlib.h>

namespace mrv::platform {

// Null when DISPLAY is unset or the display cannot be opened.
Display* openEngineDisplay();
void closeEngineDisplay(Display* display);

}  // namespace mrv::platform
