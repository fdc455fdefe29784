// Our X connections and the error handler that spares them.
#include "platform/desktop/x11_display.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace mrv::platform {

namespace {

// Guards gOurs, which the error handler reads from whatever thread hit the error.
std::mutex gMutex;
std::vector<Display*> gOurs;
XErrorHandler gPrevious = nullptr;
std::once_flag gInstalled;

int onXError(Display* d, XErrorEvent* e) {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // An error on one of the engine's own connections is swallowed by returning 0; any other
        // connection's error goes to the handler that was installed before this one, if there was
        // one.
        if (std::find(gOurs.begin(), gOurs.end(), d) != gOurs.end()) return 0;
    }
    return gPrevious ? gPrevious(d, e) : 0;
}

}  // namespace

Display* openEngineDisplay() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return nullptr;
    // Installed once, before the first engine connection opens, so the previous handler is
    // captured exactly once.
    std::call_once(gInstalled, [] { gPrevious = XSetErrorHandler(onXError); });
    Display* d = XOpenDisplay(nullptr);
    if (d) {
        std::lock_guard<std::mutex> lock(gMutex);
        gOurs.push_back(d);
    }
    return d;
}

void closeEngineDisplay(Display* d) {
    if (!d) return;
    XCloseDisplay(d);
    std::lock_guard<std::mutex> lock(gMutex);
    // The pointer leaves the list only after XCloseDisplay, so errors raised while closing are
    // still ignored.
    gOurs.erase(std::remove(gOurs.begin(), gOurs.end(), d), gOurs.end());
}

}  // namespace mrv::platform
