// Screen capture: the root window of the default screen, read through the
// shared-memory extension when the server offers it (one copy instead of
// the whole picture through the socket), else with XGetImage. Pixels are
// unpacked by the visual's colour masks, so 16-, 24- and 32-bit screens all
// work.
#include "platform/desktop/screen_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

#include "platform/desktop/x11_display.h"

namespace mrv::platform {

namespace {

// Where a colour mask sits and how wide it is.
struct Channel {
    int shift = 0;
    int bits = 0;
    explicit Channel(unsigned long mask) {
        if (!mask) return;
        while (!(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        while (mask & 1) {
            mask >>= 1;
            ++bits;
        }
    }
    uint8_t of(unsigned long pixel) const {
        if (bits == 0) return 0;
        const unsigned long v = (pixel >> shift) & ((1ul << bits) - 1);
        return static_cast<uint8_t>(bits >= 8 ? v >> (bits - 8) : (v * 255 + ((1ul << bits) - 1) / 2) / ((1ul << bits) - 1));
    }
};

bool unpack(XImage* image, DecodedImage* out) {
    const int32_t w = image->width, h = image->height;
    auto* rgba = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * h * 4));
    if (!rgba) return false;
    const Channel r(image->red_mask), g(image->green_mask), b(image->blue_mask);
    const bool fast32 = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && r.shift == 16 && r.bits == 8 &&
                        g.shift == 8 && g.bits == 8 && b.shift == 0 && b.bits == 8;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* d = rgba + static_cast<size_t>(y) * w * 4;
        if (fast32) {
            const uint8_t* s = reinterpret_cast<const uint8_t*>(image->data) + static_cast<size_t>(y) * image->bytes_per_line;
            for (int32_t x = 0; x < w; ++x) {
                d[x * 4 + 0] = s[x * 4 + 2];
                d[x * 4 + 1] = s[x * 4 + 1];
                d[x * 4 + 2] = s[x * 4 + 0];
                d[x * 4 + 3] = 255;
            }
            continue;
        }
        for (int32_t x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            d[x * 4 + 0] = r.of(p);
            d[x * 4 + 1] = g.of(p);
            d[x * 4 + 2] = b.of(p);
            d[x * 4 + 3] = 255;
        }
    }
    *out = DecodedImage{rgba, w, h};
    return true;
}

// Through a shared-memory segment; false when the extension is missing or
// any step fails (the caller then reads the plain way).
bool captureShared(Display* d, Window root, int w, int h, DecodedImage* out) {
    if (!XShmQueryExtension(d)) return false;
    const int screen = DefaultScreen(d);
    XShmSegmentInfo info{};
    XImage* image = XShmCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, nullptr, &info, w, h);
    if (!image) return false;
    bool ok = false;
    info.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
    if (info.shmid >= 0) {
        info.shmaddr = image->data = static_cast<char*>(shmat(info.shmid, nullptr, 0));
        info.readOnly = False;
        if (info.shmaddr != reinterpret_cast<char*>(-1)) {
            if (XShmAttach(d, &info)) {
                XSync(d, False);
                ok = XShmGetImage(d, root, image, 0, 0, AllPlanes) && unpack(image, out);
                XShmDetach(d, &info);
                XSync(d, False);
            }
            shmdt(info.shmaddr);
        }
        shmctl(info.shmid, IPC_RMID, nullptr);
    }
    image->data = nullptr;  // the segment is gone; XDestroyImage must not free it
    XDestroyImage(image);
    return ok;
}

}  // namespace

bool captureScreen(DecodedImage* out) {
    if (!out) return false;
    // A refused shared-memory attach (a server on another machine) is
    // ignored on our own connection; the plain read follows.
    Display* d = openEngineDisplay();
    if (!d) return false;
    const Window root = DefaultRootWindow(d);
    XWindowAttributes attributes;
    bool ok = false;
    if (XGetWindowAttributes(d, root, &attributes) && attributes.width > 0 && attributes.height > 0 &&
        static_cast<int64_t>(attributes.width) * attributes.height <= kMaxDecodedPixels) {
        ok = captureShared(d, root, attributes.width, attributes.height, out);
        if (!ok) {
            XImage* image = XGetImage(d, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
            if (image) {
                ok = unpack(image, out);
                XDestroyImage(image);
            }
        }
    }
    closeEngineDisplay(d);
    return ok;
}

}  // namespace mrv::platform
