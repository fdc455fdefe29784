// The paint program's document over the engine (see document.h).
#include "document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "optional_exports.h"

namespace paint {

namespace {

// Slot 1 is the background. create makes it together with slot 2, deleteLayer refuses this slot
// and anything below it, and moveLayer never moves a layer into it or out of it.
constexpr int32_t kBackgroundSlot = 1;
constexpr int32_t kFirstPaintSlot = 2;
// Highest slot the document handles. layers_ is indexed by slot, and every bounds check in the
// layer methods stops at this value.
constexpr int32_t kTopSlot = 63;
// DPI written into every file that saveAs, exportPage and saveLayer produce.
constexpr int32_t kPageDpi = 72;

// Softness of the round shape's rim (0..255 of the radius) per brush kind.
constexpr int32_t kSoftRim = 220;
// Near-crisp rim for the hard brush. Grit and smudge fall between this and the soft rim.
constexpr int32_t kHardRim = 12;
constexpr int32_t kGritRim = 60;
constexpr int32_t kSmudgeRim = 140;

// Grit on paper: the paper grain cut into 2-pixel cells; grey bytes up to
// the density limit take paint, so the grain of the paper shows.
constexpr int32_t kGritCell = 2;
// Passed to MRV_SetDensity for grit only. Every other kind keeps the default of 256.
constexpr int32_t kGritDensity = 201;
// Set on the tool record for every brush kind, not just grit.
constexpr int32_t kGritInterval = 6;

// Smudge: how much of the carried colour each dab lays down.
constexpr int32_t kSmudgeStrength = 200;

// The list that blendModeNames returns. setLayerMode accepts only these exact strings, so each
// entry must be spelled the way the engine spells it.
const char* const kModeNames[] = {"Normal",
                                  "Multiply",
                                  "Screen",
                                  "Darken",
                                  "Lighten",
                                  "Difference",
                                  "Negation",
                                  "Exclusion",
                                  "Overlay",
                                  "Hard Light",
                                  "Soft Light",
                                  "Dodge",
                                  "Burn",
                                  "Reflect",
                                  "Glow",
                                  "Add",
                                  "Subtract",
                                  "Texturize",
                                  "Texturize2",
                                  "Texturize3",
                                  "Alpha Normal",
                                  "Alpha Filter",
                                  "Alpha Black Outline",
                                  "Alpha Outline Tint 1",
                                  "Alpha Outline Tint 2",
                                  "Alpha Invert",
                                  "Alpha Shader",
                                  "Alpha Shader Color",
                                  "Alpha Shader Texture2",
                                  "Alpha Highlight Texture2",
                                  "Alpha Smooth",
                                  "Alpha Smooth Lum",
                                  "Alpha Smooth Lum2",
                                  "Alpha Smooth Lum3",
                                  "Alpha Smooth Lum4",
                                  "Alpha Smooth Lum5",
                                  "Alpha Overlay Outline",
                                  "Alpha Highlight",
                                  "Layer Mask",
                                  "Luminance Alpha",
                                  "Luminance Alpha Invert"};

// Indexed by the BrushKind value, so the order must follow the enum. brushKindWord and
// brushKindFromWord both depend on that.
const char* const kKindWords[kBrushKindCount] = {"soft", "hard", "grit", "picture", "smudge", "eraser"};

// MORVANE_DATA is used only when the file there is readable. The fallback to the build-time folder
// is returned without any check that the file exists.
std::string dataFile(const char* name) {
    if (const char* dir = std::getenv("MORVANE_DATA")) {
        std::string p = std::string(dir) + "/" + name;
        if (access(p.c_str(), R_OK) == 0) return p;
    }
    return std::string(MORVANE_PAINT_DATA_DIR) + "/" + name;
}

// Returns everything from the last dot, dot included: "a/b.png" gives ".png". A path with no dot,
// or whose only dot is in a folder name such as "a.b/c", gives "".
std::string extensionOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot);
}

// Folder part of a path for checkWritable: "pic.png" gives ".", "/pic.png" gives "/", and
// "a/b/pic.png" gives "a/b".
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The engine's writers report a failed write but not why; a folder that
// cannot be written is the common reason, so say so before trying.
bool checkWritable(const std::string& path, std::string* error) {
    const std::string folder = folderOf(path);
    struct stat st{};
    // A missing path and a path that names a file are both reported as a folder that does not
    // exist.
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = "The folder " + folder + " does not exist.";
        return false;
    }
    if (access(folder.c_str(), W_OK) != 0) {
        *error = "The folder " + folder + " cannot be written.";
        return false;
    }
    return true;
}

}  // namespace

// Empty rectangles add nothing: uniting with an empty o changes nothing, and an empty this takes o
// whole. For example, {0,0,10,10} united with {5,5,10,10} gives {0,0,15,15}.
void Rect::unite(const Rect& o) {
    if (o.empty()) return;
    if (empty()) {
        *this = o;
        return;
    }
    // The far edges are taken before x and y move, because x + w needs the old values.
    const int32_t x1 = std::max(x + w, o.x + o.w), y1 = std::max(y + h, o.y + o.h);
    x = std::min(x, o.x);
    y = std::min(y, o.y);
    w = x1 - x;
    h = y1 - y;
}

// Example: {-5,10,20,20} clipped to 100 x 25 gives x0 = 0, y0 = 10, x1 = 15, y1 = 25, so the
// result is {0,10,15,15}. A rectangle entirely outside the picture gives an empty Rect{}.
Rect Rect::clippedTo(int32_t width, int32_t height) const {
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t x1 = std::min(x + w, width), y1 = std::min(y + h, height);
    if (x1 <= x0 || y1 <= y0) return Rect{};
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

const char* brushKindWord(BrushKind kind) { return kKindWords[static_cast<int>(kind)]; }

// Looks for an exact match of the word. On no match, *kind is left untouched and the function
// returns false.
bool brushKindFromWord(const std::string& word, BrushKind* kind) {
    for (int i = 0; i < kBrushKindCount; ++i) {
        if (word == kKindWords[i]) {
            *kind = static_cast<BrushKind>(i);
            return true;
        }
    }
    return false;
}

const std::vector<std::string>& blendModeNames() {
    // Built once on the first call and shared afterwards, so the returned reference stays valid
    // for the life of the program.
    static const std::vector<std::string> names(std::begin(kModeNames), std::end(kModeNames));
    return names;
}

// The engine image is deleted only while valid() holds.
Document::~Document() {
    if (valid()) MRV_DeleteImage();
}

// Marks every slot as unused with default info. create then fills in the two starting slots.
void Document::setAllLayersDefault() {
    for (LayerInfo& l : layers_) l = LayerInfo{};
}

// The step names and the position are reset together. record, undo and redo keep historyPos_
// within 0 to history_.size().
void Document::clearHistory() {
    history_.clear();
    historyPos_ = 0;
}

bool Document::create(int32_t width, int32_t height, std::string* error) {
    // Out-of-range sizes are clamped rather than refused, so 0 x 20000 becomes 1 x kMaxSide.
    width = std::clamp(width, 1, kMaxSide);
    height = std::clamp(height, 1, kMaxSide);
    // Cleared so that the error text reported after a failed layer creation comes from this
    // attempt.
    MRV_SetLastError("");
    MRV_CreateImage(nullptr, width, height, kBrushMaxSize, 0);
    // If either layer cannot be made, the image is deleted and both sides are set to zero, leaving
    // the document without a picture.
    if (!MRV_CreateLayer(kBackgroundSlot, width, height) || !MRV_CreateLayer(kFirstPaintSlot, width, height)) {
        *error = std::string("The engine could not make a picture of this size: ") + MRV_GetLastError();
        MRV_DeleteImage();
        width_ = height_ = 0;
        return false;
    }
    width_ = width;
    height_ = height;
    setAllLayersDefault();
    layers_[kBackgroundSlot] = LayerInfo{true, "Background", true, 100, "Normal"};
    layers_[kFirstPaintSlot] = LayerInfo{true, "Layer 2", true, 100, "Normal"};
    // The engine's layer options mirror the LayerInfo entries set just above. The layer setters
    // further down keep the two in step.
    MRV_SetLayerOptions(kBackgroundSlot, 1, 0, 100, "Normal");
    MRV_SetLayerOptions(kFirstPaintSlot, 1, 0, 100, "Normal");
    MRV_SetLayer(kFirstPaintSlot);
    MRV_SetUndoMB(0);
    // The undo depth is given as a level count, kUndoLevels.
    MRV_SetUndoLevels(kUndoLevels);
    MRV_EnableMask(1);
    MRV_DisplayMask(1);
    MRV_SetMaskOptions(60, 110, 220, 90, 140, 240, 0);
    // Fresh state: no selection, the brush must be sent to the engine again before the next
    // stroke, and no stroke is open.
    hasSelection_ = false;
    brushApplied_ = false;
    inStroke_ = false;
    clearHistory();
    modified_ = false;
    path_.clear();
    return true;
}

bool Document::open(const std::string& path, std::string* error) {
    // Checking readability first gives a clearer message than a failed decode would.
    if (access(path.c_str(), R_OK) != 0) {
        *error = "The file " + path + " cannot be read.";
        return false;
    }
    // Read before touching the picture: a file that does not decode leaves
    // the document exactly as it was.
    MRV_SetLastError("");
    if (!MRV_ReadFromFile(path.c_str())) {
        *error = "The file " + path + " is not a picture the engine can read.";
        return false;
    }
    // Size of the picture the engine just decoded into its new-RGBA buffer.
    const int32_t w = MRV_GetNewRGBAWidth(), h = MRV_GetNewRGBAHeight();
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
        *error = "The picture in " + path + " is too large (at most 10000 pixels a side).";
        // Every failure after a successful read frees the engine's decoded copy before returning.
        MRV_DeleteNewRGBA();
        return false;
    }
    std::vector<uint8_t> rgba;
    // resize can throw bad_alloc for a big picture. It is caught so that open reports the problem
    // instead of throwing.
    try {
        rgba.resize(static_cast<size_t>(w) * h * 4);
    } catch (const std::bad_alloc&) {
        *error = "Not enough memory to open " + path + ".";
        MRV_DeleteNewRGBA();
        return false;
    }
    // The pixels are copied into rgba and the engine's copy is freed, so nothing after create
    // depends on the decoded buffer.
    MRV_GetNewRGBA32(rgba.data());
    MRV_DeleteNewRGBA();
    std::string createError;
    // Unlike the checks above, a failure here leaves no picture, because create deletes the image
    // when it cannot make its layers.
    if (!create(w, h, &createError)) {
        *error = createError;
        return false;
    }
    // The file's pixels go onto the background. Layer 2 stays empty for painting.
    MRV_LoadRGBA32Layer(rgba.data(), w * 4, kBackgroundSlot, 0, 0, w, h, 0);
    MRV_SaveUndoBackBuffer(kFirstPaintSlot);
    path_ = path;
    // A freshly opened picture counts as unchanged.
    modified_ = false;
    return true;
}

// Checks what every writer needs: a picture, an extension, a folder that
// can be written. Returns the extension, or "" with the error set.
std::string Document::writeTarget(const std::string& path, std::string* error) const {
    // Checks run in this order: picture, then extension, then folder. The first failure sets the
    // error and returns "".
    if (!valid()) {
        *error = "There is no picture to write.";
        return "";
    }
    const std::string ext = extensionOf(path);
    if (ext.empty()) {
        *error = "Give the file name " + path + " an extension such as .png.";
        return "";
    }
    if (!checkWritable(path, error)) return "";
    return ext;
}

// Flattens the visible layers and writes them as RGBA (alpha kept) or RGB.
bool Document::writeFlattened(const std::string& path, const std::string& ext, bool withAlpha, std::string* error) {
    // merged holds 16-bit RGBA; out holds 8-bit RGBA or RGB. For 800 x 600, merged is 1,920,000
    // uint16 values, and out is 1,920,000 or 1,440,000 bytes.
    const size_t pixels = static_cast<size_t>(width_) * height_;
    std::vector<uint16_t> merged(pixels * 4);
    std::vector<uint8_t> out(pixels * (withAlpha ? 4 : 3));
    MRV_Merge(merged.data());
    // Cleared so that any error text after a failed write belongs to this write. An empty text is
    // then read as "this format is not written".
    MRV_SetLastError("");
    int32_t written;
    if (withAlpha) {
        MRV_RGBA64RectToRGBA32(merged.data(), 0, 0, width_, height_, width_, 0, out.data());
        written = MRV_WriteToFileRGBA32(out.data(), width_, height_, path.c_str(), ext.c_str(), kPageDpi);
    } else {
        MRV_RGBA64RectToRGBA24(merged.data(), 0, 0, width_, height_, width_, 0, out.data());
        written = MRV_WriteToFileRGB24(out.data(), width_, height_, path.c_str(), ext.c_str(), kPageDpi);
    }
    if (written) return true;
    const std::string why = MRV_GetLastError();
    *error = "Could not write " + path + (why.empty() ? " (the engine does not write " + ext + " files)." : ": " + why);
    return false;
}

// Always written with alpha. The document's path and clean state change only after a successful
// write.
bool Document::saveAs(const std::string& path, std::string* error) {
    const std::string ext = writeTarget(path, error);
    if (ext.empty() || !writeFlattened(path, ext, true, error)) return false;
    path_ = path;
    modified_ = false;
    return true;
}

// Exporting never changes path_ or modified_, so the document still counts as unsaved if it was.
bool Document::exportPage(const std::string& path, std::string* error) {
    const std::string ext = writeTarget(path, error);
    if (ext.empty()) return false;
    const OptionalExports& x = optionalExports();
    if (x.savePageRGB24) {
        // The page writer answers 0 whatever happens; the file and the error
        // text tell whether it worked.
        unlink(path.c_str());
        MRV_SetLastError("");
        x.savePageRGB24(path.c_str(), ext.c_str(), kPageDpi);
        if (access(path.c_str(), R_OK) == 0 && MRV_GetLastError()[0] == 0) return true;
        *error = "Could not export " + path + ": " + MRV_GetLastError();
        return false;
    }
    // Without the optional page writer, the flattened picture is written as RGB at kPageDpi
    // instead.
    return writeFlattened(path, ext, false, error);
}

bool Document::saveLayer(int32_t slot, const std::string& path, std::string* error) {
    // The bounds are checked before layers_ is indexed. Slot 0 passes the bounds check but is
    // refused by its unused entry.
    if (!valid() || slot < 0 || slot > kTopSlot || !layers_[slot].used) {
        *error = "No such layer.";
        return false;
    }
    if (!checkWritable(path, error)) return false;
    std::vector<uint8_t> rgba(static_cast<size_t>(width_) * height_ * 4);
    // The extension is not checked here, so an empty one reaches the writer as it is.
    if (!MRV_GetRGBA32Layer(rgba.data(), width_ * 4, slot) ||
        !MRV_WriteToFileRGBA32(rgba.data(), width_, height_, path.c_str(), extensionOf(path).c_str(), kPageDpi)) {
        *error = "Could not write " + path + ".";
        return false;
    }
    return true;
}

// ---- Brush and strokes ------------------------------------------------------

void Document::setBrush(const Brush& b) {
    // Size is clamped to 1..kBrushMaxSize and opacity to 1..100. The engine is not touched until
    // the next beginStroke, which sees brushApplied_ cleared.
    brush_ = b;
    brush_.size = std::clamp(brush_.size, 1, kBrushMaxSize);
    brush_.opacity = std::clamp(brush_.opacity, 1, 100);
    brushApplied_ = false;
}

void Document::applyBrushToEngine() {
    // Zero-initialised record. The strength, thresholds, interval and empty paths are the starting
    // values for every kind, and each case overrides only what it needs.
    MRV_ToolRecord t{};
    t.shapeStrength = 1.0f;
    t.gritCellThreshold = 255;
    t.gritPixelThreshold = 255;
    t.gritInterval = kGritInterval;
    t.paperPath = "";
    t.shapePath = "";
    // These strings back the c_str pointers stored in t, so they must stay alive at least until
    // MRV_SetTool below.
    std::string paper, shape;
    int32_t density = 256;
    switch (brush_.kind) {
        case BrushKind::SoftRound:
        case BrushKind::Eraser:
            t.shapeSoftness = kSoftRim;
            break;
        case BrushKind::HardRound:
            t.shapeSoftness = kHardRim;
            break;
        case BrushKind::Grit:
            paper = dataFile("paper_grain.mfx");
            t.paperPath = paper.c_str();
            t.gritCellSize = kGritCell;
            t.shapeSoftness = kGritRim;
            density = kGritDensity;
            break;
        // The picture kind leaves shapeSoftness at zero from the record's initialisation.
        case BrushKind::Picture:
            shape = dataFile("brush_slanted_bar.mfx");
            t.shapePath = shape.c_str();
            break;
        case BrushKind::Smudge:
            t.shapeSoftness = kSmudgeRim;
            t.blendStrength = kSmudgeStrength;
            t.blendRemix = 1;
            break;
    }
    MRV_SetSize(brush_.size);
    MRV_SetTool(t);
    MRV_SetAlpha(brush_.opacity);
    MRV_SetDensity(density);
    // Colour and luminance variation are turned off for every kind.
    MRV_SetColorVary(0);
    MRV_SetPixColorVary(0);
    MRV_SetPixLumVary(0);
    // Only the smudge sets blend strength and mix mode. The other kinds leave whatever values were
    // set before.
    if (brush_.kind == BrushKind::Smudge) {
        MRV_SetBlendStrength(kSmudgeStrength);
        MRV_SetMixMode(32, 256);
    }
    brushApplied_ = true;
}

Rect Document::dabAt(const DabPoint& p) {
    // The dab size follows the pen pressure through dabSizeFor and is set on the engine for each
    // dab.
    const int32_t size = dabSizeFor(brush_.size, p.pressure);
    MRV_SetScaleSize(size);
    if (brush_.kind == BrushKind::Eraser) MRV_SetEraseModeOn();  // lasts one dab
    MRV_DrawDabGrit(p.x, p.y, brush_.red * 256, brush_.green * 256, brush_.blue * 256);
    if (brush_.kind == BrushKind::Grit) MRV_DecDrawingLength();
    // A dab covers its edge around the centre; one pixel more on each side
    // for the rounding of odd sizes.
    const int32_t half = size / 2 + 1;
    return Rect{p.x - half, p.y - half, size + 2, size + 2}.clippedTo(width_, height_);
}

Rect Document::beginStroke(double x, double y, double pressure) {
    if (!valid()) return Rect{};
    // Starting a new stroke ends any open one first, which merges and records it.
    if (inStroke_) endStroke();
    // The brush is sent to the engine again only when setBrush or create has cleared the flag.
    if (!brushApplied_) applyBrushToEngine();
    MRV_SetSize(brush_.size);
    // Ordinary strokes build up in the PaintLayer, so a stroke crossing
    // itself does not darken and the whole stroke merges at its opacity.
    // The smudge reads and the eraser clears the layer itself.
    strokeUsesPaintLayer_ = brush_.kind != BrushKind::Smudge && brush_.kind != BrushKind::Eraser;
    if (strokeUsesPaintLayer_) {
        MRV_CreatePaintLayer(100, "Normal");
    } else {
        MRV_DeletePaintLayer();
    }
    // The smudge picks up the colour at the start point, rounded to the nearest pixel, before its
    // first dab.
    if (brush_.kind == BrushKind::Smudge) {
        MRV_CopyBlendBufferSurface(static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)), 0, 0);
    }
    inStroke_ = true;
    strokeRect_ = Rect{};
    // The spacer is rebuilt for each stroke, with a spacing derived from the brush size.
    spacer_ = DabSpacer(dabSpacingFor(brush_.size, kSpacingFraction));
    Rect changed;
    // changed collects the union of every dab the start point produces. The stroke's running
    // rectangle starts from it.
    spacer_.begin(x, y, pressure, [&](const DabPoint& p) { changed.unite(dabAt(p)); });
    strokeRect_.unite(changed);
    return changed;
}

Rect Document::strokeTo(double x, double y, double pressure) {
    // Ignored when no stroke is open. Returns only the area of the dabs placed by this move, while
    // strokeRect_ keeps the whole stroke.
    if (!inStroke_) return Rect{};
    Rect changed;
    spacer_.moveTo(x, y, pressure, [&](const DabPoint& p) { changed.unite(dabAt(p)); });
    strokeRect_.unite(changed);
    return changed;
}

Rect Document::endStroke() {
    if (!inStroke_) return Rect{};
    inStroke_ = false;
    // For the PaintLayer kinds, the stroke reaches the current layer only here. The smudge and the
    // eraser have already written to the layer directly.
    if (strokeUsesPaintLayer_) MRV_MergePaintLayer(currentLayer());
    // One undo record per stroke, not per dab.
    record(std::string("Stroke (") + brushKindWord(brush_.kind) + ")", true, false);
    return strokeRect_;
}

// ---- Layers -------------------------------------------------------------------

int32_t Document::currentLayer() const { return valid() ? MRV_GetLayerNum() : 0; }

// The new slot goes above the highest used slot, so gaps lower down are not reused. For example,
// with slots 1, 2 and 5 in use the new layer takes slot 6. Returns -1 when no slot is free above
// the top or the engine cannot create the layer.
int32_t Document::addLayer(const std::string& mode, int32_t opacity) {
    if (!valid()) return -1;
    int32_t top = 0;
    for (int32_t s = 1; s <= kTopSlot; ++s)
        if (layers_[s].used) top = s;
    int32_t slot = -1;
    for (int32_t s = top + 1; s <= kTopSlot && slot < 0; ++s)
        if (!layers_[s].used) slot = s;
    if (slot < 0) return -1;
    if (!MRV_CreateLayer(slot, width_, height_)) return -1;
    // Opacity is clamped, but the mode is passed on unchecked, unlike in setLayerMode.
    opacity = std::clamp(opacity, 0, 100);
    layers_[slot] = LayerInfo{true, "Layer " + std::to_string(slot), true, opacity, mode};
    MRV_SetLayerOptions(slot, 1, 0, opacity, mode.c_str());
    MRV_SetLayer(slot);
    modified_ = true;
    return slot;
}

bool Document::deleteLayer(int32_t slot) {
    // Refuses the background, out-of-range slots and unused slots.
    if (!valid() || slot <= kBackgroundSlot || slot > kTopSlot || !layers_[slot].used) return false;
    int32_t others = 0;
    for (int32_t s = kFirstPaintSlot; s <= kTopSlot; ++s)
        if (layers_[s].used && s != slot) ++others;
    if (others == 0) return false;  // keep one layer to paint on
    MRV_DeleteLayer(slot);
    layers_[slot] = LayerInfo{};
    // Records of the deleted slot would land on whatever layer takes the slot
    // later; the history starts again instead.
    MRV_ClearUndo();
    clearHistory();
    // If the deleted layer was current, or the current slot is now unused, the highest remaining
    // paint layer becomes current. One exists because others was not zero.
    if (MRV_GetLayerNum() == slot || !layers_[MRV_GetLayerNum()].used) {
        for (int32_t s = kTopSlot; s >= kFirstPaintSlot; --s) {
            if (layers_[s].used) {
                MRV_SetLayer(s);
                break;
            }
        }
    }
    modified_ = true;
    return true;
}

bool Document::selectLayer(int32_t slot) {
    if (!valid() || slot < kBackgroundSlot || slot > kTopSlot || !layers_[slot].used) return false;
    MRV_SetLayer(slot);
    // Reports whether the engine actually made the slot current.
    return MRV_GetLayerNum() == slot;
}

bool Document::moveLayer(int32_t direction) {
    // Refused while a stroke is open.
    if (!valid() || inStroke_) return false;
    const int32_t from = MRV_GetLayerNum();
    if (from < kFirstPaintSlot) return false;  // the background stays at the bottom
    // Only the sign of direction counts; zero counts as down. Unused slots are skipped, so with
    // layers 2 and 5 in use, moving 2 up swaps it with 5.
    int32_t to = from + (direction > 0 ? 1 : -1);
    while (to >= kFirstPaintSlot && to <= kTopSlot && !layers_[to].used) to += direction > 0 ? 1 : -1;
    if (to < kFirstPaintSlot || to > kTopSlot) return false;
    MRV_SwapLayers(from, to);
    // The LayerInfo entries are swapped along with the engine layers, so names, opacity and modes
    // stay with their pixels.
    std::swap(layers_[from], layers_[to]);
    // Records name layers by slot; after a swap they would land on the other
    // layer, so the history starts again.
    MRV_ClearUndo();
    clearHistory();
    MRV_SetLayer(to);
    modified_ = true;
    return true;
}

void Document::setLayerVisible(int32_t slot, bool visible) {
    // Slot 1 is allowed here, so the background can be hidden or faded, although it cannot be
    // deleted or moved.
    if (!valid() || slot < 1 || slot > kTopSlot || !layers_[slot].used) return;
    LayerInfo& l = layers_[slot];
    l.visible = visible;
    MRV_SetLayerOptions(slot, visible ? 1 : 0, 0, l.opacity, l.mode.c_str());
    modified_ = true;
}

void Document::setLayerOpacity(int32_t slot, int32_t opacity) {
    if (!valid() || slot < 1 || slot > kTopSlot || !layers_[slot].used) return;
    LayerInfo& l = layers_[slot];
    l.opacity = std::clamp(opacity, 0, 100);
    // The engine receives all the layer options together, so the stored visibility and mode are
    // sent along with the new opacity.
    MRV_SetLayerOptions(slot, l.visible ? 1 : 0, 0, l.opacity, l.mode.c_str());
    modified_ = true;
}

bool Document::setLayerMode(int32_t slot, const std::string& mode) {
    if (!valid() || slot < 1 || slot > kTopSlot || !layers_[slot].used) return false;
    // The engine takes an unknown name as "Normal"; refuse it instead so
    // the panel never shows a mode the picture does not have.
    const auto& names = blendModeNames();
    if (std::find(names.begin(), names.end(), mode) == names.end()) return false;
    LayerInfo& l = layers_[slot];
    l.mode = mode;
    MRV_SetLayerOptions(slot, l.visible ? 1 : 0, 0, l.opacity, l.mode.c_str());
    modified_ = true;
    return true;
}

Rect Document::fillLayer(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (!valid()) return Rect{};
    // The whole picture is returned as the changed area.
    MRV_ClearMaskedAlpha(r, g, b, a);
    record("Fill", true, false);
    return whole();
}

// ---- History ------------------------------------------------------------------

void Document::record(const std::string& step, bool layer, bool mask) {
    // Saves an engine undo record, drops any redo names beyond historyPos_, then appends the step.
    // Example: with 5 names and position 3 after two undos, a new step leaves 4 names at position
    // 4.
    MRV_SaveUndoBuffer(layer ? 1 : 0, mask ? 1 : 0);
    history_.resize(historyPos_);
    history_.push_back(step);
    // The engine drops the oldest records when its budget demands it; keep
    // the names in step with what it holds.
    const int32_t held = MRV_GetUndoCount();
    // Example: with 21 names while the engine holds 20, the oldest name is erased. A negative
    // count skips the trimming.
    if (held >= 0 && static_cast<int32_t>(history_.size()) > held)
        history_.erase(history_.begin(), history_.begin() + (history_.size() - held));
    historyPos_ = static_cast<int32_t>(history_.size());
    modified_ = true;
}

// Undo and redo are both unavailable while a stroke is open.
bool Document::canUndo() const { return valid() && !inStroke_ && MRV_CanUndo() != 0; }
bool Document::canRedo() const { return valid() && !inStroke_ && MRV_CanRedo() != 0; }

Rect Document::undo() {
    if (!canUndo()) return Rect{};
    MRV_Undo();
    // The guard keeps historyPos_ from going below 0 even when the engine undoes a step that the
    // names do not cover.
    if (historyPos_ > 0) --historyPos_;
    modified_ = true;
    return whole();
}

Rect Document::redo() {
    if (!canRedo()) return Rect{};
    MRV_Redo();
    if (historyPos_ < static_cast<int32_t>(history_.size())) ++historyPos_;
    modified_ = true;
    return whole();
}

// ---- Selection ----------------------------------------------------------------

void Document::recordMask(const std::string& step) { record(step, false, true); }

// A shape replaces the selection: everything is protected first, then the
// engine's shape tool opens the shape (protection level 0).
Rect Document::selectRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!valid()) return Rect{};
    MRV_ClearMask(0xFFFF, 0xFFFF, 0xFFFF);  // white protects every pixel
    // The corner coordinates are passed on as given, without sorting them.
    MRV_IPLMaskRectangle(x0, y0, x1, y1, 0);
    hasSelection_ = true;
    recordMask("Select rectangle");
    return whole();
}

Rect Document::selectEllipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!valid()) return Rect{};
    MRV_ClearMask(0xFFFF, 0xFFFF, 0xFFFF);
    MRV_IPLMaskEllipse(x0, y0, x1, y1, 0);
    hasSelection_ = true;
    recordMask("Select ellipse");
    return whole();
}

// The connected region of similar colour around the seed on the current
// layer becomes the selection.
Rect Document::selectWand(int32_t x, int32_t y, int32_t tolerance) {
    if (!valid()) return Rect{};
    MRV_ClearMask(0xFFFF, 0xFFFF, 0xFFFF);
    // Tolerance is clamped to 0..50000 before it reaches the engine.
    MRV_IPLMaskWand(x, y, std::clamp(tolerance, 0, 50000), 0, "Connected");
    hasSelection_ = true;
    recordMask("Magic wand");
    return whole();
}

Rect Document::invertSelection() {
    if (!valid()) return Rect{};
    // hasSelection_ becomes true even when the mask was fully open before, since inverting that
    // protects every pixel.
    MRV_InvertMask();
    hasSelection_ = true;
    recordMask("Invert selection");
    return whole();
}

Rect Document::clearSelection() {
    if (!valid()) return Rect{};
    MRV_ClearMask(0, 0, 0);  // black opens every pixel
    hasSelection_ = false;
    // Recorded as a mask step like the other selections, so undo can bring back the previous
    // selection.
    recordMask("Select all");
    return whole();
}

// ---- Effects ------------------------------------------------------------------

bool Document::applyEffect(const std::string& name, const std::array<int32_t, 6>& sliders, std::string* error) {
    const OptionalExports& x = optionalExports();
    const std::vector<std::string>& names = effectNames();
    // Refused unless there is a picture, the engine runs effects, and the name is in effectNames.
    if (!valid() || !x.canRunEffects() || std::find(names.begin(), names.end(), name) == names.end()) {
        *error = "The effect \"" + name + "\" is not one this engine runs" +
                 (x.canRunEffects() ? "." : " (it has no effects).");
        return false;
    }
    MRV_SetLastError("");
    // The working buffers are allocated around the call and freed in reverse order, whether or not
    // the effect succeeds.
    x.allocSrc32();
    x.allocDst32();
    // The seed is fixed at 1234, so the same effect with the same sliders repeats its result. The
    // flags are all zero, the path is empty, and the brush colour is passed as the effect's
    // colour.
    const int32_t ok = x.imageProcess(0, name.c_str(), 1234, sliders[0], sliders[1], sliders[2], sliders[3],
                                      sliders[4], sliders[5], 0, 0, 0, 0, 0, 0, 0, 0, brush_.red, brush_.green,
                                      brush_.blue, "");
    x.freeDst32();
    x.freeSrc32();
    const std::string why = MRV_GetLastError();
    // Either a zero return or any error text counts as failure.
    if (!ok || !why.empty()) {
        // The engine leaves the layer as it was on a failure; still record
        // the step so whatever did change can be undone.
        record("Effect " + name + " (failed)", true, false);
        *error = "The effect " + name + " failed" + (why.empty() ? "." : ": " + why);
        return false;
    }
    record("Effect " + name, true, false);
    return true;
}

}  // namespace paint
