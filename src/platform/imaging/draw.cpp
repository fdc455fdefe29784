// Filled shapes and gradients of the imaging platform. Rectangles and
// gradients are our own loops; the ellipse's coverage comes from OpenCV's
// antialiased rasteriser and is blended over the picture here, so every
// pixel size (alpha included) is handled by one rule.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/imaging/effects.h"
#include "platform/imaging/pixel_rows.h"

namespace mrv::platform {

namespace {

// Antialias values from this one up select OpenCV's LINE_AA edge; lower values draw with LINE_8
// steps.
constexpr int32_t kAntialiasFrom = 4;
// Stops holds fixed arrays of this size, so makeStops rejects larger counts before writing any.
constexpr int32_t kMaxStops = 16;

// The common precondition of every drawing entry point: a non-null buffer, a layout validImage
// accepts, and one of the three pixel sizes the loops handle.
bool validDraw(const uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride) {
    return image && validImage(width, height, bytesPerPixel, stride) &&
           (bytesPerPixel == 1 || bytesPerPixel == 3 || bytesPerPixel == 4);
}

// Channels of a colour word read third byte first (the ellipse and gradient
// stops): channel 0 = byte 2, 1 = byte 1, 2 = byte 0, 3 = byte 3.
void channelsThirdFirst(uint32_t word, int32_t bytesPerPixel, uint8_t out[4]) {
    if (bytesPerPixel == 1) {
        out[0] = static_cast<uint8_t>(word);
        return;
    }
    // Example: 0xAA112233 gives channels 0x11, 0x22, 0x33 and 0xAA; all four bytes are written,
    // and callers read only the first bytesPerPixel.
    out[0] = static_cast<uint8_t>(word >> 16);
    out[1] = static_cast<uint8_t>(word >> 8);
    out[2] = static_cast<uint8_t>(word);
    out[3] = static_cast<uint8_t>(word >> 24);
}

// Stop colours and positions of a gradient, sorted by position.
struct Stops {
    // pos holds positions as fractions 0..1, ch each stop's four channels as doubles for
    // interpolation, n the stops in use.
    double pos[kMaxStops];
    double ch[kMaxStops][4];
    int32_t n;
};

// Positions become fractions: non-finite ones count as 0, others are clamped to 0..100 percent,
// and one below its predecessor is raised to it, so pos never decreases; 10, 60, 40 become 0.1,
// 0.6, 0.6.
bool makeStops(const uint32_t* stops, const double* positions, int32_t count, Stops& s) {
    if (!stops || !positions || count < 1 || count > kMaxStops) return false;
    s.n = count;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t c[4];
        channelsThirdFirst(stops[i], 4, c);
        s.pos[i] = std::isfinite(positions[i]) ? std::clamp(positions[i], 0.0, 100.0) / 100.0 : 0.0;
        if (i > 0 && s.pos[i] < s.pos[i - 1]) s.pos[i] = s.pos[i - 1];
        for (int32_t k = 0; k < 4; ++k) s.ch[i][k] = c[k];
    }
    return true;
}

// Finds the first stop not below t and interpolates from the one before: stops at 0.2 and 0.6 with
// t = 0.5 give i = 1 and f = 0.75. t at or before the first stop takes it, t past the last takes
// the last.
void colourAt(const Stops& s, double t, int32_t bytesPerPixel, uint8_t* out) {
    int32_t i = 0;
    while (i < s.n && s.pos[i] < t) ++i;
    for (int32_t k = 0; k < bytesPerPixel; ++k) {
        double v;
        if (i == 0)
            v = s.ch[0][k];
        else if (i == s.n)
            v = s.ch[s.n - 1][k];
        else {
            const double span = s.pos[i] - s.pos[i - 1];
            const double f = span > 0.0 ? (t - s.pos[i - 1]) / span : 1.0;
            v = s.ch[i - 1][k] + (s.ch[i][k] - s.ch[i - 1][k]) * f;
        }
        out[k] = clampByteRounded(v);
    }
}

// t is clamped to 0..1 first, so pow never sees a negative base; a gamma of 0, below 0 or NaN
// leaves t linear. t = 0.5 with gamma 2 gives 0.25.
double bend(double t, double gamma) {
    t = std::clamp(t, 0.0, 1.0);
    return gamma > 0.0 && gamma != 1.0 ? std::pow(t, gamma) : t;
}

}  // namespace

// The trailing flags argument is unused. Corners are clipped to the picture; when the clipped
// range is empty the loops do not run and the call still succeeds.
bool fillSolidRect(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                   int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour, int32_t) {
    if (!validDraw(image, width, height, bytesPerPixel, stride)) return false;
    const int32_t x0 = std::max(left, 0);
    const int32_t y0 = std::max(top, 0);
    const int32_t x1 = std::min(right, width - 1);
    const int32_t y1 = std::min(bottom, height - 1);
    uint8_t c[4];
    for (int32_t k = 0; k < 4; ++k) c[k] = static_cast<uint8_t>(colour >> (8 * k));
    for (int32_t y = y0; y <= y1; ++y) {
        uint8_t* p = image + static_cast<size_t>(y) * stride + static_cast<size_t>(x0) * bytesPerPixel;
        for (int32_t x = x0; x <= x1; ++x, p += bytesPerPixel) std::memcpy(p, c, bytesPerPixel);
    }
    return true;
}

bool drawEllipseOnImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                        uint32_t colour, int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t filled,
                        double opacity, int32_t, int32_t, int32_t antialias) {
    if (!validDraw(image, width, height, bytesPerPixel, stride)) return false;
    rx = std::clamp(rx, 1, 4 * kMaxImageSide);
    ry = std::clamp(ry, 1, 4 * kMaxImageSide);
    // A non-finite opacity gives alpha 0, so every blend weight below is 0.
    const double alpha = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 100.0) / 100.0 : 0.0;
    // Coverage is rasterised only over the part of the bounding box inside
    // the picture; the ellipse is drawn shifted into that window.
    const int64_t bx0 = std::max<int64_t>(0, static_cast<int64_t>(cx) - rx - 2);
    const int64_t by0 = std::max<int64_t>(0, static_cast<int64_t>(cy) - ry - 2);
    const int64_t bx1 = std::min<int64_t>(width - 1, static_cast<int64_t>(cx) + rx + 2);
    const int64_t by1 = std::min<int64_t>(height - 1, static_cast<int64_t>(cy) + ry + 2);
    // An ellipse wholly outside the picture leaves an empty box; nothing is drawn and the call
    // succeeds.
    if (bx1 < bx0 || by1 < by0) return true;
    const int32_t w = static_cast<int32_t>(bx1 - bx0 + 1);
    const int32_t h = static_cast<int32_t>(by1 - by0 + 1);
    cv::Mat coverage = cv::Mat::zeros(h, w, CV_8UC1);
    cv::ellipse(coverage, cv::Point(static_cast<int>(cx - bx0), static_cast<int>(cy - by0)), cv::Size(rx, ry), 0.0,
                0.0, 360.0, cv::Scalar(255), filled ? cv::FILLED : 1,
                antialias >= kAntialiasFrom ? cv::LINE_AA : cv::LINE_8);
    uint8_t c[4];
    channelsThirdFirst(colour, bytesPerPixel, c);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* cov = coverage.ptr<uint8_t>(y);
        uint8_t* p = image + static_cast<size_t>(by0 + y) * stride + static_cast<size_t>(bx0) * bytesPerPixel;
        for (int32_t x = 0; x < w; ++x, p += bytesPerPixel) {
            if (!cov[x]) continue;
            // The weight is coverage times opacity: coverage 128 at opacity 50 gives a ≈ 0.251, so
            // a channel at 0 under a colour channel of 200 becomes about 50.
            const double a = cov[x] / 255.0 * alpha;
            for (int32_t k = 0; k < bytesPerPixel; ++k) p[k] = clampByteRounded(p[k] + (c[k] - p[k]) * a);
        }
    }
    return true;
}

bool gradientFillImageLinear(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                             double x1, double y1, double x2, double y2, const uint32_t* stops,
                             const double* positions, int32_t count, int32_t, double gamma, int32_t) {
    Stops s;
    // Gradients take only 4-byte pixels and finite endpoints; repeat and blend are unused.
    if (!validDraw(image, width, height, bytesPerPixel, stride) || bytesPerPixel != 4 ||
        !makeStops(stops, positions, count, s) || !std::isfinite(x1) || !std::isfinite(y1) ||
        !std::isfinite(x2) || !std::isfinite(y2))
        return false;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double len2 = dx * dx + dy * dy;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = image + static_cast<size_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x, p += 4) {
            // t is the projection of the pixel centre divided by the squared length: 0 at (x1,
            // y1), 1 at (x2, y2). For a line from (0, 0) to (100, 0), pixel x = 49 has t = 0.495.
            const double t = len2 > 0.0 ? ((x + 0.5 - x1) * dx + (y + 0.5 - y1) * dy) / len2 : 0.0;
            colourAt(s, bend(t, gamma), 4, p);
        }
    }
    return true;
}

bool gradientFillImageRadial(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                             double radius, int32_t cx, int32_t cy, const uint32_t* stops, const double* positions,
                             int32_t count, int32_t, double gamma, int32_t) {
    Stops s;
    if (!validDraw(image, width, height, bytesPerPixel, stride) || bytesPerPixel != 4 ||
        !makeStops(stops, positions, count, s))
        return false;
    // The negated comparison also turns a NaN radius into 1.
    if (!(radius >= 1.0)) radius = 1.0;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = image + static_cast<size_t>(y) * stride;
        // Centre-to-centre distance equals the plain offset from (cx, cy): pixel (cx + 3, cy + 4)
        // gets t = 5 / radius.
        const double ddy = y + 0.5 - (cy + 0.5);
        for (int32_t x = 0; x < width; ++x, p += 4) {
            const double ddx = x + 0.5 - (cx + 0.5);
            colourAt(s, bend(std::sqrt(ddx * ddx + ddy * ddy) / radius, gamma), 4, p);
        }
    }
    return true;
}

}  // namespace mrv::platform
