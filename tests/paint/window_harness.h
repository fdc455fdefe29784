// What the paint program's window tests need around the program: an X
// server of their own (Xvfb on a display number it picks itself), the
// program started on it and stopped again, screenshots and raw pixels read
// back through ImageMagick, and the mouse driven through xdotool.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace painttest {

// True when every named program can be found on PATH.
bool haveTools(const std::vector<std::string>& names, std::string* missing);

// A scratch folder removed again at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// An Xvfb server started by the test and stopped when this goes away.
class XServer {
public:
    XServer() = default;
    ~XServer();
    bool start(std::string* error);
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A program run with DISPLAY set to the test's server.
class Child {
public:
    ~Child();
    bool start(const std::vector<std::string>& argv, const std::string& display, const std::string& logPath);
    // Waits up to seconds for the program to end. Returns its exit status
    // (0..255), 128 + signal for a program killed by a signal, or -1 when it
    // was still running (then it is killed).
    int wait(double seconds);

private:
    pid_t pid_ = -1;
};

// Runs a shell command; returns its exit status and, if wanted, its output.
int run(const std::string& command, std::string* output = nullptr);
// Waits up to seconds for a file to appear.
bool waitForFile(const std::string& path, double seconds);
std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);

// Reads a picture file through ImageMagick as 8-bit RGBA (or RGB) bytes.
bool readPixels(const std::string& path, const char* format, int32_t* width, int32_t* height,
                std::vector<uint8_t>* pixels);

// Where the program's canvas is: written by its "mark" event.
struct CanvasPlace {
    int32_t surfaceX = 0, surfaceY = 0;  // canvas widget in the window
    int32_t widgetW = 0, widgetH = 0;
    double offX = 0, offY = 0;  // picture origin in the canvas widget
    int32_t zoom = 1, scale = 1;
    int32_t layer = 0;
};
bool readMark(const std::string& path, CanvasPlace* place);

// The top-left corner of the program's window on the screen.
bool windowOrigin(const std::string& display, int32_t* x, int32_t* y, std::string* windowId);

}  // namespace painttest
