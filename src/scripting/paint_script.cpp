// The paint-script writer (see paint_script.h).
#include "scripting/paint_script.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/engine_state.h"
#include "scripting/host_functions.h"
#include "scripting/script_values.h"

namespace mrv {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr int kColourBankFields = 12;
constexpr int kSplineFields = 8;
constexpr int kFilterFields = 20;

std::FILE*& paintFile() { return engine().scripting.paintFile; }

// One field line. The file was always written through a text-mode stream
// that turns every line feed into CR LF, a line feed inside a text included;
// a text ends at its first NUL byte, as a C string does.
void writeLine(std::FILE* f, const char* text) {
    for (const char* p = text; *p; ++p) {
        if (*p == '\n')
            std::fputs(kLineEnd, f);
        else
            std::fputc(*p, f);
    }
    std::fputs(kLineEnd, f);
}

// Argument index as a text field: text and numbers as Lua writes them, an
// empty line for anything else.
void writeTextArg(lua_State* L, std::FILE* f, int index) {
    const int type = lua_type(L, index);
    const char* text = type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(L, index) : nullptr;
    writeLine(f, text ? text : "");
}

void writeColourArg(lua_State* L, std::FILE* f, int index) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(scriptToInt32(lua_tonumber(L, index) * 255.0)));
    writeLine(f, text);
}

// keyword, then count text arguments starting at argument first.
void writeRecord(lua_State* L, std::FILE* f, const char* keyword, int first, int count) {
    writeLine(f, keyword);
    for (int i = 0; i < count; ++i) writeTextArg(L, f, first + i);
}

void writeFixed(std::FILE* f, std::initializer_list<const char*> lines) {
    for (const char* line : lines) writeLine(f, line);
}

// A record of count text arguments, written only while a file is open.
int textRecord(lua_State* L, const char* keyword, int count) {
    if (scriptCancelFlag.load(std::memory_order_relaxed)) return stopCancelledScript(L);
    if (std::FILE* f = paintFile()) writeRecord(L, f, keyword, 1, count);
    return 0;
}

}  // namespace

void closePaintScript() {
    if (std::FILE*& f = paintFile()) {
        std::fclose(f);
        f = nullptr;
    }
}

int paintOpen(lua_State* L) {
    if (scriptCancelFlag.load(std::memory_order_relaxed)) return stopCancelledScript(L);
    // One recording at a time: a second open ends the first file as the end
    // of a run would, without its end record.
    closePaintScript();
    const char* dir = engine().core.startDirectory;
    char path[kStartDirectorySize + 32];
    std::snprintf(path, sizeof path, "%s%s", dir, kPaintScriptName);
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    paintFile() = f;
    writeFixed(f, {"1554", "Description", "1", " ", "RandomSeed"});
    writeTextArg(L, f, 1);
    return 0;
}

int paintClose(lua_State* L) {
    if (scriptCancelFlag.load(std::memory_order_relaxed)) return stopCancelledScript(L);
    if (std::FILE* f = paintFile()) {
        writeLine(f, "ScriptEnd");
        closePaintScript();
    }
    return 0;
}

int paintStrokeStart(lua_State* L) {
    if (scriptCancelFlag.load(std::memory_order_relaxed)) return stopCancelledScript(L);
    if (std::FILE* f = paintFile()) {
        writeRecord(L, f, "DrawStart", 1, 2);
        writeFixed(f, {"-1", "SmoothPlot2", "0", "0", "0", "1", "0"});
    }
    return 0;
}

int paintStrokePos(lua_State* L) {
    if (scriptCancelFlag.load(std::memory_order_relaxed)) return stopCancelledScript(L);
    if (std::FILE* f = paintFile()) {
        writeRecord(L, f, "SmoothPlot2", 1, 3);
        writeFixed(f, {"0", "0"});
    }
    return 0;
}

int paintStrokeStop(lua_State* L) {
    if (scriptCancelFlag.load(std::memory_order_relaxed)) return stopCancelledScript(L);
    if (std::FILE* f = paintFile()) writeFixed(f, {"SmoothPlot2", "0", "0", "0", "0", "1", "DrawStop", "1"});
    return 0;
}

int paintSelectBrush(lua_State* L) { return textRecord(L, "SelectBrush", 3); }
int paintBrushSize(lua_State* L) { return textRecord(L, "SetBrushSize", 1); }
int paintBrushDensity(lua_State* L) { return textRecord(L, "SetBrushDensity", 1); }
int paintBrushOpacity(lua_State* L) { return textRecord(L, "SetBrushOpacity", 1); }
int paintLine(lua_State* L) { return textRecord(L, "Line2", 4); }
int paintSpline(lua_State* L) { return textRecord(L, "Spline", kSplineFields); }
int paintDab(lua_State* L) { return textRecord(L, "Dab", 3); }
int paintFilter(lua_State* L) { return textRecord(L, "Filter", kFilterFields); }

int paintBrushColor(lua_State* L) {
    if (scriptCancelFlag.load(std::memory_order_relaxed)) return stopCancelledScript(L);
    if (std::FILE* f = paintFile()) {
        writeLine(f, "SetColor");
        for (int i = 1; i <= 3; ++i) writeColourArg(L, f, i);
    }
    return 0;
}

int paintSetColorBanks(lua_State* L) {
    if (scriptCancelFlag.load(std::memory_order_relaxed)) return stopCancelledScript(L);
    if (std::FILE* f = paintFile()) {
        writeRecord(L, f, "SetColorBanks", 1, 1);
        for (int i = 0; i < kColourBankFields; ++i) writeColourArg(L, f, 2 + i);
    }
    return 0;
}

}  // namespace mrv
