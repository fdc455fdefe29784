// FilterParams: the one engine-wide parameter block of the built-in filters.
// Every run fills it anew; some filters change it while they run (the scan
// smoothers switch to in-place reads and replace sliders, the vignette may
// nudge slider 1), and those changes stay until the next run.
#pragma once

#include <cstdint>

namespace mrv {

constexpr int kFilterSliderCount = 6;
constexpr int kFilterFlagCount = 6;

struct FilterParams {
    uint8_t* source;       // RGBA32, read while inPlace is false
    uint8_t* destination;  // RGBA32, always written; read while inPlace is true
    int32_t width;
    int32_t height;
    int32_t stride;  // bytes per row: width * 4
    bool inPlace;
    double slider[kFilterSliderCount];  // the caller's integers * 0.001
    int32_t style;
    bool flag[kFilterFlagCount];
};

}  // namespace mrv
