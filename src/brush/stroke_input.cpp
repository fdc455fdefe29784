// Stroke input. The tablet keeps a queue of pen packets filled from a pen
// device's event stream or pushed by the host; reading moves up to 256 of
// them into the packet table the getters index. Pressure is the raw device
// value over the axis range (the minimum is not subtracted), and when the
// packets run out the reported pressure rises by 25 a call towards 100.
#include "brush/stroke_input.h"

#include <algorithm>
#include <cmath>

#include "engine/engine_state.h"
#include "platform/imaging/imaging.h"

namespace mrv {

namespace {

constexpr int32_t kResetPressure = 10;
constexpr int32_t kPressureStep = 25;
constexpr int32_t kFullPressure = 100;
constexpr int32_t kResetDiscardLimit = 1000;

TabletState& tablet() { return engine().strokeInput.tablet; }
SplineState& spline() { return engine().strokeInput.spline; }

bool isOpen() { return tablet().source != TabletSource::None; }

void setAxis(int32_t pressureMin, int32_t pressureMax) {
    TabletState& t = tablet();
    t.pressureMin = pressureMin;
    t.pressureMax = pressureMax;
    t.pressureRange = static_cast<int32_t>(static_cast<uint32_t>(pressureMax) - static_cast<uint32_t>(pressureMin));
    // The range is taken as unsigned; an empty range leaves a scale of 0.
    const auto range = static_cast<uint32_t>(t.pressureRange);
    t.pressureScale = range ? 100.0f / static_cast<float>(range) : 0.0f;
}

void clearQueue() {
    tablet().queueStart = 0;
    tablet().queueCount = 0;
}

bool enqueue(const platform::PenPacket& p) {
    TabletState& t = tablet();
    if (t.queueCount == kTabletPacketCount) return false;  // a full queue drops new packets
    t.queue[(t.queueStart + t.queueCount) % kTabletPacketCount] = p;
    ++t.queueCount;
    return true;
}

// Moves what the device has ready into the queue.
void pullFromDevice() {
    TabletState& t = tablet();
    if (t.source != TabletSource::Device) return;
    platform::PenPacket fresh[kTabletPacketCount];
    const int32_t n = platform::readPenPackets(&t.stream, fresh, kTabletPacketCount - t.queueCount);
    for (int32_t i = 0; i < n; ++i) enqueue(fresh[i]);
}

const platform::PenPacket* packetAt(uint32_t index) {
    const TabletState& t = tablet();
    if (!isOpen() || index >= static_cast<uint32_t>(t.packetCount)) return nullptr;
    return &t.packets[index];
}

int32_t scaledPressure(uint32_t raw) {
    return static_cast<int32_t>(static_cast<float>(raw) * tablet().pressureScale);
}

}  // namespace

int32_t openTabletStream(int fd, const platform::PenAxes& axes) {
    closeTablet();
    if (fd < 0) return 0;
    TabletState& t = tablet();
    t.stream = platform::PenStream{};
    t.stream.fd = fd;
    t.stream.axes = axes;
    t.stream.screenWidth = kTabletScreenWidth;
    t.stream.screenHeight = kTabletScreenHeight;
    setAxis(axes.pressureMin, axes.pressureMax);
    t.source = TabletSource::Device;
    return 1;
}

int32_t initTablet(void* window) {
    tablet().hostWindow = window;
    platform::PenAxes axes{};
    const int fd = platform::openFirstPenDevice(&axes);
    if (fd < 0) return 0;
    return openTabletStream(fd, axes);
}

int32_t openHostTablet(int32_t pressureMin, int32_t pressureMax) {
    closeTablet();
    setAxis(pressureMin, pressureMax);
    tablet().source = TabletSource::Host;
    return 1;
}

int32_t pushTabletPacket(uint32_t status, int32_t x, int32_t y, uint32_t pressure) {
    if (tablet().source != TabletSource::Host) return 0;
    return enqueue(platform::PenPacket{status, x, y, pressure}) ? 1 : 0;
}

void setTabletOrigin() {
    // No window system is asked here: the client area is taken to start at
    // the screen's corner unless the host says where (setTabletOriginAt).
    if (isOpen()) setTabletOriginAt(0, 0);
}

void setTabletOriginAt(int32_t x, int32_t y) {
    tablet().originX = x;
    tablet().originY = y;
}

void closeTablet() {
    TabletState& t = tablet();
    platform::closePenStream(&t.stream);
    t.source = TabletSource::None;
    t.packetCount = 0;
    clearQueue();
}

void resetTabletPressure() {
    tablet().lastPressure = kResetPressure;
    if (!isOpen()) return;
    // Discard what is queued, up to the limit.
    int32_t discarded = 0;
    while (discarded < kResetDiscardLimit) {
        pullFromDevice();
        if (tablet().queueCount == 0) break;
        discarded += tablet().queueCount;
        clearQueue();
    }
}

int32_t readTabletPackets() {
    TabletState& t = tablet();
    t.packetCount = 0;
    if (!isOpen()) return 0;
    pullFromDevice();
    while (t.packetCount < kTabletPacketCount && t.queueCount > 0) {
        t.packets[t.packetCount++] = t.queue[t.queueStart];
        t.queueStart = (t.queueStart + 1) % kTabletPacketCount;
        --t.queueCount;
    }
    return t.packetCount;
}

int32_t readTabletPressure(uint32_t index) {
    TabletState& t = tablet();
    if (!isOpen()) return t.lastPressure;
    if (index < static_cast<uint32_t>(t.packetCount)) {
        int32_t p = scaledPressure(t.packets[index].pressure);
        if (p == 0) p = 1;
        t.lastPressure = p;
        return p;
    }
    const int32_t p = t.lastPressure;
    t.lastPressure = std::min(t.lastPressure + kPressureStep, kFullPressure);
    return p;
}

int32_t readRawTabletPressure(uint32_t index) {
    // Not held to packetCount: an older packet may answer. The table bound is kept.
    if (!isOpen() || index >= kTabletPacketCount) return 0;
    return scaledPressure(tablet().packets[index].pressure);
}

int32_t isPacketInvert(uint32_t index) {
    const platform::PenPacket* p = packetAt(index);
    return p && (p->status & platform::kPenInvert) ? 1 : 0;
}

int32_t packetStatus(uint32_t index) {
    const platform::PenPacket* p = packetAt(index);
    return p ? static_cast<int32_t>(p->status) : 0;
}

int32_t readTabletX(uint32_t index) {
    const platform::PenPacket* p = packetAt(index);
    return p ? static_cast<int32_t>(static_cast<uint32_t>(p->x) - static_cast<uint32_t>(tablet().originX)) : 0;
}

int32_t readTabletY(uint32_t index) {
    const platform::PenPacket* p = packetAt(index);
    return p ? static_cast<int32_t>(static_cast<uint32_t>(p->y) - static_cast<uint32_t>(tablet().originY)) : 0;
}

int32_t calcSpline3(uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2, uint32_t x3, uint32_t y3) {
    SplineState& s = spline();
    s.controlX[0] = x1, s.controlX[1] = x2, s.controlX[2] = x3;
    s.controlY[0] = y1, s.controlY[1] = y2, s.controlY[2] = y3;
    s.controlZ[0] = s.controlZ[1] = s.controlZ[2] = 0.0;
    const bool ok = platform::splinePoints3(kSplinePoints, s.controlX, s.controlY, s.controlZ, s.pointX, s.pointY,
                                            s.pointZ);
    s.pointCount = kSplinePoints;
    return ok ? 1 : 0;
}

int32_t splinePointCount() { return spline().pointCount; }

namespace {
// Truncates toward zero; values beyond int32 are cut to its range.
int32_t truncated(double v) {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}
}  // namespace

int32_t splinePointX(uint32_t index) {
    const SplineState& s = spline();
    if (s.pointCount <= 0) return 0;
    return truncated(s.pointX[std::min<uint32_t>(index, static_cast<uint32_t>(s.pointCount) - 1)]);
}

int32_t splinePointY(uint32_t index) {
    const SplineState& s = spline();
    if (s.pointCount <= 0) return 0;
    return truncated(s.pointY[std::min<uint32_t>(index, static_cast<uint32_t>(s.pointCount) - 1)]);
}

}  // namespace mrv
