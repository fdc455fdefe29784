// The paint program's document: one picture held by the engine, with the
// bookkeeping a host keeps beside it (layer names, the brush, the file it came
// from, whether it changed). Every edit goes through the public header; this
// file has no GTK in it so that replays and tests drive it the same way the
// window does. Operations that change pixels return the canvas rectangle they
// touched, so the window repaints only that.
#pragma once

#include <morvane/morvane.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "stroke_path.h"

namespace paint {

struct Rect {
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    void unite(const Rect& o);
    Rect clippedTo(int32_t width, int32_t height) const;
};

enum class BrushKind { SoftRound, HardRound, Grit, Picture, Smudge, Eraser };
constexpr int kBrushKindCount = 6;
// The words the event format and the brush panel use: "soft", "hard", "grit",
// "picture", "smudge", "eraser".
const char* brushKindWord(BrushKind kind);
bool brushKindFromWord(const std::string& word, BrushKind* kind);

struct Brush {
    BrushKind kind = BrushKind::SoftRound;
    int32_t size = 24;      // 1..kBrushMaxSize
    int32_t opacity = 100;  // percent
    uint8_t red = 20, green = 20, blue = 20;
};

struct LayerInfo {
    bool used = false;
    std::string name;
    bool visible = true;
    int32_t opacity = 100;  // percent
    std::string mode = "Normal";
};

// The blend mode names the engine knows, in its order.
const std::vector<std::string>& blendModeNames();

class Document {
public:
    static constexpr int32_t kBrushMaxSize = 256;
    static constexpr int32_t kMaxSide = 10000;
    static constexpr int32_t kUndoLevels = 64;
    static constexpr double kSpacingFraction = 0.15;

    Document() = default;
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // A new picture: layer 1 white background, layer 2 empty and current.
    // Sides are cut into 1..10000. False (and the old picture kept) when
    // the engine cannot hold it.
    bool create(int32_t width, int32_t height, std::string* error);
    // Replaces the picture by a file (any format the engine reads). On any
    // failure the current picture stays as it was.
    bool open(const std::string& path, std::string* error);
    // Writes the flattened picture in the format of the path's extension.
    bool saveAs(const std::string& path, std::string* error);
    // Writes the composited page through the engine's page writer when it has
    // one, else as a flattened RGB picture; does not change the document's file.
    bool exportPage(const std::string& path, std::string* error);
    // Writes one layer as an RGBA picture (a test and debugging aid).
    bool saveLayer(int32_t slot, const std::string& path, std::string* error);

    // Strokes, in canvas coordinates; pressure 0..1 (1 for a device without
    // pressure). Each returns the canvas rectangle it changed.
    Rect beginStroke(double x, double y, double pressure);
    Rect strokeTo(double x, double y, double pressure);
    Rect endStroke();
    bool inStroke() const { return inStroke_; }

    const Brush& brush() const { return brush_; }
    void setBrush(const Brush& b);

    // Layers, by engine slot (1..63; slot order is stacking order).
    const std::array<LayerInfo, 64>& layers() const { return layers_; }
    int32_t currentLayer() const;
    // Adds a layer above the current one's slot at the first free slot above
    // the top; -1 when all 63 are in use or the engine refuses.
    int32_t addLayer(const std::string& mode, int32_t opacity);
    bool deleteLayer(int32_t slot);
    bool selectLayer(int32_t slot);
    // Moves the current layer one place up (+1) or down (-1) by swapping slots.
    bool moveLayer(int32_t direction);
    void setLayerVisible(int32_t slot, bool visible);
    void setLayerOpacity(int32_t slot, int32_t opacity);
    // False for a layer that is not there or a name the engine does not know.
    bool setLayerMode(int32_t slot, const std::string& mode);
    // Fills the current layer with one colour (recorded for undo).
    Rect fillLayer(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    // History.
    bool canUndo() const;
    bool canRedo() const;
    Rect undo();
    Rect redo();
    // Names of the recorded steps, oldest first, and how many are undone.
    const std::vector<std::string>& history() const { return history_; }
    int32_t historyPosition() const { return historyPos_; }

    // Selection: a shape replaces the selection; inside it edits act fully.
    Rect selectRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    Rect selectEllipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    Rect selectWand(int32_t x, int32_t y, int32_t tolerance);
    Rect invertSelection();
    Rect clearSelection();
    bool hasSelection() const { return hasSelection_; }

    // Effects: the names of the loaded engine's catalogue that do something
    // (found once, before the first picture exists; empty when it has no
    // effects), and running one on the current layer.
    static const std::vector<std::string>& effectNames();
    bool applyEffect(const std::string& name, const std::array<int32_t, 6>& sliders, std::string* error);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    bool valid() const { return width_ > 0; }
    bool modified() const { return modified_; }
    const std::string& path() const { return path_; }
    Rect whole() const { return Rect{0, 0, width_, height_}; }

private:
    std::string writeTarget(const std::string& path, std::string* error) const;
    bool writeFlattened(const std::string& path, const std::string& ext, bool withAlpha, std::string* error);
    void applyBrushToEngine();
    Rect dabAt(const DabPoint& p);
    void record(const std::string& step, bool layer, bool mask);
    void recordMask(const std::string& step);
    void setAllLayersDefault();
    void clearHistory();

    int32_t width_ = 0, height_ = 0;
    std::array<LayerInfo, 64> layers_{};
    Brush brush_;
    bool brushApplied_ = false;
    bool inStroke_ = false;
    bool strokeUsesPaintLayer_ = false;
    DabSpacer spacer_{1.0};
    Rect strokeRect_;
    std::vector<std::string> history_;
    int32_t historyPos_ = 0;  // steps in history_ that are done (the rest can be redone)
    bool hasSelection_ = false;
    bool modified_ = false;
    std::string path_;
};

}  // namespace paint
