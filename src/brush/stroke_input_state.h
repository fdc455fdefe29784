// Stroke input's part of the engine state: the pen tablet (an open event
// stream or a host that pushes packets, the queue, the last packets read and
// the pressure that rises when packets run out) and the three-point spline.
#pragma once

#include <cstdint>

#include "platform/tablet/pen_events.h"

namespace mrv {

constexpr int32_t kTabletPacketCount = 256;
constexpr int32_t kSplineControlPoints = 3;
constexpr int32_t kSplinePoints = 100;

enum class TabletSource : uint8_t { None, Device, Host };

struct TabletState {
    TabletSource source = TabletSource::None;  // None: no context is open
    void* hostWindow = nullptr;
    platform::PenStream stream;
    int32_t originX = 0, originY = 0;
    int32_t pressureMin = 0, pressureMax = 0, pressureRange = 0;
    float pressureScale = 0.0f;
    // Packets waiting to be read: a ring of the context's queue size.
    platform::PenPacket queue[kTabletPacketCount] = {};
    int32_t queueStart = 0, queueCount = 0;
    platform::PenPacket packets[kTabletPacketCount] = {};
    int32_t packetCount = 0;
    int32_t lastPressure = 100;
};

struct SplineState {
    double controlX[kSplineControlPoints], controlY[kSplineControlPoints], controlZ[kSplineControlPoints];
    double pointX[kSplinePoints], pointY[kSplinePoints], pointZ[kSplinePoints];
    int32_t pointCount;
};

struct StrokeInputState {
    TabletState tablet;
    SplineState spline;
};

}  // namespace mrv
