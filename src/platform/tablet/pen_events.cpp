// Pen tablets through the kernel's event interface: libevdev finds a pen
// device and its axis ranges; the event records themselves are decoded here
// from the file descriptor, one report (up to a SYN_REPORT) per packet.
#include "platform/tablet/pen_events.h"

#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace mrv::platform {

namespace {

// readPenPackets reads at most the rest of one event into partial, so this keeps every such read
// inside the buffer.
static_assert(sizeof(input_event) <= sizeof(PenStream::partial), "one event must fit the partial buffer");

// A device counts as a pen only with pressure, X and Y axes plus a pen-tool or stylus key; one
// with pressure but neither key is skipped.
bool isPen(libevdev* dev) {
    return libevdev_has_event_code(dev, EV_ABS, ABS_PRESSURE) && libevdev_has_event_code(dev, EV_ABS, ABS_X) &&
           libevdev_has_event_code(dev, EV_ABS, ABS_Y) &&
           (libevdev_has_event_code(dev, EV_KEY, BTN_TOOL_PEN) || libevdev_has_event_code(dev, EV_KEY, BTN_STYLUS));
}

// Scales a device coordinate onto the screen.
int32_t toScreen(int32_t v, int32_t lo, int32_t hi, int32_t screen) {
    // With an empty or inverted axis range, or no known screen size, the raw device value is
    // passed through unscaled.
    if (hi <= lo || screen <= 0) return v;
    // The 64-bit product cannot overflow; e.g. v = 5000 on 0..10000 with screen 1920 gives 960.
    const int64_t s = (static_cast<int64_t>(v) - lo) * screen / (static_cast<int64_t>(hi) - lo);
    return static_cast<int32_t>(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}

// Applies one event; true when it completes a report.
bool apply(PenStream* s, const input_event& e) {
    if (e.type == EV_ABS) {
        // Other absolute axes (tilt, distance and so on) return false without marking the state
        // changed.
        if (e.code == ABS_X) s->x = e.value;
        else if (e.code == ABS_Y) s->y = e.value;
        else if (e.code == ABS_PRESSURE) s->pressure = e.value;
        else return false;
        s->changed = true;
    } else if (e.type == EV_KEY) {
        if (e.code == BTN_TOOL_PEN) s->penNear = e.value != 0;
        else if (e.code == BTN_TOOL_RUBBER) s->eraserNear = e.value != 0;
        else if (e.code != BTN_TOUCH && e.code != BTN_STYLUS) return false;
        s->changed = true;
    } else if (e.type == EV_SYN && e.code == SYN_REPORT) {
        // Clearing changed makes each report count once; a report with no relevant event yields no
        // packet.
        const bool report = s->changed;
        s->changed = false;
        return report;
    }
    return false;
}

PenPacket packetOf(const PenStream& s) {
    PenPacket p;
    // The eraser alone gives kPenInvert (0x10); out of proximity only when neither tool is near.
    p.status = (s.eraserNear ? kPenInvert : 0) | (!s.penNear && !s.eraserNear ? kPenOutOfProximity : 0);
    p.x = toScreen(s.x, s.axes.xMin, s.axes.xMax, s.screenWidth);
    p.y = toScreen(s.y, s.axes.yMin, s.axes.yMax, s.screenHeight);
    // Negative pressure is clamped to 0 before the unsigned conversion.
    p.pressure = static_cast<uint32_t>(std::max(s.pressure, 0));
    return p;
}

}  // namespace

int openFirstPenDevice(PenAxes* axes) {
    DIR* dir = opendir("/dev/input");
    if (!dir) return -1;
    int found = -1;
    while (dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, "event", 5) != 0) continue;
        char path[300];
        std::snprintf(path, sizeof path, "/dev/input/%s", entry->d_name);
        // Devices this process may not open are skipped.
        const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        libevdev* dev = nullptr;
        if (libevdev_new_from_fd(fd, &dev) == 0 && isPen(dev)) {
            axes->pressureMin = libevdev_get_abs_minimum(dev, ABS_PRESSURE);
            axes->pressureMax = libevdev_get_abs_maximum(dev, ABS_PRESSURE);
            axes->xMin = libevdev_get_abs_minimum(dev, ABS_X);
            axes->xMax = libevdev_get_abs_maximum(dev, ABS_X);
            axes->yMin = libevdev_get_abs_minimum(dev, ABS_Y);
            axes->yMax = libevdev_get_abs_maximum(dev, ABS_Y);
            found = fd;
        }
        if (dev) libevdev_free(dev);
        // On a match the descriptor stays open and is returned; libevdev_free does not close it.
        if (found >= 0) break;
        close(fd);
    }
    closedir(dir);
    return found;
}

int32_t readPenPackets(PenStream* s, PenPacket* out, int32_t room) {
    int32_t count = 0;
    if (!s || s->fd < 0) return 0;
    while (count < room) {
        const ssize_t n = read(s->fd, s->partial + s->partialBytes, sizeof(input_event) - s->partialBytes);
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN on an empty non-blocking stream also ends up here, keeping any partial bytes for
        // the next call.
        if (n <= 0) break;  // nothing ready, end of stream, or an error: try again next time
        s->partialBytes += static_cast<size_t>(n);
        if (s->partialBytes < sizeof(input_event)) continue;
        input_event e;
        std::memcpy(&e, s->partial, sizeof e);
        s->partialBytes = 0;
        if (apply(s, e)) out[count++] = packetOf(*s);
    }
    return count;
}

void closePenStream(PenStream* s) {
    if (s && s->fd >= 0) close(s->fd);
    // Resetting sets fd to -1, so a second close does nothing and reads return 0.
    if (s) *s = PenStream{};
}

}  // namespace mrv::platform
