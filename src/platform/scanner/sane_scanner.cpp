// SANE scanners. A scan is read whole into one sample buffer per frame
// (grey, RGB interleaved, or the red, green and blue frames of a three-pass
// scanner), then converted to RGBA32.
#include "platform/scanner/sane_scanner.h"

#include <sane/sane.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace mrv::platform {

namespace {

std::string& chosenDevice() {
    static std::string name;
    return name;
}

// SANE started for the length of one call.
struct SaneSession {
    bool ok;
    SaneSession() {
        SANE_Int version = 0;
        ok = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    ~SaneSession() {
        if (ok) sane_exit();
    }
    std::vector<std::string> devices() const {
        std::vector<std::string> names;
        const SANE_Device** list = nullptr;
        if (!ok || sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return names;
        for (int i = 0; list[i]; ++i)
            if (list[i]->name) names.emplace_back(list[i]->name);
        return names;
    }
};

struct SaneHandle {
    SANE_Handle h = nullptr;
    ~SaneHandle() {
        if (h) {
            sane_cancel(h);
            sane_close(h);
        }
    }
};

// The device to use: the chosen one when listed, else the first (only while
// no name is chosen); "" when none.
std::string deviceToUse(const SaneSession& s) {
    const std::vector<std::string> names = s.devices();
    const std::string& wanted = chosenDevice();
    if (wanted.empty()) return names.empty() ? std::string() : names.front();
    for (const std::string& n : names)
        if (n == wanted) return n;
    return std::string();
}

// Threads in this process now (0 if unknown).
int threadCount() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    int n = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "Threads:", 8) == 0) {
            n = std::atoi(line + 8);
            break;
        }
    std::fclose(f);
    return n;
}

// A backend that reads the device on a thread of its own may stop that
// thread at the end-of-frame read by cancelling it outright, at any point;
// cancelled while it was leaving (freeing its memory), the thread was seen
// to die holding the allocator's lock and hang the scan. Once the whole
// frame is in, the thread has nothing left to send and leaves by itself, so
// wait (a little, at most) until the process is back to the threads it had
// before the frame started. A host thread started meanwhile only costs the
// wait's limit.
void letReaderLeave(int threadsBefore) {
    if (threadsBefore <= 0) return;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (threadCount() > threadsBefore && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Reads one frame's samples to its end. lines < 0 (hand scanners) means the
// frame's length is known only at its end. threadsBefore: the process's
// threads before the frame was started.
bool readFrame(SANE_Handle h, const SANE_Parameters& p, int threadsBefore, std::vector<uint8_t>* samples) {
    if (p.bytes_per_line <= 0) return false;
    const int64_t limit = kMaxDecodedPixels * 6;  // 16-bit RGB at the largest size
    if (p.lines > 0) {
        const int64_t want = static_cast<int64_t>(p.bytes_per_line) * p.lines;
        if (want > limit) return false;
        samples->reserve(static_cast<size_t>(want));
    }
    const int64_t whole = p.lines > 0 ? static_cast<int64_t>(p.bytes_per_line) * p.lines : -1;
    bool waited = false;
    uint8_t chunk[65536];
    for (;;) {
        if (!waited && whole >= 0 && static_cast<int64_t>(samples->size()) == whole) {
            letReaderLeave(threadsBefore);
            waited = true;
        }
        SANE_Int got = 0;
        const SANE_Status st = sane_read(h, chunk, sizeof chunk, &got);
        if (st == SANE_STATUS_EOF) break;
        if (st != SANE_STATUS_GOOD) return false;
        samples->insert(samples->end(), chunk, chunk + got);
        if (static_cast<int64_t>(samples->size()) > limit) return false;
    }
    return true;
}

// Sample v (0..maxval at the frame's depth) of pixel x of a line.
uint8_t sampleAt(const uint8_t* line, int32_t index, int32_t depth) {
    switch (depth) {
        case 1:  // line art: a set bit is black
            return (line[index >> 3] >> (7 - (index & 7)) & 1) ? 0 : 255;
        case 16: {
            uint16_t v;
            std::memcpy(&v, line + index * 2, 2);  // SANE's 16-bit samples are in host order
            return static_cast<uint8_t>(v >> 8);
        }
        default:
            return line[index];
    }
}

}  // namespace

bool scannerAvailable() {
    SaneSession s;
    return s.ok && !s.devices().empty();
}

void scannerSetDevice(const char* name) { chosenDevice() = name ? name : ""; }

bool scannerSelectSource() {
    SaneSession s;
    return s.ok && !deviceToUse(s).empty();
}

bool scannerAcquire(DecodedImage* out) {
    if (!out) return false;
    SaneSession s;
    if (!s.ok) return false;
    const std::string device = deviceToUse(s);
    if (device.empty()) return false;
    SaneHandle handle;
    if (sane_open(device.c_str(), &handle.h) != SANE_STATUS_GOOD) {
        handle.h = nullptr;
        return false;
    }
    // Frames by kind: 0 grey or interleaved RGB, 1..3 the separate colours.
    std::vector<uint8_t> frames[4];
    SANE_Parameters params[4] = {};
    bool colour = false, separate = false;
    for (;;) {
        const int threadsBefore = threadCount();
        if (sane_start(handle.h) != SANE_STATUS_GOOD) return false;
        SANE_Parameters p;
        if (sane_get_parameters(handle.h, &p) != SANE_STATUS_GOOD) return false;
        if (p.depth != 1 && p.depth != 8 && p.depth != 16) return false;
        int slot = 0;
        switch (p.format) {
            case SANE_FRAME_GRAY: slot = 0; break;
            case SANE_FRAME_RGB: slot = 0; colour = true; break;
            case SANE_FRAME_RED: slot = 1; separate = true; break;
            case SANE_FRAME_GREEN: slot = 2; separate = true; break;
            case SANE_FRAME_BLUE: slot = 3; separate = true; break;
            default: return false;
        }
        frames[slot].clear();
        if (!readFrame(handle.h, p, threadsBefore, &frames[slot])) return false;
        params[slot] = p;
        if (p.last_frame) break;
    }
    const int first = separate ? 1 : 0;
    const SANE_Parameters& p = params[first];
    const int64_t width = p.pixels_per_line;
    const int64_t height = static_cast<int64_t>(frames[first].size()) / p.bytes_per_line;
    if (width <= 0 || height <= 0 || width * height > kMaxDecodedPixels) return false;
    const int channels = colour ? 3 : 1;
    const int64_t samplesPerLine = width * channels;
    const int64_t bitsPerLine = samplesPerLine * p.depth;
    if ((bitsPerLine + 7) / 8 > p.bytes_per_line) return false;
    if (separate)
        for (int k = 1; k <= 3; ++k)
            if (params[k].pixels_per_line != p.pixels_per_line || params[k].depth != p.depth ||
                params[k].bytes_per_line != p.bytes_per_line ||
                static_cast<int64_t>(frames[k].size()) < height * p.bytes_per_line)
                return false;
    uint8_t* rgba = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width * height * 4)));
    if (!rgba) return false;
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* d = rgba + y * width * 4;
        for (int64_t x = 0; x < width; ++x) {
            uint8_t rgb[3];
            if (separate) {
                for (int k = 0; k < 3; ++k)
                    rgb[k] = sampleAt(frames[k + 1].data() + y * p.bytes_per_line, static_cast<int32_t>(x), p.depth);
            } else {
                const uint8_t* line = frames[0].data() + y * p.bytes_per_line;
                for (int k = 0; k < 3; ++k)
                    rgb[k] = sampleAt(line, static_cast<int32_t>(x * channels + (colour ? k : 0)), p.depth);
            }
            d[x * 4 + 0] = rgb[0];
            d[x * 4 + 1] = rgb[1];
            d[x * 4 + 2] = rgb[2];
            d[x * 4 + 3] = 255;
        }
    }
    out->pixels = rgba;
    out->width = static_cast<int32_t>(width);
    out->height = static_cast<int32_t>(height);
    return true;
}

}  // namespace mrv::platform
