// The paint program in a real window under Xvfb. A session is written once as
// a list of steps; each step both becomes lines of the program's event file
// and makes the engine calls the program documents for it, here, headless.
// The program replays the file in its window and saves the picture; the file
// it saved must equal the headless picture pixel for pixel, and a screenshot
// of the window must show the engine's own render of the picture. Further
// tests drag the mouse across the canvas with xdotool and feed the program
// bad input.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "stroke_path.h"
#include "window_harness.h"

namespace {

using namespace painttest;

#ifdef MORVANE_PAINT_PROGRAM
constexpr const char* kProgram = MORVANE_PAINT_PROGRAM;
#else
constexpr const char* kProgram = nullptr;
#endif

constexpr double kSpacingFraction = 0.15;  // the program's dab spacing, a fraction of the size
constexpr int32_t kBrushMax = 256;

// Skips the test when the program or one of the outside tools is missing.
#define REQUIRE_WINDOW_TOOLS()                                                                  \
    do {                                                                                        \
        if (!kProgram) GTEST_SKIP() << "morvane-paint was not built (no GTK 4)";                \
        std::string missing;                                                                    \
        if (!haveTools({"Xvfb", "xdotool", "import", "convert", "identify"}, &missing))        \
            GTEST_SKIP() << missing << " is not installed";                                     \
    } while (0)

struct Sample {
    double x, y, pressure;  // pressure < 0: the device reports none
};

// A session: event lines for the program and the same calls made here.
class Session {
public:
    std::string events = "morvane-paint events 1\n";

    void line(const std::string& l) { events += l + "\n"; }

    void newPicture(int32_t w, int32_t h) {
        line("new " + std::to_string(w) + " " + std::to_string(h));
        MRV_CreateImage(nullptr, w, h, kBrushMax, 0);
        MRV_CreateLayer(1, w, h);
        MRV_CreateLayer(2, w, h);
        MRV_SetLayerOptions(1, 1, 0, 100, "Normal");
        MRV_SetLayerOptions(2, 1, 0, 100, "Normal");
        MRV_SetLayer(2);
        MRV_SetUndoMB(0);
        MRV_SetUndoLevels(64);
        MRV_EnableMask(1);
        MRV_DisplayMask(1);
        MRV_SetMaskOptions(60, 110, 220, 90, 140, 240, 0);
        width_ = w;
        height_ = h;
    }

    // A round brush ("soft": rim 220, "hard": rim 12) stroked through the
    // PaintLayer and merged into the current layer at the end.
    void stroke(const char* kind, int32_t size, int32_t opacity, int r, int g, int b, const std::vector<Sample>& path) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "brush %s %d %d %d %d %d", kind, size, opacity, r, g, b);
        line(buf);
        MRV_ToolRecord t{};
        t.shapeStrength = 1.0f;
        t.gritCellThreshold = 255;
        t.gritPixelThreshold = 255;
        t.gritInterval = 6;
        t.shapeSoftness = std::string(kind) == "soft" ? 220 : 12;
        t.paperPath = "";
        t.shapePath = "";
        MRV_SetSize(size);
        MRV_SetTool(t);
        MRV_SetAlpha(opacity);
        MRV_SetDensity(256);
        MRV_SetColorVary(0);
        MRV_SetPixColorVary(0);
        MRV_SetPixLumVary(0);

        MRV_SetSize(size);
        MRV_CreatePaintLayer(100, "Normal");
        paint::DabSpacer spacer(paint::dabSpacingFor(size, kSpacingFraction));
        auto dab = [&](const paint::DabPoint& p) {
            MRV_SetScaleSize(paint::dabSizeFor(size, p.pressure));
            MRV_DrawDabGrit(p.x, p.y, r * 256, g * 256, b * 256);
        };
        for (size_t i = 0; i < path.size(); ++i) {
            const Sample& s = path[i];
            char l[160];
            if (s.pressure < 0)
                std::snprintf(l, sizeof l, "%s %.17g %.17g", i == 0 ? "down" : "move", s.x, s.y);
            else
                std::snprintf(l, sizeof l, "%s %.17g %.17g %.17g", i == 0 ? "down" : "move", s.x, s.y, s.pressure);
            line(l);
            const double p = s.pressure < 0 ? 1.0 : s.pressure;
            if (i == 0)
                spacer.begin(s.x, s.y, p, dab);
            else
                spacer.moveTo(s.x, s.y, p, dab);
        }
        line("up");
        MRV_MergePaintLayer(MRV_GetLayerNum());
        MRV_SaveUndoBuffer(1, 0);
    }

    void addLayer(int32_t slot, const char* mode, int32_t opacity) {
        line(std::string("layer-add \"") + mode + "\" " + std::to_string(opacity));
        MRV_CreateLayer(slot, width_, height_);
        MRV_SetLayerOptions(slot, 1, 0, opacity, mode);
        MRV_SetLayer(slot);
    }

    // Swaps the current layer with the one below and starts the history
    // again (records name layers by slot).
    void moveLayerDown(int32_t from, int32_t to) {
        line("layer-move down");
        MRV_SwapLayers(from, to);
        MRV_ClearUndo();
        MRV_SetLayer(to);
    }

    void layerOpacity(int32_t slot, int32_t opacity, const char* mode) {
        line("layer-opacity " + std::to_string(slot) + " " + std::to_string(opacity));
        MRV_SetLayerOptions(slot, 1, 0, opacity, mode);
    }

    // Deletes a layer; the top remaining one becomes current.
    void deleteLayer(int32_t slot, int32_t next) {
        line("layer-delete " + std::to_string(slot));
        MRV_DeleteLayer(slot);
        MRV_ClearUndo();
        MRV_SetLayer(next);
    }

    void undo() {
        line("undo");
        MRV_Undo();
    }
    void redo() {
        line("redo");
        MRV_Redo();
    }

    // A shape or the wand replaces the selection: all protected, then the
    // engine's tool opens the shape at protection level 0.
    void selectShape(const char* verb, int32_t a, int32_t b, int32_t c, int32_t d) {
        char l[96];
        std::snprintf(l, sizeof l, "%s %d %d %d %d", verb, a, b, c, d);
        line(l);
        MRV_ClearMask(0xFFFF, 0xFFFF, 0xFFFF);
        if (std::string(verb) == "select-rect") MRV_IPLMaskRectangle(a, b, c, d, 0);
        if (std::string(verb) == "select-ellipse") MRV_IPLMaskEllipse(a, b, c, d, 0);
        MRV_SaveUndoBuffer(0, 1);
    }

    void selectWand(int32_t x, int32_t y, int32_t tolerance) {
        line("select-wand " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(tolerance));
        MRV_ClearMask(0xFFFF, 0xFFFF, 0xFFFF);
        MRV_IPLMaskWand(x, y, tolerance, 0, "Connected");
        MRV_SaveUndoBuffer(0, 1);
    }

    void selectAll() {
        line("select-clear");
        MRV_ClearMask(0, 0, 0);
        MRV_SaveUndoBuffer(0, 1);
    }

    // The flattened picture as the program saves it.
    std::vector<uint8_t> flattened() const {
        std::vector<uint16_t> merged(static_cast<size_t>(width_) * height_ * 4);
        std::vector<uint8_t> rgba(static_cast<size_t>(width_) * height_ * 4);
        MRV_Merge(merged.data());
        MRV_RGBA64RectToRGBA32(merged.data(), 0, 0, width_, height_, width_, 0, rgba.data());
        return rgba;
    }

    // The engine's 1:1 view of the whole picture, as RGB.
    std::vector<uint8_t> view() const {
        std::vector<uint8_t> bgr(static_cast<size_t>(width_) * height_ * 3);
        MRV_SetScale(1, 1.0f);
        MRV_SetViewSize(width_, height_);
        MRV_Render(bgr.data(), width_ * 3, 0, 0, width_, height_);
        for (size_t i = 0; i < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
        return bgr;
    }

    // An effect of the catalogue on the current layer, made here first: the
    // program lists only effects that change a picture, so the step goes
    // into the session only when this one changed the layer. Returns whether
    // it did.
    bool effect(const char* name, int r, int g, int b) {
#ifdef MORVANE_PAINT_TEST_EFFECTS
        const int32_t n = MRV_GetLayerNum();
        std::vector<uint16_t> before(static_cast<size_t>(width_) * height_ * 4), after(before.size());
        MRV_GetRGBA64Layer(before.data(), width_ * 8, n);
        MRV_IPLAllocSrcBuffer32();
        MRV_IPLAllocDstBuffer32();
        MRV_IPLImageProcess(0, name, 1234, 500, 500, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, r, g, b, "");
        MRV_IPLFreeDstBuffer32();
        MRV_IPLFreeSrcBuffer32();
        MRV_GetRGBA64Layer(after.data(), width_ * 8, n);
        if (after == before) return false;
        line(std::string("effect \"") + name + "\" 500 500 500 500 500 500");
        MRV_SaveUndoBuffer(1, 0);
        return true;
#else
        (void)name, (void)r, (void)g, (void)b;
        return false;
#endif
    }

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    int32_t width_ = 0, height_ = 0;
};

std::vector<Sample> sweep(double x0, double y0, double x1, double y1, int n, double amplitude, bool pressure) {
    std::vector<Sample> s;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / (n - 1);
        s.push_back({x0 + (x1 - x0) * t + 0.37 * (i % 3), y0 + (y1 - y0) * t + amplitude * std::sin(6.0 * t),
                     pressure ? 0.35 + 0.65 * std::fabs(std::sin(3.0 * t)) : -1.0});
    }
    return s;
}

// Counts the bytes that differ and reports the first.
size_t differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, std::string* first) {
    size_t n = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) {
            if (n == 0) *first = "byte " + std::to_string(i) + ": " + std::to_string(a[i]) + " vs " + std::to_string(b[i]);
            ++n;
        }
    }
    return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// The program's window and its picture, for the tests that look at both.
struct Running {
    TempDir dir;
    XServer x;
    Child app;
    CanvasPlace place;
    int32_t winX = 0, winY = 0;
    std::string windowId;

    // Starts the program on the events and waits for the "mark" at ready.
    void start(const std::string& events, const std::string& ready, const std::vector<std::string>& more = {}) {
        std::string error;
        ASSERT_TRUE(x.start(&error)) << error;
        writeText(dir.file("session.events"), events);
        std::vector<std::string> argv{kProgram, "--replay", dir.file("session.events")};
        argv.insert(argv.end(), more.begin(), more.end());
        ASSERT_TRUE(app.start(argv, x.display(), dir.file("log.txt")));
        ASSERT_TRUE(waitForFile(ready, 60)) << "the program never showed the picture: " << readText(dir.file("log.txt"));
        ASSERT_TRUE(readMark(ready, &place)) << readText(ready);
        ASSERT_TRUE(windowOrigin(x.display(), &winX, &winY, &windowId)) << "no program window on " << x.display();
    }

    // Screen position of a canvas pixel's centre (the view is 1:1).
    void screenOf(double cx, double cy, int32_t* sx, int32_t* sy) const {
        *sx = winX + place.surfaceX + static_cast<int32_t>(place.offX) + static_cast<int32_t>(std::floor(cx));
        *sy = winY + place.surfaceY + static_cast<int32_t>(place.offY) + static_cast<int32_t>(std::floor(cy));
    }
};

TEST(PaintWindow, ReplayedSessionSavesTheHeadlessPictureAndShowsTheEngineView) {
    REQUIRE_WINDOW_TOOLS();
    Running r;
    Session s;
    s.newPicture(320, 240);
    s.stroke("soft", 28, 100, 200, 40, 40, sweep(30, 60, 290, 80, 40, 25, true));
    s.addLayer(3, "Multiply", 70);
    s.stroke("hard", 18, 90, 30, 90, 200, sweep(40, 200, 280, 40, 35, 10, false));
    s.stroke("soft", 40, 100, 20, 160, 60, sweep(20, 130, 300, 150, 30, 30, true));
    s.undo();  // takes the green stroke away ...
    s.undo();  // ... and the blue one
    s.redo();  // the blue one comes back
    // A Screen layer painted and moved below the Multiply one; the Multiply
    // layer fainter; a layer added and deleted again.
    s.addLayer(4, "Screen", 60);
    s.stroke("soft", 50, 100, 250, 240, 120, sweep(60, 170, 260, 170, 20, 20, false));
    s.moveLayerDown(4, 3);
    s.layerOpacity(4, 40, "Multiply");
    s.addLayer(5, "Normal", 100);
    s.deleteLayer(5, 4);
    s.selectShape("select-rect", 100, 20, 220, 220);
    s.stroke("hard", 24, 100, 250, 200, 0, sweep(10, 110, 310, 115, 30, 0, false));  // only inside the selection
    // The wand on layer 3 from an empty corner: the transparent region
    // around the strokes; a purple stroke across stays off them.
    s.selectWand(2, 2, 0);
    s.stroke("hard", 10, 100, 150, 0, 150, sweep(20, 25, 300, 230, 40, 0, false));
    s.selectAll();
    // The last brush was purple (150, 0, 150): the colour the effect gets.
    // The first of these the engine runs.
    bool effectApplied = false;
    for (const char* name : {"Negative", "Emboss3", "Charcoal", "Vignette"})
        if (!effectApplied) effectApplied = s.effect(name, 150, 0, 150);
    const std::string saved = r.dir.file("saved.png");
    s.line("save \"" + saved + "\"");
    const std::vector<uint8_t> picture = s.flattened();
    // Then the background hidden (the checkerboard shows) and an elliptic
    // selection (the overlay shows), for the screenshot.
    s.line("layer-visible 1 0");
    MRV_SetLayerOptions(1, 0, 0, 100, "Normal");
    s.selectShape("select-ellipse", 40, 30, 280, 210);
    const std::vector<uint8_t> view = s.view();
    s.line("mark \"" + r.dir.file("ready") + "\"");
    s.line("wait-file \"" + r.dir.file("go") + "\"");
    s.line("quit");
    MRV_DeleteImage();

    r.start(s.events, r.dir.file("ready"));
    ASSERT_EQ(r.place.zoom, 1);
    ASSERT_EQ(r.place.scale, 1);

    // The screenshot, taken by ImageMagick from the X server.
    const std::string shot = r.dir.file("screen.png");
    ASSERT_EQ(run("DISPLAY=" + r.x.display() + " import -window root '" + shot + "'"), 0);
    writeText(r.dir.file("go"), "");
    EXPECT_EQ(r.app.wait(60), 0) << readText(r.dir.file("log.txt"));

    int32_t w = 0, h = 0;
    std::vector<uint8_t> file;
    ASSERT_TRUE(readPixels(saved, "rgba", &w, &h, &file)) << "the program did not save " << saved;
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    std::string first;
    EXPECT_EQ(differences(file, picture, &first), 0u) << "saved picture differs from the headless one, " << first;

    if (!effectApplied) std::printf("(the engine runs none of the effects tried: the session ran without one)\n");
    if (!effectApplied) {  // the colours below are those without the effect
        // The strokes are really there: the undone green stroke is not, the
        // yellow one stopped at the selection's edge.
        auto at = [&](const std::vector<uint8_t>& p, int x, int y, int c) { return p[(static_cast<size_t>(y) * 320 + x) * 4 + c]; };
        // (They are on the Multiply layer at 40 %: white x (1 - 0.4) = 153
        // where a channel of the stroke is 0.)
        EXPECT_LT(at(picture, 160, 112, 2), 180) << "no yellow inside the selection";
        EXPECT_EQ(at(picture, 40, 112, 2), 255) << "yellow outside the selection";
        // The purple diagonal painted the empty part of that layer but not
        // across the yellow band the wand left out.
        EXPECT_LT(at(picture, 48, 45, 1), 180) << "no purple where the wand selected";
        EXPECT_GT(at(picture, 139, 112, 1), 200) << "purple over the yellow the wand left out";
    }

    std::vector<uint8_t> screen;
    ASSERT_TRUE(readPixels(shot, "rgb", &w, &h, &screen));
    std::vector<uint8_t> shown;
    int32_t sx0, sy0;
    r.screenOf(0, 0, &sx0, &sy0);
    ASSERT_GE(sx0, 0);
    ASSERT_GE(sy0, 0);
    ASSERT_LE(sx0 + 320, w);
    ASSERT_LE(sy0 + 240, h);
    for (int32_t y = 0; y < 240; ++y)
        shown.insert(shown.end(), screen.begin() + (static_cast<size_t>(sy0 + y) * w + sx0) * 3,
                     screen.begin() + (static_cast<size_t>(sy0 + y) * w + sx0 + 320) * 3);
    EXPECT_EQ(differences(shown, view, &first), 0u) << "the window does not show the engine's view, " << first;
    // Not a blank window: the checkerboard's two greys and the strokes.
    bool light = false, dark = false;
    for (size_t i = 0; i + 2 < shown.size(); i += 3) {
        light = light || (shown[i] == 255 && shown[i + 1] == 255 && shown[i + 2] == 255);
        dark = dark || (shown[i] == 159 && shown[i + 1] == 159 && shown[i + 2] == 159);
    }
    EXPECT_TRUE(light && dark) << "no checkerboard on the screen";
}

TEST(PaintWindow, MouseDragPaintsTheCurrentLayerThereAndNowhereElse) {
    REQUIRE_WINDOW_TOOLS();
    Running r;
    std::string e = "morvane-paint events 1\nnew 300 200\nlayer-add \"Normal\" 100\nbrush hard 20 100 255 0 0\n";
    e += "mark \"" + r.dir.file("ready") + "\"\nwait-file \"" + r.dir.file("go") + "\"\n";
    for (int n = 1; n <= 3; ++n)
        e += "save-layer " + std::to_string(n) + " \"" + r.dir.file("layer" + std::to_string(n) + ".png") + "\"\n";
    e += "mark \"" + r.dir.file("done") + "\"\n";
    // The picture has unsaved changes: closing asks first.
    e += "close\nmark \"" + r.dir.file("closing") + "\"\nwait-file \"" + r.dir.file("go2") + "\"\nquit\n";
    r.start(e, r.dir.file("ready"), {"--record", r.dir.file("recorded.events")});
    ASSERT_EQ(r.place.layer, 3);

    // A drag along canvas row 100 from column 60 to 240, in small steps.
    int32_t x0, y0, x1, y1;
    r.screenOf(60, 100, &x0, &y0);
    r.screenOf(240, 100, &x1, &y1);
    std::string cmd = "DISPLAY=" + r.x.display() + " xdotool mousemove " + std::to_string(x0) + " " +
                      std::to_string(y0) + " sleep 0.1 mousedown 1";
    for (int x = x0 + 6; x <= x1; x += 6) cmd += " mousemove " + std::to_string(x) + " " + std::to_string(y0) + " sleep 0.02";
    cmd += " mouseup 1";
    ASSERT_EQ(run(cmd), 0);
    writeText(r.dir.file("go"), "");
    ASSERT_TRUE(waitForFile(r.dir.file("closing"), 60)) << readText(r.dir.file("log.txt"));
    std::string question;
    run("DISPLAY=" + r.x.display() + " xdotool search --onlyvisible --name 'Unsaved changes'", &question);
    EXPECT_FALSE(question.empty()) << "closing with changes did not ask";
    int32_t wx, wy;
    std::string id;
    EXPECT_TRUE(windowOrigin(r.x.display(), &wx, &wy, &id)) << "the window closed without asking";
    writeText(r.dir.file("go2"), "");
    EXPECT_EQ(r.app.wait(30), 0) << readText(r.dir.file("log.txt"));

    int32_t w, h;
    std::vector<uint8_t> l1, l2, l3;
    ASSERT_TRUE(readPixels(r.dir.file("layer1.png"), "rgba", &w, &h, &l1));
    ASSERT_TRUE(readPixels(r.dir.file("layer2.png"), "rgba", &w, &h, &l2));
    ASSERT_TRUE(readPixels(r.dir.file("layer3.png"), "rgba", &w, &h, &l3));
    ASSERT_EQ(w, 300);
    ASSERT_EQ(h, 200);
    size_t painted = 0, stray = 0, l1Changed = 0, l2Changed = 0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = (static_cast<size_t>(y) * w + x) * 4;
            // Within the brush radius (10) and a pixel of rounding of the path.
            const bool nearPath = std::abs(y - 100) <= 12 && x >= 60 - 12 && x <= 240 + 12;
            if (l3[i + 3] != 0) (nearPath ? painted : stray)++;
            if (!(l1[i] == 255 && l1[i + 1] == 255 && l1[i + 2] == 255 && l1[i + 3] == 255)) ++l1Changed;
            if (l2[i + 3] != 0 || l2[i] || l2[i + 1] || l2[i + 2]) ++l2Changed;
        }
    }
    EXPECT_EQ(stray, 0u) << "the current layer changed away from the drag";
    EXPECT_GT(painted, 180u * 14) << "the drag did not paint along its path";
    const size_t mid = (static_cast<size_t>(100) * w + 150) * 4;
    // Red, opaque (the merge of the PaintLayer may round the top byte down).
    EXPECT_GE(l3[mid], 250);
    EXPECT_EQ(l3[mid + 1], 0);
    EXPECT_GE(l3[mid + 3], 250);
    EXPECT_EQ(l1Changed, 0u) << "the background changed";
    EXPECT_EQ(l2Changed, 0u) << "layer 2 changed";

    // The session was recorded as it happened, the drag included; played
    // back it paints layer 3 exactly as the mouse did.
    const std::string recorded = readText(r.dir.file("recorded.events"));
    EXPECT_NE(recorded.find("\ndown "), std::string::npos) << recorded;
    EXPECT_EQ(recorded.find("mark"), std::string::npos) << "replay controls are not recorded";
    ASSERT_EQ(std::rename(r.dir.file("layer3.png").c_str(), r.dir.file("live3.png").c_str()), 0);
    Child again;
    ASSERT_TRUE(again.start({kProgram, "--replay", r.dir.file("recorded.events")}, r.x.display(), r.dir.file("log2.txt")));
    EXPECT_EQ(again.wait(60), 0) << readText(r.dir.file("log2.txt"));
    std::vector<uint8_t> replayed;
    ASSERT_TRUE(readPixels(r.dir.file("layer3.png"), "rgba", &w, &h, &replayed));
    std::string first;
    EXPECT_EQ(differences(replayed, l3, &first), 0u) << "the recorded drag replays differently, " << first;
}

// Unreadable files, a folder that cannot be written, an effect that cannot
// run, a window squeezed to 1 x 1 and a pen without pressure (or with
// nonsense for pressure): the program reports each, goes on, and the
// picture survives to be saved, equal to the same strokes made headless.
TEST(PaintWindow, BadInputIsReportedAndThePictureSurvives) {
    REQUIRE_WINDOW_TOOLS();
    Running r;
    Session s;
    s.newPicture(200, 150);
    s.stroke("soft", 20, 100, 10, 10, 160, sweep(20, 40, 180, 60, 20, 10, false));
    writeText(r.dir.file("garbage.png"), "this is not a picture at all");
    s.line("open \"" + r.dir.file("missing.png") + "\"");
    s.line("open \"" + r.dir.file("garbage.png") + "\"");
    s.line("save \"/proc/morvane-paint-test.png\"");
    s.line("save \"" + r.dir.file("no-such-folder/picture.png") + "\"");
    s.line("save \"" + r.dir.file("picture.unknown-format") + "\"");
    // A name the catalogue does not run is refused with a message and does
    // not disturb the rest of the session.
    s.line("effect \"No Such Effect\" 500 500 500 500 500 500");
    s.line("layer-mode 2 \"No Such Mode\"");
    s.line("layer-mode 2 \"Normal\"");
    s.line("layer-select 77");
    s.line("frobnicate 1 2 3");
    s.line("mark \"" + r.dir.file("ready") + "\"");
    s.line("wait-file \"" + r.dir.file("go") + "\"");
    // Strokes while the window is 1 x 1, from a pen with no pressure and
    // one reporting values outside 0..1.
    s.stroke("hard", 16, 100, 200, 100, 0, sweep(30, 100, 170, 120, 15, 5, false));
    std::vector<Sample> odd = sweep(30, 130, 170, 140, 15, 0, true);
    odd[3].pressure = 7.5;
    odd[5].pressure = 0.0;
    s.stroke("hard", 16, 100, 0, 150, 0, odd);
    const std::string saved = r.dir.file("kept.png");
    s.line("save \"" + saved + "\"");
    // The saved file opens again as the same picture.
    const std::string reopened = r.dir.file("reopened.png");
    s.line("new 10 10");
    s.line("open \"" + saved + "\"");
    s.line("save \"" + reopened + "\"");
    s.line("mark \"" + r.dir.file("done") + "\"");
    s.line("quit");
    const std::vector<uint8_t> picture = s.flattened();
    MRV_DeleteImage();

    r.start(s.events, r.dir.file("ready"));
    ASSERT_EQ(run("DISPLAY=" + r.x.display() + " xdotool windowsize " + r.windowId + " 1 1"), 0);
    writeText(r.dir.file("go"), "");
    ASSERT_TRUE(waitForFile(r.dir.file("done"), 60)) << readText(r.dir.file("log.txt"));
    // 2: the replay met errors and said so; not a crash (a signal gives 128 + n).
    EXPECT_EQ(r.app.wait(30), 2) << readText(r.dir.file("log.txt"));
    const std::string log = readText(r.dir.file("log.txt"));
    for (const char* expected : {"missing.png cannot be read", "garbage.png", "/proc", "No Such Mode",
                                 "no-such-folder does not exist", "unknown-format",
                                 "\"No Such Effect\" is not one this engine runs", "no layer 77",
                                 "unknown event \"frobnicate\""}) {
        EXPECT_NE(log.find(expected), std::string::npos) << "no message about " << expected << " in:\n" << log;
    }
    EXPECT_NE(access("/proc/morvane-paint-test.png", F_OK), 0);

    int32_t w, h;
    std::vector<uint8_t> file;
    ASSERT_TRUE(readPixels(saved, "rgba", &w, &h, &file)) << log;
    std::string first;
    EXPECT_EQ(differences(file, picture, &first), 0u) << "the picture changed through the bad input, " << first;
    ASSERT_TRUE(readPixels(reopened, "rgba", &w, &h, &file)) << log;
    EXPECT_EQ(differences(file, picture, &first), 0u) << "the picture did not open as it was saved, " << first;
}

TEST(PaintWindow, AnEventFileWithoutItsHeaderIsRefused) {
    if (!kProgram) GTEST_SKIP() << "morvane-paint was not built (no GTK 4)";
    std::string missing;
    if (!haveTools({"Xvfb"}, &missing)) GTEST_SKIP() << missing << " is not installed";
    TempDir dir;
    XServer x;
    std::string error;
    ASSERT_TRUE(x.start(&error)) << error;
    writeText(dir.file("bad.events"), "new 10 10\nquit\n");
    Child app;
    ASSERT_TRUE(app.start({kProgram, "--replay", dir.file("bad.events")}, x.display(), dir.file("log.txt")));
    EXPECT_EQ(app.wait(30), 1);
    EXPECT_NE(readText(dir.file("log.txt")).find("the first line must be"), std::string::npos);
}

}  // namespace
