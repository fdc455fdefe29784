// The catalogue's geometric effects: the library transforms ("Ripple",
// "Spin", "Lens", ... and "Frosted Glass"), each one transform of the
// platform's chain resampled from the premultiplied layer; the four-corner
// warps ("Perspective", "Warp", "Skew", ...), each a polygon warp of the
// canvas or of the layer's data extents onto four corners moved by the
// sliders; and the five "Displacement Bump ..." names, which displace the
// layer by a bump picture rendered from the call's effect script.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/core_state.h"
#include "core/pixel_transfer.h"
#include "core/random.h"
#include "imaging/effect_families.h"
#include "imaging/effect_steps.h"
#include "imaging/layer_warps.h"
#include "platform/imaging/geometric_transforms.h"
#include "platform/imaging/polygon_warp.h"

namespace mrv {

namespace effects {

namespace {

// Each geometric effect is a small function over the call's sliders, flags, style, colour and
// seed, and libraryWarpEffects exposes the name table. libraryTransform wraps one platform
// transform, using Frame to turn sliders into pixel sizes and centres from the canvas middle.
// fourCornerWarp picks an Area, lets each warp move a copy of its corners through the d, g, h and
// share scalings, and hands both corner sets to the polygon warp. A false result from the
// transform or the warp loads nothing. Frosted glass skips refresh and premultiply, and the
// displacement bump hands its prepared source to displacementBump without loading here.
constexpr int32_t kInterpolationBilinear = 2;
constexpr int32_t kInterpolationNearest = 0;
constexpr double kPercent = 0.01;
constexpr double kFullTurn = 360.0;
constexpr double kHalfTurn = 180.0;
// Wave and zig-zag amplitude at P(1)=100; P(1)=50 gives 10.
constexpr double kWaveAmplitude = 20.0;
// Marble turbulence runs from 0.5 at P(1)=0 to 5.5 at 100; with kMarbleSizeBase, the two sizes run
// from 3 to 83.
constexpr double kMarbleTurbulence = 5.0;
constexpr double kMarbleTurbulenceBase = 0.5;
constexpr double kMarbleSize = 80.0;
constexpr double kMarbleSizeBase = 3.0;
// Frosted glass radius per slider point: P(1)=20 gives 10.
constexpr double kFrostRadius = 0.5;
constexpr int32_t kWarpGrid = 32;
// The library's single-precision constant of the edge warps, widened.
constexpr double kEdgeWarpStep = static_cast<double>(0.04f);
// Skew's step, twice that of d: at P=0 the offset g equals the whole span.
constexpr double kSkewStep = 0.02;
constexpr double kSliderMiddle = 50.0;
constexpr double kSliderFull = 100.0;

// ---- Library transforms ---------------------------------------------------------

struct Frame {
    // W and H are the workspace size and M the larger of the two.
    int32_t W, H, M;
    // cx(P), cy(P): a centre placed relative to the canvas middle.
    int32_t cx(double p) const { return truncToInt(W * p * kPercent * 2 - W); }
    // P=50 gives 0, P=0 gives -H and P=100 gives H, so the slider spans one full height either
    // side of the middle.
    int32_t cy(double p) const { return truncToInt(H * p * kPercent * 2 - H); }
    // P percent of the longer side: P=25 on an 800 × 600 layer gives 200.
    int32_t ofMax(double p) const { return truncToInt(p * kPercent * M); }
};

// Refresh; premultiply; one transform; process with bilinear sampling and the
// call's colour as fill; unpremultiply and load, each only if the one before
// it succeeded.
template <class AddTransform>
void libraryTransform(const EffectCall& c, AddTransform add) {
    const Workspace w = workspace();
    refresh(w);
    premultiply(w, w.source);
    platform::TransformList t;
    // The list is cleared before add, so it holds only this effect's transform.
    platform::clearAllTransforms(t);
    const Frame f{w.width, w.height, std::max(w.width, w.height)};
    // A transform the platform refuses returns here, after premultiply but before anything is
    // loaded.
    if (!add(t, f)) return;
    if (!platform::transformProcess(t, w.source, w.width, w.height, rowBytes(w), w.destination, rowBytes(w), 4,
                                    kInterpolationBilinear, c.packedColour))
        return;
    unpremultiply(w, w.destination);
    load(w, w.destination);
}

void elliptical(const EffectCall& c) {
    libraryTransform(c, [&](platform::TransformList& t, const Frame& f) {
        // The two sizes are percentages of their own side: P(1)=50 on an 800-wide layer passes
        // 400.
        return platform::addEllipticalTransform(t, f.W, f.H, truncToInt(c.P(1) * kPercent * f.W),
                                                truncToInt(c.P(2) * kPercent * f.H), 0, 0, c.style1);
    });
}

void lens(const EffectCall& c) {
    libraryTransform(c, [&](platform::TransformList& t, const Frame& f) {
        return platform::addLensTransform(t, f.W, f.H, f.ofMax(c.P(1)), 0, 0);
    });
}

void marble(const EffectCall& c) {
    // The host's seed starts the noise, so the same call veins the same way.
    seedRandom(static_cast<uint32_t>(c.seed));
    // The draws made through nextRandom follow the seed set above.
    libraryTransform(c, [&](platform::TransformList& t, const Frame& f) {
        return platform::addMarbleTransform(t, f.W, f.H, c.P(1) * kPercent * kMarbleTurbulence + kMarbleTurbulenceBase,
                                            c.P(2) * kPercent * kMarbleSize + kMarbleSizeBase,
                                            c.P(3) * kPercent * kMarbleSize + kMarbleSizeBase, nextRandom);
    });
}

void offset(const EffectCall& c) {
    libraryTransform(c, [&](platform::TransformList& t, const Frame& f) {
        // P(1)=75 on W=800 passes 400 and P(1)=50 passes 0; the vertical offset scales the same
        // way from P(2) and H.
        return platform::addOffsetTransform(t, f.W, f.H, f.cx(c.P(1)), f.cy(c.P(2)), c.style1);
    });
}

void pinch(const EffectCall& c) {
    libraryTransform(c, [&](platform::TransformList& t, const Frame& f) {
        // P(2) is passed truncated but unscaled, while the size and centre scale to the frame.
        return platform::addPinchTransform(t, f.W, f.H, f.ofMax(c.P(1)), truncToInt(c.P(2)), f.cx(c.P(3)),
                                           f.cy(c.P(4)));
    });
}

void ripple(const EffectCall& c) {
    libraryTransform(c, [&](platform::TransformList& t, const Frame& f) {
        // P(2) and P(3) pass truncated but unscaled; the centre comes from P(4) and P(5).
        return platform::addRippleTransform(t, f.W, f.H, f.ofMax(c.P(1)), truncToInt(c.P(2)), truncToInt(c.P(3)),
                                            f.cx(c.P(4)), f.cy(c.P(5)), c.style1);
    });
}

// Maps 0..100 onto -180..180 degrees: P=25 gives -90.
int32_t turnDegrees(double p) { return truncToInt(p * kPercent * kFullTurn - kHalfTurn); }

void spin(const EffectCall& c) {
    libraryTransform(c, [&](platform::TransformList& t, const Frame& f) {
        return platform::addSpinTransform(t, f.W, f.H, f.ofMax(c.P(1)), turnDegrees(c.P(2)), f.cx(c.P(3)),
                                          f.cy(c.P(4)));
    });
}

void spinWave(const EffectCall& c) {
    libraryTransform(c, [&](platform::TransformList& t, const Frame& f) {
        return platform::addSpinWaveTransform(t, f.W, f.H, f.ofMax(c.P(1)), turnDegrees(c.P(2)), truncToInt(c.P(3)),
                                              f.cx(c.P(4)), f.cy(c.P(5)));
    });
}

void wave(const EffectCall& c) {
    libraryTransform(c, [&](platform::TransformList& t, const Frame& f) {
        return platform::addWaveTransform(t, f.W, f.H, c.P(1) * kPercent * kWaveAmplitude, truncToInt(c.P(2)),
                                          c.style1);
    });
}

void wow(const EffectCall& c) {
    libraryTransform(c, [&](platform::TransformList& t, const Frame& f) {
        return platform::addWowTransform(t, f.W, f.H, f.ofMax(c.P(1)), c.style1);
    });
}

void zigZag(const EffectCall& c) {
    libraryTransform(c, [&](platform::TransformList& t, const Frame& f) {
        return platform::addZigZagTransform(t, f.W, f.H, c.P(1) * kPercent * kWaveAmplitude, truncToInt(c.P(2)),
                                            c.style1);
    });
}

// Works on the source as the host left it, straight colour, nearest pixels:
// frosting moves whole pixels and never mixes them.
void frostedGlass(const EffectCall& c) {
    const Workspace w = workspace();
    // Seeded before addRandomTransform receives nextRandom, so its draws start from the host's
    // seed.
    seedRandom(static_cast<uint32_t>(c.seed));
    platform::TransformList t;
    platform::clearAllTransforms(t);
    // Radius is P(1) × 0.5 truncated; a refused transform loads nothing.
    if (!platform::addRandomTransform(t, w.width, w.height, truncToInt(c.P(1) * kFrostRadius), nextRandom)) return;
    if (!platform::transformProcess(t, w.source, w.width, w.height, rowBytes(w), w.destination, rowBytes(w), 4,
                                    kInterpolationNearest, c.packedColour))
        return;
    // Loaded without unpremultiply, matching the straight-colour source this path reads.
    load(w, w.destination);
}

// ---- Four-corner warps ----------------------------------------------------------

// Corners in the order bottom left, top left, top right, bottom right; kept
// in 64 bits while the sliders move them, so that sliders far outside their
// range cannot overflow (the warp then refuses the far-away corners).
struct Quad {
    // x[k] and y[k] hold corner k, indexed by Corner.
    int64_t x[4];
    int64_t y[4];
};
// Index values match the corner order of Quad and of Area::corners.
enum Corner { kBottomLeft = 0, kTopLeft = 1, kTopRight = 2, kBottomRight = 3 };

struct Area {
    // Inclusive bounds x0..x1 and y0..y1, with y1 the bottom edge; sx and sy are x1 − x0 and y1 −
    // y0, filled in by fourCornerWarp.
    int64_t x0, y0, x1, y1, sx, sy;
    // Builds corners in Corner order: bottom left (x0, y1), top left (x0, y0), top right (x1, y0),
    // bottom right (x1, y1).
    Quad corners() const { return Quad{{x0, x0, x1, x1}, {y1, y0, y0, y1}}; }
};

// Offset of a slider from its middle: P=50 gives 0, P=0 half the span and P=100 minus half; span
// 800 at P=25 gives 200.
int64_t d(int64_t s, double p) { return truncToInt(s * kPercent * (kSliderMiddle - p)); }
// Same shape as d with twice the step: span 800 at P=25 gives 400.
int64_t g(int64_t s, double p) { return truncToInt(s * kSkewStep * (kSliderMiddle - p)); }
// About four times d: span 100 at P=25 gives just under 100, as 0.04f widens to slightly less than
// 0.04.
int64_t h(int64_t s, double p) { return truncToInt(s * kEdgeWarpStep * (kSliderMiddle - p)); }
// Plain percentage of the span: span 800 at P=25 gives 200.
int64_t share(int64_t s, double p) { return truncToInt(s * p * kPercent); }

void set(Quad& q, Corner k, int64_t x, int64_t y) {
    q.x[k] = x;
    q.y[k] = y;
}

int32_t toCoordinate(int64_t v) {
    // Clamps to the int32 range, since sliders can push a 64-bit corner beyond it.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Refresh; premultiply; the destination filled with the call's colour at
// alpha 0; the polygon warp of the area's corners onto `to`; unpremultiply
// and load if the warp could be formed.
template <class MoveCorners>
void fourCornerWarp(const EffectCall& c, MoveCorners move) {
    const Workspace w = workspace();
    // The default area is the whole canvas in inclusive pixel coordinates.
    Area a{0, 0, w.width - 1, w.height - 1, 0, 0};
    // Flag 1 swaps in the current layer's data extents; l, t, r and b start at 0, so any the call
    // leaves unwritten stay 0.
    if (c.F(1)) {
        int32_t l = 0, t = 0, r = 0, b = 0;
        findDataExtentsLayer(coreState().currentLayerNum, &l, &t, &r, &b);
        a = Area{l, t, r, b, 0, 0};
    }
    // Spans are taken after the area is chosen, so every warp scales to whichever area is in use.
    a.sx = a.x1 - a.x0;
    a.sy = a.y1 - a.y0;
    const Quad from = a.corners();
    // to starts as a copy of from, so corners a warp does not set stay put; warpEdge and
    // warp3Point rely on this.
    Quad to = from;
    move(a, to);
    // Corners are moved before refresh because they depend only on the area, not on pixels.
    refresh(w);
    premultiply(w, w.source);
    // Alpha 0 leaves any destination pixel the warp does not cover transparent while still
    // carrying the call's colour.
    clearRGBA32(w.destination, rowBytes(w), c.red, c.green, c.blue, 0);
    int32_t src[8], dst[8];
    // Flattens each quad into x, y pairs in Corner order, clamped to int32.
    for (int k = 0; k < 4; ++k) {
        src[2 * k] = toCoordinate(from.x[k]);
        src[2 * k + 1] = toCoordinate(from.y[k]);
        dst[2 * k] = toCoordinate(to.x[k]);
        dst[2 * k + 1] = toCoordinate(to.y[k]);
    }
    // Source and destination share one size and row length; a false result loads nothing.
    if (!platform::polygonWarpImage(w.source, w.width, w.height, rowBytes(w), w.destination, w.width, w.height,
                                    rowBytes(w), src, dst, kWarpGrid, 0, 0, kInterpolationBilinear))
        return;
    unpremultiply(w, w.destination);
    load(w, w.destination);
}

void perspective(const EffectCall& c) {
    fourCornerWarp(c, [&](const Area& r, Quad& q) {
        // Sliders at 50 leave every corner put; P(1)=0 on span 600 moves the left edge's corners
        // 300 toward each other, P(3) does the same on the right edge, and P(2) and P(4) pinch the
        // top and bottom edges.
        const int64_t a = d(r.sy, c.P(1)), b = d(r.sx, c.P(2)), cc = d(r.sy, c.P(3)), e = d(r.sx, c.P(4));
        set(q, kBottomLeft, r.x0 + e, r.y1 - a);
        set(q, kTopLeft, r.x0 + b, r.y0 + a);
        set(q, kTopRight, r.x1 - b, r.y0 + cc);
        set(q, kBottomRight, r.x1 - e, r.y1 - cc);
    });
}

void warp(const EffectCall& c) {
    // Each slider moves one corner along the diagonal by d of both spans: below 50 toward the
    // middle, above 50 away from it.
    fourCornerWarp(c, [&](const Area& r, Quad& q) {
        set(q, kBottomLeft, r.x0 + d(r.sx, c.P(1)), r.y1 - d(r.sy, c.P(1)));
        set(q, kTopLeft, r.x0 + d(r.sx, c.P(2)), r.y0 + d(r.sy, c.P(2)));
        set(q, kTopRight, r.x1 - d(r.sx, c.P(3)), r.y0 + d(r.sy, c.P(3)));
        set(q, kBottomRight, r.x1 - d(r.sx, c.P(4)), r.y1 - d(r.sy, c.P(4)));
    });
}

void stretch(const EffectCall& c) {
    fourCornerWarp(c, [&](const Area& r, Quad& q) {
        // P(1) insets both vertical edges and P(2) both horizontal edges by the same d; both at 50
        // change nothing.
        const int64_t a = d(r.sx, c.P(1)), b = d(r.sy, c.P(2));
        set(q, kBottomLeft, r.x0 + a, r.y1 - b);
        set(q, kTopLeft, r.x0 + a, r.y0 + b);
        set(q, kTopRight, r.x1 - a, r.y0 + b);
        set(q, kBottomRight, r.x1 - a, r.y1 - b);
    });
}

void stretchEdge(const EffectCall& c) {
    fourCornerWarp(c, [&](const Area& r, Quad& q) {
        // Each edge has its own slider, P(1) top, P(2) bottom, P(3) left and P(4) right, moving
        // that edge inward when below 50.
        const int64_t top = d(r.sy, c.P(1)), bottom = d(r.sy, c.P(2)), left = d(r.sx, c.P(3)),
                      right = d(r.sx, c.P(4));
        set(q, kBottomLeft, r.x0 + left, r.y1 - bottom);
        set(q, kTopLeft, r.x0 + left, r.y0 + top);
        set(q, kTopRight, r.x1 - right, r.y0 + top);
        set(q, kBottomRight, r.x1 - right, r.y1 - bottom);
    });
}

void verticalPivot(const EffectCall& c) {
    fourCornerWarp(c, [&](const Area& r, Quad& q) {
        // P(2)=0 and P(4)=100 keep the edges at x0 and x1, and P(2)=30 on span 800 moves the left
        // edge 240 right; P(1) and P(3) squeeze the left and right edges' heights about their
        // middles.
        const int64_t a = d(r.sy, c.P(1)), b = share(r.sx, c.P(2)), cc = d(r.sy, c.P(3)),
                      e = truncToInt(r.sx * (kSliderFull - c.P(4)) * kPercent);
        set(q, kBottomLeft, r.x0 + b, r.y1 - a);
        set(q, kTopLeft, r.x0 + b, r.y0 + a);
        set(q, kTopRight, r.x1 - e, r.y0 + cc);
        set(q, kBottomRight, r.x1 - e, r.y1 - cc);
    });
}

void horizontalPivot(const EffectCall& c) {
    fourCornerWarp(c, [&](const Area& r, Quad& q) {
        // Same pattern on the other axis: P(2) percent of the height moves the top edge down, (100
        // − P(4)) percent moves the bottom edge up, and P(1) and P(3) squeeze the top and bottom
        // edges' widths.
        const int64_t a = d(r.sx, c.P(1)), b = share(r.sy, c.P(2)), cc = d(r.sx, c.P(3)),
                      e = truncToInt(r.sy * (kSliderFull - c.P(4)) * kPercent);
        set(q, kBottomLeft, r.x0 + cc, r.y1 - e);
        set(q, kTopLeft, r.x0 + a, r.y0 + b);
        set(q, kTopRight, r.x1 - a, r.y0 + b);
        set(q, kBottomRight, r.x1 - cc, r.y1 - e);
    });
}

void skew(const EffectCall& c) {
    fourCornerWarp(c, [&](const Area& r, Quad& q) {
        // Paired corners shift together, so edges slide rather than pinch: below 50, P(1) and P(3)
        // move the left and right edges down and P(2) and P(4) move the top and bottom edges left,
        // by the full span at P=0.
        const int64_t a = g(r.sy, c.P(1)), b = g(r.sx, c.P(2)), cc = g(r.sy, c.P(3)), e = g(r.sx, c.P(4));
        set(q, kBottomLeft, r.x0 - e, r.y1 + a);
        set(q, kTopLeft, r.x0 - b, r.y0 + a);
        set(q, kTopRight, r.x1 - b, r.y0 + cc);
        set(q, kBottomRight, r.x1 - e, r.y1 + cc);
    });
}

void warpEdge(const EffectCall& c) {
    fourCornerWarp(c, [&](const Area& r, Quad& q) {
        // All six offsets use h; P(1), P(2) and P(3) each yield an x and a y offset, and each case
        // uses only the ones that fit its edge.
        const int64_t a = h(r.sx, c.P(1)), b = h(r.sy, c.P(1)), cc = h(r.sx, c.P(2)), f = h(r.sy, c.P(2)),
                      gg = h(r.sx, c.P(3)), k = h(r.sy, c.P(3));
        // style1 picks the edge, with any value but 1, 2 or 3 giving the left edge: P(1) pinches
        // its two corners toward each other, P(3) slides both along it and P(2) moves both across
        // it.
        switch (c.style1) {
            case 1:  // top
                set(q, kTopLeft, r.x0 + a - gg, r.y0 + f);
                set(q, kTopRight, r.x1 - gg - a, r.y0 + f);
                break;
            case 2:  // right
                set(q, kTopRight, r.x1 - cc, r.y0 + b - k);
                set(q, kBottomRight, r.x1 - cc, r.y1 - k - b);
                break;
            case 3:  // bottom
                set(q, kBottomRight, r.x1 - gg - a, r.y1 - f);
                set(q, kBottomLeft, r.x0 + a - gg, r.y1 - f);
                break;
            default:  // left
                set(q, kBottomLeft, r.x0 - cc, r.y1 - k - b);
                set(q, kTopLeft, r.x0 - cc, r.y0 + b - k);
                break;
        }
    });
}

void warp3Point(const EffectCall& c) {
    fourCornerWarp(c, [&](const Area& r, Quad& q) {
        // Three x, y offset pairs from slider pairs (1, 2), (3, 4) and (5, 6), each scaled by h.
        const int64_t pairs[3][2] = {{h(r.sx, c.P(1)), h(r.sy, c.P(2))},
                                     {h(r.sx, c.P(3)), h(r.sy, c.P(4))},
                                     {h(r.sx, c.P(5)), h(r.sy, c.P(6))}};
        int used = 0;
        const Corner order[4] = {kBottomLeft, kTopLeft, kTopRight, kBottomRight};
        // Flagged corners take the pairs in turn, at most three: with flags 3, 4 and 5 set, top
        // left gets pair one, top right pair two and bottom right pair three; a fourth flag is
        // ignored.
        for (int k = 0; k < 4 && used < 3; ++k) {
            if (!c.F(k + 2)) continue;  // flags 2..5 choose the corners in this order
            // The offsets are subtracted, so a slider below 50 moves its corner left or up.
            q.x[order[k]] -= pairs[used][0];
            q.y[order[k]] -= pairs[used][1];
            ++used;
        }
    });
}

// ---- Displacement by a bump picture -----------------------------------------------

void displacementBumpEffect(const EffectCall& c) {
    // Prepares the premultiplied source, then passes the call's script path, P(1) and packed
    // colour to displacementBump; this function loads nothing itself.
    const Workspace w = workspace();
    refresh(w);
    premultiply(w, w.source);
    displacementBump(c.path, c.P(1), c.packedColour);
}

// The five Displacement Bump names share one function, so they differ only through what the call
// carries, such as its path.
const EffectEntry kLibraryWarps[] = {
    {"Elliptical", elliptical},
    {"Lens", lens},
    {"Marble", marble},
    {"Offset", offset},
    {"Perspective", perspective},
    {"Warp", warp},
    {"Warp Edge", warpEdge},
    {"Warp 3 Point", warp3Point},
    {"Stretch", stretch},
    {"Stretch Edge", stretchEdge},
    {"Vertical Pivot", verticalPivot},
    {"Horizontal Pivot", horizontalPivot},
    {"Skew", skew},
    {"Pinch", pinch},
    {"Ripple", ripple},
    {"Spin", spin},
    {"Spin Wave", spinWave},
    {"Wave", wave},
    {"Wow", wow},
    {"Zig Zag", zigZag},
    {"Frosted Glass", frostedGlass},
    {"Displacement Bump Material", displacementBumpEffect},
    {"Displacement Bump Nature", displacementBumpEffect},
    {"Displacement Bump Surface", displacementBumpEffect},
    {"Displacement Bump Other", displacementBumpEffect},
    {"Displacement Bump Utility", displacementBumpEffect},
};

}  // namespace

}  // namespace effects

EffectFamily libraryWarpEffects() {
    // The count comes from sizeof, so a row added to kLibraryWarps needs no other change.
    return {effects::kLibraryWarps, sizeof(effects::kLibraryWarps) / sizeof(effects::kLibraryWarps[0])};
}

}  // namespace mrv
