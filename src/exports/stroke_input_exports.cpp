// Boundary of stroke input: the pen tablet and the three-point spline.
// Indices are unsigned: a negative one counts as very large.
#include "brush/stroke_input.h"
#include "core/guard.h"
#include "morvane/morvane.h"

using namespace mrv;

namespace {
// Reinterprets the bits, so -1 arrives as 4294967295; nothing here checks the range.
uint32_t unsignedIndex(int32_t index) { return static_cast<uint32_t>(index); }
}  // namespace

extern "C" {

// The window handle passes through untouched; a fault returns 0.
MRV_API int32_t MRV_InitTablet(void* window) { return guarded("InitTablet Excpt", 0, [&] { return initTablet(window); }); }

MRV_API void MRV_SetTabletOrigin(void) { guardedVoid("SetTabletOrigin Excpt", [] { setTabletOrigin(); }); }

MRV_API void MRV_CloseTablet(void) { guardedVoid("CloseTablet Excpt", [] { closeTablet(); }); }

MRV_API void MRV_ResetTabletPressure(void) { guardedVoid("ResetTabletPressure Excpt", [] { resetTabletPressure(); }); }

// Returns readTabletPackets's result, or 0 on a fault, like every int export in this file.
MRV_API int32_t MRV_ReadTabletPackets(void) {
    return guarded("ReadTabletPackets Excpt", 0, [] { return readTabletPackets(); });
}

// The scaled and raw pressure readers share the index rule and differ only in the call they make.
MRV_API int32_t MRV_ReadTabletPressure(int32_t index) {
    return guarded("ReadTabletPressure Excpt", 0, [&] { return readTabletPressure(unsignedIndex(index)); });
}

MRV_API int32_t MRV_ReadRawTabletPressure(int32_t index) {
    return guarded("ReadRawTabletPressure Excpt", 0, [&] { return readRawTabletPressure(unsignedIndex(index)); });
}

MRV_API int32_t MRV_IsPacketInvert(int32_t index) {
    return guarded("IsPacketInvert Excpt", 0, [&] { return isPacketInvert(unsignedIndex(index)); });
}

MRV_API int32_t MRV_PacketStatus(int32_t index) {
    return guarded("PacketStatus Excpt", 0, [&] { return packetStatus(unsignedIndex(index)); });
}

// X and Y are read per packet index, like pressure.
MRV_API int32_t MRV_ReadTabletX(int32_t index) {
    return guarded("ReadTabletX Excpt", 0, [&] { return readTabletX(unsignedIndex(index)); });
}

MRV_API int32_t MRV_ReadTabletY(int32_t index) {
    return guarded("ReadTabletY Excpt", 0, [&] { return readTabletY(unsignedIndex(index)); });
}

// The pressure range goes to openHostTablet as signed ints, unlike the unsigned pressure
// MRV_PushTabletPacket passes.
MRV_API int32_t MRV_OpenHostTablet(int32_t pressureMin, int32_t pressureMax) {
    return guarded("OpenHostTablet Excpt", 0, [&] { return openHostTablet(pressureMin, pressureMax); });
}

MRV_API int32_t MRV_PushTabletPacket(int32_t status, int32_t x, int32_t y, int32_t pressure) {
    return guarded("PushTabletPacket Excpt", 0, [&] {
        // Status and pressure are made unsigned while x and y stay signed: a pressure of -1 is
        // pushed as 4294967295.
        return pushTabletPacket(static_cast<uint32_t>(status), x, y, static_cast<uint32_t>(pressure));
    });
}

MRV_API void MRV_SetTabletOriginAt(int32_t x, int32_t y) {
    // Shares MRV_SetTabletOrigin's failure text.
    guardedVoid("SetTabletOrigin Excpt", [&] { setTabletOriginAt(x, y); });
}

// The last argument is dropped.
MRV_API int32_t MRV_CalcSpline3(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                                int32_t ignored) {
    // Coordinates are taken as unsigned: -1 is 4294967295.
    return guarded("CalcSpline3 Excpt", 0, [&] {
        // Six casts, one per coordinate, so a point at x = -2 becomes 4294967294.
        return calcSpline3(static_cast<uint32_t>(x1), static_cast<uint32_t>(y1), static_cast<uint32_t>(x2),
                           static_cast<uint32_t>(y2), static_cast<uint32_t>(x3), static_cast<uint32_t>(y3));
    });
}

MRV_API int32_t MRV_GetSplinePointCount(void) {
    return guarded("GetSplinePointCount Excpt", 0, [] { return splinePointCount(); });
}

// The point getters use the same unsigned index rule as the tablet readers.
MRV_API int32_t MRV_GetSplinePointX(int32_t index) {
    return guarded("GetSplinePointX Excpt", 0, [&] { return splinePointX(unsignedIndex(index)); });
}

MRV_API int32_t MRV_GetSplinePointY(int32_t index) {
    return guarded("GetSplinePointY Excpt", 0, [&] { return splinePointY(unsignedIndex(index)); });
}

}  // extern "C"
