// The paint program's window: the canvas (the engine's own render of the
// picture, zoomed and panned), the side panels, the menus, pen and mouse
// input, and the replay of recorded sessions. Every change a user makes is
// turned into an Event and goes through perform(), which is also what a
// replay calls, so a recorded session repeats exactly.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document.h"
#include "events.h"

namespace paint {

struct Options {
    std::string replayPath;
    std::string recordPath;
    std::string openPath;
    int32_t newWidth = 800;
    int32_t newHeight = 600;
    bool exitAfterReplay = false;
};

enum class CanvasTool { Paint, Rectangle, Ellipse, Wand };

struct LatencySeries {
    std::string label;
    std::vector<double> ms;      // arrival to the end of the frame that shows it
    std::vector<double> workMs;  // arrival to its pixels in the window's picture
};

class PaintWindow {
public:
    explicit PaintWindow(const Options& options);
    ~PaintWindow();

    // Shows the window and starts the replay if one was asked for. False when
    // the program cannot start (a record file that cannot be written).
    bool start(std::string* error);
    // Applies one event (from the user or a replay). False when it failed;
    // the message is shown and, in a replay, printed.
    bool perform(const Event& e);
    bool finished() const { return finished_; }
    int exitCode() const { return replayErrors_ > 0 ? 2 : 0; }

    // ---- used by the panels (panels.cpp) ----
    Document& document() { return doc_; }
    void performVerb(const std::string& verb, const std::vector<std::string>& words = {});
    void setTool(CanvasTool tool) { tool_ = tool; }
    CanvasTool tool() const { return tool_; }
    GtkWindow* window() { return window_; }
    void showMessage(const std::string& text, bool isError);
    void chooseFile(bool forSaving, const char* title, const std::string& verb);
    void askNewSize();
    void showEffectDialog(const std::string& name);
    bool refreshing() const { return refreshing_; }

private:
    friend struct CanvasCallbacks;

    // Building the window.
    GtkWidget* buildCanvas();
    GtkWidget* buildMenuBar();
    void installShortcuts();
    void buildPanels(GtkWidget* box);  // panels.cpp
    void refreshPanels();              // panels.cpp
    void refreshTitle();

    // The view.
    double zoomFactor() const { return static_cast<double>(zoom_) / scale_; }
    int32_t displayedWidth() const;
    int32_t displayedHeight() const;
    void widgetToCanvas(double wx, double wy, double* cx, double* cy) const;
    void ensureSurface(int32_t w, int32_t h);
    void renderCanvasRect(const Rect& r);
    void renderDisplayed(int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1);
    void renderAll();
    void centreView();
    void setZoomLevel(int32_t level, double anchorX, double anchorY);
    void panBy(double dx, double dy);

    // Input.
    void pointerDown(double wx, double wy, double pressure, bool fromPen);
    void pointerMove(double wx, double wy, double pressure);
    void pointerUp(double wx, double wy);
    void penFrom(GtkGesture* g, double* pressure);

    // Replay.
    gboolean replayTick();
    void finishReplay();
    void afterPaint();
    void reportLatency();
    bool performFileVerb(const Event& e, std::string* error);
    bool confirmClose();
    void closeNow();

    Options options_;
    Document doc_;
    EventRecorder recorder_;
    GtkWindow* window_ = nullptr;
    GtkWidget* canvas_ = nullptr;
    GtkWidget* status_ = nullptr;
    GtkWidget* panelsBox_ = nullptr;
    cairo_surface_t* surface_ = nullptr;
    int32_t surfaceW_ = 0, surfaceH_ = 0;
    std::vector<uint8_t> renderScratch_;

    // View: zoom_ > 1 magnifies, scale_ > 1 reduces; never both.
    int32_t zoom_ = 1, scale_ = 1;
    double offX_ = 0, offY_ = 0;  // widget position of the canvas's displayed (0, 0)

    CanvasTool tool_ = CanvasTool::Paint;
    bool painting_ = false;
    bool panning_ = false;
    bool spaceDown_ = false;
    bool penActive_ = false;
    double dragStartX_ = 0, dragStartY_ = 0;  // canvas coordinates of a selection drag
    double dragNowX_ = 0, dragNowY_ = 0;
    bool selecting_ = false;
    double panLastX_ = 0, panLastY_ = 0;

    // Replay state.
    std::vector<Event> replay_;
    size_t replayNext_ = 0;
    bool replaying_ = false;
    gint64 pauseUntil_ = 0;
    std::string waitFile_;
    std::string pendingMark_;
    bool markDrawn_ = false;
    int replayErrors_ = 0;
    bool finished_ = false;
    bool closing_ = false;

    // Latency of samples from arrival to the frame that shows them.
    std::vector<gint64> pendingSamples_;
    bool samplesDrawn_ = false;
    std::vector<LatencySeries> latency_;

    bool refreshing_ = false;
    bool viewPlaced_ = false;
    guint tickId_ = 0;
    gulong afterPaintId_ = 0;
};

}  // namespace paint
