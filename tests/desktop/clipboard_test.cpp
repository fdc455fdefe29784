// Clipboard and screen capture. Under an Xvfb of the test's own, xclip reads
// what the engine copied and offers what the engine pastes, pixel for pixel
// (ImageMagick decodes the files in between); a rogue owner written here with
// Xlib stalls an INCR transfer. Without a display, the in-process store and
// the paste geometry (centring, scaling, turning, cutting to the canvas).
#include <gtest/gtest.h>

// After gtest: Xlib defines macros (None, Bool) that clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "desktop_fixtures.h"
#include "morvane/morvane.h"
#include "platform/desktop/clipboard.h"

using namespace desktop_test;

namespace {

// A canvas whose layer 1 holds the w x h picture.
void makeCanvas(int32_t w, int32_t h, const std::vector<uint8_t>& picture) {
    MRV_CreateImage(nullptr, w, h, 64, 0);
    MRV_CreateLayer(1, w, h);
    MRV_SetLayer(1);
    MRV_LoadRGBA32(picture.data(), w * 4, 0);
}

std::vector<uint8_t> layerRGBA(int32_t w, int32_t h) {
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    MRV_GetRGBA32Layer(out.data(), w * 4, 1);
    return out;
}

std::vector<uint8_t> newRGBA() {
    std::vector<uint8_t> out(static_cast<size_t>(MRV_GetNewRGBAWidth()) * MRV_GetNewRGBAHeight() * 4);
    MRV_GetNewRGBA32(out.data());
    return out;
}

// A file decoded by ImageMagick to packed RGBA32.
std::vector<uint8_t> magickRGBA(const std::string& file) {
    const std::string out = run("convert '" + file + "' -depth 8 rgba:- 2>/dev/null");
    return std::vector<uint8_t>(out.begin(), out.end());
}

std::vector<uint8_t> noise(int32_t w, int32_t h, uint32_t seed) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < p.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        p[i] = static_cast<uint8_t>(seed >> 16);
    }
    for (size_t i = 3; i < p.size(); i += 4) p[i] = 255;
    return p;
}

class WithDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveProgram("xclip") || !haveProgram("convert")) GTEST_SKIP() << "xclip or ImageMagick is missing";
        if (!x.start()) GTEST_SKIP() << "Xvfb could not be started";
        mrv::platform::clipboardShutdown();
        MRV_SetClipboardTimeout(0);
    }
    void TearDown() override {
        mrv::platform::clipboardShutdown();
        MRV_DeleteImage();
    }
    // xclip's output for the clipboard and a target, in a file.
    std::string xclipOut(const char* target, const std::string& name) {
        const std::string file = dir.file(name);
        int status = 0;
        run(std::string("xclip -selection clipboard -t ") + target + " -o > '" + file + "'", &status);
        EXPECT_EQ(status, 0) << target;
        return file;
    }
    // xclip takes the clipboard and serves the file as target.
    void xclipIn(const char* target, const std::string& file) {
        Display* d = XOpenDisplay(nullptr);
        ASSERT_NE(d, nullptr);
        const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
        const Window before = XGetSelectionOwner(d, clipboard);
        int status = 0;
        run(std::string("xclip -selection clipboard -t ") + target + " -i '" + file + "' >/dev/null 2>&1", &status);
        EXPECT_EQ(status, 0);
        // xclip serves from a child it leaves behind, which takes the
        // selection a moment later; until then the earlier owner (the
        // engine itself, after a copy) still answers, offering the same
        // target. So wait for a new owner that offers it.
        bool taken = false;
        for (int i = 0; i < 250 && status == 0 && !taken; ++i) {
            const Window now = XGetSelectionOwner(d, clipboard);
            taken = now != None && now != before &&
                    run("xclip -selection clipboard -t TARGETS -o 2>/dev/null").find(target) != std::string::npos;
            if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        XCloseDisplay(d);
        EXPECT_TRUE(taken) << "xclip never took the clipboard";
    }
    XServer x;
    TempDir dir;
};

TEST_F(WithDisplay, XclipReadsTheCopiedLayerExactlyAsPngAndBmp) {
    const auto picture = pattern(24, 16, 3);
    makeCanvas(24, 16, picture);
    MRV_ToClipboard();
    const std::string targets = run("xclip -selection clipboard -t TARGETS -o");
    EXPECT_NE(targets.find("image/png"), std::string::npos);
    EXPECT_NE(targets.find("image/bmp"), std::string::npos);
    EXPECT_EQ(magickRGBA(xclipOut("image/png", "copy.png")), picture);
    EXPECT_EQ(magickRGBA(xclipOut("image/bmp", "copy.bmp")), picture);
}

TEST_F(WithDisplay, CopiesHonourTheSelectionAndTheRectangle) {
    const auto picture = pattern(8, 6, 1);
    makeCanvas(8, 6, picture);
    // Protect the left half.
    std::vector<uint16_t> mask(8 * 6, 0xFFFF);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) mask[y * 8 + x] = 0;
    MRV_SetMaskData16(mask.data());
    MRV_EnableMask(1);
    MRV_ToClipboardRect(6, 5, 2, 1);  // corners in either order: 4 x 4 from (2, 1)
    const auto got = magickRGBA(xclipOut("image/png", "rect.png"));
    ASSERT_EQ(got.size(), 4u * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t* g = &got[(y * 4 + x) * 4];
            const uint8_t* p = &picture[((y + 1) * 8 + x + 2) * 4];
            EXPECT_EQ(g[3], x + 2 < 4 ? 0 : 255) << x << "," << y;
            if (x + 2 >= 4) {
                EXPECT_EQ(std::vector<uint8_t>(g, g + 3), std::vector<uint8_t>(p, p + 3));
            }
        }
}

TEST_F(WithDisplay, LargePicturesTravelByIncrBothWays) {
    // Noise keeps the PNG far above one property's worth (256 KB).
    const int32_t w = 700, h = 500;
    // A transfer in many steps through xclip may outlast the default wait
    // on a busy machine; this test is about the steps, not the wait.
    MRV_SetClipboardTimeout(20000);
    const auto picture = noise(w, h, 7);
    makeCanvas(w, h, picture);
    MRV_ToClipboard();
    const std::string file = xclipOut("image/png", "big.png");
    EXPECT_EQ(magickRGBA(file), picture);

    const auto other = noise(w, h, 11);
    const std::string source = dir.file("other.png");
    ASSERT_TRUE(writePng(source, other, w, h));
    xclipIn("image/png", source);
    ASSERT_EQ(MRV_FromClipboard(), 1);
    EXPECT_EQ(MRV_GetNewRGBAWidth(), w);
    EXPECT_EQ(newRGBA(), other);
}

TEST_F(WithDisplay, PastesWhatXclipOffersCentredWhereAsked) {
    const int32_t cw = 160, ch = 120;
    makeCanvas(cw, ch, std::vector<uint8_t>(static_cast<size_t>(cw) * ch * 4, 0));
    const auto picture = pattern(40, 30, 5);
    const std::string source = dir.file("paste.png");
    ASSERT_TRUE(writePng(source, picture, 40, 30));
    xclipIn("image/png", source);
    ASSERT_EQ(MRV_FromClipboardInto(100, 100, 1), 1);  // top-left at (80, 85)
    const auto layer = layerRGBA(cw, ch);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            const uint8_t* l = &layer[(y * cw + x) * 4];
            const bool inside = x >= 80 && x < 120 && y >= 85 && y < 115;
            if (inside) {
                const uint8_t* p = &picture[((y - 85) * 40 + x - 80) * 4];
                ASSERT_EQ(std::vector<uint8_t>(l, l + 4), std::vector<uint8_t>(p, p + 4)) << x << "," << y;
            } else {
                ASSERT_EQ(l[3], 0) << x << "," << y;
            }
        }
    // The paste deleted the NewRGBA pixels but the size stays.
    EXPECT_EQ(MRV_GetNewRGBAWidth(), 40);
    EXPECT_EQ(MRV_IsNewRGBA32Transparent(), 0);
}

TEST_F(WithDisplay, AClipboardWithoutAPictureGivesNothing) {
    int status = 0;
    run("printf hello | xclip -selection clipboard -i >/dev/null 2>&1", &status);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(MRV_FromClipboard(), 0);
}

// An owner that offers image/png, answers with INCR and then never sends a
// piece: the paste must give up after the timeout, not hang.
TEST_F(WithDisplay, AStalledTransferTimesOut) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False), targets = XInternAtom(d, "TARGETS", False),
               png = XInternAtom(d, "image/png", False), incr = XInternAtom(d, "INCR", False);
    XSetSelectionOwner(d, clipboard, w, CurrentTime);
    XSync(d, False);
    std::atomic<bool> done{false};
    std::thread rogue([&] {
        while (!done) {
            while (XPending(d)) {
                XEvent ev;
                XNextEvent(d, &ev);
                if (ev.type != SelectionRequest) continue;
                const XSelectionRequestEvent& r = ev.xselectionrequest;
                if (r.target == targets) {
                    const Atom offered[] = {targets, png};
                    XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(offered), 2);
                } else {
                    const long size = 1 << 20;
                    XChangeProperty(d, r.requestor, r.property, incr, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&size), 1);
                }
                XSelectionEvent reply{};
                reply.type = SelectionNotify;
                reply.requestor = r.requestor;
                reply.selection = r.selection;
                reply.target = r.target;
                reply.property = r.property;
                reply.time = r.time;
                XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
                XFlush(d);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    MRV_SetClipboardTimeout(300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(MRV_FromClipboard(), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(5));
    done = true;
    rogue.join();
    XCloseDisplay(d);
}

TEST_F(WithDisplay, TheScreenComesBackAsDrawn) {
    // Draw a known picture on the root window, then capture it.
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const int32_t w = 64, h = 48;
    const auto picture = pattern(w, h, 9);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(picture[i * 4]) << 16 | picture[i * 4 + 1] << 8 | picture[i * 4 + 2];
    XImage* image = XCreateImage(d, DefaultVisual(d, 0), 24, ZPixmap, 0, reinterpret_cast<char*>(pixels.data()), w, h,
                                 32, 0);
    ASSERT_NE(image, nullptr);
    XPutImage(d, DefaultRootWindow(d), DefaultGC(d, 0), image, 0, 0, 10, 20, w, h);
    XSync(d, False);
    image->data = nullptr;
    XDestroyImage(image);
    XCloseDisplay(d);

    ASSERT_EQ(MRV_ScreenCapture(), 1);
    ASSERT_EQ(MRV_GetNewRGBAWidth(), 320);
    ASSERT_EQ(MRV_GetNewRGBAHeight(), 240);
    const auto screen = newRGBA();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* s = &screen[((y + 20) * 320 + x + 10) * 4];
            const uint8_t* p = &picture[(y * w + x) * 4];
            ASSERT_EQ(std::vector<uint8_t>(s, s + 4), std::vector<uint8_t>(p, p + 4)) << x << "," << y;
        }
    // Into the current layer at (0, 0).
    makeCanvas(32, 32, std::vector<uint8_t>(32 * 32 * 4, 0));
    ASSERT_EQ(MRV_ScreenCaptureInto(), 1);
    const auto layer = layerRGBA(32, 32);
    EXPECT_EQ(std::vector<uint8_t>(layer.begin() + (25 * 32 + 15) * 4, layer.begin() + (25 * 32 + 15) * 4 + 4),
              std::vector<uint8_t>(screen.begin() + (25 * 320 + 15) * 4, screen.begin() + (25 * 320 + 15) * 4 + 4));
}

// ---- Without a display ------------------------------------------------------------------

class WithoutDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (d) saved = d, had = true;
        unsetenv("DISPLAY");
        mrv::platform::clipboardShutdown();
    }
    void TearDown() override {
        mrv::platform::clipboardShutdown();
        MRV_DeleteImage();
        if (had) setenv("DISPLAY", saved.c_str(), 1);
    }
    // Puts a w x h picture on the clipboard by copying it from a canvas.
    void copyPicture(const std::vector<uint8_t>& picture, int32_t w, int32_t h) {
        makeCanvas(w, h, picture);
        MRV_ToClipboard();
    }
    std::string saved;
    bool had = false;
};

TEST_F(WithoutDisplay, TheInProcessStoreKeepsCopyAndPasteWorking) {
    EXPECT_FALSE(mrv::platform::clipboardUsesDisplay());
    EXPECT_EQ(MRV_FromClipboard(), 0);  // nothing copied yet
    const auto picture = pattern(6, 5, 2);
    copyPicture(picture, 6, 5);
    ASSERT_EQ(MRV_FromClipboard(), 1);
    EXPECT_EQ(newRGBA(), picture);
    EXPECT_EQ(MRV_ScreenCapture(), 0);
    EXPECT_EQ(MRV_ScreenCaptureInto(), 0);
}

TEST_F(WithoutDisplay, EX2ScalesTheLongerSideAndCutsToTheCanvas) {
    // A 400 x 200 picture pasted with size 100 becomes 100 x 50.
    std::vector<uint8_t> red(400 * 200 * 4);
    for (size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 3] = 255;
    copyPicture(red, 400, 200);
    makeCanvas(160, 120, std::vector<uint8_t>(160 * 120 * 4, 0));
    MRV_FromClipboardIntoEX2(10, 10, 100, 360, 0, 0);  // 360: not turned
    auto layer = layerRGBA(160, 120);
    auto alphaAt = [&](int x, int y) { return layer[(y * 160 + x) * 4 + 3]; };
    EXPECT_EQ(alphaAt(10, 10), 255);
    EXPECT_EQ(alphaAt(109, 59), 255);
    EXPECT_EQ(alphaAt(110, 59), 0);
    EXPECT_EQ(alphaAt(109, 60), 0);
    EXPECT_EQ(MRV_GetNewRGBAWidth(), 100);
    EXPECT_EQ(MRV_GetNewRGBAHeight(), 50);

    // At x = -20 a 100-wide picture leaves its right 80 columns at x = 0.
    auto columns = pattern(100, 10, 4);
    copyPicture(columns, 100, 10);
    makeCanvas(160, 120, std::vector<uint8_t>(160 * 120 * 4, 0));
    MRV_FromClipboardIntoEX2(-20, 0, 100, 0, 0, 0);
    layer = layerRGBA(160, 120);
    for (int x = 0; x < 80; ++x)
        EXPECT_EQ(layer[x * 4], columns[(x + 20) * 4]) << x;
    EXPECT_EQ(layer[80 * 4 + 3], 0);
}

TEST_F(WithoutDisplay, EXTurnsForAnyAngleAndScalesBothSides) {
    std::vector<uint8_t> white(40 * 30 * 4, 255);
    copyPicture(white, 40, 30);
    makeCanvas(100, 100, std::vector<uint8_t>(100 * 100 * 4, 0));
    MRV_FromClipboardIntoEX(0, 0, 1.0f, 90, 0, 0);  // a quarter turn: 30 x 40
    EXPECT_EQ(MRV_GetNewRGBAWidth(), 30);
    EXPECT_EQ(MRV_GetNewRGBAHeight(), 40);
    auto layer = layerRGBA(100, 100);
    EXPECT_EQ(layer[(39 * 100 + 29) * 4 + 3], 255);
    EXPECT_EQ(layer[(39 * 100 + 30) * 4 + 3], 0);
    EXPECT_EQ(layer[(40 * 100 + 29) * 4 + 3], 0);

    copyPicture(white, 40, 30);
    makeCanvas(100, 100, std::vector<uint8_t>(100 * 100 * 4, 0));
    MRV_FromClipboardIntoEX(50, 50, 0.5f, 0, 1, 0);  // 20 x 15, centred: from (40, 43)
    layer = layerRGBA(100, 100);
    EXPECT_EQ(layer[(43 * 100 + 40) * 4 + 3], 255);
    EXPECT_EQ(layer[(57 * 100 + 59) * 4 + 3], 255);
    EXPECT_EQ(layer[(42 * 100 + 40) * 4 + 3], 0);
    EXPECT_EQ(layer[(43 * 100 + 60) * 4 + 3], 0);
}

TEST_F(WithoutDisplay, BadArgumentsChangeNothing) {
    MRV_DeleteImage();
    MRV_ToClipboard();  // no canvas
    MRV_ToClipboardRect(0, 0, 5, 5);
    MRV_RGBA32ToClipboardRect(nullptr, 0, 0, 4, 4);
    EXPECT_EQ(MRV_FromClipboard(), 0);
    const auto picture = pattern(4, 4, 1);
    copyPicture(picture, 4, 4);
    MRV_ToClipboardRect(10, 10, 20, 20);  // wholly outside: the clipboard keeps the 4 x 4 copy
    ASSERT_EQ(MRV_FromClipboard(), 1);
    EXPECT_EQ(MRV_GetNewRGBAWidth(), 4);
    MRV_FromClipboardIntoEX(0, 0, 1e30f, 0, 0, 1);     // absurd scale: not resized
    MRV_FromClipboardIntoEX2(0, 0, 1 << 30, 0, 0, 1);  // absurd size: not resized
    EXPECT_EQ(MRV_FromClipboardInto(0, 0, 0), 1);
}

}  // namespace
