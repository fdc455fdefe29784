// The host functions of filter scripts (see host_functions.h), except the
// paint-script records, which live in paint_script.cpp.
//
// Rules every function keeps: arguments are read with lua_tonumber (text that
// reads as a number converts, anything else counts as 0); a pixel outside the
// buffers makes a setter do nothing and a getter answer as for a black,
// fully transparent pixel; no function raises a script error, except that a
// cancelled run stops at the next call. No C++ object with a destructor is
// alive when Lua may leave a function by an error (Lua 5.1 unwinds with
// longjmp), and no C++ exception leaves a function.
#include "scripting/host_functions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "compositing/blend_kernel.h"
#include "compositing/merges.h"
#include "core/guard.h"
#include "core/pixel_transfer.h"
#include "engine/engine_state.h"
#include "imaging/colour_models.h"
#include "imaging/working_buffers.h"
#include "scripting/paint_script.h"
#include "scripting/script_values.h"

namespace mrv {

std::atomic<bool> scriptCancelFlag{false};

namespace {

constexpr double kOneThird = 0.3333333333333333;
constexpr double kMaskScale = 65535.0;
constexpr double kInvMaskScale = 1.0 / 65535.0;
constexpr double kHueMax = 359.0;
constexpr const char* kHostFaultText = "LuaFilterRun Excpt";

// What the pixel functions need, fixed for the length of a run. width and
// height are 0 while either buffer is absent, which puts every pixel outside.
struct HostContext {
    uint8_t* src;
    uint8_t* dst;
    const uint8_t* read;  // src, or dst while the single-buffer flag is set
    int32_t width;
    int32_t height;
    // How far the script's writes have reached, as 1 + the furthest pixel
    // written counted row by row and counted column by column. The smaller
    // of the two follows a script that walks the buffer in either order.
    int64_t rowReach;
    int64_t columnReach;
};

HostContext host;

// A black, fully transparent pixel: what getters read outside the buffers.
const uint8_t kOutsidePixel[4] = {0, 0, 0, 0};

inline bool cancelled() { return scriptCancelFlag.load(std::memory_order_relaxed); }

// The pixel named by the arguments at xIndex, xIndex + 1; false when it
// lies outside.
inline bool pixelCoords(lua_State* L, int xIndex, int32_t& x, int32_t& y) {
    x = scriptToInt32(lua_tonumber(L, xIndex));
    y = scriptToInt32(lua_tonumber(L, xIndex + 1));
    return static_cast<uint32_t>(x) < static_cast<uint32_t>(host.width) &&
           static_cast<uint32_t>(y) < static_cast<uint32_t>(host.height);
}

// Offset of pixel (x, y) in bytes, or -1 when it lies outside.
inline int64_t pixelOffset(lua_State* L, int xIndex) {
    int32_t x, y;
    if (!pixelCoords(L, xIndex, x, y)) return -1;
    return (static_cast<int64_t>(y) * host.width + x) * 4;
}

inline void noteWriteReach(int32_t x, int32_t y) {
    const int64_t byRows = static_cast<int64_t>(y) * host.width + x + 1;
    const int64_t byColumns = static_cast<int64_t>(x) * host.height + y + 1;
    if (byRows > host.rowReach) host.rowReach = byRows;
    if (byColumns > host.columnReach) host.columnReach = byColumns;
}

inline const uint8_t* readPixel(lua_State* L) {
    const int64_t at = pixelOffset(L, 1);
    return at < 0 ? kOutsidePixel : host.read + at;
}

inline uint8_t* writePixel(lua_State* L) {
    int32_t x, y;
    if (!pixelCoords(L, 1, x, y)) return nullptr;
    noteWriteReach(x, y);
    return host.dst + (static_cast<int64_t>(y) * host.width + x) * 4;
}

inline void pushFraction(lua_State* L, uint8_t b) { lua_pushnumber(L, b * kByteToFraction); }

inline double arg(lua_State* L, int index) { return lua_tonumber(L, index); }

// ---- Pixels ---------------------------------------------------------------------

int getValue(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    const uint8_t* p = readPixel(L);
    lua_pushnumber(L, (p[0] * kByteToFraction + (p[2] * kByteToFraction + p[1] * kByteToFraction)) * kOneThird);
    return 1;
}

int setValue(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    uint8_t* p = writePixel(L);
    if (p) p[0] = p[1] = p[2] = fractionToByte(arg(L, 3));
    return 0;
}

int getRgb(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    const uint8_t* p = readPixel(L);
    pushFraction(L, p[0]);
    pushFraction(L, p[1]);
    pushFraction(L, p[2]);
    return 3;
}

int setRgb(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    uint8_t* p = writePixel(L);
    if (p) {
        p[0] = fractionToByte(arg(L, 3));
        p[1] = fractionToByte(arg(L, 4));
        p[2] = fractionToByte(arg(L, 5));
    }
    return 0;
}

int getAlpha(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    pushFraction(L, readPixel(L)[3]);
    return 1;
}

int setAlpha(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    uint8_t* p = writePixel(L);
    if (p) p[3] = fractionToByte(arg(L, 3));
    return 0;
}

int getRgba(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    const uint8_t* p = readPixel(L);
    pushFraction(L, p[0]);
    pushFraction(L, p[1]);
    pushFraction(L, p[2]);
    pushFraction(L, p[3]);
    return 4;
}

int setRgba(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    uint8_t* p = writePixel(L);
    if (p) {
        p[0] = fractionToByte(arg(L, 3));
        p[1] = fractionToByte(arg(L, 4));
        p[2] = fractionToByte(arg(L, 5));
        p[3] = fractionToByte(arg(L, 6));
    }
    return 0;
}

// ---- Colour models ----------------------------------------------------------------

using ModelFromRgb = void (*)(int32_t, int32_t, int32_t, double&, double&, double&);
using RgbFromModel = void (*)(double, double, double, uint8_t&, uint8_t&, uint8_t&);

void rgbToLab(int32_t r, int32_t g, int32_t b, double& l, double& aStar, double& bStar) {
    double x, y, z;
    RgbToXyz(r, g, b, x, y, z);
    XyzToLab(x, y, z, l, aStar, bStar);
}

// get_hsv, get_hsl, get_lab: the read pixel's colour in the model, three numbers.
template <ModelFromRgb toModel>
int getModel(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    const uint8_t* p = readPixel(L);
    double c0, c1, c2;
    toModel(p[0], p[1], p[2], c0, c1, c2);
    lua_pushnumber(L, c0);
    lua_pushnumber(L, c1);
    lua_pushnumber(L, c2);
    return 3;
}

// set_hsv, set_hsl: hue clamped to 0..359, the other two to 0..1.
template <RgbFromModel fromModel>
int setHueModel(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    uint8_t* p = writePixel(L);
    if (p) fromModel(clampReal(arg(L, 3), 0.0, kHueMax), clampReal(arg(L, 4), 0.0, 1.0),
                     clampReal(arg(L, 5), 0.0, 1.0), p[0], p[1], p[2]);
    return 0;
}

constexpr lua_CFunction getHsv = getModel<RgbToHsv>;
constexpr lua_CFunction getHsl = getModel<RgbToHsl>;
constexpr lua_CFunction getLab = getModel<rgbToLab>;
constexpr lua_CFunction setHsv = setHueModel<HsvToRgb>;
constexpr lua_CFunction setHsl = setHueModel<HslToRgb>;

int setLab(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    uint8_t* p = writePixel(L);
    if (p) LabToRgb(arg(L, 3), arg(L, 4), arg(L, 5), p[0], p[1], p[2]);
    return 0;
}

int getCmyk(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    const uint8_t* p = readPixel(L);
    double c, m, y, k;
    CmyToCmyk(1.0 - p[0] * kByteToFraction, 1.0 - p[1] * kByteToFraction, 1.0 - p[2] * kByteToFraction, c, m, y,
              k);
    lua_pushnumber(L, c);
    lua_pushnumber(L, m);
    lua_pushnumber(L, y);
    lua_pushnumber(L, k);
    return 4;
}

int setCmyk(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    uint8_t* p = writePixel(L);
    if (p) CmykToRgb(arg(L, 3), arg(L, 4), arg(L, 5), arg(L, 6), p[0], p[1], p[2]);
    return 0;
}

// ---- Selection mask ------------------------------------------------------------------
// The plane is canvas-sized like the working buffers; it is read and written
// whether or not the mask is enabled.

int getMask(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    const uint16_t* plane = engine().selection.maskPlane;
    const int64_t at = pixelOffset(L, 1);
    lua_pushnumber(L, plane && at >= 0 ? plane[at / 4] * kInvMaskScale : 0.0);
    return 1;
}

int setMask(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    uint16_t* plane = engine().selection.maskPlane;
    const int64_t at = pixelOffset(L, 1);
    if (plane && at >= 0) plane[at / 4] = static_cast<uint16_t>(scriptToInt32(arg(L, 3) * kMaskScale));
    return 0;
}

// ---- Brush colours ---------------------------------------------------------------------

int pushColour(lua_State* L, const uint16_t* c) {
    if (cancelled()) return stopCancelledScript(L);
    pushFraction(L, static_cast<uint8_t>(c[0] >> 8));
    pushFraction(L, static_cast<uint8_t>(c[1] >> 8));
    pushFraction(L, static_cast<uint8_t>(c[2] >> 8));
    return 3;
}

int getColor(lua_State* L) { return pushColour(L, engine().brush.brushColor); }
int getColor1(lua_State* L) { return pushColour(L, engine().brush.colorBanks[0]); }
int getColor2(lua_State* L) { return pushColour(L, engine().brush.colorBanks[1]); }
int getColor3(lua_State* L) { return pushColour(L, engine().brush.colorBanks[2]); }
int getColor4(lua_State* L) { return pushColour(L, engine().brush.colorBanks[3]); }

// ---- Write-back ------------------------------------------------------------------------

void flushDestination() {
    loadRGBA32(host.dst, host.width * 4, 1);
    std::memcpy(host.src, host.dst, static_cast<size_t>(host.width) * host.height * 4);
}

void mergeDestination(int32_t mode, int32_t opacity) {
    LayerSlot* layer = engine().core.currentLayer;
    if (!layer || !layer->pixels) return;
    adjustRGBA32RectByMaskAndTexture(host.dst, 0, 0, host.width, host.height);
    applyRGBA32ToLayer(host.dst, *layer, mode, 0, opacity, layer->alphaLocked);
    getRGBA32FromSlot(layer, host.src, host.width * 4);
}

int flush(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    if (host.width > 0) guardedVoid(kHostFaultText, flushDestination);
    return 0;
}

int merge(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    const int32_t mode = scriptToInt32(arg(L, 1));
    const int32_t opacity = scriptToInt32(arg(L, 2) * 255.0);
    if (host.width > 0) guardedVoid(kHostFaultText, [&] { mergeDestination(mode, opacity); });
    return 0;
}

int singleBuffer(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    const bool on = lua_toboolean(L, 1) != 0;
    engine().scripting.singleBuffer = on ? 1 : 0;
    host.read = on ? host.dst : host.src;
    return 0;
}

// ---- Messages and the rest ---------------------------------------------------------------

int progress(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    return 0;
}

// No window system here: the box's text becomes the LastError text, where a
// host reads it after the run.
int messageBox(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    const char* text = lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER ? lua_tostring(L, 1) : "";
    setLastError(text);
    return 0;
}

// The engine sees no keyboard on this platform; hosts stop a script with
// MRV_LuaFilterCancel instead, so a script's Escape poll always reads 0.
int isEscape(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    lua_pushnumber(L, 0);
    return 1;
}

inline int32_t bitOperand(lua_State* L, int index) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(scriptToInt64(arg(L, index)))));
}

int bitNot(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    lua_pushnumber(L, ~bitOperand(L, 1));
    return 1;
}

int bitAnd(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    lua_pushnumber(L, bitOperand(L, 1) & bitOperand(L, 2));
    return 1;
}

int bitOr(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    lua_pushnumber(L, bitOperand(L, 1) | bitOperand(L, 2));
    return 1;
}

int bitXor(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    lua_pushnumber(L, bitOperand(L, 1) ^ bitOperand(L, 2));
    return 1;
}

int bitShiftRight(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    // Right shift of a negative signed value propagates the sign (C++20 defines it so).
    lua_pushnumber(L, bitOperand(L, 1) >> (bitOperand(L, 2) & 31));
    return 1;
}

int bitShiftLeft(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    const uint32_t a = static_cast<uint32_t>(bitOperand(L, 1));
    lua_pushnumber(L, static_cast<int32_t>(a << (bitOperand(L, 2) & 31)));
    return 1;
}

// The debugger output of other systems: here the standard error stream.
int outputDebugString(lua_State* L) {
    if (cancelled()) return stopCancelledScript(L);
    const char* text = lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER ? lua_tostring(L, 1) : "";
    std::fprintf(stderr, "%s", text);
    return 0;
}

}  // namespace

const HostFunction kHostFunctions[] = {
    {"get_value", getValue},
    {"set_value", setValue},
    {"get_rgb", getRgb},
    {"set_rgb", setRgb},
    {"get_alpha", getAlpha},
    {"set_alpha", setAlpha},
    {"get_rgba", getRgba},
    {"set_rgba", setRgba},
    {"get_hsv", getHsv},
    {"set_hsv", setHsv},
    {"get_hsl", getHsl},
    {"set_hsl", setHsl},
    {"get_lab", getLab},
    {"set_lab", setLab},
    {"get_cmyk", getCmyk},
    {"set_cmyk", setCmyk},
    {"get_mask", getMask},
    {"set_mask", setMask},
    {"get_color", getColor},
    {"get_color1", getColor1},
    {"get_color2", getColor2},
    {"get_color3", getColor3},
    {"get_color4", getColor4},
    {"flush", flush},
    {"merge", merge},
    {"single_buffer", singleBuffer},
    {"progress", progress},
    {"message_box", messageBox},
    {"is_escape", isEscape},
    {"bit_not", bitNot},
    {"bit_and", bitAnd},
    {"bit_or", bitOr},
    {"bit_xor", bitXor},
    {"bit_shfr", bitShiftRight},
    {"bit_shfl", bitShiftLeft},
    {"paint_open", paintOpen},
    {"paint_close", paintClose},
    {"paint_stroke_start", paintStrokeStart},
    {"paint_stroke_stop", paintStrokeStop},
    {"paint_stroke_pos", paintStrokePos},
    {"paint_select_brush", paintSelectBrush},
    {"paint_brush_size", paintBrushSize},
    {"paint_brush_density", paintBrushDensity},
    {"paint_brush_opacity", paintBrushOpacity},
    {"paint_brush_color", paintBrushColor},
    {"paint_set_color_banks", paintSetColorBanks},
    {"paint_line", paintLine},
    {"paint_spline", paintSpline},
    {"paint_dab", paintDab},
    {"paint_filter", paintFilter},
    {"output_debug_string", outputDebugString},
};
const int32_t kHostFunctionTableSize = static_cast<int32_t>(sizeof(kHostFunctions) / sizeof(kHostFunctions[0]));

int stopCancelledScript(lua_State* L) { return luaL_error(L, "script stopped: cancelled by the host"); }

void beginHostSession() {
    const ScriptBuffers b = scriptBuffers();
    host.src = b.src;
    host.dst = b.dst;
    host.width = b.width;
    host.height = b.height;
    host.read = engine().scripting.singleBuffer ? host.dst : host.src;
    host.rowReach = 0;
    host.columnReach = 0;
    if (!b.src) host.read = kOutsidePixel;  // never dereferenced: every pixel is outside
}

ScriptBuffers scriptBuffers() {
    const WorkingBuffer src = workingBuffer(WorkingBufferId::kSrc32);
    const WorkingBuffer dst = workingBuffer(WorkingBufferId::kDst32);
    const CoreState& c = engine().core;
    // The write-back reads whole canvas rows from the destination, so both
    // buffers must still have the canvas size.
    const bool usable = src && dst && src.width == c.canvasWidth && src.height == c.canvasHeight &&
                        dst.width == c.canvasWidth && dst.height == c.canvasHeight;
    if (!usable) return ScriptBuffers{};
    return ScriptBuffers{src.pixels, dst.pixels, c.canvasWidth, c.canvasHeight};
}

void endHostSession() { host = HostContext{}; }

int64_t scriptWriteReach() { return std::min(host.rowReach, host.columnReach); }

int64_t scriptPixelCount() { return static_cast<int64_t>(host.width) * host.height; }

void registerHostFunctions(lua_State* L) {
    for (int32_t i = 0; i < kHostFunctionTableSize; ++i) {
        lua_pushcclosure(L, kHostFunctions[i].function, 0);
        lua_setfield(L, LUA_GLOBALSINDEX, kHostFunctions[i].name);
    }
}

}  // namespace mrv
