// Turns the samples of a pen or mouse path into dab positions a fixed
// distance apart. Samples arrive at whatever rate the device delivers them;
// dabs must not bunch up where the hand slows down nor leave gaps where it
// speeds up, so the walker measures arc length along the straight segments
// between samples and carries the unused part of the spacing over to the next
// segment. Pressure is interpolated along each segment.
//
// Header-only and free of GTK so that the window tests can place the very
// same dabs when they repeat a session headless.
#pragma once

#include <cmath>
#include <cstdint>

namespace paint {

struct DabPoint {
    int32_t x;
    int32_t y;
    double pressure;  // 0..1
};

class DabSpacer {
public:
    explicit DabSpacer(double spacing) : spacing_(spacing < 1.0 ? 1.0 : spacing) {}

    // The first sample always gets a dab, so a click paints a spot.
    template <class PerDab>
    void begin(double x, double y, double pressure, PerDab&& perDab) {
        lastX_ = x;
        lastY_ = y;
        lastPressure_ = pressure;
        toNext_ = spacing_;
        perDab(DabPoint{round(x), round(y), pressure});
    }

    // Dabs every `spacing` pixels of path between the previous sample and
    // this one; returns how many were placed.
    template <class PerDab>
    int moveTo(double x, double y, double pressure, PerDab&& perDab) {
        const double dx = x - lastX_, dy = y - lastY_;
        const double length = std::hypot(dx, dy);
        int placed = 0;
        double at = toNext_;  // distance along this segment of the next dab
        while (at <= length) {
            const double t = at / length;
            perDab(DabPoint{round(lastX_ + dx * t), round(lastY_ + dy * t),
                            lastPressure_ + (pressure - lastPressure_) * t});
            ++placed;
            at += spacing_;
        }
        toNext_ = at - length;
        lastX_ = x;
        lastY_ = y;
        lastPressure_ = pressure;
        return placed;
    }

private:
    static int32_t round(double v) { return static_cast<int32_t>(std::lround(v)); }

    double spacing_;
    double lastX_ = 0, lastY_ = 0, lastPressure_ = 1;
    double toNext_ = 0;
};

// The spacing the program uses: a fraction of the brush size, at least a pixel.
inline double dabSpacingFor(int32_t brushSize, double fraction) {
    const double s = brushSize * fraction;
    return s < 1.0 ? 1.0 : s;
}

// The dab edge for a pressure: the brush size scaled, never below one pixel.
// Pressure outside 0..1 (a device that reports nonsense) is cut into it.
inline int32_t dabSizeFor(int32_t brushSize, double pressure) {
    if (!(pressure >= 0.0)) pressure = 0.0;  // also catches NaN
    if (pressure > 1.0) pressure = 1.0;
    const int32_t n = static_cast<int32_t>(std::lround(brushSize * pressure));
    return n < 1 ? 1 : n;
}

}  // namespace paint
