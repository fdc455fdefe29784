// Geometric transforms: each transform is an inverse mapping from a
// destination position to the position it comes from; transformProcess runs
// the chain for every pixel, band by band in parallel, and resamples with
// OpenCV's remap (bilinear or nearest, fill colour outside).
#include "platform/imaging/geometric_transforms.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/imaging/pixel_rows.h"

namespace mrv::platform {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegrees = kPi / 180.0;
// addOffsetTransform rejects offsets larger than this many picture sides in either direction.
constexpr int64_t kMaxOffsetSides = 10;
// Wavelengths below two pixels are raised to two, which keeps the divisions by wavelength in
// mapBack away from zero.
constexpr int32_t kMinWavelength = 2;
// Rows per parallel band in transformProcess; each band builds one map of at most this many rows.
constexpr int32_t kBandRows = 32;
// Positions this far outside the picture all sample the fill; clamping them
// keeps remap's fixed-point conversion far from overflow.
constexpr float kOutside = -64.0f;
// Radii, amplitudes and offsets beyond this many pixels behave like this many:
// the canvas is at most 10000 pixels a side, so nothing visible changes.
constexpr double kMaxReach = 1e7;
// The largest fraction by which wow scales a radius, reached at the centre and fading to none at
// the edge.
constexpr double kWowSwing = 0.25;
// Lobes used when the wow style is outside 2..32.
constexpr int32_t kWowDefaultLobes = 5;
// Scales the pinch amount into the exponent mapBack applies.
constexpr double kPinchStrength = 0.75;
// Octaves summed by turbulentNoise, each at twice the frequency and half the weight of the one
// before.
constexpr int32_t kMarbleOctaves = 3;
// A push reaches twice the drag length, but at least this share of the picture's smaller side and
// at least one pixel.
constexpr double kPushReachFactor = 2.0;
constexpr double kPushMinReachShare = 0.1;
// Pixels of shift per grey level of bump-map gradient at strength 1.
constexpr double kBumpScale = 0.1;

// Non-finite values become 0; finite ones are limited to plus or minus kMaxReach.
double clampReach(double v) { return std::isfinite(v) ? std::clamp(v, -kMaxReach, kMaxReach) : 0.0; }

// Returns the next free slot, reset, without counting it; the caller fills it and calls commit. A
// size outside 1..kMaxImageSide, a full list or a size unlike that of the transforms already held
// gives null and leaves the list unchanged, so one list always shares one picture size.
GeometricTransform* nextSlot(TransformList& list, int32_t width, int32_t height, TransformKind kind) {
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return nullptr;
    if (list.count >= kMaxTransforms) return nullptr;
    if (list.count > 0 && (list.width != width || list.height != height)) return nullptr;
    GeometricTransform& t = list.items[list.count];
    t = GeometricTransform{};
    t.kind = kind;
    return &t;
}

// Records the size and counts the slot nextSlot handed out.
bool commit(TransformList& list, int32_t width, int32_t height) {
    list.width = width;
    list.height = height;
    ++list.count;
    return true;
}

// Adds the identity: an offset of nothing, whose mapping is exact.
bool addIdentity(TransformList& list, int32_t width, int32_t height) {
    // Used by the add functions whose parameters would change nothing; the no-op still takes a
    // slot and fixes the list's size.
    GeometricTransform* t = nextSlot(list, width, height, TransformKind::kOffset);
    if (!t) return false;
    t->mode = kOffsetFill;
    return commit(list, width, height);
}

// The centre of the pixel grid: width 5 gives 2.0, width 4 gives 1.5.
double middleX(int32_t width) { return (width - 1) * 0.5; }
double middleY(int32_t height) { return (height - 1) * 0.5; }

// Mixes a lattice position and seed into 32 bits with unsigned wrap-around, so equal inputs give
// equal values on every thread and run.
uint32_t hash3(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    h *= 0x27D4EB2Du;
    h ^= h >> 16;
    return h;
}

// Value noise in 0..1 with smooth (cubic) steps between lattice points.
double valueNoise(double x, double y, uint32_t seed) {
    // floor puts negative positions in the right cell: x = -0.5 lies in cell -1 with fraction 0.5.
    const double fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    double tx = x - fx, ty = y - fy;
    // Smoothstep: fraction 0.5 stays 0.5, 0.25 becomes 0.15625, and the slope is zero at each
    // lattice point.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    // Dividing by the largest 32-bit value maps each corner hash into 0..1, so the bilinear mix
    // stays in 0..1.
    constexpr double kUnit = 1.0 / 4294967295.0;
    const double a = hash3(ix, iy, seed) * kUnit, b = hash3(ix + 1, iy, seed) * kUnit;
    const double c = hash3(ix, iy + 1, seed) * kUnit, d = hash3(ix + 1, iy + 1, seed) * kUnit;
    const double top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

// Weights 0.5, 0.25 and 0.125 sum to 0.875, and dividing by that keeps the result in 0..1; each
// octave gets its own seed offset.
double turbulentNoise(double x, double y, uint32_t seed) {
    double sum = 0, weight = 0.5, norm = 0;
    for (int32_t o = 0; o < kMarbleOctaves; ++o) {
        sum += weight * valueNoise(x, y, seed + static_cast<uint32_t>(o) * 7919u);
        norm += weight;
        x *= 2;
        y *= 2;
        weight *= 0.5;
    }
    return sum / norm;
}

// Draws two values from the caller's generator, keeps 15 bits of each and joins them into a 30-bit
// seed; a null generator gives 0 and draws nothing.
uint32_t seedFrom(int32_t (*next)()) {
    if (!next) return 0;
    const uint32_t hi = static_cast<uint32_t>(next()) & 0x7FFF;
    const uint32_t lo = static_cast<uint32_t>(next()) & 0x7FFF;
    return hi << 15 | lo;
}

// Tiles the plane without end: % keeps the sign of x, so negatives are shifted up, and x = -1 on a
// plane 10 wide reads column 9.
uint8_t planeAt(const GeometricTransform& t, int64_t x, int64_t y) {
    x %= t.planeWidth;
    y %= t.planeHeight;
    if (x < 0) x += t.planeWidth;
    if (y < 0) y += t.planeHeight;
    return t.plane[static_cast<size_t>(y) * t.planeStride + static_cast<size_t>(x)];
}

// Rotates (x, y) about (cx, cy) by angle radians.
void rotateAbout(double cx, double cy, double angle, double& x, double& y) {
    const double dx = x - cx, dy = y - cy;
    const double c = std::cos(angle), s = std::sin(angle);
    x = cx + dx * c - dy * s;
    y = cy + dx * s + dy * c;
}

// asin of sin folds the sine into a triangle wave of period 1 in -1..1 that meets it at its peaks,
// so t = 0.25 gives 1.
double triangleWave(double t) { return 2.0 / kPi * std::asin(std::sin(2 * kPi * t)); }

// One transform's inverse mapping; false when the position has no source.
bool mapBack(const GeometricTransform& t, int32_t width, int32_t height, double& x, double& y) {
    // Each case moves (x, y) from where a pixel lands in the output to where it is read in the
    // input, so parameters act in reverse; rotations, for instance, use the negated angle.
    const double* v = t.value;
    switch (t.kind) {
        case TransformKind::kOffset: {
            x -= v[0];
            y -= v[1];
            // Wrap folds the position back so the shifted-out part reappears on the other side;
            // repeat-edge clamps it to the border; any other mode leaves it outside, where remap
            // uses the fill colour.
            if (t.mode == kOffsetWrap) {
                x = std::fmod(x, width);
                if (x < 0) x += width;
                y = std::fmod(y, height);
                if (y < 0) y += height;
            } else if (t.mode == kOffsetRepeatEdge) {
                x = std::clamp(x, 0.0, width - 1.0);
                y = std::clamp(y, 0.0, height - 1.0);
            }
            return true;
        }
        case TransformKind::kElliptical: {
            // u and w are the position relative to the ellipse centre in units of its radii;
            // points outside the unit disc have no source and take the fill.
            const double u = (x - v[2]) / v[0], w = (y - v[3]) / v[1];
            if (u * u + w * w > 1.0) return false;
            double s = u, r = w;
            if (t.mode == 0) {
                // The disc onto the square: the inverse of the elliptical grid
                // mapping, so the picture's edges follow the ellipse.
                const double k = 2.0 * std::sqrt(2.0);
                const double a = 2 + u * u - w * w, b = 2 - u * u + w * w;
                s = 0.5 * std::sqrt(std::max(0.0, a + k * u)) - 0.5 * std::sqrt(std::max(0.0, a - k * u));
                r = 0.5 * std::sqrt(std::max(0.0, b + k * w)) - 0.5 * std::sqrt(std::max(0.0, b - k * w));
            }
            // Disc coordinates -1..1 are stretched over 0..width - 1 and 0..height - 1; mode 1
            // does this without the square mapping.
            x = (std::clamp(s, -1.0, 1.0) + 1) * 0.5 * (width - 1);
            y = (std::clamp(r, -1.0, 1.0) + 1) * 0.5 * (height - 1);
            return true;
        }
        case TransformKind::kLens: {
            const double dx = x - v[1], dy = y - v[2], r = std::hypot(dx, dy), R = v[0];
            // Outside the lens, and at its exact centre where r would divide by zero, the position
            // is kept.
            if (r >= R || r == 0) return true;
            // The source radius R (2/pi) asin(r/R) equals R at the edge, so the lens joins the
            // picture, and is smaller inside, magnifying: R = 100, r = 50 reads from radius about
            // 33.3.
            const double k = R * (2.0 / kPi) * std::asin(r / R) / r;
            x = v[1] + dx * k;
            y = v[2] + dy * k;
            return true;
        }
        case TransformKind::kMarble: {
            // The noise, over cells v[1] pixels wide, sets a direction of up to turbulence whole
            // turns; the position moves amplitude pixels that way.
            const double n = turbulentNoise(x / v[1], y / v[1], t.seed);
            const double angle = 2 * kPi * v[0] * n;
            x += v[2] * std::cos(angle);
            y += v[2] * std::sin(angle);
            return true;
        }
        case TransformKind::kPinch: {
            const double dx = x - v[1], dy = y - v[2], r = std::hypot(dx, dy), R = v[0];
            if (r >= R || r == 0) return true;
            // R = 100, amount 100 (v[3] = 1) and r = 50 give k = 0.5^-0.75 ≈ 1.68, reading from
            // radius 84; negative amounts read nearer the centre. k is 1 at the edge.
            const double k = std::pow(r / R, -v[3] * kPinchStrength);  // r' / r = (r/R)^(e - 1)
            x = v[1] + dx * k;
            y = v[2] + dy * k;
            return true;
        }
        case TransformKind::kRipple: {
            const double dx = x - v[3], dy = y - v[4], r = std::hypot(dx, dy), R = v[0];
            if (r >= R || r == 0) return true;
            // Style 0 fades the ripple linearly to nothing at the radius; other styles keep full
            // amplitude up to it.
            const double fade = t.mode == 0 ? 1.0 - r / R : 1.0;
            // The source radius is r plus amplitude times sin(2 pi r / wavelength), scaled by the
            // fade.
            const double k = (r + v[2] * std::sin(2 * kPi * r / v[1]) * fade) / r;
            x = v[3] + dx * k;
            y = v[4] + dy * k;
            return true;
        }
        case TransformKind::kSpin: {
            const double r = std::hypot(x - v[2], y - v[3]), R = v[0];
            if (r >= R) return true;
            // The turn is full at the centre and falls with the square of the distance to none at
            // the radius: at r = R/2 it is a quarter of the angle.
            const double f = 1.0 - r / R;
            rotateAbout(v[2], v[3], -v[1] * f * f, x, y);
            return true;
        }
        case TransformKind::kSpinWave: {
            const double r = std::hypot(x - v[3], y - v[4]), R = v[0];
            if (r >= R) return true;
            // The turn oscillates with distance, one cycle per wavelength, and fades linearly to
            // none at the radius.
            rotateAbout(v[3], v[4], -v[1] * std::sin(2 * kPi * r / v[2]) * (1.0 - r / R), x, y);
            return true;
        }
        case TransformKind::kWave:
        case TransformKind::kZigZag: {
            const bool zig = t.kind == TransformKind::kZigZag;
            // The horizontal shift depends on the row and the vertical on the column. Mode 0
            // shifts only horizontally, 1 only vertically, 2 both.
            const double ox = y / v[1], oy = x / v[1];
            const double sx = v[0] * (zig ? triangleWave(ox) : std::sin(2 * kPi * ox));
            const double sy = v[0] * (zig ? triangleWave(oy) : std::sin(2 * kPi * oy));
            if (t.mode != 1) x += sx;
            if (t.mode != 0) y += sy;
            return true;
        }
        case TransformKind::kWow: {
            const double dx = x - v[1], dy = y - v[2], r = std::hypot(dx, dy), R = v[0];
            if (r >= R || r == 0) return true;
            // v[3] sine lobes around the centre scale the source radius by up to 25 percent either
            // way, fully near the centre and not at all at the radius.
            const double k = 1.0 + kWowSwing * (1.0 - r / R) * std::sin(v[3] * std::atan2(dy, dx));
            x = v[1] + dx * k;
            y = v[2] + dy * k;
            return true;
        }
        case TransformKind::kRandom: {
            // Whole-pixel jitter, kept inside the picture so that the frosted
            // edge does not pick up the fill colour.
            const int32_t ix = static_cast<int32_t>(std::lround(x)), iy = static_cast<int32_t>(std::lround(y));
            // Hashing the rounded position gives each destination pixel a fixed jitter per seed:
            // the low 16 bits pick jx, the high 16 bits jy. With v[0] = 2 the side is 5, so each
            // offset is one of -2..2.
            const uint32_t h = hash3(ix, iy, t.seed);
            const int64_t side = 2 * static_cast<int64_t>(v[0]) + 1;
            const double jx = static_cast<double>((h & 0xFFFF) % side) - v[0];
            const double jy = static_cast<double>((h >> 16) % side) - v[0];
            x = std::clamp(x + jx, 0.0, width - 1.0);
            y = std::clamp(y + jy, 0.0, height - 1.0);
            return true;
        }
        case TransformKind::kBumpMap: {
            // Rounded to the nearest plane pixel; planeAt wraps it, so the plane tiles the picture
            // whatever its size.
            const int64_t ix = static_cast<int64_t>(std::floor(x + 0.5)), iy = static_cast<int64_t>(std::floor(y + 0.5));
            // Central differences: 100 to the right and 60 to the left give gx = 20, a shift of 2
            // pixels at strength 1.
            const double gx = (planeAt(t, ix + 1, iy) - planeAt(t, ix - 1, iy)) * 0.5;
            const double gy = (planeAt(t, ix, iy + 1) - planeAt(t, ix, iy - 1)) * 0.5;
            x += v[0] * kBumpScale * gx;
            y += v[0] * kBumpScale * gy;
            return true;
        }
        case TransformKind::kPush: {
            // q2 is the squared distance from the drag's end over the squared reach; w falls
            // smoothly from 1 there to 0 at the reach, so (x2, y2) reads exactly from (x1, y1).
            const double q2 = ((x - v[2]) * (x - v[2]) + (y - v[3]) * (y - v[3])) / (v[4] * v[4]);
            if (q2 >= 1.0) return true;
            const double w = (1.0 - q2) * (1.0 - q2);
            x -= (v[2] - v[0]) * w;
            y -= (v[3] - v[1]) * w;
            return true;
        }
    }
    return true;
}

}  // namespace

// The slots are left as they are; with count 0 the next add may set a new picture size.
void clearAllTransforms(TransformList& list) {
    list.count = 0;
    list.width = 0;
    list.height = 0;
}

bool addOffsetTransform(TransformList& list, int32_t width, int32_t height, double dx, double dy, int32_t mode) {
    // mode is stored as given; mapBack treats any value other than wrap or repeat-edge as fill.
    if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
    if (std::fabs(dx) > static_cast<double>(kMaxOffsetSides * width) ||
        std::fabs(dy) > static_cast<double>(kMaxOffsetSides * height))
        return false;
    GeometricTransform* t = nextSlot(list, width, height, TransformKind::kOffset);
    if (!t) return false;
    t->value[0] = dx;
    t->value[1] = dy;
    t->mode = mode;
    return commit(list, width, height);
}

bool addEllipticalTransform(TransformList& list, int32_t width, int32_t height, int32_t rx, int32_t ry, int32_t ox,
                            int32_t oy, int32_t style) {
    GeometricTransform* t = nextSlot(list, width, height, TransformKind::kElliptical);
    if (!t) return false;
    // Radii are at least one pixel; the centre is the picture's middle moved by the offset. Any
    // non-zero style selects mode 1.
    t->value[0] = std::max(1.0, clampReach(rx));
    t->value[1] = std::max(1.0, clampReach(ry));
    t->value[2] = middleX(width) + clampReach(ox);
    t->value[3] = middleY(height) + clampReach(oy);
    t->mode = style == 0 ? 0 : 1;
    return commit(list, width, height);
}

bool addLensTransform(TransformList& list, int32_t width, int32_t height, int32_t radius, int32_t ox, int32_t oy) {
    // A zero or negative radius adds the identity instead.
    if (radius <= 0) return addIdentity(list, width, height);
    GeometricTransform* t = nextSlot(list, width, height, TransformKind::kLens);
    if (!t) return false;
    t->value[0] = clampReach(radius);
    t->value[1] = middleX(width) + clampReach(ox);
    t->value[2] = middleY(height) + clampReach(oy);
    return commit(list, width, height);
}

bool addMarbleTransform(TransformList& list, int32_t width, int32_t height, double turbulence, double scale,
                        double amplitude, int32_t (*next)()) {
    // A zero or non-finite amplitude adds the identity and draws nothing from next; otherwise
    // seedFrom draws two values.
    if (!std::isfinite(amplitude) || amplitude == 0) return addIdentity(list, width, height);
    GeometricTransform* t = nextSlot(list, width, height, TransformKind::kMarble);
    if (!t) return false;
    // Non-finite turbulence counts as 0 and scale as 1; scale loses its sign and is kept at least
    // 1 pixel.
    t->value[0] = std::isfinite(turbulence) ? std::clamp(turbulence, -1000.0, 1000.0) : 0.0;
    t->value[1] = std::isfinite(scale) ? std::clamp(std::fabs(scale), 1.0, kMaxReach) : 1.0;
    t->value[2] = clampReach(amplitude);
    t->seed = seedFrom(next);
    return commit(list, width, height);
}

bool addPinchTransform(TransformList& list, int32_t width, int32_t height, int32_t radius, int32_t amount,
                       int32_t ox, int32_t oy) {
    if (radius <= 0 || amount == 0) return addIdentity(list, width, height);
    GeometricTransform* t = nextSlot(list, width, height, TransformKind::kPinch);
    if (!t) return false;
    t->value[0] = clampReach(radius);
    t->value[1] = middleX(width) + clampReach(ox);
    t->value[2] = middleY(height) + clampReach(oy);
    // amount is clamped to -100..100 and stored as -1..1.
    t->value[3] = std::clamp(amount, -100, 100) / 100.0;
    return commit(list, width, height);
}

bool addRippleTransform(TransformList& list, int32_t width, int32_t height, int32_t radius, int32_t wavelength,
                        int32_t amplitude, int32_t ox, int32_t oy, int32_t style) {
    if (radius <= 0 || amplitude == 0) return addIdentity(list, width, height);
    GeometricTransform* t = nextSlot(list, width, height, TransformKind::kRipple);
    if (!t) return false;
    t->value[0] = clampReach(radius);
    t->value[1] = std::max<double>(kMinWavelength, clampReach(wavelength));
    t->value[2] = clampReach(amplitude);
    t->value[3] = middleX(width) + clampReach(ox);
    t->value[4] = middleY(height) + clampReach(oy);
    t->mode = style == 0 ? 0 : 1;
    return commit(list, width, height);
}

bool addSpinTransform(TransformList& list, int32_t width, int32_t height, int32_t radius, int32_t angle, int32_t ox,
                      int32_t oy) {
    if (radius <= 0 || angle == 0) return addIdentity(list, width, height);
    GeometricTransform* t = nextSlot(list, width, height, TransformKind::kSpin);
    if (!t) return false;
    t->value[0] = clampReach(radius);
    // Angles arrive in degrees and are stored in radians.
    t->value[1] = clampReach(angle) * kDegrees;
    t->value[2] = middleX(width) + clampReach(ox);
    t->value[3] = middleY(height) + clampReach(oy);
    return commit(list, width, height);
}

bool addSpinWaveTransform(TransformList& list, int32_t width, int32_t height, int32_t radius, int32_t angle,
                          int32_t wavelength, int32_t ox, int32_t oy) {
    if (radius <= 0 || angle == 0) return addIdentity(list, width, height);
    GeometricTransform* t = nextSlot(list, width, height, TransformKind::kSpinWave);
    if (!t) return false;
    t->value[0] = clampReach(radius);
    t->value[1] = clampReach(angle) * kDegrees;
    t->value[2] = std::max<double>(kMinWavelength, clampReach(wavelength));
    t->value[3] = middleX(width) + clampReach(ox);
    t->value[4] = middleY(height) + clampReach(oy);
    return commit(list, width, height);
}

namespace {
bool addWaveLike(TransformList& list, int32_t width, int32_t height, double amplitude, int32_t wavelength,
                 int32_t style, TransformKind kind) {
    if (!std::isfinite(amplitude) || amplitude == 0) return addIdentity(list, width, height);
    GeometricTransform* t = nextSlot(list, width, height, kind);
    if (!t) return false;
    t->value[0] = clampReach(amplitude);
    t->value[1] = std::max<double>(kMinWavelength, clampReach(wavelength));
    // Styles other than 0 and 1 become 2, which displaces both axes.
    t->mode = style == 0 || style == 1 ? style : 2;
    return commit(list, width, height);
}
}  // namespace

bool addWaveTransform(TransformList& list, int32_t width, int32_t height, double amplitude, int32_t wavelength,
                      int32_t style) {
    return addWaveLike(list, width, height, amplitude, wavelength, style, TransformKind::kWave);
}

bool addZigZagTransform(TransformList& list, int32_t width, int32_t height, double amplitude, int32_t wavelength,
                        int32_t style) {
    return addWaveLike(list, width, height, amplitude, wavelength, style, TransformKind::kZigZag);
}

bool addWowTransform(TransformList& list, int32_t width, int32_t height, int32_t radius, int32_t style) {
    if (radius <= 0) return addIdentity(list, width, height);
    GeometricTransform* t = nextSlot(list, width, height, TransformKind::kWow);
    if (!t) return false;
    t->value[0] = clampReach(radius);
    t->value[1] = middleX(width);
    t->value[2] = middleY(height);
    // Styles 2..32 give that many lobes; anything else uses the default.
    t->value[3] = style >= 2 && style <= 32 ? style : kWowDefaultLobes;
    return commit(list, width, height);
}

bool addRandomTransform(TransformList& list, int32_t width, int32_t height, int32_t radius, int32_t (*next)()) {
    if (radius <= 0) return addIdentity(list, width, height);
    GeometricTransform* t = nextSlot(list, width, height, TransformKind::kRandom);
    if (!t) return false;
    // A jitter beyond the picture's larger side looks no different.
    t->value[0] = std::min<double>(radius, std::max(width, height));
    t->seed = seedFrom(next);
    return commit(list, width, height);
}

bool addBumpMapDisplacementTransform(TransformList& list, int32_t width, int32_t height, float strength,
                                     const uint8_t* plane, int32_t planeWidth, int32_t planeHeight,
                                     int32_t planeStride) {
    // A bad plane fails even when the strength would make this an identity.
    if (!plane || planeWidth <= 0 || planeHeight <= 0 || planeStride < planeWidth) return false;
    if (!std::isfinite(strength) || strength == 0) return addIdentity(list, width, height);
    GeometricTransform* t = nextSlot(list, width, height, TransformKind::kBumpMap);
    if (!t) return false;
    t->value[0] = clampReach(strength);
    // Only the pointer is kept: the plane must stay valid and unchanged while the list is used by
    // transformPosition or transformProcess.
    t->plane = plane;
    t->planeWidth = planeWidth;
    t->planeHeight = planeHeight;
    t->planeStride = planeStride;
    return commit(list, width, height);
}

bool addPushTransform(TransformList& list, int32_t width, int32_t height, int32_t x1, int32_t y1, int32_t x2,
                      int32_t y2) {
    if (x1 == x2 && y1 == y2) return addIdentity(list, width, height);
    GeometricTransform* t = nextSlot(list, width, height, TransformKind::kPush);
    if (!t) return false;
    const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
    t->value[0] = x1;
    t->value[1] = y1;
    t->value[2] = x2;
    t->value[3] = y2;
    // A drag of (30, 40) on a 400 by 300 picture has length 50, so the reach is max(100, 30, 1) =
    // 100 pixels.
    t->value[4] = std::max({kPushReachFactor * std::hypot(dx, dy), kPushMinReachShare * std::min(width, height), 1.0});
    return commit(list, width, height);
}

bool transformPosition(const TransformList& list, double x, double y, double* sx, double* sy) {
    // Transforms run newest first: each is an inverse mapping, so the last one added maps the
    // output position back to its own input, and so on down to the original picture. A transform
    // without a source ends the walk with false and leaves sx and sy unwritten.
    for (int32_t i = list.count - 1; i >= 0; --i)
        if (!mapBack(list.items[i], list.width, list.height, x, y)) return false;
    if (sx) *sx = x;
    if (sy) *sy = y;
    return true;
}

bool transformProcess(const TransformList& list, const uint8_t* src, int32_t width, int32_t height, int32_t srcStride,
                      uint8_t* dst, int32_t dstStride, int32_t bytesPerPixel, int32_t interpolation,
                      uint32_t fillColour) {
    // The list must have been built for this exact size, and src must differ from dst, since bands
    // write dst while remap reads the whole of src.
    if (list.count <= 0 || list.width != width || list.height != height || !src || !dst || src == dst ||
        !validImage(width, height, bytesPerPixel, srcStride) || !validImage(width, height, bytesPerPixel, dstStride) ||
        (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4))
        return false;
    const cv::Mat in(height, width, CV_8UC(bytesPerPixel), const_cast<uint8_t*>(src), static_cast<size_t>(srcStride));
    // The fill takes channel k from byte k of fillColour, low byte first.
    const cv::Scalar fill(fillColour & 0xFF, (fillColour >> 8) & 0xFF, (fillColour >> 16) & 0xFF,
                          (fillColour >> 24) & 0xFF);
    const int mode = interpolation == 0 ? cv::INTER_NEAREST : cv::INTER_LINEAR;
    // Positions inside (-2, width + 1) and (-2, height + 1) reach remap as they are, so bilinear
    // sampling at the border mixes in the fill; positions further out, or without a source, become
    // kOutside.
    const float maxX = static_cast<float>(width) + 1.0f, maxY = static_cast<float>(height) + 1.0f;
    // Rounds up: 100 rows make 4 bands, the last holding 4 rows.
    const int32_t bands = (height + kBandRows - 1) / kBandRows;
    std::atomic<bool> failed{false};
    // Bands write disjoint rows of dst; each computes its own map, so the
    // result does not depend on how the bands are shared out.
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        // An exception in any band is caught here and makes the whole call return false; rows of
        // other bands may already be written. failed is atomic because bands run on several
        // threads.
        try {
            cv::Mat map;
            for (int32_t b = range.start; b < range.end; ++b) {
                const int32_t y0 = b * kBandRows, rows = std::min(kBandRows, height - y0);
                // create keeps the buffer when the size is unchanged, so only a shorter last band
                // reallocates.
                map.create(rows, width, CV_32FC2);
                for (int32_t r = 0; r < rows; ++r) {
                    float* m = map.ptr<float>(r);
                    for (int32_t x = 0; x < width; ++x) {
                        double sx, sy;
                        float fx = kOutside, fy = kOutside;
                        if (transformPosition(list, x, y0 + r, &sx, &sy) && sx > -2 && sy > -2 && sx < maxX &&
                            sy < maxY) {
                            fx = static_cast<float>(sx);
                            fy = static_cast<float>(sy);
                        }
                        m[2 * x] = fx;
                        m[2 * x + 1] = fy;
                    }
                }
                // out views rows y0 to y0 + rows - 1 of dst directly, so remap writes the result
                // in place.
                cv::Mat out(rows, width, CV_8UC(bytesPerPixel), dst + static_cast<size_t>(y0) * dstStride,
                            static_cast<size_t>(dstStride));
                cv::remap(in, out, map, cv::noArray(), mode, cv::BORDER_CONSTANT, fill);
            }
        } catch (...) {
            failed = true;
        }
    });
    return !failed;
}

}  // namespace mrv::platform
