// `morvane paint IN OUT STROKES.json`: dabs of a brush along polylines, the
// way a paint program's host lays them along the pointer's path. The file
// format is described in docs/command-line.md.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "json.h"

namespace cli {

namespace {

// Bounds each "size" to 1..1000. The largest size in the file is what cmdPaint passes to
// openPicture.
constexpr int32_t kMaxBrush = 1000;
// Points may lie outside the picture, even at negative coordinates, but each coordinate must stay
// within ±1e6.
constexpr double kMaxCoordinate = 1e6;
constexpr size_t kMaxDabs = 10'000'000;  // a file cannot make the program paint for hours

const char* const kPaintHelp =
    "usage: morvane paint IN OUT STROKES.json\n"
    "Paints the strokes of STROKES.json on the picture IN and writes OUT. Each stroke is a\n"
    "polyline of points along which dabs of the brush are laid every spacing x size pixels:\n"
    "  {\"brush\": {\"size\": 24, \"opacity\": 100, \"softness\": 128, \"color\": [200, 40, 40],\n"
    "             \"spacing\": 0.25, \"shape\": \"brush.png\", \"paper\": \"paper.mfx\", \"grit\": 0},\n"
    "   \"strokes\": [{\"points\": [[10, 10], [120, 40]], \"color\": [0, 0, 255], \"size\": 12,\n"
    "                \"opacity\": 80, \"erase\": false}]}\n"
    "A stroke's own fields replace the brush's for that stroke. See docs/command-line.md.\n";

// These defaults apply to any field the "brush" object leaves out. Each stroke starts from a copy
// of the resulting brush.
struct Brush {
    int32_t size = 16;
    int32_t opacity = 100;
    int32_t softness = 128;
    int32_t colour[3] = {0, 0, 0};
    double spacing = 0.25;
    std::string shape;
    std::string paper;
    int32_t grit = 0;
    bool erase = false;
};

struct Stroke {
    Brush brush;
    // Points are kept in file order, and readStrokes guarantees at least one.
    std::vector<std::pair<double, double>> points;
};

[[noreturn]] void bad(const std::string& file, const Json& at, const std::string& what) {
    // The message carries the line where the offending value starts, from Json::line.
    throw Failure(file + ": line " + std::to_string(at.line) + ": " + what);
}

int32_t wholeNumber(const std::string& file, const Json& v, const char* key, int32_t lo, int32_t hi) {
    // The comparison with floor refuses fractions: 12.5 is refused, while 1e2 passes as 100. The
    // range is checked on the double before the cast, so the cast cannot overflow.
    if (v.kind != Json::Kind::Number || v.number != std::floor(v.number) || v.number < lo || v.number > hi)
        bad(file, v, std::string("\"") + key + "\" must be a whole number " + std::to_string(lo) + ".." +
                         std::to_string(hi));
    return static_cast<int32_t>(v.number);
}

// Reads the brush fields of an object (the "brush" or one stroke) into b.
// Other keys are refused, so that a misspelt one does not pass unnoticed.
void readBrushFields(const std::string& file, const Json& o, Brush& b, bool isStroke) {
    // Fields are assigned in file order, so when a key is repeated the later value wins.
    for (const auto& [key, v] : o.members) {
        if (key == "size") {
            b.size = wholeNumber(file, v, "size", 1, kMaxBrush);
        } else if (key == "opacity") {
            b.opacity = wholeNumber(file, v, "opacity", 0, 100);
        } else if (key == "softness") {
            b.softness = wholeNumber(file, v, "softness", 0, 255);
        } else if (key == "grit") {
            b.grit = wholeNumber(file, v, "grit", 0, 64);
        } else if (key == "color") {
            if (v.kind != Json::Kind::Array || v.items.size() != 3) bad(file, v, "\"color\" must be [R, G, B]");
            for (int i = 0; i < 3; ++i) b.colour[i] = wholeNumber(file, v.items[i], "color", 0, 255);
        } else if (key == "spacing") {
            // Written as a negated range, so only values inside 0.01..10 pass.
            if (v.kind != Json::Kind::Number || !(v.number >= 0.01 && v.number <= 10))
                bad(file, v, "\"spacing\" must be a number 0.01..10 (a fraction of the size)");
            b.spacing = v.number;
        } else if (key == "shape" || key == "paper") {
            if (v.kind != Json::Kind::String) bad(file, v, "\"" + key + "\" must be a file path");
            (key == "shape" ? b.shape : b.paper) = v.text;
        } else if (key == "erase") {
            if (v.kind != Json::Kind::Bool) bad(file, v, "\"erase\" must be true or false");
            b.erase = v.boolean;
        } else if (!(isStroke && key == "points")) {
            bad(file, v, "unknown key \"" + key + "\"");
        }
    }
}

std::vector<Stroke> readStrokes(const std::string& path) {
    checkReadable(path, "strokes file");
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    // The whole file is read into memory before parsing.
    buffer << in.rdbuf();
    Json doc;
    try {
        doc = parseJson(buffer.str());
    } catch (const JsonError& e) {
        // The JSON error becomes a Failure prefixed with the path, so main prints it on one line
        // and exits 1.
        throw Failure(path + ": " + e.what());
    }
    if (doc.kind != Json::Kind::Object) bad(path, doc, "the file must hold one object");
    Brush brush;
    // Top-level keys are checked before anything is read from them.
    for (const auto& [key, v] : doc.members)
        if (key != "brush" && key != "strokes") bad(path, v, "unknown key \"" + key + "\"");
    // "brush" is optional; without it, Brush's defaults apply.
    if (const Json* b = doc.find("brush")) {
        if (b->kind != Json::Kind::Object) bad(path, *b, "\"brush\" must be an object");
        readBrushFields(path, *b, brush, false);
    }
    const Json* list = doc.find("strokes");
    // A missing "strokes" is reported at the line of the document itself. An empty array is
    // accepted, and the picture is then saved without paint.
    if (!list || list->kind != Json::Kind::Array) bad(path, list ? *list : doc, "\"strokes\" must be an array");
    std::vector<Stroke> strokes;
    for (const Json& s : list->items) {
        if (s.kind != Json::Kind::Object) bad(path, s, "a stroke must be an object");
        // Each stroke starts from a copy of the file-level brush, and its own fields override that
        // copy.
        Stroke stroke{brush, {}};
        readBrushFields(path, s, stroke.brush, true);
        const Json* pts = s.find("points");
        if (!pts || pts->kind != Json::Kind::Array || pts->items.empty())
            bad(path, pts ? *pts : s, "a stroke needs \"points\": [[x, y], ...]");
        for (const Json& p : pts->items) {
            if (p.kind != Json::Kind::Array || p.items.size() != 2 || p.items[0].kind != Json::Kind::Number ||
                p.items[1].kind != Json::Kind::Number)
                bad(path, p, "a point must be [x, y]");
            const double x = p.items[0].number, y = p.items[1].number;
            // fabs bounds both signs, so -2e6 is refused as well as 2e6.
            if (std::fabs(x) > kMaxCoordinate || std::fabs(y) > kMaxCoordinate)
                bad(path, p, "a point lies too far outside any picture");
            stroke.points.emplace_back(x, y);
        }
        // Files are checked per stroke. A shape set only in "brush" is therefore checked once for
        // each stroke that inherits it.
        for (const std::string* f : {&stroke.brush.shape, &stroke.brush.paper})
            if (!f->empty()) checkReadable(*f, "brush file");
        strokes.push_back(std::move(stroke));
    }
    return strokes;
}

// Dab centres every `step` pixels of path length, the first at the start.
std::vector<std::pair<int32_t, int32_t>> dabsAlong(const Stroke& s) {
    // The step is spacing times size, at least 1 pixel; size 24 with spacing 0.25 gives 6.
    const double step = std::max(1.0, s.brush.spacing * s.brush.size);
    std::vector<std::pair<int32_t, int32_t>> dabs;
    auto put = [&](double x, double y) {
        // The limit counts the dabs of this one stroke's list.
        if (dabs.size() >= kMaxDabs) throw Failure("the strokes ask for more than 10 million dabs");
        dabs.emplace_back(static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)));
    };
    put(s.points[0].first, s.points[0].second);
    // carried always stays in 0..step, so at is positive and a zero-length segment places nothing
    // and never divides by len.
    double carried = 0;  // path length since the last dab
    for (size_t i = 1; i < s.points.size(); ++i) {
        const auto [x0, y0] = s.points[i - 1];
        const auto [x1, y1] = s.points[i];
        const double len = std::hypot(x1 - x0, y1 - y0);
        double at = step - carried;
        for (; at <= len; at += step) put(x0 + (x1 - x0) * at / len, y0 + (y1 - y0) * at / len);
        // Worked example with step 6 along (0,0)→(10,0)→(20,0). The first segment places dabs at 0
        // and 6, ends with at = 12, and leaves carried = 10 - 6 = 4. The next segment starts at at
        // = 2, which is x = 12, so the spacing holds across the join.
        carried = len - (at - step);
    }
    return dabs;
}

void setBrush(const Brush& b) {
    // Value-initialised, so every field not set below is zero.
    MRV_ToolRecord t{};
    t.shapeStrength = 1.0f;
    t.gritCellSize = b.grit;
    t.gritCellThreshold = 255;
    t.gritPixelThreshold = 255;
    t.shapeSoftness = b.softness;
    t.gritInterval = 6;
    // These are pointers into b's strings and stay valid while b lives. In cmdPaint, b belongs to
    // the strokes vector, which lasts the whole run.
    t.paperPath = b.paper.c_str();
    t.shapePath = b.shape.c_str();
    MRV_SetSize(b.size);
    MRV_SetTool(t);
    MRV_SetAlpha(b.opacity);
    MRV_SetDensity(256);
    MRV_SetColorVary(0);
    MRV_SetPixColorVary(0);
    MRV_SetPixLumVary(0);
}

}  // namespace

int cmdPaint(Args& a) {
    if (a.helpAsked()) {
        std::fputs(kPaintHelp, stdout);
        return 0;
    }
    const std::string in = a.next("IN (morvane paint IN OUT STROKES.json)");
    const std::string out = a.next("OUT (morvane paint IN OUT STROKES.json)");
    const std::string strokesPath = a.next("STROKES.json (morvane paint IN OUT STROKES.json)");
    if (!a.empty()) usageError("unexpected argument " + a.peek() + " (morvane paint IN OUT STROKES.json)");
    // The output extension and the whole strokes file, including the brush files it names, are
    // validated before the input picture is opened.
    checkOutputExtension(out);
    const std::vector<Stroke> strokes = readStrokes(strokesPath);
    // The largest stroke size becomes the canvas's brush limit, so every stroke's size fits; it is
    // at least 1.
    int32_t largest = 1;
    for (const Stroke& s : strokes) largest = std::max(largest, s.brush.size);
    Picture p = openPicture(in, largest);
    // The error text is cleared once here and checked after each setBrush.
    MRV_SetLastError("");
    for (const Stroke& s : strokes) {
        setBrush(s.brush);
        const char* why = MRV_GetLastError();
        if (why && *why) throw Failure("cannot set the brush: " + std::string(why));
        for (const auto& [x, y] : dabsAlong(s)) {
            // For an erasing stroke, erase mode is switched on before every one of its dabs.
            if (s.brush.erase) MRV_SetEraseModeOn();
            // Each channel is multiplied by 256: 200 becomes 51200 and 255 becomes 65280.
            MRV_DrawDabGrit(x, y, s.brush.colour[0] * 256, s.brush.colour[1] * 256, s.brush.colour[2] * 256);
        }
    }
    {
        // The bar shows only while the file is written and is gone before the canvas is deleted.
        ProgressBar bar;
        savePicture(p, out, p.dpi);
    }
    MRV_DeleteImage();
    return 0;
}

}  // namespace cli
