// Shared helpers of the desktop-bridge tests: temporary folders, running the
// real programs that check our output, and small pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace desktop_test {

// A fresh folder under the system's temporary folder, removed with its files.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// Runs a shell command; its standard output, and the exit status in *status.
std::string run(const std::string& command, int* status = nullptr);

bool haveProgram(const char* name);

// An Xvfb server of the test's own on a free display number (Xvfb picks it),
// stopped when the object goes. DISPLAY points at it while it runs.
struct XServer {
    int pid = -1;
    std::string display;  // ":N"
    std::string previousDisplay;
    bool hadDisplay = false;
    bool start(int width = 320, int height = 240);
    ~XServer();
};

// A w x h RGBA32 picture whose colour depends on x, y and seed.
std::vector<uint8_t> pattern(int32_t w, int32_t h, int32_t seed);

// Writes packed RGBA32 as a PNG through the engine; true when written.
bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, int32_t w, int32_t h);

}  // namespace desktop_test
