// The side panels of the paint window (brush, layers, history, selection) and
// its dialogs (new picture, file choosers, effect settings). Each control
// turns what the user did into an event for PaintWindow::perform.
#include <algorithm>
#include <array>
#include <string>

#include "paint_window.h"

namespace paint {

namespace {

// Widgets the refresh needs, kept per window.
struct PanelWidgets {
    GtkWidget* kind = nullptr;
    GtkWidget* size = nullptr;
    GtkWidget* opacity = nullptr;
    GtkWidget* colour = nullptr;
    GtkWidget* layerList = nullptr;
    GtkWidget* layerOpacity = nullptr;
    GtkWidget* layerMode = nullptr;
    GtkWidget* historyList = nullptr;
    GtkWidget* undo = nullptr;
    GtkWidget* redo = nullptr;
};

// Returns the PanelWidgets that buildPanels attached to the window under "paint-panels". It
// dereferences the result without a check, so it may only be called once buildPanels has run.
// refreshPanels tests for the key first for this reason.
PanelWidgets& widgetsOf(PaintWindow* pw) {
    return *static_cast<PanelWidgets*>(g_object_get_data(G_OBJECT(pw->window()), "paint-panels"));
}

// Adds a titled frame to box and returns the padded vertical box inside it, so that callers append
// their controls to the section rather than to the frame.
GtkWidget* section(GtkWidget* box, const char* title) {
    GtkWidget* frame = gtk_frame_new(title);
    GtkWidget* inner = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_widget_set_margin_start(inner, 6);
    gtk_widget_set_margin_end(inner, 6);
    gtk_widget_set_margin_top(inner, 4);
    gtk_widget_set_margin_bottom(inner, 6);
    gtk_frame_set_child(GTK_FRAME(frame), inner);
    gtk_box_append(GTK_BOX(box), frame);
    return inner;
}

// Puts a left-aligned label of fixed width 60 and a control that stretches to fill the row on one
// horizontal row. It returns the control, so a call can be assigned straight into a PanelWidgets
// field.
GtkWidget* labelled(GtkWidget* box, const char* text, GtkWidget* control) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
    GtkWidget* label = gtk_label_new(text);
    gtk_widget_set_size_request(label, 60, -1);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_widget_set_hexpand(control, TRUE);
    gtk_box_append(GTK_BOX(row), label);
    gtk_box_append(GTK_BOX(row), control);
    gtk_box_append(GTK_BOX(box), row);
    return control;
}

// Appends a labelled button whose "clicked" signal goes to handler with data, and returns it so
// the caller can keep it for later enabling or disabling.
GtkWidget* button(GtkWidget* box, const char* text, GCallback handler, gpointer data) {
    GtkWidget* b = gtk_button_new_with_label(text);
    g_signal_connect(b, "clicked", handler, data);
    gtk_box_append(GTK_BOX(box), b);
    return b;
}

// ---- Brush ----

void brushChanged(PaintWindow* pw) {
    // refreshPanels sets the controls from the document while refreshing() is true. Returning here
    // keeps those programmatic changes from becoming new "brush" events.
    if (pw->refreshing()) return;
    PanelWidgets& w = widgetsOf(pw);
    GdkRGBA c{};
    gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(w.colour), &c);
    // The selected index is cast straight to BrushKind, so the order of the kinds list in
    // buildPanels must match the enum. The min keeps an out-of-range index inside the enum. With
    // no selection, GTK returns an invalid position, which clamps to the last kind.
    const guint kind = gtk_drop_down_get_selected(GTK_DROP_DOWN(w.kind));
    // Builds one "brush" event from the whole panel: kind word, size, opacity, then red, green and
    // blue as 0–255 integers. Each colour channel is scaled and rounded half up, so 0.5 becomes
    // 0.5*255+0.5 = 128.
    pw->performVerb("brush", {brushKindWord(static_cast<BrushKind>(std::min<guint>(kind, kBrushKindCount - 1))),
                              std::to_string(static_cast<int>(gtk_range_get_value(GTK_RANGE(w.size)))),
                              std::to_string(static_cast<int>(gtk_range_get_value(GTK_RANGE(w.opacity)))),
                              std::to_string(static_cast<int>(c.red * 255 + 0.5)),
                              std::to_string(static_cast<int>(c.green * 255 + 0.5)),
                              std::to_string(static_cast<int>(c.blue * 255 + 0.5))});
}

// All three brush signals lead to the same brushChanged, so any single change re-sends every brush
// setting at once.
void onBrushValue(GtkRange*, gpointer self) { brushChanged(static_cast<PaintWindow*>(self)); }
void onBrushKind(GObject*, GParamSpec*, gpointer self) { brushChanged(static_cast<PaintWindow*>(self)); }
void onBrushColour(GtkColorButton*, gpointer self) { brushChanged(static_cast<PaintWindow*>(self)); }

// ---- Layers ----

void onLayerRow(GtkListBox*, GtkListBoxRow* row, gpointer self) {
    auto* pw = static_cast<PaintWindow*>(self);
    if (pw->refreshing() || !row) return;
    // The slot number is stored on the GtkListBoxRow by refreshPanels, not on the inner box.
    // row-selected passes the list row.
    const int slot = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(row), "slot"));
    // Only a real change becomes an event. Re-selecting the current layer, or the select_row call
    // in refreshPanels, records nothing.
    if (slot != pw->document().currentLayer()) pw->performVerb("layer-select", {std::to_string(slot)});
}

void onLayerVisible(GtkCheckButton* check, gpointer self) {
    auto* pw = static_cast<PaintWindow*>(self);
    if (pw->refreshing()) return;
    const int slot = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(check), "slot"));
    // Sends the check button's new state as "1" or "0" for the slot stored on it by refreshPanels.
    pw->performVerb("layer-visible", {std::to_string(slot), gtk_check_button_get_active(check) ? "1" : "0"});
}

void onLayerOpacity(GtkRange* range, gpointer self) {
    auto* pw = static_cast<PaintWindow*>(self);
    if (pw->refreshing()) return;
    // The layer opacity slider has no slot of its own. It always applies to the document's current
    // layer.
    pw->performVerb("layer-opacity", {std::to_string(pw->document().currentLayer()),
                                      std::to_string(static_cast<int>(gtk_range_get_value(range)))});
}

void onLayerMode(GObject* dropdown, GParamSpec*, gpointer self) {
    auto* pw = static_cast<PaintWindow*>(self);
    if (pw->refreshing()) return;
    const guint i = gtk_drop_down_get_selected(GTK_DROP_DOWN(dropdown));
    const auto& names = blendModeNames();
    // The dropdown lists blendModeNames in the same order, so the index maps straight to a mode
    // name. An index past the end, such as no selection, is ignored.
    if (i < names.size()) pw->performVerb("layer-mode", {std::to_string(pw->document().currentLayer()), names[i]});
}

// A new layer always starts as "Normal" at 100 % opacity.
void onLayerAdd(GtkButton*, gpointer self) { static_cast<PaintWindow*>(self)->performVerb("layer-add", {"Normal", "100"}); }
void onLayerDelete(GtkButton*, gpointer self) { static_cast<PaintWindow*>(self)->performVerb("layer-delete"); }
void onLayerUp(GtkButton*, gpointer self) { static_cast<PaintWindow*>(self)->performVerb("layer-move", {"up"}); }
void onLayerDown(GtkButton*, gpointer self) { static_cast<PaintWindow*>(self)->performVerb("layer-move", {"down"}); }

// ---- History and selection ----

void onUndo(GtkButton*, gpointer self) { static_cast<PaintWindow*>(self)->performVerb("undo"); }
void onRedo(GtkButton*, gpointer self) { static_cast<PaintWindow*>(self)->performVerb("redo"); }
void onInvert(GtkButton*, gpointer self) { static_cast<PaintWindow*>(self)->performVerb("select-invert"); }
// The "Select all" button sends "select-clear".
void onSelectAll(GtkButton*, gpointer self) { static_cast<PaintWindow*>(self)->performVerb("select-clear"); }

void onTool(GtkToggleButton* b, gpointer self) {
    // Toggle buttons in a group emit "toggled" both for the button turning off and for the one
    // turning on. Only the one turning on sets the tool.
    if (!gtk_toggle_button_get_active(b)) return;
    auto* pw = static_cast<PaintWindow*>(self);
    pw->setTool(static_cast<CanvasTool>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(b), "tool"))));
}

}  // namespace

void PaintWindow::buildPanels(GtkWidget* box) {
    // The PanelWidgets belongs to the window. The destroy notify deletes it when the window is
    // finalised or the key is set again.
    auto* w = new PanelWidgets;
    g_object_set_data_full(G_OBJECT(window_), "paint-panels", w, [](gpointer p) { delete static_cast<PanelWidgets*>(p); });

    GtkWidget* brush = section(box, "Brush");
    // The array must end with nullptr for gtk_drop_down_new_from_strings. Its order must match
    // BrushKind, because brushChanged casts the index directly.
    const char* kinds[] = {"Soft round", "Hard round", "Grit on paper", "Picture brush", "Smudge", "Eraser", nullptr};
    w->kind = labelled(brush, "Kind", gtk_drop_down_new_from_strings(kinds));
    w->size = labelled(brush, "Size", gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 1, Document::kBrushMaxSize, 1));
    w->opacity = labelled(brush, "Opacity", gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 1, 100, 1));
    w->colour = labelled(brush, "Colour", gtk_color_button_new());
    gtk_scale_set_draw_value(GTK_SCALE(w->size), TRUE);
    gtk_scale_set_draw_value(GTK_SCALE(w->opacity), TRUE);
    // Handlers are connected before any value is set, so the first refreshPanels goes through
    // them. They stay silent only because of the refreshing() guard.
    g_signal_connect(w->kind, "notify::selected", G_CALLBACK(onBrushKind), this);
    g_signal_connect(w->size, "value-changed", G_CALLBACK(onBrushValue), this);
    g_signal_connect(w->opacity, "value-changed", G_CALLBACK(onBrushValue), this);
    g_signal_connect(w->colour, "color-set", G_CALLBACK(onBrushColour), this);

    GtkWidget* layers = section(box, "Layers");
    w->layerList = gtk_list_box_new();
    gtk_list_box_set_selection_mode(GTK_LIST_BOX(w->layerList), GTK_SELECTION_SINGLE);
    g_signal_connect(w->layerList, "row-selected", G_CALLBACK(onLayerRow), this);
    gtk_box_append(GTK_BOX(layers), w->layerList);
    GtkWidget* layerButtons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    button(layerButtons, "Add", G_CALLBACK(onLayerAdd), this);
    button(layerButtons, "Delete", G_CALLBACK(onLayerDelete), this);
    button(layerButtons, "Up", G_CALLBACK(onLayerUp), this);
    button(layerButtons, "Down", G_CALLBACK(onLayerDown), this);
    gtk_box_append(GTK_BOX(layers), layerButtons);
    w->layerOpacity = labelled(layers, "Opacity", gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1));
    g_signal_connect(w->layerOpacity, "value-changed", G_CALLBACK(onLayerOpacity), this);
    std::vector<const char*> modes;
    // The pointers borrow the strings of blendModeNames(). The trailing nullptr terminates the
    // list for the dropdown.
    for (const std::string& m : blendModeNames()) modes.push_back(m.c_str());
    modes.push_back(nullptr);
    w->layerMode = labelled(layers, "Mode", gtk_drop_down_new_from_strings(modes.data()));
    g_signal_connect(w->layerMode, "notify::selected", G_CALLBACK(onLayerMode), this);

    GtkWidget* history = section(box, "History");
    w->historyList = gtk_list_box_new();
    // History rows are display only. Undo and redo go through the two buttons below.
    gtk_list_box_set_selection_mode(GTK_LIST_BOX(w->historyList), GTK_SELECTION_NONE);
    gtk_box_append(GTK_BOX(history), w->historyList);
    GtkWidget* historyButtons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    w->undo = button(historyButtons, "Undo", G_CALLBACK(onUndo), this);
    w->redo = button(historyButtons, "Redo", G_CALLBACK(onRedo), this);
    gtk_box_append(GTK_BOX(history), historyButtons);

    GtkWidget* selection = section(box, "Selection");
    GtkWidget* tools = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    const struct {
        const char* label;
        CanvasTool tool;
    } toolButtons[] = {{"Paint", CanvasTool::Paint}, {"Rectangle", CanvasTool::Rectangle},
                       {"Ellipse", CanvasTool::Ellipse}, {"Wand", CanvasTool::Wand}};
    GtkWidget* first = nullptr;
    for (const auto& t : toolButtons) {
        GtkWidget* b = gtk_toggle_button_new_with_label(t.label);
        g_object_set_data(G_OBJECT(b), "tool", GINT_TO_POINTER(static_cast<int>(t.tool)));
        // Every button after the first joins the first one's group, so at most one tool is active
        // at a time.
        if (first) gtk_toggle_button_set_group(GTK_TOGGLE_BUTTON(b), GTK_TOGGLE_BUTTON(first));
        else first = b;
        g_signal_connect(b, "toggled", G_CALLBACK(onTool), this);
        gtk_box_append(GTK_BOX(tools), b);
    }
    // Activating the first button fires onTool through the handler just connected, so the tool
    // starts as Paint.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(first), TRUE);
    gtk_box_append(GTK_BOX(selection), tools);
    GtkWidget* selButtons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
    button(selButtons, "Invert", G_CALLBACK(onInvert), this);
    button(selButtons, "Select all", G_CALLBACK(onSelectAll), this);
    gtk_box_append(GTK_BOX(selection), selButtons);
}

void PaintWindow::refreshPanels() {
    // Does nothing if the panels have not been built or the window is gone, because widgetsOf
    // would otherwise dereference a missing entry.
    if (!window_ || !g_object_get_data(G_OBJECT(window_), "paint-panels")) return;
    PanelWidgets& w = widgetsOf(this);
    // Every set_value and set_selected call below emits its widget's signal. While this flag is
    // set, each panel handler that checks refreshing() returns at once.
    refreshing_ = true;

    const Brush& b = doc_.brush();
    gtk_drop_down_set_selected(GTK_DROP_DOWN(w.kind), static_cast<guint>(b.kind));
    gtk_range_set_value(GTK_RANGE(w.size), b.size);
    gtk_range_set_value(GTK_RANGE(w.opacity), b.opacity);
    // Document channels are 0–255 and GdkRGBA uses 0–1, so 128 becomes about 0.502. Alpha is
    // always opaque.
    const GdkRGBA c{b.red / 255.0f, b.green / 255.0f, b.blue / 255.0f, 1.0f};
    gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(w.colour), &c);

    // Layers, top of the stack first.
    while (GtkWidget* child = gtk_widget_get_first_child(w.layerList)) gtk_list_box_remove(GTK_LIST_BOX(w.layerList), child);
    const int current = doc_.currentLayer();
    const auto& layers = doc_.layers();
    // Walks slots 63 down to 1, so the top of the stack comes first and slot 0 is never listed.
    // Unused slots are skipped, which leaves gaps in slot numbers but not in rows.
    for (int slot = 63; slot >= 1; --slot) {
        const LayerInfo& l = layers[slot];
        if (!l.used) continue;
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
        GtkWidget* check = gtk_check_button_new();
        gtk_check_button_set_active(GTK_CHECK_BUTTON(check), l.visible);
        g_object_set_data(G_OBJECT(check), "slot", GINT_TO_POINTER(slot));
        g_signal_connect(check, "toggled", G_CALLBACK(onLayerVisible), this);
        const std::string text = l.name + "  (" + l.mode + ", " + std::to_string(l.opacity) + " %)";
        gtk_box_append(GTK_BOX(row), check);
        gtk_box_append(GTK_BOX(row), gtk_label_new(text.c_str()));
        gtk_list_box_append(GTK_LIST_BOX(w.layerList), row);
        // gtk_list_box_append wraps the box in a GtkListBoxRow. The slot is set on that wrapper,
        // because it is what onLayerRow receives.
        GtkWidget* listRow = gtk_widget_get_parent(row);
        g_object_set_data(G_OBJECT(listRow), "slot", GINT_TO_POINTER(slot));
        if (slot == current) gtk_list_box_select_row(GTK_LIST_BOX(w.layerList), GTK_LIST_BOX_ROW(listRow));
    }
    // The opacity slider and mode dropdown are only updated when the current slot is a used layer
    // in the listed range. Otherwise they keep their previous values.
    if (current >= 1 && current <= 63 && layers[current].used) {
        gtk_range_set_value(GTK_RANGE(w.layerOpacity), layers[current].opacity);
        const auto& names = blendModeNames();
        const auto at = std::find(names.begin(), names.end(), layers[current].mode);
        // A mode name not found in blendModeNames shows as the first entry.
        gtk_drop_down_set_selected(GTK_DROP_DOWN(w.layerMode), at == names.end() ? 0 : static_cast<guint>(at - names.begin()));
    }

    // History, oldest first; undone steps are greyed.
    while (GtkWidget* child = gtk_widget_get_first_child(w.historyList))
        gtk_list_box_remove(GTK_LIST_BOX(w.historyList), child);
    const auto& steps = doc_.history();
    for (size_t i = 0; i < steps.size(); ++i) {
        GtkWidget* label = gtk_label_new(steps[i].c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        // Steps before historyPosition are active and the rest are greyed as undone. With position
        // 3 and five steps, steps 0–2 look normal and 3–4 are greyed.
        gtk_widget_set_sensitive(label, static_cast<int32_t>(i) < doc_.historyPosition());
        gtk_list_box_append(GTK_LIST_BOX(w.historyList), label);
    }
    gtk_widget_set_sensitive(w.undo, doc_.canUndo());
    gtk_widget_set_sensitive(w.redo, doc_.canRedo());
    refreshing_ = false;
}

// ---- Dialogs ------------------------------------------------------------------

namespace {

// Heap-allocated per chooser and passed as signal data. onFileChosen deletes it on whatever
// response comes back.
struct FileRequest {
    PaintWindow* window;
    std::string verb;
};

void onFileChosen(GtkNativeDialog* dialog, int response, gpointer data) {
    auto* req = static_cast<FileRequest*>(data);
    if (response == GTK_RESPONSE_ACCEPT) {
        GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
        char* path = file ? g_file_get_path(file) : nullptr;
        if (path) {
            // "save-and-close" is not sent as a verb. A save event is performed directly because
            // performVerb returns nothing. "quit" follows only if perform reports that the save
            // succeeded.
            if (req->verb == "save-and-close") {
                Event e;
                e.verb = "save";
                e.words = {path};
                if (req->window->perform(e)) req->window->performVerb("quit");
            } else {
                req->window->performVerb(req->verb, {path});
            }
        }
        g_free(path);
        if (file) g_object_unref(file);
    }
    // The native chooser is not a widget that destroys itself. This unref releases the reference
    // from gtk_file_chooser_native_new, whatever the response was.
    g_object_unref(dialog);
    delete req;
}

void onNewSize(GtkDialog* dialog, int response, gpointer self) {
    auto* pw = static_cast<PaintWindow*>(self);
    if (response == GTK_RESPONSE_ACCEPT) {
        // The spin buttons were stored on the dialog by askNewSize under these keys.
        auto* w = GTK_SPIN_BUTTON(g_object_get_data(G_OBJECT(dialog), "width"));
        auto* h = GTK_SPIN_BUTTON(g_object_get_data(G_OBJECT(dialog), "height"));
        pw->performVerb("new", {std::to_string(gtk_spin_button_get_value_as_int(w)),
                                std::to_string(gtk_spin_button_get_value_as_int(h))});
    }
    // The dialog is destroyed for every response, including Cancel and closing the window, but
    // only Create sends "new".
    gtk_window_destroy(GTK_WINDOW(dialog));
}

// State for one open effect dialog, owned by the dialog's response handler. previewed records that
// an effect from Preview is currently applied and must be undone before anything else.
struct EffectDialog {
    PaintWindow* window;
    std::string name;
    std::array<GtkWidget*, 6> sliders{};
    bool previewed = false;
};

// Produces the effect name followed by the six slider values as integers. Untouched sliders give
// {name, "500", "500", "500", "500", "500", "500"}.
std::vector<std::string> effectWords(const EffectDialog& d) {
    std::vector<std::string> words{d.name};
    for (GtkWidget* s : d.sliders) words.push_back(std::to_string(static_cast<int>(gtk_range_get_value(GTK_RANGE(s)))));
    return words;
}

// The preview is the effect itself on the picture; a new preview or Cancel
// undoes it first.
void onEffectResponse(GtkDialog* dialog, int response, gpointer data) {
    auto* d = static_cast<EffectDialog*>(data);
    // Any response first removes a live preview with "undo", so a preview never stacks on another
    // and Cancel leaves the picture as it was.
    if (d->previewed) d->window->performVerb("undo");
    d->previewed = false;
    // GTK_RESPONSE_APPLY is the Preview button. The effect is applied for real, and the dialog
    // stays open without being destroyed or freed.
    if (response == GTK_RESPONSE_APPLY) {
        d->window->performVerb("effect", effectWords(*d));
        d->previewed = true;
        return;
    }
    // Apply performs the effect again after the preview was undone, so exactly one effect step
    // remains. Cancel or closing the dialog only destroys it and frees the state.
    if (response == GTK_RESPONSE_ACCEPT) d->window->performVerb("effect", effectWords(*d));
    gtk_window_destroy(GTK_WINDOW(dialog));
    delete d;
}

}  // namespace

void PaintWindow::chooseFile(bool forSaving, const char* title, const std::string& verb) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        title, window_, forSaving ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        forSaving ? "_Save" : "_Open", "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    // Freed in onFileChosen. The verb is forwarded there with the chosen path as its only word.
    auto* request = new FileRequest{this, verb};
    g_signal_connect(chooser, "response", G_CALLBACK(onFileChosen), request);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void PaintWindow::askNewSize() {
    GtkWidget* dialog = gtk_dialog_new_with_buttons("New picture", window_, GTK_DIALOG_MODAL, "Cancel",
                                                    GTK_RESPONSE_CANCEL, "Create", GTK_RESPONSE_ACCEPT, nullptr);
    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    // Both sides are limited to 1..Document::kMaxSide, so "new" always gets sizes in that range.
    GtkWidget* w = gtk_spin_button_new_with_range(1, Document::kMaxSide, 1);
    GtkWidget* h = gtk_spin_button_new_with_range(1, Document::kMaxSide, 1);
    // The dialog opens with the current picture's size, so pressing Create at once makes a blank
    // picture of the same size.
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(w), doc_.width());
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(h), doc_.height());
    labelled(content, "Width", w);
    labelled(content, "Height", h);
    g_object_set_data(G_OBJECT(dialog), "width", w);
    g_object_set_data(G_OBJECT(dialog), "height", h);
    g_signal_connect(dialog, "response", G_CALLBACK(onNewSize), this);
    gtk_window_present(GTK_WINDOW(dialog));
}

void PaintWindow::showEffectDialog(const std::string& name) {
    // Owned from here on by onEffectResponse, which deletes it when the dialog closes with any
    // response other than Preview.
    auto* d = new EffectDialog{this, name, {}, false};
    GtkWidget* dialog = gtk_dialog_new_with_buttons(name.c_str(), window_, GTK_DIALOG_MODAL, "Cancel",
                                                    GTK_RESPONSE_CANCEL, "Preview", GTK_RESPONSE_APPLY, "Apply",
                                                    GTK_RESPONSE_ACCEPT, nullptr);
    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    for (size_t i = 0; i < d->sliders.size(); ++i) {
        // Six unnamed sliders, each 0..1000 in steps of 1 and starting at 500. effectWords sends
        // their values in this order.
        d->sliders[i] = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 1000, 1);
        gtk_range_set_value(GTK_RANGE(d->sliders[i]), 500);
        gtk_widget_set_size_request(d->sliders[i], 260, -1);
        const std::string label = "Slider " + std::to_string(i + 1);
        labelled(content, label.c_str(), d->sliders[i]);
    }
    g_signal_connect(dialog, "response", G_CALLBACK(onEffectResponse), d);
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace paint
