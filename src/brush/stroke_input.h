// Stroke input: the pen tablet (a pen device, or packets a host pushes from
// its own toolkit) and the three-point spline that smooths a stroke's path.
#pragma once

#include <cstdint>

#include "platform/tablet/pen_events.h"

namespace mrv {

// Linux stand-ins use a screen of this size to place device positions.
constexpr int32_t kTabletScreenWidth = 1920;
constexpr int32_t kTabletScreenHeight = 1080;

int32_t initTablet(void* window);
// Opens a context on an event stream already open at fd (a device, or a
// recorded stream in a pipe) with the given axes; the context owns fd.
int32_t openTabletStream(int fd, const platform::PenAxes& axes);
// Opens a context fed by MRV_PushTabletPacket.
int32_t openHostTablet(int32_t pressureMin, int32_t pressureMax);
int32_t pushTabletPacket(uint32_t status, int32_t x, int32_t y, uint32_t pressure);
void setTabletOrigin();
void setTabletOriginAt(int32_t x, int32_t y);
void closeTablet();
void resetTabletPressure();
int32_t readTabletPackets();
int32_t readTabletPressure(uint32_t index);
int32_t readRawTabletPressure(uint32_t index);
int32_t isPacketInvert(uint32_t index);
int32_t packetStatus(uint32_t index);
int32_t readTabletX(uint32_t index);
int32_t readTabletY(uint32_t index);

// Places 100 points on a smooth curve through three control points, first
// at the first and last at the third; returns 1.
int32_t calcSpline3(uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2, uint32_t x3, uint32_t y3);
int32_t splinePointCount();
int32_t splinePointX(uint32_t index);
int32_t splinePointY(uint32_t index);

}  // namespace mrv
