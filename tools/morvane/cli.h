// Shared pieces of the command-line host: the failure that ends a command
// with a one-line message, the picture a command works on (one canvas, the
// file's pixels in layer 1), argument helpers and the progress bar.
#pragma once

#include <morvane/morvane.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli {

// Ends the command: the message goes to standard error on one line and the
// program exits with status 1 (2 for a usage error).
struct Failure : std::runtime_error {
    int status;
    explicit Failure(const std::string& message, int exitStatus = 1)
        : std::runtime_error(message), status(exitStatus) {}
};
[[noreturn]] void usageError(const std::string& message);
// "what: the engine's last-error text" (or what alone when it is empty).
[[noreturn]] void engineFailure(const std::string& what);

// Arguments after the subcommand, read left to right.
class Args {
public:
    Args(int argc, char** argv, int first);
    bool empty() const { return pos_ >= items_.size(); }
    const std::string& peek() const { return items_[pos_]; }
    std::string next(const char* what);  // usage error when none is left
    bool helpAsked() const;              // --help or -h anywhere
private:
    std::vector<std::string> items_;
    size_t pos_ = 0;
};

int32_t parseInt(const std::string& text, const char* what, int64_t lo, int64_t hi);

// The picture of one run: read from a file into a canvas of its size, layer 1.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    int32_t dpi = 72;
};
// Reads path into a new canvas of the picture's size (layer 1 current) with the
// 32-bit working buffers left absent. brushMax is the canvas's brush limit.
Picture openPicture(const std::string& path, int32_t brushMax = 16);
// Writes layer 1 to path in the format its extension names (alpha kept where
// the format holds it). Refuses an unknown extension before anything is written.
void savePicture(const Picture& p, const std::string& path, int32_t dpi);
// Refuses an output path whose extension no writer takes (checked before work).
void checkOutputExtension(const std::string& path);
std::string extensionOf(const std::string& path);  // with its dot, lower case
void checkReadable(const std::string& path, const char* what);

// Shows a progress bar on standard error while the engine works (only when
// standard error is a terminal); removed when the object goes.
class ProgressBar {
public:
    ProgressBar();
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
private:
    bool active_;
};

// Subcommands; each returns the exit status.
int cmdEffect(Args& a);
int cmdFilter(Args& a);
int cmdResize(Args& a);
int cmdConvert(Args& a);
int cmdInfo(Args& a);
int cmdEffects(Args& a);
int cmdPaint(Args& a);

}  // namespace cli
