// The clipboard. Three parts:
// - the owner: a thread with its own X connection and a hidden window that
//   holds the CLIPBOARD selection after a copy and answers requests for
//   TARGETS, image/png and image/bmp, sending large pictures in pieces by the
//   INCR protocol and dropping transfers whose requestor stops answering;
// - the requestor: a paste opens a short-lived connection on the caller's
//   thread, asks the owner for its targets and then for the best picture
//   type, and reads the answer (INCR included) with a time limit on every
//   wait;
// - the in-process store, used when no display can be opened.
// Each X connection is used by one thread only, so Xlib needs no locking.
#include "platform/desktop/clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/desktop/picture_bytes.h"
#include "platform/desktop/x11_display.h"

namespace mrv::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kDefaultTimeoutMs = 3000;
std::atomic<int32_t> gTimeoutMs{kDefaultTimeoutMs};

// Pieces of an INCR transfer, and the largest picture sent in one property.
constexpr size_t kIncrChunk = 256 * 1024;
// A clipboard answer larger than this is refused rather than held.
constexpr size_t kMaxTransferBytes = size_t{1} << 30;

struct Picture {
    std::vector<uint8_t> rgba;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> png;
    std::vector<uint8_t> bmp;
};
using PictureRef = std::shared_ptr<const Picture>;

std::shared_ptr<Picture> makePicture(const uint8_t* rgba, int32_t width, int32_t height, bool withFiles) {
    auto p = std::make_shared<Picture>();
    p->rgba.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
    p->width = width;
    p->height = height;
    if (withFiles && (!encodePngBytes(rgba, width, height, &p->png) || !encodeBmpBytes(rgba, width, height, &p->bmp)))
        return nullptr;
    return p;
}

bool copyOut(const Picture& p, DecodedImage* out) {
    auto* pixels = static_cast<uint8_t*>(std::malloc(p.rgba.size()));
    if (!pixels) return false;
    std::memcpy(pixels, p.rgba.data(), p.rgba.size());
    *out = DecodedImage{pixels, p.width, p.height};
    return true;
}

// ---- In-process store ------------------------------------------------------------

std::mutex gStoreMutex;
PictureRef gStore;

struct Atoms {
    Atom clipboard, targets, timestamp, incr, png, bmp, property;
    // Further picture types a paste accepts, after PNG and BMP; the engine's
    // readers recognise each by content.
    Atom others[4];
    explicit Atoms(Display* d) {
        clipboard = XInternAtom(d, "CLIPBOARD", False);
        targets = XInternAtom(d, "TARGETS", False);
        timestamp = XInternAtom(d, "TIMESTAMP", False);
        incr = XInternAtom(d, "INCR", False);
        png = XInternAtom(d, "image/png", False);
        bmp = XInternAtom(d, "image/bmp", False);
        property = XInternAtom(d, "MORVANE_SELECTION", False);
        others[0] = XInternAtom(d, "image/x-bmp", False);
        others[1] = XInternAtom(d, "image/jpeg", False);
        others[2] = XInternAtom(d, "image/tiff", False);
        others[3] = XInternAtom(d, "image/gif", False);
    }
};

// ---- The owner ----------------------------------------------------------------------

class Owner {
public:
    // The one owner, started when a display can first be opened; null while
    // none can (the in-process store serves then).
    static Owner* instance() {
        std::lock_guard<std::mutex> lock(instanceMutex());
        std::unique_ptr<Owner>& owner = slot();
        if (!owner) owner = start();
        return owner.get();
    }

    // Gives up the selection and stops the thread; a later use starts anew.
    static void shutdown() {
        std::lock_guard<std::mutex> lock(instanceMutex());
        slot().reset();
    }

    ~Owner() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake();
        if (thread_.joinable()) thread_.join();
        ::close(wake_[0]);
        ::close(wake_[1]);
        closeEngineDisplay(display_);
    }

    // Hands the picture to the owner thread and waits until it holds the
    // selection (or failed to take it).
    bool publish(PictureRef picture) {
        std::unique_lock<std::mutex> lock(mutex_);
        pending_ = std::move(picture);
        const uint64_t ticket = ++requested_;
        lock.unlock();
        wake();
        lock.lock();
        const bool answered = changed_.wait_for(lock, std::chrono::milliseconds(gTimeoutMs.load()),
                                                [&] { return done_ >= ticket; });
        return answered && published_;
    }

    // The picture while this owner still holds the selection.
    PictureRef held() {
        std::lock_guard<std::mutex> lock(mutex_);
        return owned_ ? serving_ : nullptr;
    }

    Window window() const { return window_; }

private:
    static std::mutex& instanceMutex() {
        static std::mutex m;
        return m;
    }
    static std::unique_ptr<Owner>& slot() {
        static std::unique_ptr<Owner> owner;
        return owner;
    }

    struct Transfer {
        Window requestor;
        Atom property;
        Atom type;
        PictureRef picture;  // keeps the bytes alive after the selection moves on
        const std::vector<uint8_t>* bytes;
        size_t offset;
        Clock::time_point last;
    };

    Owner(Display* d) : display_(d), atoms_(d) {}

    static std::unique_ptr<Owner> start() {
        Display* d = openEngineDisplay();
        if (!d) return nullptr;
        std::unique_ptr<Owner> o(new Owner(d));
        o->window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(d, o->window_, PropertyChangeMask);
        if (::pipe(o->wake_) != 0) {
            closeEngineDisplay(d);
            o->display_ = nullptr;
            return nullptr;
        }
        // Whole pictures up to half the largest request go in one property.
        const long maxRequest = XExtendedMaxRequestSize(d) ? XExtendedMaxRequestSize(d) : XMaxRequestSize(d);
        o->singleLimit_ = std::min<size_t>(static_cast<size_t>(maxRequest) * 4 / 2, kIncrChunk);
        XFlush(d);
        o->thread_ = std::thread([p = o.get()] { p->run(); });
        return o;
    }

    void wake() {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
    }

    void run() {
        const int xfd = ConnectionNumber(display_);
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_) break;
                if (done_ != requested_) takeSelection();
            }
            while (XPending(display_)) {
                XEvent ev;
                XNextEvent(display_, &ev);
                handle(ev);
            }
            dropStalledTransfers();
            XFlush(display_);
            pollfd fds[2] = {{xfd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            ::poll(fds, 2, 200);
            if (fds[1].revents & POLLIN) {
                char buffer[64];
                [[maybe_unused]] const ssize_t n = ::read(wake_[0], buffer, sizeof buffer);
            }
        }
        if (owned_) XSetSelectionOwner(display_, atoms_.clipboard, None, CurrentTime);
        XFlush(display_);
    }

    // Called with the mutex held.
    void takeSelection() {
        serving_ = pending_;
        pending_ = nullptr;
        if (serving_) {
            XSetSelectionOwner(display_, atoms_.clipboard, window_, CurrentTime);
            owned_ = XGetSelectionOwner(display_, atoms_.clipboard) == window_;
        } else {
            if (owned_) XSetSelectionOwner(display_, atoms_.clipboard, None, CurrentTime);
            owned_ = false;
        }
        published_ = owned_;
        done_ = requested_;
        changed_.notify_all();
    }

    void handle(const XEvent& ev) {
        switch (ev.type) {
            case SelectionRequest:
                answer(ev.xselectionrequest);
                break;
            case SelectionClear:
                if (ev.xselectionclear.selection == atoms_.clipboard) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    owned_ = false;
                    serving_ = nullptr;
                }
                break;
            case PropertyNotify:
                if (ev.xproperty.state == PropertyDelete) continueTransfer(ev.xproperty.window, ev.xproperty.atom);
                break;
            default:
                break;
        }
    }

    void answer(const XSelectionRequestEvent& req) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = req.display;
        reply.requestor = req.requestor;
        reply.selection = req.selection;
        reply.target = req.target;
        reply.time = req.time;
        reply.property = None;
        // Old clients name no property: the target's name serves.
        const Atom property = req.property == None ? req.target : req.property;
        PictureRef picture = held();
        if (req.selection == atoms_.clipboard && picture) {
            if (req.target == atoms_.targets) {
                const Atom offered[] = {atoms_.targets, atoms_.png, atoms_.bmp};
                XChangeProperty(display_, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered), 3);
                reply.property = property;
            } else if (req.target == atoms_.png || req.target == atoms_.bmp) {
                const std::vector<uint8_t>& bytes = req.target == atoms_.png ? picture->png : picture->bmp;
                if (bytes.size() <= singleLimit_) {
                    XChangeProperty(display_, req.requestor, property, req.target, 8, PropModeReplace, bytes.data(),
                                    static_cast<int>(bytes.size()));
                } else {
                    // INCR: announce the size; each deletion of the property
                    // by the requestor asks for the next piece.
                    XSelectInput(display_, req.requestor, PropertyChangeMask);
                    const long size = static_cast<long>(bytes.size());
                    XChangeProperty(display_, req.requestor, property, atoms_.incr, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&size), 1);
                    transfers_.push_back({req.requestor, property, req.target, picture, &bytes, 0, Clock::now()});
                }
                reply.property = property;
            }
        }
        XSendEvent(display_, req.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(display_);
    }

    void continueTransfer(Window window, Atom property) {
        for (size_t i = 0; i < transfers_.size(); ++i) {
            Transfer& t = transfers_[i];
            if (t.requestor != window || t.property != property) continue;
            const size_t n = std::min(kIncrChunk, t.bytes->size() - t.offset);
            XChangeProperty(display_, t.requestor, t.property, t.type, 8, PropModeReplace,
                            t.bytes->data() + t.offset, static_cast<int>(n));
            t.last = Clock::now();
            if (n == 0) {
                finish(i);  // the empty piece that ends the transfer is sent
            } else {
                t.offset += n;
            }
            XFlush(display_);
            return;
        }
    }

    void finish(size_t i) {
        const Window w = transfers_[i].requestor;
        transfers_.erase(transfers_.begin() + static_cast<long>(i));
        const bool other = std::any_of(transfers_.begin(), transfers_.end(),
                                       [&](const Transfer& t) { return t.requestor == w; });
        if (!other) XSelectInput(display_, w, NoEventMask);
    }

    void dropStalledTransfers() {
        const auto limit = std::chrono::milliseconds(gTimeoutMs.load());
        for (size_t i = transfers_.size(); i-- > 0;)
            if (Clock::now() - transfers_[i].last > limit) finish(i);
    }

    Display* display_;
    Atoms atoms_;
    Window window_ = None;
    int wake_[2] = {-1, -1};
    size_t singleLimit_ = kIncrChunk;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    PictureRef pending_;
    PictureRef serving_;
    uint64_t requested_ = 0;
    uint64_t done_ = 0;
    bool published_ = false;
    bool owned_ = false;
    bool stop_ = false;
    std::vector<Transfer> transfers_;  // used by the owner thread alone
};

// ---- The requestor --------------------------------------------------------------

class Requestor {
public:
    explicit Requestor(Display* d) : d_(d), atoms_(d) {
        window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(d, window_, PropertyChangeMask);
    }
    ~Requestor() { XDestroyWindow(d_, window_); }

    const Atoms& atoms() const { return atoms_; }

    // Asks for target and reads the answer into bytes (format 8) or atoms
    // (format 32). False on refusal, a stall or a transfer too large.
    bool convert(Atom target, std::vector<uint8_t>* bytes, std::vector<Atom>* atomsOut) {
        XDeleteProperty(d_, window_, atoms_.property);
        XConvertSelection(d_, atoms_.clipboard, target, atoms_.property, window_, CurrentTime);
        XFlush(d_);
        XEvent ev;
        if (!waitFor(&ev, [&](const XEvent& e) {
                return e.type == SelectionNotify && e.xselection.requestor == window_;
            }))
            return false;
        if (ev.xselection.property == None) return false;
        Atom type = None;
        if (!readProperty(bytes, atomsOut, &type)) return false;
        if (type != atoms_.incr) return true;
        // INCR: our deletion of the property (done by the read) asks for the
        // first piece; an empty piece ends the transfer.
        bytes->clear();
        for (;;) {
            if (!waitFor(&ev, [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == window_ &&
                           e.xproperty.atom == atoms_.property && e.xproperty.state == PropertyNewValue;
                }))
                return false;
            std::vector<uint8_t> piece;
            if (!readProperty(&piece, nullptr, &type)) return false;
            if (piece.empty()) return true;
            if (bytes->size() + piece.size() > kMaxTransferBytes) return false;
            bytes->insert(bytes->end(), piece.begin(), piece.end());
        }
    }

private:
    template <class Match>
    bool waitFor(XEvent* ev, Match match) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(gTimeoutMs.load());
        for (;;) {
            while (XPending(d_)) {
                XNextEvent(d_, ev);
                if (match(*ev)) return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            pollfd fd{ConnectionNumber(d_), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(left));
        }
    }

    // Reads and deletes our property whole.
    bool readProperty(std::vector<uint8_t>* bytes, std::vector<Atom>* atomsOut, Atom* type) {
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d_, window_, atoms_.property, 0, 0, False, AnyPropertyType, type, &format, &items,
                               &after, &data) != Success)
            return false;
        if (data) XFree(data);
        if (after > kMaxTransferBytes) return false;
        data = nullptr;
        if (XGetWindowProperty(d_, window_, atoms_.property, 0, static_cast<long>((after + 3) / 4), True,
                               AnyPropertyType, type, &format, &items, &after, &data) != Success)
            return false;
        bytes->clear();
        if (data && format == 8) bytes->assign(data, data + items);
        if (data && format == 32 && atomsOut) {
            const Atom* a = reinterpret_cast<const Atom*>(data);  // 32-bit items arrive as longs
            atomsOut->assign(a, a + items);
        }
        if (data) XFree(data);
        return true;
    }

    Display* d_;
    Atoms atoms_;
    Window window_;
};

bool decodeBytes(const std::vector<uint8_t>& bytes, DecodedImage* out) {
    return !bytes.empty() && readImageToRGBAFromMemory(bytes.data(), bytes.size(), out);
}

bool requestPicture(DecodedImage* out) {
    Display* d = openEngineDisplay();
    if (!d) return false;
    bool ok = false;
    {
        Requestor r(d);
        const Atoms& a = r.atoms();
        const Window owner = XGetSelectionOwner(d, a.clipboard);
        Owner* ours = Owner::instance();
        if (owner != None && ours && owner == ours->window()) {
            // Our own copy: no need to send it through the server.
            PictureRef held = ours->held();
            ok = held && copyOut(*held, out);
        } else if (owner != None) {
            std::vector<uint8_t> bytes;
            std::vector<Atom> offered;
            const bool listed = r.convert(a.targets, &bytes, &offered);
            std::vector<Atom> wanted = {a.png, a.bmp};
            wanted.insert(wanted.end(), std::begin(a.others), std::end(a.others));
            for (Atom t : wanted) {
                // Owners that do not list their targets are asked for PNG and BMP anyway.
                const bool offeredHere = std::find(offered.begin(), offered.end(), t) != offered.end();
                if (listed ? !offeredHere : (t != a.png && t != a.bmp)) continue;
                if (r.convert(t, &bytes, nullptr) && decodeBytes(bytes, out)) {
                    ok = true;
                    break;
                }
            }
        }
    }
    closeEngineDisplay(d);
    return ok;
}

}  // namespace

bool clipboardUsesDisplay() { return Owner::instance() != nullptr; }

bool clipboardPutImage(const uint8_t* rgba, int32_t width, int32_t height) {
    if (!rgba || width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > kMaxDecodedPixels) return false;
    Owner* owner = Owner::instance();
    std::shared_ptr<Picture> picture = makePicture(rgba, width, height, owner != nullptr);
    if (!picture) return false;
    if (owner) return owner->publish(std::move(picture));
    std::lock_guard<std::mutex> lock(gStoreMutex);
    gStore = std::move(picture);
    return true;
}

bool clipboardGetImage(DecodedImage* out) {
    if (!out) return false;
    if (Owner::instance()) return requestPicture(out);
    std::lock_guard<std::mutex> lock(gStoreMutex);
    return gStore && copyOut(*gStore, out);
}

void clipboardSetTimeout(int32_t milliseconds) {
    gTimeoutMs.store(milliseconds > 0 ? milliseconds : kDefaultTimeoutMs);
}

void clipboardShutdown() {
    Owner::shutdown();
    std::lock_guard<std::mutex> lock(gStoreMutex);
    gStore = nullptr;
}

}  // namespace mrv::platform
