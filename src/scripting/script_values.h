// Conversions between the doubles a script passes and the integers and bytes
// of the engine. Coordinates and integer arguments truncate toward zero; a
// value with no 32-bit (or 64-bit) truncation at all (NaN, infinities, huge
// numbers) becomes the lowest integer, as the processor's own conversion
// gives, which puts such a coordinate outside every buffer.
#pragma once

#include <cstdint>
#include <limits>

namespace mrv {

constexpr double kByteToFraction = 0.00392156862745098;  // a byte b reaches scripts as b * this

inline int32_t scriptToInt32(double v) {
    if (v > -2147483649.0 && v < 2147483648.0) return static_cast<int32_t>(v);
    return std::numeric_limits<int32_t>::min();
}

inline int64_t scriptToInt64(double v) {
    if (v >= -9223372036854775808.0 && v < 9223372036854775808.0) return static_cast<int64_t>(v);
    return std::numeric_limits<int64_t>::min();
}

// trunc(f * 255) clamped to 0..255. Clamping happens on the real value, so
// a huge fraction is full intensity and NaN is 0.
inline uint8_t fractionToByte(double f) {
    const double t = f * 255.0;
    if (!(t > 0.0)) return 0;
    if (t >= 255.0) return 255;
    return static_cast<uint8_t>(static_cast<int32_t>(t));
}

// v clamped to lo..hi with NaN taken as lo (std::clamp would pass NaN on).
inline double clampReal(double v, double lo, double hi) {
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

}  // namespace mrv
