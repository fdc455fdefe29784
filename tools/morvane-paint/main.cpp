// morvane-paint: a small paint program on the engine's public header.
//
//   morvane-paint [--new WIDTHxHEIGHT] [--record FILE] [--replay FILE]
//                 [--exit-after-replay] [PICTURE]
//   morvane-paint --list-effects
//
// --replay plays a recorded event list (docs/paint-events.md) one pen sample
// a frame and prints the sample-to-screen latency when it ends; --record
// writes every event of the session to FILE as it happens. --list-effects
// prints the effects the Effects menu offers with this engine and ends.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "paint_window.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: morvane-paint [--new WIDTHxHEIGHT] [--record FILE] [--replay FILE] "
                 "[--exit-after-replay] [PICTURE]\n       morvane-paint --list-effects\n");
}

bool parseSize(const char* text, int32_t* w, int32_t* h) {
    int a = 0, b = 0;
    char x = 0;
    if (std::sscanf(text, "%d%c%d", &a, &x, &b) != 3 || (x != 'x' && x != 'X') || a < 1 || b < 1) return false;
    *w = a;
    *h = b;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    paint::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--replay" && hasValue) {
            options.replayPath = argv[++i];
        } else if (a == "--record" && hasValue) {
            options.recordPath = argv[++i];
        } else if (a == "--new" && hasValue) {
            if (!parseSize(argv[++i], &options.newWidth, &options.newHeight)) {
                usage();
                return 1;
            }
        } else if (a == "--exit-after-replay") {
            options.exitAfterReplay = true;
        } else if (a == "--list-effects") {
            for (const std::string& name : paint::Document::effectNames()) std::printf("%s\n", name.c_str());
            return 0;
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else if (!a.empty() && a[0] != '-') {
            options.openPath = a;
        } else {
            usage();
            return 1;
        }
    }

    if (!gtk_init_check()) {
        std::fprintf(stderr, "morvane-paint: cannot open a display\n");
        return 1;
    }
    int code = 0;
    {
        paint::PaintWindow window(options);
        std::string error;
        if (!window.start(&error)) {
            std::fprintf(stderr, "morvane-paint: %s\n", error.c_str());
            return 1;
        }
        while (!window.finished()) g_main_context_iteration(nullptr, TRUE);
        code = window.exitCode();
    }
    return code;
}
