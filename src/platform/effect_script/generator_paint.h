// How the generator effects put colour on a picture: the drawing kind (0..17)
// chooses the ink of each shape or field value and the way it combines with
// the pixel underneath; shapes are rasterised from signed distances with
// antialiased edges into a coverage mask and laid down once, so overlapping
// parts of one stroke never darken twice. Pictures are 4 bytes a pixel, blue
// first (blue, green, red, alpha), straight alpha.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/effect_script/seeded_random.h"

namespace mrv::platform::gen {

// Drawing kinds (docs/effect-scripts.md lists them with the generators).
enum Kind : int32_t {
    kReplace = 0,
    kAdd = 1,
    kSubtract = 2,
    kMultiply = 3,
    kScreen = 4,
    kDarken = 5,
    kLighten = 6,
    kDifference = 7,
    kInvert = 8,
    kOverlay = 9,
    kRandomColours = 10,
    kRandomGreys = 11,
    kNormal = 12,
    kShades = 13,
    kTints = 14,
    kErase = 15,
    kRainbow = 16,
    kColourOnly = 17,
};
// Kinds outside 0..17 draw as kNormal.
int32_t normaliseKind(int32_t kind);

struct Ink {
    double b, g, r;  // 0..255
};
Ink inkFromRgb(int32_t r, int32_t g, int32_t b);  // clamped to 0..255
Ink hueInk(double degrees);                        // fully saturated, full value

class Painter {
public:
    Painter(uint8_t* bgra, int32_t w, int32_t h, int32_t kind, Ink base);

    int32_t width() const { return w_; }
    int32_t height() const { return h_; }
    int32_t kind() const { return kind_; }

    // The ink of shape `index` of `count`: random colours, greys or tints draw
    // from rnd; shades darken and the rainbow turns with the index.
    Ink shapeInk(int64_t index, int64_t count, const SeededRandom& rnd) const;
    // The ink of a field value v (0..1); for random colours rgb holds three
    // independent values (blue, green, red order) instead.
    Ink fieldInk(double v, const double* rgb) const;

    // Combines ink into pixel (x, y) with coverage 0..1 under the kind.
    void put(int32_t x, int32_t y, const Ink& ink, double coverage);

private:
    uint8_t* px_;
    int32_t w_, h_, kind_;
    Ink base_;
};

// A coverage mask the size of the picture: a shape adds its parts (each
// pixel keeps the largest coverage it got), then `lay` paints the covered
// pixels once with one ink and opacity and clears the mask. `budget` bounds
// the pixels visited by all shapes of one effect, so huge counts or sizes
// finish in bounded time; once spent, further shapes are skipped.
class ShapeMask {
public:
    ShapeMask(int32_t w, int32_t h);

    // Edge softness in pixels (1: antialiased edge; larger: a soft falloff).
    void setSoftness(double pixels) { soft_ = pixels < 1.0 ? 1.0 : pixels; }

    void disc(double cx, double cy, double radius);
    void ring(double cx, double cy, double radius, double halfWidth);
    // A line of the given half width with round ends.
    void segment(double x0, double y0, double x1, double y1, double halfWidth);
    // A box centred at (cx, cy), half sizes hx, hy, turned by angle radians;
    // halfWidth 0 fills it, otherwise only its outline of that half width.
    void box(double cx, double cy, double hx, double hy, double angle, double halfWidth);

    void lay(Painter& painter, const Ink& ink, double opacity);
    bool spent() const { return budget_ <= 0; }

private:
    // Rasterises the shape whose signed distance is dist within the box
    // (x0, y0)-(x1, y1); span narrows the columns visited on each row.
    template <class Dist, class Span>
    void add(double x0, double y0, double x1, double y1, Dist dist, Span span);
    template <class Dist>
    void add(double x0, double y0, double x1, double y1, Dist dist);
    double coverage(double d) const;

    int32_t w_, h_;
    double soft_ = 1.0;
    std::vector<uint8_t> mask_;
    std::vector<int32_t> rowMin_, rowMax_;  // columns touched on each row
    int32_t minY_, maxY_;
    int64_t budget_;
};

}  // namespace mrv::platform::gen
