// The paint program's window: canvas, view, input, events and replay (see
// paint_window.h). The side panels are built in panels.cpp.
#include "paint_window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace paint {

namespace {

// Largest magnification factor accepted; validZoomLevel allows levels 1 through this value.
constexpr int32_t kMaxZoom = 32;
// Largest reduction factor accepted, written as a negative level: -2 through -16 are valid, while
// -1 and 0 are not.
constexpr int32_t kMaxScale = 16;
// Zoom steps of the wheel: negative numbers reduce by that factor.
constexpr int32_t kZoomSteps[] = {-16, -8, -6, -4, -3, -2, 1, 2, 3, 4, 6, 8, 12, 16, 32};
constexpr uint32_t kOutsideCanvas = 0xFF505050;  // the grey around the picture

// True for the levels the view can show: 1 to kMaxZoom magnifies, -2 to -kMaxScale reduces. A
// "zoom" event outside these ranges, such as "zoom 0" or "zoom -1", is reported as an error.
bool validZoomLevel(int32_t level) { return (level >= 1 && level <= kMaxZoom) || (level <= -2 && level >= -kMaxScale); }

// Returns the next entry of kZoomSteps beyond level in the given direction, even when level itself
// is not in the table. For example, (1, +1) gives 2, (5, +1) gives 6, (5, -1) gives 4 and (1, -1)
// gives -2. Past either end the end entry comes back, so (32, +1) gives 32 and the scroll handler
// then does nothing.
int32_t nextZoomStep(int32_t level, int32_t direction) {
    const int32_t n = static_cast<int32_t>(sizeof kZoomSteps / sizeof kZoomSteps[0]);
    if (direction > 0) {
        for (int32_t i = 0; i < n; ++i)
            if (kZoomSteps[i] > level) return kZoomSteps[i];
        return kZoomSteps[n - 1];
    }
    for (int32_t i = n - 1; i >= 0; --i)
        if (kZoomSteps[i] < level) return kZoomSteps[i];
    return kZoomSteps[0];
}

// These verbs steer the replay itself and are never written by the recorder, so a recording of a
// replayed session holds only the edits.
bool isReplayControl(const std::string& verb) {
    return verb == "mark" || verb == "wait-file" || verb == "pause" || verb == "latency-label";
}

// A stroke sample is what the replay spreads out one a frame, like a pen.
bool isSample(const std::string& verb) { return verb == "down" || verb == "move"; }

// Polled once a frame by replayTick while a "wait-file" event holds the replay.
bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The vector is taken by value, so sorting never reorders the caller's series. The index is
// rounded to the nearest rank. With 20 values, p = 0.95 gives 0.95 * 19 + 0.5 = 18.55, so v[18]; p
// = 1.0 gives the last value, the maximum.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5));
    return v[i];
}

}  // namespace

// GTK signal handlers in one place; each forwards to the window.
struct CanvasCallbacks {
    // Copies the prepared surface to the widget, then draws the selection being dragged on top.
    // Finally it notes whether this frame carries pending samples or a mark, for afterPaint.
    static void draw(GtkDrawingArea*, cairo_t* cr, int w, int h, gpointer self) {
        auto* pw = static_cast<PaintWindow*>(self);
        // The surface is resized here too, so the copy below always matches the allocated size
        // even if a draw arrives before the resize signal.
        pw->ensureSurface(w, h);
        cairo_set_source_surface(cr, pw->surface_, 0, 0);
        cairo_paint(cr);
        if (pw->selecting_) {
            // The selection being dragged, as a dashed outline.
            double x0, y0, x1, y1;
            // Canvas coordinates are turned back into widget coordinates with the same offset and
            // factor that widgetToCanvas divides by.
            const double f = pw->zoomFactor();
            x0 = pw->offX_ + pw->dragStartX_ * f;
            y0 = pw->offY_ + pw->dragStartY_ * f;
            x1 = pw->offX_ + pw->dragNowX_ * f;
            y1 = pw->offY_ + pw->dragNowY_ * f;
            const double dashes[] = {4.0, 4.0};
            cairo_set_dash(cr, dashes, 2, 0);
            cairo_set_line_width(cr, 1.0);
            cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
            if (pw->tool_ == CanvasTool::Ellipse) {
                cairo_save(cr);
                const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
                // The radii are kept at 0.5 or more so the scale below is never zero, which would
                // leave cairo with a matrix it cannot invert.
                const double rx = std::max(std::fabs(x1 - x0) / 2, 0.5), ry = std::max(std::fabs(y1 - y0) / 2, 0.5);
                cairo_translate(cr, cx, cy);
                cairo_scale(cr, rx, ry);
                cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                // The transform is restored before stroking, so the dashes and the 1.0 line width
                // are not stretched by the ellipse's scale. The path was already fixed in device
                // space.
                cairo_restore(cr);
            } else {
                // Offsetting by half a pixel puts a one-pixel line on pixel centres, so the
                // outline stays one pixel wide instead of blurring across two.
                cairo_rectangle(cr, std::min(x0, x1) + 0.5, std::min(y0, y1) + 0.5, std::fabs(x1 - x0),
                                std::fabs(y1 - y0));
            }
            cairo_stroke(cr);
        }
        // Pending samples or a mark that exist when this frame is drawn are counted as on screen
        // once the frame clock's after-paint fires.
        if (!pw->pendingSamples_.empty()) pw->samplesDrawn_ = true;
        if (!pw->pendingMark_.empty()) pw->markDrawn_ = true;
    }

    static void resized(GtkDrawingArea*, int w, int h, gpointer self) {
        auto* pw = static_cast<PaintWindow*>(self);
        pw->ensureSurface(w, h);
        // The first real size places the picture in the middle.
        if (!pw->viewPlaced_ && w > 1 && h > 1) {
            pw->viewPlaced_ = true;
            pw->centreView();
        }
    }

    static void afterPaint(GdkFrameClock*, gpointer self) { static_cast<PaintWindow*>(self)->afterPaint(); }

    static gboolean tick(GtkWidget*, GdkFrameClock*, gpointer self) {
        return static_cast<PaintWindow*>(self)->replayTick();
    }

    static void realized(GtkWidget* w, gpointer self) {
        auto* pw = static_cast<PaintWindow*>(self);
        // The frame clock exists only once the widget is realized. The id check keeps a second
        // realize from connecting afterPaint twice.
        GdkFrameClock* clock = gtk_widget_get_frame_clock(w);
        if (clock && !pw->afterPaintId_)
            pw->afterPaintId_ = g_signal_connect(clock, "after-paint", G_CALLBACK(afterPaint), pw);
    }

    // Button 1: paint or select (or pan while space is held); button 2: pan.
    static void dragBegin(GtkGestureDrag* g, double x, double y, gpointer self) {
        auto* pw = static_cast<PaintWindow*>(self);
        GdkDevice* device = gtk_gesture_get_device(GTK_GESTURE(g));
        // Pen input is handled by the stylus gesture. Returning here, together with the penActive_
        // checks in dragUpdate and dragEnd, keeps one pen stroke from being painted twice.
        if (device && gdk_device_get_source(device) == GDK_SOURCE_PEN) return;  // the stylus gesture has it
        const guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(g));
        // A middle button or a held space bar pans. The start point is kept so each update can
        // send only the distance moved since the last one.
        if (button == 2 || pw->spaceDown_) {
            pw->panning_ = true;
            pw->panLastX_ = x;
            pw->panLastY_ = y;
            return;
        }
        // Other buttons, such as button 3, start nothing.
        if (button == 1) pw->pointerDown(x, y, 1.0, false);
    }

    static void dragUpdate(GtkGestureDrag* g, double dx, double dy, gpointer self) {
        auto* pw = static_cast<PaintWindow*>(self);
        double sx = 0, sy = 0;
        gtk_gesture_drag_get_start_point(g, &sx, &sy);
        if (pw->panning_) {
            // The drag signal gives offsets from the start point. Each "pan" event carries only
            // the change since the last update, so a replay reproduces it. For example, a start at
            // 100 with offsets 5 then 12 records pan 5, then pan 7.
            const double x = sx + dx, y = sy + dy;
            pw->performVerb("pan", {formatNumber(x - pw->panLastX_), formatNumber(y - pw->panLastY_)});
            pw->panLastX_ = x;
            pw->panLastY_ = y;
            return;
        }
        if (!pw->penActive_) pw->pointerMove(sx + dx, sy + dy, 1.0);
    }

    static void dragEnd(GtkGestureDrag* g, double dx, double dy, gpointer self) {
        auto* pw = static_cast<PaintWindow*>(self);
        double sx = 0, sy = 0;
        gtk_gesture_drag_get_start_point(g, &sx, &sy);
        if (pw->panning_) {
            pw->panning_ = false;
            return;
        }
        if (!pw->penActive_) pw->pointerUp(sx + dx, sy + dy);
    }

    static void stylusDown(GtkGestureStylus* g, double x, double y, gpointer self) {
        auto* pw = static_cast<PaintWindow*>(self);
        double p = 1.0;
        // A pen with no pressure axis paints at 1.0; penFrom falls back to that.
        pw->penFrom(GTK_GESTURE(g), &p);
        pw->penActive_ = true;
        pw->pointerDown(x, y, p, true);
    }

    static void stylusMotion(GtkGestureStylus* g, double x, double y, gpointer self) {
        auto* pw = static_cast<PaintWindow*>(self);
        if (!pw->penActive_) return;
        double p = 1.0;
        pw->penFrom(GTK_GESTURE(g), &p);
        pw->pointerMove(x, y, p);
    }

    static void stylusUp(GtkGestureStylus*, double x, double y, gpointer self) {
        auto* pw = static_cast<PaintWindow*>(self);
        if (!pw->penActive_) return;
        pw->penActive_ = false;
        pw->pointerUp(x, y);
    }

    static gboolean scroll(GtkEventControllerScroll* c, double, double dy, gpointer self) {
        auto* pw = static_cast<PaintWindow*>(self);
        // Without a current event the zoom is anchored at the middle of the surface.
        double x = pw->surfaceW_ / 2.0, y = pw->surfaceH_ / 2.0;
        GdkEvent* ev = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(c));
        if (ev) gdk_event_get_position(ev, &x, &y);
        // Only one of zoom_ and scale_ exceeds 1 at a time, so this gives the signed level: 4 for
        // zoom 4, -3 for scale 3, 1 at actual size.
        const int32_t level = pw->zoom_ > 1 ? pw->zoom_ : (pw->scale_ > 1 ? -pw->scale_ : 1);
        // Scrolling up (negative dy) steps to a larger level, and scrolling down steps to a
        // smaller one.
        const int32_t next = nextZoomStep(level, dy < 0 ? 1 : -1);
        // The step goes through performVerb so it is recorded with its anchor, and a replay zooms
        // about the same widget point.
        if (next != level) pw->performVerb("zoom", {std::to_string(next), formatNumber(x), formatNumber(y)});
        return TRUE;
    }

    static gboolean keyPressed(GtkEventControllerKey*, guint key, guint, GdkModifierType, gpointer self) {
        // Only the space bar is tracked, for panning with button 1. Returning FALSE lets the key
        // go on to the shortcuts and other handlers.
        if (key == GDK_KEY_space) static_cast<PaintWindow*>(self)->spaceDown_ = true;
        return FALSE;
    }

    static void keyReleased(GtkEventControllerKey*, guint key, guint, GdkModifierType, gpointer self) {
        if (key == GDK_KEY_space) static_cast<PaintWindow*>(self)->spaceDown_ = false;
    }

    static gboolean closeRequest(GtkWindow*, gpointer self) {
        auto* pw = static_cast<PaintWindow*>(self);
        // TRUE stops GTK from closing the window while the unsaved-changes dialog is asked.
        return pw->confirmClose() ? FALSE : TRUE;
    }

    // Setting finished_ ends the main loop in main, which then destroys this object.
    static void destroyed(GtkWidget*, gpointer self) { static_cast<PaintWindow*>(self)->finished_ = true; }
};

PaintWindow::PaintWindow(const Options& options) : options_(options) {}

PaintWindow::~PaintWindow() {
    if (surface_) cairo_surface_destroy(surface_);
}

bool PaintWindow::start(std::string* error) {
    // The recorder is opened before anything else, so every event from the first one is written.
    // The replay file is read whole before the window exists, so a bad file fails start without
    // showing a window.
    if (!options_.recordPath.empty() && !recorder_.open(options_.recordPath, error)) return false;
    if (!options_.replayPath.empty()) {
        if (!readEvents(options_.replayPath, &replay_, error)) return false;
        replaying_ = true;
    }

    // Before any picture exists: finding the effects uses a scratch picture.
    Document::effectNames();
    // The menu bar is built first because buildMenuBar inserts its action group on window_.
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window_, 1100, 760);
    GtkWidget* outer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(outer), buildMenuBar());
    GtkWidget* middle = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    GtkWidget* canvas = buildCanvas();
    gtk_widget_set_hexpand(canvas, TRUE);
    gtk_widget_set_vexpand(canvas, TRUE);
    gtk_box_append(GTK_BOX(middle), canvas);
    panelsBox_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_widget_set_size_request(panelsBox_, 240, -1);
    GtkWidget* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), panelsBox_);
    gtk_scrolled_window_set_min_content_width(GTK_SCROLLED_WINDOW(scroller), 280);
    gtk_widget_set_hexpand(scroller, FALSE);
    gtk_box_append(GTK_BOX(middle), scroller);
    gtk_box_append(GTK_BOX(outer), middle);
    status_ = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(status_), 0);
    gtk_widget_set_margin_start(status_, 6);
    gtk_box_append(GTK_BOX(outer), status_);
    gtk_window_set_child(window_, outer);
    installShortcuts();
    g_signal_connect(window_, "close-request", G_CALLBACK(CanvasCallbacks::closeRequest), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(CanvasCallbacks::destroyed), this);

    std::string why;
    bool ok = false;
    if (!options_.openPath.empty()) {
        // When a picture cannot be opened, the error is shown and a new picture of the --new size
        // is made instead. Only a failing create makes start fail.
        ok = doc_.open(options_.openPath, &why);
        if (!ok) showMessage(why, true);
    }
    if (!ok && !doc_.create(options_.newWidth, options_.newHeight, &why)) {
        *error = why;
        return false;
    }
    // The panels are built only after a document exists, since they reflect its layers.
    buildPanels(panelsBox_);
    refreshPanels();
    refreshTitle();
    gtk_window_present(window_);
    // The surface size may still be unknown here; the resize handler centres again on the first
    // real size.
    centreView();
    // The tick callback runs once a frame on the canvas and drives replayTick until it returns
    // G_SOURCE_REMOVE.
    if (replaying_) tickId_ = gtk_widget_add_tick_callback(canvas_, CanvasCallbacks::tick, this, nullptr);
    return true;
}

// ---- Building -----------------------------------------------------------------

GtkWidget* PaintWindow::buildCanvas() {
    canvas_ = gtk_drawing_area_new();
    gtk_widget_set_focusable(canvas_, TRUE);
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(canvas_), CanvasCallbacks::draw, this, nullptr);
    g_signal_connect(canvas_, "resize", G_CALLBACK(CanvasCallbacks::resized), this);
    g_signal_connect(canvas_, "realize", G_CALLBACK(CanvasCallbacks::realized), this);

    GtkGesture* drag = gtk_gesture_drag_new();
    // Button 0 lets the gesture take every mouse button; dragBegin sorts them into paint, select
    // and pan.
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(drag), 0);  // any button
    g_signal_connect(drag, "drag-begin", G_CALLBACK(CanvasCallbacks::dragBegin), this);
    g_signal_connect(drag, "drag-update", G_CALLBACK(CanvasCallbacks::dragUpdate), this);
    g_signal_connect(drag, "drag-end", G_CALLBACK(CanvasCallbacks::dragEnd), this);
    gtk_widget_add_controller(canvas_, GTK_EVENT_CONTROLLER(drag));

    GtkGesture* stylus = gtk_gesture_stylus_new();
    g_signal_connect(stylus, "down", G_CALLBACK(CanvasCallbacks::stylusDown), this);
    g_signal_connect(stylus, "motion", G_CALLBACK(CanvasCallbacks::stylusMotion), this);
    g_signal_connect(stylus, "up", G_CALLBACK(CanvasCallbacks::stylusUp), this);
    gtk_widget_add_controller(canvas_, GTK_EVENT_CONTROLLER(stylus));

    // Only vertical scrolling is listened to; it zooms rather than scrolls.
    GtkEventController* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_VERTICAL);
    g_signal_connect(scroll, "scroll", G_CALLBACK(CanvasCallbacks::scroll), this);
    gtk_widget_add_controller(canvas_, scroll);
    return canvas_;
}

namespace {

struct MenuAction {
    const char* name;
    const char* verb;  // a verb performed directly, or null for a handler below
};

// Edits are sent through performVerb so they are recorded like canvas input. New, open, save-as
// and export first ask the user through a dialog.
void onAction(GSimpleAction* action, GVariant*, gpointer self) {
    auto* pw = static_cast<PaintWindow*>(self);
    const std::string name = g_action_get_name(G_ACTION(action));
    if (name == "new") pw->askNewSize();
    else if (name == "open") pw->chooseFile(false, "Open picture", "open");
    else if (name == "save-as") pw->chooseFile(true, "Save picture as", "save");
    else if (name == "export") pw->chooseFile(true, "Export page", "export");
    else if (name == "quit") pw->performVerb("close");
    else if (name == "undo") pw->performVerb("undo");
    else if (name == "redo") pw->performVerb("redo");
    else if (name == "zoom-in") pw->performVerb("zoom-step", {"1"});
    else if (name == "zoom-out") pw->performVerb("zoom-step", {"-1"});
    else if (name == "zoom-1") pw->performVerb("zoom", {"1"});
}

void onEffect(GSimpleAction*, GVariant* parameter, gpointer self) {
    // The parameter is the effect name that buildMenuBar attached to the menu item as its target.
    static_cast<PaintWindow*>(self)->showEffectDialog(g_variant_get_string(parameter, nullptr));
}

}  // namespace

GtkWidget* PaintWindow::buildMenuBar() {
    GSimpleActionGroup* group = g_simple_action_group_new();
    const char* names[] = {"new", "open", "save-as", "export", "quit", "undo", "redo", "zoom-in", "zoom-out", "zoom-1"};
    for (const char* n : names) {
        GSimpleAction* a = g_simple_action_new(n, nullptr);
        g_signal_connect(a, "activate", G_CALLBACK(onAction), this);
        g_action_map_add_action(G_ACTION_MAP(group), G_ACTION(a));
        // The action map keeps its own reference, so the local one is dropped right away.
        g_object_unref(a);
    }
    GSimpleAction* effect = g_simple_action_new("effect", G_VARIANT_TYPE_STRING);
    g_signal_connect(effect, "activate", G_CALLBACK(onEffect), this);
    g_action_map_add_action(G_ACTION_MAP(group), G_ACTION(effect));
    g_object_unref(effect);
    gtk_widget_insert_action_group(GTK_WIDGET(window_), "paint", G_ACTION_GROUP(group));
    g_object_unref(group);

    GMenu* bar = g_menu_new();
    GMenu* file = g_menu_new();
    g_menu_append(file, "New…", "paint.new");
    g_menu_append(file, "Open…", "paint.open");
    g_menu_append(file, "Save As…", "paint.save-as");
    g_menu_append(file, "Export Page…", "paint.export");
    g_menu_append(file, "Quit", "paint.quit");
    g_menu_append_submenu(bar, "File", G_MENU_MODEL(file));
    GMenu* edit = g_menu_new();
    g_menu_append(edit, "Undo", "paint.undo");
    g_menu_append(edit, "Redo", "paint.redo");
    g_menu_append_submenu(bar, "Edit", G_MENU_MODEL(edit));
    GMenu* view = g_menu_new();
    g_menu_append(view, "Zoom In", "paint.zoom-in");
    g_menu_append(view, "Zoom Out", "paint.zoom-out");
    g_menu_append(view, "Actual Size", "paint.zoom-1");
    g_menu_append_submenu(bar, "View", G_MENU_MODEL(view));
    GMenu* effects = g_menu_new();
    // The Effects menu lists only what Document::effectNames() reports for the loaded engine.
    const std::vector<std::string> names2 = Document::effectNames();
    if (names2.empty()) {
        g_menu_append(effects, "No effects in this engine", "paint.none");  // no such action: shown greyed out
    }
    for (const std::string& n : names2) {
        GMenuItem* item = g_menu_item_new(n.c_str(), nullptr);
        // Every item shares the one "paint.effect" action and tells onEffect which effect to show
        // through its string target.
        g_menu_item_set_action_and_target_value(item, "paint.effect", g_variant_new_string(n.c_str()));
        g_menu_append_item(effects, item);
        g_object_unref(item);
    }
    g_menu_append_submenu(bar, "Effects", G_MENU_MODEL(effects));
    GtkWidget* menubar = gtk_popover_menu_bar_new_from_model(G_MENU_MODEL(bar));
    g_object_unref(file);
    g_object_unref(edit);
    g_object_unref(view);
    g_object_unref(effects);
    g_object_unref(bar);
    return menubar;
}

void PaintWindow::installShortcuts() {
    GtkEventController* shortcuts = gtk_shortcut_controller_new();
    // Global scope makes the shortcuts work whichever widget inside the window has focus.
    gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(shortcuts), GTK_SHORTCUT_SCOPE_GLOBAL);
    const struct {
        const char* trigger;
        const char* action;
    } keys[] = {{"<Control>z", "paint.undo"},      {"<Control><Shift>z", "paint.redo"}, {"<Control>s", "paint.save-as"},
                {"<Control>o", "paint.open"},      {"<Control>n", "paint.new"},        {"<Control>q", "paint.quit"},
                {"<Control>plus", "paint.zoom-in"}, {"<Control>minus", "paint.zoom-out"}, {"<Control>0", "paint.zoom-1"}};
    for (const auto& k : keys) {
        gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(shortcuts),
                                             gtk_shortcut_new(gtk_shortcut_trigger_parse_string(k.trigger),
                                                              gtk_named_action_new(k.action)));
    }
    gtk_widget_add_controller(GTK_WIDGET(window_), shortcuts);
    // A separate key controller tracks the space bar for panning; the shortcuts above do not see
    // key releases.
    GtkEventController* keysController = gtk_event_controller_key_new();
    g_signal_connect(keysController, "key-pressed", G_CALLBACK(CanvasCallbacks::keyPressed), this);
    g_signal_connect(keysController, "key-released", G_CALLBACK(CanvasCallbacks::keyReleased), this);
    gtk_widget_add_controller(GTK_WIDGET(window_), keysController);
}

void PaintWindow::refreshTitle() {
    // Only the last path component is shown, with "*" in front while the picture has unsaved
    // changes. For example, a modified "/tmp/cat.png" gives "*cat.png - morvane-paint".
    std::string name = doc_.path().empty() ? "Untitled" : doc_.path();
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const std::string title = (doc_.modified() ? "*" : "") + name + " - morvane-paint";
    gtk_window_set_title(window_, title.c_str());
}

void PaintWindow::showMessage(const std::string& text, bool isError) {
    if (status_) gtk_label_set_text(GTK_LABEL(status_), text.c_str());
    // During a replay, errors also go to stderr, so an unattended run leaves a record of them.
    if (isError && replaying_) std::fprintf(stderr, "morvane-paint: %s\n", text.c_str());
}

// ---- The view -----------------------------------------------------------------

int32_t PaintWindow::displayedWidth() const { return zoom_ > 1 ? doc_.width() * zoom_ : doc_.width() / scale_; }
// Reduction truncates: a picture 1000 pixels high at scale 3 shows 333 rows.
int32_t PaintWindow::displayedHeight() const { return zoom_ > 1 ? doc_.height() * zoom_ : doc_.height() / scale_; }

// This is the inverse of the mapping in the draw callback: subtract the view offset, then divide
// by the zoom factor.
void PaintWindow::widgetToCanvas(double wx, double wy, double* cx, double* cy) const {
    const double f = zoomFactor();
    *cx = (wx - offX_) / f;
    *cy = (wy - offY_) / f;
}

void PaintWindow::ensureSurface(int32_t w, int32_t h) {
    // A window squeezed to nothing still gets a one-pixel surface, so
    // drawing and rendering never see a zero size.
    w = std::max(w, 1);
    h = std::max(h, 1);
    // The surface is replaced only when the size changes. A new surface starts blank, so it is
    // fully rendered at once.
    if (surface_ && w == surfaceW_ && h == surfaceH_) return;
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    surfaceW_ = w;
    surfaceH_ = h;
    renderAll();
}

// Repaints the whole surface: everything becomes kOutsideCanvas, then the picture is rendered over
// it at the current offset.
void PaintWindow::renderAll() {
    if (!surface_) return;
    // Cairo needs a flush before its pixels are written directly and a mark_dirty afterwards, or
    // it may keep stale cached data.
    cairo_surface_flush(surface_);
    uint8_t* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    for (int32_t y = 0; y < surfaceH_; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        std::fill(row, row + surfaceW_, kOutsideCanvas);
    }
    cairo_surface_mark_dirty(surface_);
    renderDisplayed(0, 0, displayedWidth(), displayedHeight());
    if (canvas_) gtk_widget_queue_draw(canvas_);
}

// Turns a changed canvas rectangle into displayed pixels, rounding outward when reduced so a
// partly covered display pixel is redrawn. For example, at scale 3 the canvas columns 4 and 5 give
// display columns [1, 2).
void PaintWindow::renderCanvasRect(const Rect& r) {
    if (r.empty() || !surface_) return;
    int32_t dx0, dy0, dx1, dy1;
    if (zoom_ > 1) {
        dx0 = r.x * zoom_;
        dy0 = r.y * zoom_;
        dx1 = (r.x + r.w) * zoom_;
        dy1 = (r.y + r.h) * zoom_;
    } else {
        dx0 = r.x / scale_;
        dy0 = r.y / scale_;
        dx1 = (r.x + r.w + scale_ - 1) / scale_;
        dy1 = (r.y + r.h + scale_ - 1) / scale_;
    }
    renderDisplayed(dx0, dy0, dx1, dy1);
    gtk_widget_queue_draw(canvas_);
}

// Renders displayed pixels [dx0, dx1) x [dy0, dy1) of the picture (in the
// coordinates of the whole displayed picture) into the surface. The engine
// renders whole canvas pixels, so a magnified region is widened to canvas
// pixel edges and cut back when copied; a reduced region starts on a canvas
// column that is a multiple of the scale, which is where a render of the
// whole picture samples too.
void PaintWindow::renderDisplayed(int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1) {
    if (!surface_ || !doc_.valid()) return;
    // Offsets are whole numbers, since every place that sets them floors them, so the floor here
    // is only a conversion.
    const int32_t ox = static_cast<int32_t>(std::floor(offX_)), oy = static_cast<int32_t>(std::floor(offY_));
    // The displayed range is clipped to the picture and to the surface. For example, with offX_ =
    // -50 the first visible displayed column is 50.
    dx0 = std::max({dx0, 0, -ox});
    dy0 = std::max({dy0, 0, -oy});
    dx1 = std::min({dx1, displayedWidth(), surfaceW_ - ox});
    dy1 = std::min({dy1, displayedHeight(), surfaceH_ - oy});
    if (dx1 <= dx0 || dy1 <= dy0) return;

    int32_t cx0, cy0, cw, ch, cols, rows, skipX, skipY;
    if (zoom_ > 1) {
        // Example at zoom 4 with displayed columns [10, 23): canvas columns 2 to 5 are rendered
        // (cx0 = 2, cw = 4), 16 columns wide. Copying then skips 2 columns and takes 13.
        cx0 = dx0 / zoom_;
        cy0 = dy0 / zoom_;
        cw = (dx1 + zoom_ - 1) / zoom_ - cx0;
        ch = (dy1 + zoom_ - 1) / zoom_ - cy0;
        cols = cw * zoom_;
        rows = ch * zoom_;
        skipX = dx0 - cx0 * zoom_;
        skipY = dy0 - cy0 * zoom_;
        MRV_SetScale(zoom_, 1.0f);
    } else {
        // A reduced region starts on canvas column dx0 * scale_. Its canvas width is cut at the
        // picture's right and bottom edges, so the engine is never asked for pixels past them.
        cx0 = dx0 * scale_;
        cy0 = dy0 * scale_;
        cols = dx1 - dx0;
        rows = dy1 - dy0;
        cw = std::min(cols * scale_, doc_.width() - cx0);
        ch = std::min(rows * scale_, doc_.height() - cy0);
        skipX = skipY = 0;
        MRV_SetScale(1, static_cast<float>(scale_));
    }
    const size_t bytes = static_cast<size_t>(cols) * rows * 3;
    if (renderScratch_.size() < bytes) renderScratch_.resize(bytes);
    // Any byte MRV_Render leaves unwritten stays 0x50 in all three channels, which the copy below
    // turns into the same colour as kOutsideCanvas.
    std::fill_n(renderScratch_.begin(), bytes, uint8_t{0x50});
    // The view size and scale are set before each render, because each call renders a region of a
    // different size.
    MRV_SetViewSize(cols, rows);
    MRV_Render(renderScratch_.data(), cols * 3, cx0, cy0, cw, ch);

    cairo_surface_flush(surface_);
    uint8_t* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    const int32_t outW = dx1 - dx0;
    for (int32_t j = 0; j < dy1 - dy0; ++j) {
        // Each scratch pixel is 3 bytes. The third byte goes to cairo's red bits, the second to
        // green and the first to blue; the top byte is unused in CAIRO_FORMAT_RGB24.
        const uint8_t* src = renderScratch_.data() + (static_cast<size_t>(j + skipY) * cols + skipX) * 3;
        auto* dst = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(oy + dy0 + j) * stride) + (ox + dx0);
        for (int32_t i = 0; i < outW; ++i, src += 3)
            dst[i] = 0xFF000000u | (uint32_t{src[2]} << 16) | (uint32_t{src[1]} << 8) | src[0];
    }
    // Only the copied rectangle is marked dirty, so cairo reloads just that part.
    cairo_surface_mark_dirty_rectangle(surface_, ox + dx0, oy + dy0, outW, dy1 - dy0);
}

void PaintWindow::centreView() {
    // Example: a surface 1000 wide with a picture displayed 400 wide gives offX_ = 300. A picture
    // wider than the surface starts at its left or top edge instead.
    offX_ = std::floor((surfaceW_ - displayedWidth()) / 2.0);
    offY_ = std::floor((surfaceH_ - displayedHeight()) / 2.0);
    if (displayedWidth() > surfaceW_) offX_ = 0;
    if (displayedHeight() > surfaceH_) offY_ = 0;
    renderAll();
}

void PaintWindow::setZoomLevel(int32_t level, double anchorX, double anchorY) {
    double cx, cy;
    // The canvas point under the anchor is found with the old factor before zoom_ and scale_
    // change.
    widgetToCanvas(anchorX, anchorY, &cx, &cy);
    zoom_ = level >= 1 ? level : 1;
    // Positive levels magnify with scale_ = 1; negative levels reduce with zoom_ = 1. This keeps
    // the rule that at most one of the two exceeds 1.
    scale_ = level >= 1 ? 1 : -level;
    // Keep the canvas point under the anchor where it was, on whole pixels.
    offX_ = std::floor(anchorX - cx * zoomFactor());
    offY_ = std::floor(anchorY - cy * zoomFactor());
    renderAll();
}

void PaintWindow::panBy(double dx, double dy) {
    // Offsets are kept whole so renderDisplayed and the draw callback agree on where each pixel
    // lands.
    offX_ = std::floor(offX_ + dx);
    offY_ = std::floor(offY_ + dy);
    renderAll();
}

// ---- Input --------------------------------------------------------------------

void PaintWindow::penFrom(GtkGesture* g, double* pressure) {
    double p = 0;
    // A pen that reports no pressure paints at full size.
    if (gtk_gesture_stylus_get_axis(GTK_GESTURE_STYLUS(g), GDK_AXIS_PRESSURE, &p) && std::isfinite(p))
        *pressure = std::clamp(p, 0.0, 1.0);
    else
        *pressure = 1.0;
}

void PaintWindow::pointerDown(double wx, double wy, double pressure, bool) {
    // Focus goes to the canvas so the key controller sees the space bar.
    gtk_widget_grab_focus(canvas_);
    double cx, cy;
    widgetToCanvas(wx, wy, &cx, &cy);
    if (tool_ == CanvasTool::Paint) {
        painting_ = true;
        performVerb("down", {formatNumber(cx), formatNumber(cy), formatNumber(pressure)});
    } else if (tool_ == CanvasTool::Wand) {
        // The wand works on whole canvas pixels with a fixed tolerance of 10000, the same value
        // perform uses when the word is missing.
        performVerb("select-wand", {std::to_string(static_cast<int32_t>(cx)), std::to_string(static_cast<int32_t>(cy)),
                                    "10000"});
    } else {
        // Rectangle and ellipse selections are only dragged here. Nothing is recorded until
        // pointerUp sends the final corners.
        selecting_ = true;
        dragStartX_ = dragNowX_ = cx;
        dragStartY_ = dragNowY_ = cy;
    }
}

void PaintWindow::pointerMove(double wx, double wy, double pressure) {
    double cx, cy;
    widgetToCanvas(wx, wy, &cx, &cy);
    if (painting_) {
        performVerb("move", {formatNumber(cx), formatNumber(cy), formatNumber(pressure)});
    } else if (selecting_) {
        dragNowX_ = cx;
        dragNowY_ = cy;
        // Only the outline drawn by the draw callback changes, so the picture is not rendered
        // again.
        gtk_widget_queue_draw(canvas_);
    }
}

void PaintWindow::pointerUp(double wx, double wy) {
    if (painting_) {
        painting_ = false;
        performVerb("up");
    } else if (selecting_) {
        selecting_ = false;
        double cx, cy;
        widgetToCanvas(wx, wy, &cx, &cy);
        const char* verb = tool_ == CanvasTool::Ellipse ? "select-ellipse" : "select-rect";
        // The corners are sent in drag order, not sorted, so a drag up and to the left gives the
        // end corner first.
        performVerb(verb, {std::to_string(static_cast<int32_t>(std::floor(dragStartX_))),
                           std::to_string(static_cast<int32_t>(std::floor(dragStartY_))),
                           std::to_string(static_cast<int32_t>(std::floor(cx))),
                           std::to_string(static_cast<int32_t>(std::floor(cy)))});
        gtk_widget_queue_draw(canvas_);
    }
}

// ---- Events -------------------------------------------------------------------

void PaintWindow::performVerb(const std::string& verb, const std::vector<std::string>& words) {
    Event e;
    e.verb = verb;
    e.words = words;
    perform(e);
}

bool PaintWindow::performFileVerb(const Event& e, std::string* error) {
    // Word 0 is read for every verb, but only open, save and export use it as the path; save-layer
    // takes the layer index from word 0 and the path from word 1.
    const std::string& path = e.text(0);
    if (e.verb == "open") {
        if (!doc_.open(path, error)) return false;
        // An opened picture is shown at actual size and centred, whatever its size.
        zoom_ = scale_ = 1;
        centreView();
        return true;
    }
    if (e.verb == "save") return doc_.saveAs(path, error);
    if (e.verb == "export") return doc_.exportPage(path, error);
    if (e.verb == "save-layer") return doc_.saveLayer(e.integer(0, -1), e.text(1), error);
    // Verbs other than the four above return false without setting an error; perform calls this
    // only for those four.
    return false;
}

bool PaintWindow::perform(const Event& e) {
    // Each event is written before it is performed, so a session that dies inside a verb still has
    // that verb on file.
    if (recorder_.active() && !isReplayControl(e.verb)) {
        std::vector<std::string> words;
        for (const std::string& w : e.words) {
            // A word that is empty or holds a blank, tab, quote, '#' or backslash is quoted. An
            // empty word written bare would leave nothing to read back.
            const bool plain = !w.empty() && w.find_first_of(" \t\"#\\") == std::string::npos;
            words.push_back(plain ? w : quoted(w));
        }
        recorder_.write(e.verb, words);
    }
    // The arrival time is taken before the work. It measures both the engine work below and, for
    // samples, the time until the frame that shows them.
    const gint64 arrived = g_get_monotonic_time();
    std::string error;
    bool ok = true;
    Rect changed;
    bool panels = true;
    const std::string& v = e.verb;

    if (v == "down" || v == "move") {
        const double p = e.number(2, 1.0);  // no pressure: full
        // A "down" starts a stroke and a "move" continues it. Each returns the canvas rectangle it
        // changed, which is rendered near the end of perform.
        changed = v == "down" ? doc_.beginStroke(e.number(0), e.number(1), p) : doc_.strokeTo(e.number(0), e.number(1), p);
        panels = v == "down" && false;
        // Each sample's arrival time waits here until afterPaint sees a frame that was drawn after
        // it.
        pendingSamples_.push_back(arrived);
    } else if (v == "up") {
        changed = doc_.endStroke();
    } else if (v == "brush") {
        Brush b = doc_.brush();
        if (!brushKindFromWord(e.text(0), &b.kind)) {
            error = "unknown brush kind \"" + e.text(0) + "\"";
            ok = false;
        } else {
            // Missing words keep the brush's current values. Colours are clamped, so 300 becomes
            // 255 and -5 becomes 0.
            b.size = e.integer(1, b.size);
            b.opacity = e.integer(2, b.opacity);
            b.red = static_cast<uint8_t>(std::clamp(e.integer(3, b.red), 0, 255));
            b.green = static_cast<uint8_t>(std::clamp(e.integer(4, b.green), 0, 255));
            b.blue = static_cast<uint8_t>(std::clamp(e.integer(5, b.blue), 0, 255));
            doc_.setBrush(b);
        }
    } else if (v == "new") {
        // An open stroke is ended first so it is not carried into the new picture.
        if (doc_.inStroke()) doc_.endStroke();
        ok = doc_.create(e.integer(0, 800), e.integer(1, 600), &error);
        // If the failed create left no valid picture, a default 800 by 600 one is made so the
        // window always has a picture. ok stays false, so the failure is still reported.
        if (!ok && !doc_.valid()) doc_.create(800, 600, &error);
        zoom_ = scale_ = 1;
        centreView();
    } else if (v == "open" || v == "save" || v == "export" || v == "save-layer") {
        // A stroke still open is ended and rendered before the file is touched, so a save includes
        // it.
        if (doc_.inStroke()) changed = doc_.endStroke();
        ok = performFileVerb(e, &error);
        if (ok && v == "open") changed = doc_.whole();
    } else if (v == "layer-add") {
        // A missing mode means "Normal" and a missing opacity means 100. Any result above 0 counts
        // as success.
        ok = doc_.addLayer(e.text(0).empty() ? "Normal" : e.text(0), e.integer(1, 100)) > 0;
        if (!ok) error = "no layer could be added";
        changed = doc_.whole();
    } else if (v == "layer-delete") {
        // Without a word the current layer is deleted.
        ok = doc_.deleteLayer(e.words.empty() ? doc_.currentLayer() : e.integer(0, -1));
        if (!ok) error = "that layer cannot be deleted";
        changed = doc_.whole();
    } else if (v == "layer-select") {
        ok = doc_.selectLayer(e.integer(0, -1));
        if (!ok) error = "no layer " + e.text(0);
    } else if (v == "layer-move") {
        // Only "up" moves the layer up; any other word moves it down.
        ok = doc_.moveLayer(e.text(0) == "up" ? 1 : -1);
        changed = doc_.whole();
    } else if (v == "layer-visible") {
        doc_.setLayerVisible(e.integer(0, -1), e.integer(1, 1) != 0);
        changed = doc_.whole();
    } else if (v == "layer-opacity") {
        doc_.setLayerOpacity(e.integer(0, -1), e.integer(1, 100));
        changed = doc_.whole();
    } else if (v == "layer-mode") {
        ok = doc_.setLayerMode(e.integer(0, -1), e.text(1));
        if (!ok) error = "no blend mode \"" + e.text(1) + "\" for layer " + e.text(0);
        changed = doc_.whole();
    } else if (v == "fill") {
        changed = doc_.fillLayer(static_cast<uint8_t>(e.integer(0)), static_cast<uint8_t>(e.integer(1)),
                                 static_cast<uint8_t>(e.integer(2)), static_cast<uint8_t>(e.integer(3, 255)));
    } else if (v == "undo") {
        changed = doc_.undo();
    } else if (v == "redo") {
        changed = doc_.redo();
    } else if (v == "select-rect") {
        changed = doc_.selectRectangle(e.integer(0), e.integer(1), e.integer(2), e.integer(3));
    } else if (v == "select-ellipse") {
        changed = doc_.selectEllipse(e.integer(0), e.integer(1), e.integer(2), e.integer(3));
    } else if (v == "select-wand") {
        changed = doc_.selectWand(e.integer(0), e.integer(1), e.integer(2, 10000));
    } else if (v == "select-invert") {
        changed = doc_.invertSelection();
    } else if (v == "select-clear") {
        changed = doc_.clearSelection();
    } else if (v == "effect") {
        std::array<int32_t, 6> sliders{};
        // Words 1 to 6 are the sliders: a missing one is 500 and each is clamped to 0..1000, so
        // 1500 becomes 1000.
        for (size_t i = 0; i < 6; ++i) sliders[i] = std::clamp(e.integer(i + 1, 500), 0, 1000);
        ok = doc_.applyEffect(e.text(0), sliders, &error);
        changed = doc_.whole();
    } else if (v == "zoom" || v == "zoom-step") {
        const int32_t level = zoom_ > 1 ? zoom_ : (scale_ > 1 ? -scale_ : 1);
        // "zoom N" asks for level N, while "zoom-step D" moves one table step from the current
        // level, up for positive D. The anchor words default to the middle of the surface.
        const int32_t want = v == "zoom" ? e.integer(0, 1) : nextZoomStep(level, e.integer(0, 1));
        if (!validZoomLevel(want)) {
            ok = false;
            error = "no zoom level " + e.text(0);
        } else {
            setZoomLevel(want, e.number(1, surfaceW_ / 2.0), e.number(2, surfaceH_ / 2.0));
        }
        // View verbs leave the document alone, so the panels are not refreshed for them.
        panels = false;
    } else if (v == "pan") {
        panBy(e.number(0), e.number(1));
        panels = false;
    } else if (v == "view-centre") {
        centreView();
        panels = false;
    } else if (v == "window") {
        gtk_window_set_default_size(window_, std::max(e.integer(0, 1), 1), std::max(e.integer(1, 1), 1));
        panels = false;
    } else if (v == "latency-label") {
        // A label starts a new series, and later samples are counted in it until the next label.
        latency_.push_back(LatencySeries{e.text(0), {}, {}});
        panels = false;
    } else if (v == "mark") {
        // The replay holds until afterPaint has written this file for a frame drawn after the
        // mark.
        pendingMark_ = e.text(0);
        markDrawn_ = false;
        gtk_widget_queue_draw(canvas_);
        panels = false;
    } else if (v == "wait-file") {
        waitFile_ = e.text(0);
        panels = false;
    } else if (v == "pause") {
        // The word is in milliseconds and the monotonic clock counts microseconds, so "pause 250"
        // holds for 250000 µs. A negative value holds for no time.
        pauseUntil_ = g_get_monotonic_time() + static_cast<gint64>(std::max(e.integer(0), 0)) * 1000;
        panels = false;
    } else if (v == "close") {
        if (confirmClose()) closeNow();
        // Both close verbs return at once, skipping the rendering and title update below, since
        // the window may already be gone.
        return true;
    } else if (v == "quit") {
        closeNow();
        return true;
    } else {
        ok = false;
        error = "unknown event \"" + v + "\"";
    }

    if (!ok) {
        // Replay errors are counted but do not stop the replay.
        if (replaying_) ++replayErrors_;
        const std::string where = e.line > 0 ? "line " + std::to_string(e.line) + ": " : "";
        showMessage(where + error, true);
    }
    if (!changed.empty()) renderCanvasRect(changed);
    if (isSample(v)) {
        if (latency_.empty()) latency_.push_back(LatencySeries{"strokes", {}, {}});
        // Engine work runs from arrival until after the changed area has been rendered into the
        // surface, and is recorded for every sample.
        latency_.back().workMs.push_back((g_get_monotonic_time() - arrived) / 1000.0);
    }
    // Samples skip the panel refresh to keep each pen step short. The title is updated every time
    // because the modified flag may have changed.
    if (panels && !isSample(v)) refreshPanels();
    refreshTitle();
    return ok;
}

// ---- Replay -------------------------------------------------------------------

// Called once a frame while a replay runs: performs events until one stroke
// sample has been given (so samples arrive one a frame, as from a pen), or
// until a pause or a wait holds the replay.
gboolean PaintWindow::replayTick() {
    if (!replaying_) return G_SOURCE_REMOVE;
    // Holds come in this order: a mark waiting for its frame, then a pause, then a waited-for
    // file. A cleared pause is reset to 0 so the test below reads it as off.
    if (!pendingMark_.empty()) return G_SOURCE_CONTINUE;  // waiting for its frame
    if (pauseUntil_ && g_get_monotonic_time() < pauseUntil_) return G_SOURCE_CONTINUE;
    pauseUntil_ = 0;
    if (!waitFile_.empty()) {
        if (!fileExists(waitFile_)) return G_SOURCE_CONTINUE;
        waitFile_.clear();
    }
    while (replayNext_ < replay_.size()) {
        const Event& e = replay_[replayNext_++];
        perform(e);
        // After a close or quit the window is being destroyed, so the callback is removed without
        // reporting the replay as finished.
        if (finished_ || closing_) return G_SOURCE_REMOVE;
        // At most one sample is performed per frame. Any event that sets a hold also stops the
        // loop, so the rest of the events wait for it.
        if (isSample(e.verb) || !pendingMark_.empty() || pauseUntil_ || !waitFile_.empty())
            return G_SOURCE_CONTINUE;
    }
    finishReplay();
    return G_SOURCE_REMOVE;
}

void PaintWindow::finishReplay() {
    // replaying_ is cleared before the report, so closeNow does not print the latency a second
    // time. tickId_ is cleared because the G_SOURCE_REMOVE return drops the callback.
    replaying_ = false;
    tickId_ = 0;
    reportLatency();
    showMessage("Replay finished", false);
    if (options_.exitAfterReplay) closeNow();
}

void PaintWindow::afterPaint() {
    const gint64 now = g_get_monotonic_time();
    if (samplesDrawn_) {
        if (latency_.empty()) latency_.push_back(LatencySeries{"strokes", {}, {}});
        // Every sample waiting since before the drawn frame gets its arrival-to-after-paint time
        // in the current series.
        for (gint64 t : pendingSamples_) latency_.back().ms.push_back((now - t) / 1000.0);
        pendingSamples_.clear();
        samplesDrawn_ = false;
    }
    if (markDrawn_ && !pendingMark_.empty()) {
        // Tells a waiting test where the canvas is on the window and which
        // canvas pixel its top-left corner shows.
        graphene_point_t in = GRAPHENE_POINT_INIT(0, 0), out;
        GtkNative* native = gtk_widget_get_native(canvas_);
        double sx = 0, sy = 0;
        // The canvas origin is taken in the native window's coordinates, then shifted by the
        // surface transform, so the reported position is on the window surface.
        if (native) gtk_native_get_surface_transform(native, &sx, &sy);
        if (!gtk_widget_compute_point(canvas_, GTK_WIDGET(native ? GTK_WIDGET(native) : canvas_), &in, &out))
            out = in;
        std::ofstream f(pendingMark_ + ".tmp");
        f << "canvas " << static_cast<int>(out.x + sx) << " " << static_cast<int>(out.y + sy) << " " << surfaceW_ << " "
          << surfaceH_ << "\n"
          << "view " << offX_ << " " << offY_ << " " << zoom_ << " " << scale_ << "\n"
          << "layer " << doc_.currentLayer() << "\n";
        f.close();
        // The file is written under a temporary name and renamed, so a test that sees the name
        // finds the whole content. Clearing pendingMark_ lets replayTick go on.
        std::rename((pendingMark_ + ".tmp").c_str(), pendingMark_.c_str());
        pendingMark_.clear();
        markDrawn_ = false;
    }
}

void PaintWindow::reportLatency() {
    for (const LatencySeries& s : latency_) {
        // Series with no on-screen samples are not printed. Work figures come from workMs, which
        // may hold more samples than ms when the last ones were never drawn.
        if (s.ms.empty()) continue;
        std::printf(
            "latency %s: %zu samples; to screen: median %.2f ms, p95 %.2f ms, max %.2f ms; "
            "engine work (dabs and render into the window's picture): median %.2f ms, p95 %.2f ms\n",
            s.label.c_str(), s.ms.size(), percentile(s.ms, 0.5), percentile(s.ms, 0.95), percentile(s.ms, 1.0),
            percentile(s.workMs, 0.5), percentile(s.workMs, 0.95));
    }
    // The flush makes the report reach a pipe before the window closes and the program exits.
    std::fflush(stdout);
}

// ---- Closing ------------------------------------------------------------------

namespace {

struct CloseAnswer {
    PaintWindow* window;
};

void onCloseAnswer(GtkDialog* dialog, int response, gpointer self) {
    auto* pw = static_cast<PaintWindow*>(self);
    // The dialog is destroyed before acting. "Cancel" or closing the dialog leaves the window
    // open.
    gtk_window_destroy(GTK_WINDOW(dialog));
    if (response == GTK_RESPONSE_REJECT) {
        // "quit" closes without asking again, unlike "close".
        pw->performVerb("quit");
    } else if (response == GTK_RESPONSE_ACCEPT) {
        pw->chooseFile(true, "Save picture as", "save-and-close");
    }
}

}  // namespace

// True when the window may close now; with unsaved changes it asks first
// and closes later if the answer is to discard them or the save succeeds.
bool PaintWindow::confirmClose() {
    // While closing, or with nothing unsaved, the window may close at once. The closing_ check
    // lets the close that follows closeNow through.
    if (closing_ || !doc_.modified()) return true;
    GtkWidget* dialog = gtk_message_dialog_new(window_, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                               "Save changes to the picture before closing?");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Close without saving", GTK_RESPONSE_REJECT, "Cancel",
                           GTK_RESPONSE_CANCEL, "Save…", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_title(GTK_WINDOW(dialog), "Unsaved changes");
    g_signal_connect(dialog, "response", G_CALLBACK(onCloseAnswer), this);
    gtk_window_present(GTK_WINDOW(dialog));
    // The window stays open for now; onCloseAnswer closes it later when the user discards the
    // changes or chooses to save.
    return false;
}

void PaintWindow::closeNow() {
    // The guard keeps a close reached twice, such as from the replay and from the dialog, from
    // destroying the window twice.
    if (closing_) return;
    closing_ = true;
    if (replaying_) {
        replaying_ = false;
        // A replay cut short still prints what it measured.
        reportLatency();
    }
    // Destroying the window emits "destroy", which sets finished_ and lets main's loop end.
    gtk_window_destroy(window_);
}

}  // namespace paint
