// The window tests' harness (see window_harness.h).
#include "window_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace painttest {

namespace {

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Waits for a child; -1 if still running after the time.
int waitPid(pid_t pid, double seconds) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int status = 0;
        // WNOHANG polling every 20 ms lets the time limit apply, where a blocking waitpid could
        // hang the test on a program that never ends.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            // A signal death maps as a shell would report it, e.g. SIGTERM (15) gives 143, so
            // callers can tell it from a plain exit status.
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return -1;
        }
        // waitpid fails when pid is not, or is no longer, a child of this process; that reads as
        // -1, just like a timeout.
        if (r < 0) return -1;
        if (secondsSince(start) > seconds) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Sends SIGTERM with five seconds' grace, then SIGKILL, and reaps the child. The pid <= 0 guard
// matters because kill(0, …) or kill(-1, …) would signal a whole process group. Setting pid to -1
// afterwards makes a later stop or destructor call do nothing.
void stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (waitPid(pid, 5) < 0) {
        kill(pid, SIGKILL);
        waitPid(pid, 5);
    }
    pid = -1;
}

}  // namespace

bool haveTools(const std::vector<std::string>& names, std::string* missing) {
    for (const std::string& n : names) {
        // Uses the shell's command -v and stops at the first missing name, writing it through
        // missing.
        if (run("command -v " + n + " >/dev/null 2>&1") != 0) {
            *missing = n;
            return false;
        }
    }
    return true;
}

TempDir::TempDir() {
    char pattern[] = "/tmp/morvane-paint-test-XXXXXX";
    // If mkdtemp fails, path_ falls back to "/tmp" itself.
    const char* p = mkdtemp(pattern);
    path_ = p ? p : "/tmp";
}

TempDir::~TempDir() {
    // The prefix check keeps the "/tmp" fallback from being removed.
    if (path_.rfind("/tmp/morvane-paint-test-", 0) == 0) run("rm -rf '" + path_ + "'");
}

XServer::~XServer() { stop(pid_); }

bool XServer::start(std::string* error) {
    int fds[2];
    // The pipe carries the display number from Xvfb back to the parent.
    if (pipe(fds) != 0) {
        *error = "pipe failed";
        return false;
    }
    pid_ = fork();
    if (pid_ < 0) {
        *error = "fork failed";
        return false;
    }
    if (pid_ == 0) {
        close(fds[0]);
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive a test that dies
        const int devnull = open("/dev/null", O_WRONLY);
        // Xvfb's chatter goes to /dev/null. fds[1] has no close-on-exec flag, so Xvfb inherits it
        // and can write the number there.
        dup2(devnull, 1);
        dup2(devnull, 2);
        const std::string fd = std::to_string(fds[1]);
        // -displayfd: the server takes the first free display number and
        // writes it to the pipe once it accepts connections.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // If exec fails, the write end closes as the child exits, so the parent reads EOF with an
        // empty number.
        _exit(127);
    }
    // The parent must drop its own write end, or the read below would never see EOF if Xvfb died
    // before writing.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
        *error = "Xvfb did not start";
        stop(pid_);
        return false;
    }
    display_ = ":" + number;
    return true;
}

Child::~Child() { stop(pid_); }

// Returns true as soon as fork succeeds; a failed exec shows up only later, as exit status 127
// from wait.
bool Child::start(const std::vector<std::string>& argv, const std::string& display, const std::string& logPath) {
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The log is truncated on each start. If it cannot be opened, output goes wherever the
        // test's own output goes.
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        setenv("DISPLAY", display.c_str(), 1);
        // The software renderer: Xvfb has no GPU, and the cairo renderer
        // puts exactly the pixels of the picture on the screen.
        setenv("GSK_RENDERER", "cairo", 1);
        setenv("GTK_A11Y", "none", 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        // GTK and its font caches keep memory until exit by design; leak
        // reports of a sanitised build would be about them, not about us.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so argv[0] must be a path to the program.
        execv(args[0], args.data());
        _exit(127);
    }
    return true;
}

int Child::wait(double seconds) {
    if (pid_ <= 0) return -1;
    const int r = waitPid(pid_, seconds);
    if (r >= 0) {
        // Once reaped, the pid is cleared so the destructor never signals a pid the system may
        // have reused.
        pid_ = -1;
        return r;
    }
    stop(pid_);
    return -1;
}

int run(const std::string& command, std::string* output) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    // The loop reads until EOF even when output is null, so the command never stalls on a full
    // pipe.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        if (output) output->append(buf, n);
    const int status = pclose(p);
    // A command killed by a signal, or a failed pclose, yields -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool waitForFile(const std::string& path, double seconds) {
    const auto start = std::chrono::steady_clock::now();
    // Only checks that the file exists; it may still be partly written.
    while (access(path.c_str(), F_OK) != 0) {
        if (secondsSince(start) > seconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

bool readPixels(const std::string& path, const char* format, int32_t* width, int32_t* height,
                std::vector<uint8_t>* pixels) {
    std::string size;
    // identify prints the size as, e.g., "40 24".
    if (run("identify -format '%w %h' '" + path + "' 2>/dev/null", &size) != 0) return false;
    if (std::sscanf(size.c_str(), "%d %d", width, height) != 2) return false;
    const std::string raw = path + ".raw";
    // format is both ImageMagick's raw output type and, through its length, the channel count: 40
    // × 24 in "RGBA" must give 3840 bytes. The .raw file is left beside the picture.
    if (run("convert '" + path + "' -depth 8 " + format + ":'" + raw + "' 2>/dev/null") != 0) return false;
    std::ifstream in(raw, std::ios::binary);
    pixels->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const size_t channels = std::strlen(format);
    return pixels->size() == static_cast<size_t>(*width) * *height * channels;
}

bool readMark(const std::string& path, CanvasPlace* place) {
    std::istringstream in(readText(path));
    std::string word;
    bool canvas = false, view = false;
    // Keys may come in any order, and a later line overwrites an earlier one. A missing "layer"
    // leaves that field as it was, but "canvas" and "view" must both parse.
    while (in >> word) {
        if (word == "canvas") {
            canvas = static_cast<bool>(in >> place->surfaceX >> place->surfaceY >> place->widgetW >> place->widgetH);
        } else if (word == "view") {
            view = static_cast<bool>(in >> place->offX >> place->offY >> place->zoom >> place->scale);
        } else if (word == "layer") {
            in >> place->layer;
        }
    }
    return canvas && view;
}

bool windowOrigin(const std::string& display, int32_t* x, int32_t* y, std::string* windowId) {
    std::string id;
    const std::string env = "DISPLAY=" + display + " ";
    // The name pattern is anchored with $, and head -1 keeps the first visible match.
    if (run(env + "xdotool search --onlyvisible --name 'morvane-paint$' 2>/dev/null | head -1", &id) != 0 || id.empty()) return false;
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    std::string shell;
    if (run(env + "xdotool getwindowgeometry --shell " + id, &shell) != 0) return false;
    std::istringstream in(shell);
    std::string line;
    bool gotX = false, gotY = false;
    while (std::getline(in, line)) {
        // --shell prints lines such as "X=12"; only lines starting with X= or Y= are parsed.
        if (line.rfind("X=", 0) == 0) gotX = std::sscanf(line.c_str(), "X=%d", x) == 1;
        if (line.rfind("Y=", 0) == 0) gotY = std::sscanf(line.c_str(), "Y=%d", y) == 1;
    }
    *windowId = id;
    return gotX && gotY;
}

}  // namespace painttest
