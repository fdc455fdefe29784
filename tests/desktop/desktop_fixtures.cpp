/*
 * Helpers for the desktop tests. TempDir makes a private folder with mkdtemp and removes it
 * recursively when destroyed. run feeds a command to the shell through popen and collects its
 * standard output and exit status; haveProgram builds on it. XServer::start forks an Xvfb that
 * writes its display number back through a pipe, then points DISPLAY at it until the destructor
 * kills the server. pattern builds repeatable RGBA32 pictures, and writePng saves them through the
 * engine.
 */
#include "desktop_fixtures.h"

#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "morvane/morvane.h"

namespace desktop_test {

TempDir::TempDir() {
    char pattern[] = "/tmp/morvane-desktop-XXXXXX";
    const char* made = mkdtemp(pattern);
    // If mkdtemp fails, path becomes "/tmp", which the destructor then refuses to remove.
    path = made ? made : "/tmp";
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (path != "/tmp") std::filesystem::remove_all(path, ignored);
}

std::string run(const std::string& command, int* status) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    const int rc = pclose(p);
    // A failed popen or a command ended by a signal reports -1; otherwise the status is the
    // command's exit code.
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

bool haveProgram(const char* name) {
    int status = 0;
    run(std::string("command -v ") + name + " >/dev/null 2>&1", &status);
    return status == 0;
}

bool XServer::start(int width, int height) {
    if (!haveProgram("Xvfb")) return false;
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The child inherits the pipe's write end, and -displayfd makes Xvfb write its display number
    // there, e.g. "1\n".
    const std::string fd = std::to_string(fds[1]);
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The server must not outlive a test that dies, nor hold the test's
        // output open: CTest waits for that to close before it calls the
        // test finished.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's write end closed, read returns end-of-file once Xvfb exits without
    // writing, ending the wait.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Each byte gets up to 10 s; reading stops at a newline, end-of-file or timeout, so "1\n"
    // yields ":1".
    while (poll(&p, 1, 10000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) return false;
    display = ":" + number;
    const char* old = std::getenv("DISPLAY");
    hadDisplay = old != nullptr;
    if (old) previousDisplay = old;
    setenv("DISPLAY", display.c_str(), 1);
    return true;
}

XServer::~XServer() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    // If start never set DISPLAY, hadDisplay is false and DISPLAY is unset.
    if (hadDisplay)
        setenv("DISPLAY", previousDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

std::vector<uint8_t> pattern(int32_t w, int32_t h, int32_t seed) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* q = &p[(static_cast<size_t>(y) * w + x) * 4];
            // The max(w-1, 1) divisor spans 0..255 and avoids dividing by zero when w is 1; blue
            // wraps, so seed 9 gives 333 mod 256 = 77.
            q[0] = static_cast<uint8_t>(x * 255 / (w > 1 ? w - 1 : 1));
            q[1] = static_cast<uint8_t>(y * 255 / (h > 1 ? h - 1 : 1));
            q[2] = static_cast<uint8_t>(seed * 37);
            q[3] = 255;
        }
    return p;
}

bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, int32_t w, int32_t h) {
    return MRV_WriteToFileRGBA32(rgba.data(), w, h, path.c_str(), ".png", 96) == 1;
}

}  // namespace desktop_test
