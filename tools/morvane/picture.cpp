// The picture a command works on, argument helpers, failures and the
// progress bar of the command-line host.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli.h"

namespace cli {

namespace {

// The size check in openPicture runs before MRV_CreateImage, so an image outside 1..kMaxSide on
// either side is never handed to the engine.
constexpr int32_t kMaxSide = 10000;  // the engine's canvas limit
constexpr int kBarWidth = 30;

// The extension picks the writer in savePicture: these keep alpha and use 4 bytes per pixel, and
// the next list uses 3.
const char* const kRgbaExtensions[] = {".png", ".tga", ".tif", ".tiff"};
const char* const kRgbExtensions[] = {".bmp", ".jpg", ".jpeg", ".gif", ".pcx", ".psd", ".emf"};

// Matching is exact, so ext must already be lowercase with its leading dot, as extensionOf returns
// it; an empty ext matches nothing.
template <size_t N>
bool listed(const char* const (&list)[N], const std::string& ext) {
    return std::find_if(std::begin(list), std::end(list), [&](const char* e) { return ext == e; }) != std::end(list);
}

}  // namespace

// Usage errors carry 2, while the other failures here use Failure's default.
void usageError(const std::string& message) { throw Failure(message, 2); }

// The engine's message is appended only when non-empty; callers clear it first with
// MRV_SetLastError("") so that a stale message is not blamed.
void engineFailure(const std::string& what) {
    const char* why = MRV_GetLastError();
    throw Failure(why && *why ? what + ": " + why : what);
}

Args::Args(int argc, char** argv, int first) {
    for (int i = first; i < argc; ++i) items_.emplace_back(argv[i]);
}

// Items are taken strictly in order, and running out is a usage error naming what was expected.
std::string Args::next(const char* what) {
    if (empty()) usageError(std::string("missing ") + what);
    return items_[pos_++];
}

// Every item is scanned, consumed or not, so --help anywhere on the line counts.
bool Args::helpAsked() const {
    return std::any_of(items_.begin(), items_.end(), [](const std::string& s) { return s == "--help" || s == "-h"; });
}

int32_t parseInt(const std::string& text, const char* what, int64_t lo, int64_t hi) {
    // errno is cleared so that a leftover ERANGE from an earlier call cannot reject a valid
    // number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // For "12x", end stops at 'x' and it is rejected; for "", strtoll leaves end at the start,
    // which text.empty() catches; bounds are inclusive, so with 1..100, "0" fails and "100"
    // passes.
    if (text.empty() || *end != '\0' || errno == ERANGE)
        usageError(std::string(what) + ": \"" + text + "\" is not a whole number");
    if (v < lo || v > hi)
        usageError(std::string(what) + ": " + text + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    return static_cast<int32_t>(v);
}

std::string extensionOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory, so "/a.b/file" gives "" while
    // "photo.PNG" gives ".png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

void checkReadable(const std::string& path, const char* what) {
    // The file is only opened and closed so that a missing or unreadable input reports the
    // system's reason before the engine tries it.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw Failure(std::string("cannot open ") + what + " " + path + ": " + std::strerror(errno));
    std::fclose(f);
}

void checkOutputExtension(const std::string& path) {
    const std::string ext = extensionOf(path);
    if (!listed(kRgbaExtensions, ext) && !listed(kRgbExtensions, ext))
        usageError("cannot write " + path + ": unknown extension \"" + ext +
                   "\" (png, tga, tif, tiff, bmp, jpg, jpeg, gif, pcx, psd, emf)");
}

// The file is read into the engine's new RGBA buffer and sized from it, then an image with a
// single layer 1 is made and selected, the buffer is copied in and freed.
Picture openPicture(const std::string& path, int32_t brushMax) {
    checkReadable(path, "input");
    MRV_SetLastError("");
    if (!MRV_ReadFromFile(path.c_str())) engineFailure("cannot read " + path);
    Picture p;
    p.width = MRV_GetNewRGBAWidth();
    p.height = MRV_GetNewRGBAHeight();
    if (p.width < 1 || p.height < 1 || p.width > kMaxSide || p.height > kMaxSide)
        throw Failure("cannot work on " + path + ": " + std::to_string(p.width) + " x " + std::to_string(p.height) +
                      " pixels (each side must be 1.." + std::to_string(kMaxSide) + ")");
    // The DPI is read from the file by path, separately from the pixels.
    p.dpi = MRV_GetDPIFromFile(path.c_str());
    MRV_CreateImage(nullptr, p.width, p.height, brushMax, 0);
    if (!MRV_CreateLayer(1, p.width, p.height)) engineFailure("cannot make a layer for " + path);
    MRV_SetLayerOptions(1, 1, 0, 100, "Normal");
    MRV_SetLayer(1);
    // Straight into the layer: no selection or paper is set, so every pixel
    // arrives as it is, alpha included.
    MRV_SetInNewRGBA();
    MRV_DeleteNewRGBA();
    return p;
}

void savePicture(const Picture& p, const std::string& path, int32_t dpi) {
    checkOutputExtension(path);
    const std::string ext = extensionOf(path);
    // For 100 x 50 pixels, a png needs 20000 bytes and a jpg 15000; the row stride passed below is
    // width times that byte count.
    const size_t pixels = static_cast<size_t>(p.width) * p.height;
    MRV_SetLastError("");
    int32_t written = 0;
    if (listed(kRgbaExtensions, ext)) {
        std::vector<uint8_t> rgba(pixels * 4);
        MRV_GetRGBA32Layer(rgba.data(), p.width * 4, 1);
        written = MRV_WriteToFileRGBA32(rgba.data(), p.width, p.height, path.c_str(), ext.c_str(), dpi);
    } else {
        std::vector<uint8_t> rgb(pixels * 3);
        MRV_GetRGB24Layer(rgb.data(), p.width * 3, 1);
        written = MRV_WriteToFileRGB24(rgb.data(), p.width, p.height, path.c_str(), ext.c_str(), dpi);
    }
    if (!written) {
        const char* why = MRV_GetLastError();
        // The writers leave no partial file; say why the system refused if the engine did not.
        const std::string reason = why && *why ? why : std::strerror(errno ? errno : EIO);
        throw Failure("cannot write " + path + ": " + reason);
    }
}

// ---- Progress bar ---------------------------------------------------------------

namespace {

// This records whether a bar line is on screen, so the destructor erases only what was drawn.
bool gDrawn = false;

int32_t drawBar(const char* operation, int32_t percent, void*) {
    // At 50 percent, 15 of the 30 cells are '#'; the leading \r makes each call overwrite the
    // line, and the operation name is padded or cut to 24 characters.
    const int filled = percent * kBarWidth / 100;
    char bar[kBarWidth + 1];
    for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';
    std::fprintf(stderr, "\r%-24.24s [%s] %3d%%", operation, bar, percent);
    std::fflush(stderr);
    gDrawn = true;
    return 0;
}

// Ctrl-C stops the engine's operation cleanly (nothing half-written stays);
// the command then fails with the engine's "Operation cancelled".
// A second Ctrl-C ends the program at once.
void onInterrupt(int) {
    MRV_CancelOperation();
    // The default action comes back, so a second SIGINT ends the process.
    signal(SIGINT, SIG_DFL);
}

}  // namespace

// The bar is drawn only when stderr is a terminal, but the interrupt handler is installed either
// way.
ProgressBar::ProgressBar() : active_(isatty(STDERR_FILENO) == 1) {
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    if (active_) MRV_SetProgressCallback(drawBar, nullptr);
}

ProgressBar::~ProgressBar() {
    if (!active_) return;
    MRV_SetProgressCallback(nullptr, nullptr);
    // ESC[K erases from the cursor to the end of the line after \r returns to its start.
    if (gDrawn) std::fputs("\r\033[K", stderr);
    gDrawn = false;
}

}  // namespace cli
