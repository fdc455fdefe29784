// The paint-script writer: host functions that record brush work as a text
// file for the host to replay (the engine never reads or paints from it).
//
// The file is <start directory>scripts/luapaint.srp (no separator is added:
// the start directory ends with one). Every field is one line and every line
// ends with CR LF, whatever the platform, because hosts replay files written
// on any of them. Text fields are written as given (a number as Lua writes
// it); a field that is missing or neither text nor number is an empty line,
// so that every record keeps its number of lines. Colour fields are
// trunc(value * 255) as a decimal integer, unclamped.
#pragma once

#include <lua.hpp>

namespace mrv {

constexpr const char* kPaintScriptName = "scripts/luapaint.srp";

int paintOpen(lua_State* L);
int paintClose(lua_State* L);
int paintStrokeStart(lua_State* L);
int paintStrokeStop(lua_State* L);
int paintStrokePos(lua_State* L);
int paintSelectBrush(lua_State* L);
int paintBrushSize(lua_State* L);
int paintBrushDensity(lua_State* L);
int paintBrushOpacity(lua_State* L);
int paintBrushColor(lua_State* L);
int paintSetColorBanks(lua_State* L);
int paintLine(lua_State* L);
int paintSpline(lua_State* L);
int paintDab(lua_State* L);
int paintFilter(lua_State* L);

// Closes a file left open, without the end record (the end of a run).
void closePaintScript();

}  // namespace mrv
