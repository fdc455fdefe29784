// Geometric transforms of the imaging platform: a chain of inverse mappings
// (offset, elliptical, lens, marble, pinch, ripple, spin, spin wave, wave,
// wow, zig zag, random, bump-map displacement and push) applied in one pass
// by transformProcess, which resamples the picture through OpenCV's remap and
// fills what comes from outside with a fill colour.
//
// Every transform is stored as the inverse of what it does to the picture: it
// maps a destination position (x, y), in pixel coordinates (pixel centres at
// whole numbers), to the position in its input that lands there. A chain
// T1, T2, ... (added in that order, T1 acting first on the picture) is
// resampled at T1^-1(T2^-1(...(x, y))). Centres are given relative to the
// picture's middle ((W - 1) / 2, (H - 1) / 2). Each add function returns false (and adds
// nothing) for an empty picture or a full chain; parameters outside their
// range are clamped, never refused, so every slider value gives a result.
// A parameter that makes a transform the identity (amplitude, angle or
// radius 0) adds an exact identity: the picture comes back unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mrv::platform {

enum class TransformKind : int32_t {
    kOffset,
    kElliptical,
    kLens,
    kMarble,
    kPinch,
    kRipple,
    kSpin,
    kSpinWave,
    kWave,
    kWow,
    kZigZag,
    kRandom,
    kBumpMap,
    kPush,
};

// Edge modes of the offset transform.
constexpr int32_t kOffsetFill = 0;        // what the shift uncovers takes the fill colour
constexpr int32_t kOffsetWrap = 1;        // pixels leaving one side come back on the other
constexpr int32_t kOffsetRepeatEdge = 2;  // the uncovered area repeats the nearest edge pixel

// One transform of a chain; the meaning of the values depends on its kind.
struct GeometricTransform {
    TransformKind kind;
    int32_t mode;
    double value[8];
    uint32_t seed;
    const uint8_t* plane;  // bump map: borrowed, must outlive transformProcess
    int32_t planeWidth;
    int32_t planeHeight;
    int32_t planeStride;
};

constexpr int32_t kMaxTransforms = 16;

// A chain of transforms for one picture size (the size of the first add).
struct TransformList {
    int32_t count;
    int32_t width;
    int32_t height;
    GeometricTransform items[kMaxTransforms];
};

void clearAllTransforms(TransformList& list);

// Moves the picture by (dx, dy) pixels; mode kOffsetWrap wraps, kOffsetRepeatEdge
// repeats the edges, any other value fills. False for an offset beyond ten
// times the picture's size.
bool addOffsetTransform(TransformList& list, int32_t width, int32_t height, double dx, double dy, int32_t mode);

// Squeezes the whole picture into the ellipse of radii (rx, ry) centred at
// (ox, oy) from the middle; outside the ellipse the fill shows. style 0 maps
// the picture's rectangle onto the ellipse's disc (edges bend to follow the
// ellipse), any other style scales the picture to the ellipse's bounding box
// and cuts it to the ellipse. Radii below 1 count as 1.
bool addEllipticalTransform(TransformList& list, int32_t width, int32_t height, int32_t rx, int32_t ry, int32_t ox,
                            int32_t oy, int32_t style);

// A spherical lens of the given radius over the point (ox, oy) from the
// middle: inside it the picture bulges as seen through a glass ball (the
// centre magnified by pi / 2, the rim unmoved). Radius 0 is the identity.
bool addLensTransform(TransformList& list, int32_t width, int32_t height, int32_t radius, int32_t ox, int32_t oy);

// Marble: each pixel is displaced by `amplitude` pixels in a direction that
// turns with turbulent noise (four octaves of value noise, features
// `scale` pixels across); turbulence (about 0.5..5.5) sets how many turns
// the direction makes over the noise's range, so higher values swirl more.
// The noise lattice comes from a seed drawn from next() (the engine's
// generator), so the same generator state repeats the marble.
bool addMarbleTransform(TransformList& list, int32_t width, int32_t height, double turbulence, double scale,
                        double amplitude, int32_t (*next)());

// Pinch inside the radius around (ox, oy): amount in percent (-100..100,
// clamped) pulls the picture toward the centre (positive) or pushes it out
// (negative), strongest at the centre and fading to nothing at the rim.
bool addPinchTransform(TransformList& list, int32_t width, int32_t height, int32_t radius, int32_t amount,
                       int32_t ox, int32_t oy);

// Concentric ripples around (ox, oy): the picture moves along the radius by
// amplitude * sin(2 pi r / wavelength) pixels. style 0 fades the ripples out
// toward `radius`; any other style keeps them at full height inside it. A
// wavelength below 2 counts as 2; amplitude or radius 0 is the identity.
bool addRippleTransform(TransformList& list, int32_t width, int32_t height, int32_t radius, int32_t wavelength,
                        int32_t amplitude, int32_t ox, int32_t oy, int32_t style);

// A swirl around (ox, oy): inside the radius the picture turns by
// angle * (1 - r / radius)^2 degrees (positive counter-clockwise on screen).
bool addSpinTransform(TransformList& list, int32_t width, int32_t height, int32_t radius, int32_t angle, int32_t ox,
                      int32_t oy);

// A swirl whose angle waves with the distance: angle * sin(2 pi r /
// wavelength) * (1 - r / radius) degrees inside the radius (a wavelength
// below 2 counts as 2).
bool addSpinWaveTransform(TransformList& list, int32_t width, int32_t height, int32_t radius, int32_t angle,
                          int32_t wavelength, int32_t ox, int32_t oy);

// Sine waves across the picture: amplitude pixels, wavelength pixels
// (below 2 counts as 2). style 0 shifts rows sideways (waves running down
// the picture), 1 shifts columns up and down, any other value both.
bool addWaveTransform(TransformList& list, int32_t width, int32_t height, double amplitude, int32_t wavelength,
                      int32_t style);
// The same with a triangle wave: straight zig-zag edges instead of curves.
bool addZigZagTransform(TransformList& list, int32_t width, int32_t height, double amplitude, int32_t wavelength,
                        int32_t style);

// A radial wobble inside `radius` around the middle: the distance from the
// centre swings by up to a quarter with the angle, in `lobes` waves round the
// circle (style 2..32 gives the lobes, any other value 5), fading to nothing
// at the rim.
bool addWowTransform(TransformList& list, int32_t width, int32_t height, int32_t radius, int32_t style);

// Frosted glass: every pixel is taken from a random place within `radius`
// pixels (a square of side 2 radius + 1), from a seed drawn from next().
bool addRandomTransform(TransformList& list, int32_t width, int32_t height, int32_t radius, int32_t (*next)());

// Displacement by a bump map: the grey plane (planeWidth x planeHeight bytes,
// rows planeStride apart, tiled when smaller than the picture) is read as a
// height field and every pixel moves by strength / 10 times its slope (grey
// levels per pixel, central differences), as light bends through a bumpy
// glass; a flat plane or strength 0 is the identity. The plane is borrowed.
bool addBumpMapDisplacementTransform(TransformList& list, int32_t width, int32_t height, float strength,
                                     const uint8_t* plane, int32_t planeWidth, int32_t planeHeight,
                                     int32_t planeStride);

// A push: the picture around (x1, y1) is carried to (x2, y2) with a smooth
// falloff, as a finger pushes wet paint. The pushed area's radius is twice
// the push distance but at least a tenth of the picture's shorter side, which
// keeps the mapping free of folds. Equal points are the identity.
bool addPushTransform(TransformList& list, int32_t width, int32_t height, int32_t x1, int32_t y1, int32_t x2,
                      int32_t y2);

// Resamples src (width x height, 1, 3 or 4 bytes a pixel, the chain's size)
// through the chain into dst; src and dst must differ. interpolation 0 takes
// the nearest pixel, any other value interpolates bilinearly. Positions
// outside the picture take the fill colour: channel k is byte k of
// fillColour (red in the low byte, alpha in the fourth). False for an empty
// chain, a size other than the chain's, or bad buffers (dst unchanged).
bool transformProcess(const TransformList& list, const uint8_t* src, int32_t width, int32_t height, int32_t srcStride,
                      uint8_t* dst, int32_t dstStride, int32_t bytesPerPixel, int32_t interpolation,
                      uint32_t fillColour);

// The source position the chain maps destination pixel (x, y) to (for tests
// and for callers that sample on their own). False when it falls outside
// every picture (an elliptical transform's outside).
bool transformPosition(const TransformList& list, double x, double y, double* sx, double* sy);

}  // namespace mrv::platform
