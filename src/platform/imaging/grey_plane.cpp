// Grey-plane operations of the imaging platform (see grey_plane.h). Canny
// edges use OpenCV; the relief, the fingerprint and the noise generators are
// our own, computed in double precision per pixel so that results do not
// depend on the order of work.
#include "platform/imaging/grey_plane.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "core/memory.h"
#include "platform/imaging/effects.h"
#include "platform/imaging/imaging.h"
#include "platform/imaging/pixel_rows.h"

namespace mrv::platform {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kMaxDepth = 1000;
// Sobel weights 1, 2, 1 on each side: a step of one grey level across the kernel gives a response
// of 4.
constexpr double kSobelNorm = 4.0;  // a unit step gives a Sobel response of 4
constexpr double kMinCannySigma = 0.5;
constexpr double kMaxCannySigma = 10.0;
// Ridge spacing is kRidgeBase plus the clamped ridge width, so 3..53 pixels.
constexpr int32_t kRidgeBase = 3;
constexpr int32_t kMaxRidgeWidth = 50;
// At full influence, going from black to white shifts the ring phase by 255 / 16, about 16 rings.
constexpr double kToneBend = 16.0;
// The largest zoom gives a first Hugo wavelength of 4 * 2^6 = 256 pixels.
constexpr double kMaxZoom = 12.0;
constexpr int32_t kMaxOctaves = 8;
constexpr double kBaseWavelength = 4.0;
// next() is divided by this. If next() returns 0..32767, lattice values fall in 0..1.
constexpr double kRandomScale = 32767.0;

inline bool validPlane(const void* p, int32_t width, int32_t height, int32_t stride) {
    return p && validImage(width, height, 1, stride);
}

// Clamps an index into 0..n-1, which replicates the border pixel. It is used for columns as well
// as rows.
int32_t clampRow(int32_t v, int32_t n) { return v < 0 ? 0 : (v >= n ? n - 1 : v); }

// A lattice of random values (or gradient angles) for one octave, sized to
// cover the picture at the given wavelength.
struct Lattice {
    UniqueBuffer<float> values;
    int32_t columns = 0;
    int32_t rows = 0;
    bool make(int32_t width, int32_t height, double wavelength, int32_t (*next)()) {
        // One cell more than the last one a pixel can fall in, plus its right or lower neighbour.
        // For example, width 10 at wavelength 4 gives 4 columns: x = 9 is in cell 2 and also reads
        // column 3.
        columns = static_cast<int32_t>(width / wavelength) + 2;
        rows = static_cast<int32_t>(height / wavelength) + 2;
        values.reset(allocArray<float>(static_cast<uint64_t>(columns) * rows));
        if (!values) return false;
        for (int64_t i = 0; i < int64_t{columns} * rows; ++i)
            values[i] = static_cast<float>(next() / kRandomScale);
        return true;
    }
    // No bounds check: callers keep cx + 1 < columns and cy + 1 < rows.
    float at(int32_t cx, int32_t cy) const { return values[static_cast<size_t>(cy) * columns + cx]; }
};

// NaN becomes 0; everything else is clamped to 0..1.
double clampUnit(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

}  // namespace

// The trailing parameter is ignored. Only 3- or 4-byte pixels are accepted.
bool imageToGrayScale8Bit(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel,
                          int32_t srcStride, uint8_t* plane, int32_t planeStride, int32_t) {
    if (!src || (bytesPerPixel != 3 && bytesPerPixel != 4) || !validImage(width, height, bytesPerPixel, srcStride) ||
        !validPlane(plane, width, height, planeStride))
        return false;
    for (int32_t y = 0; y < height; ++y)
        grayFromColor(src + static_cast<size_t>(y) * srcStride, bytesPerPixel,
                      plane + static_cast<size_t>(y) * planeStride, static_cast<size_t>(width));
    return true;
}

bool embossRGB(const uint8_t* plane, int32_t width, int32_t height, int32_t planeStride, float azimuth,
               float elevation, int32_t depth, const uint8_t* src, int32_t srcStride, uint8_t* dst,
               int32_t dstStride) {
    if (!validPlane(plane, width, height, planeStride) || !src || !dst || !validImage(width, height, 3, srcStride) ||
        !validImage(width, height, 3, dstStride) || !std::isfinite(azimuth) || !std::isfinite(elevation))
        return false;
    // Turns a Sobel response into a slope scaled by depth. For example, depth 100 and a full 0 to
    // 255 step give gx = 1020 and a slope of 100.
    const double k = std::clamp(depth, 0, kMaxDepth) / kSobelNorm / 255.0;
    const double lx = std::cos(double{elevation}) * std::cos(double{azimuth});
    const double ly = -std::cos(double{elevation}) * std::sin(double{azimuth});  // rows grow downward
    const double lz = std::sin(double{elevation});
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* up = plane + static_cast<size_t>(clampRow(y - 1, height)) * planeStride;
        const uint8_t* mid = plane + static_cast<size_t>(y) * planeStride;
        const uint8_t* down = plane + static_cast<size_t>(clampRow(y + 1, height)) * planeStride;
        const uint8_t* s = src + static_cast<size_t>(y) * srcStride;
        uint8_t* d = dst + static_cast<size_t>(y) * dstStride;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t l = clampRow(x - 1, width), r = clampRow(x + 1, width);
            const int32_t gx = (up[r] + 2 * mid[r] + down[r]) - (up[l] + 2 * mid[l] + down[l]);
            const int32_t gy = (down[l] + 2 * down[x] + down[r]) - (up[l] + 2 * up[x] + up[r]);
            // The surface normal is (-k gx, -k gy, 1), unnormalised. Shade is its cosine with the
            // unit light vector.
            const double nx = -k * gx, ny = -k * gy;
            const double shade = (nx * lx + ny * ly + lz) / std::sqrt(nx * nx + ny * ny + 1.0);
            // The change is measured against a flat surface (shade = lz), so flat areas keep the
            // source colour exactly.
            const double change = 255.0 * (shade - lz);
            // The same offset is added to all three channels, then rounded and clamped.
            for (int c = 0; c < 3; ++c) d[x * 3 + c] = clampByteRounded(s[x * 3 + c] + change);
        }
    }
    return true;
}

bool cannyEdgeDetector(const uint8_t* grey, int32_t width, int32_t height, uint8_t* edges, double sigma,
                       double lowFraction, double highFraction) {
    // Both planes must be contiguous: the stride equals the width.
    if (!validPlane(grey, width, height, width) || !edges) return false;
    if (std::isnan(sigma)) sigma = kMinCannySigma;
    sigma = std::clamp(sigma, kMinCannySigma, kMaxCannySigma);
    // Wraps the caller's plane without copying. The const_cast only satisfies cv::Mat, which reads
    // it here.
    const cv::Mat in(height, width, CV_8UC1, const_cast<uint8_t*>(grey));
    cv::Mat smooth, dx, dy;
    // Size(0, 0) makes OpenCV derive the kernel size from sigma.
    cv::GaussianBlur(in, smooth, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    // The gradients serve only to find the strongest magnitude, which makes the thresholds
    // relative.
    cv::Sobel(smooth, dx, CV_32F, 1, 0, 3, 1.0, 0.0, cv::BORDER_REPLICATE);
    cv::Sobel(smooth, dy, CV_32F, 0, 1, 3, 1.0, 0.0, cv::BORDER_REPLICATE);
    cv::Mat magnitude;
    cv::magnitude(dx, dy, magnitude);
    double strongest = 0.0;
    cv::minMaxLoc(magnitude, nullptr, &strongest);
    // Canny writes straight into the caller's buffer, because out already has the size and type it
    // produces.
    cv::Mat out(height, width, CV_8UC1, edges);
    // A uniform picture has no gradient and gets an all-zero edge map.
    if (strongest <= 0.0) {
        out.setTo(0);
        return true;
    }
    const double high = clampUnit(highFraction) * strongest;
    // The low threshold is a fraction of the high one. For example, strongest 400, high 0.2 and
    // low 0.5 give thresholds 80 and 40. L2 gradients match the magnitude used to find strongest.
    const double low = clampUnit(lowFraction) * high;
    cv::Canny(smooth, out, low, high, 3, true);
    return true;
}

bool fingerprint(const uint8_t* grey, int32_t width, int32_t height, int32_t greyStride, uint8_t* print,
                 int32_t printStride, int32_t influence, int32_t ridgeWidth, int32_t hardRidges) {
    if (!validPlane(grey, width, height, greyStride) || !validPlane(print, width, height, printStride)) return false;
    const double spacing = kRidgeBase + std::clamp(ridgeWidth, 0, kMaxRidgeWidth);
    const double bend = std::clamp(influence, 0, 100) / 100.0 / kToneBend;
    // A contiguous copy lets the blur run in place without touching the caller's grey plane.
    UniqueBuffer<uint8_t> smooth(allocArray<uint8_t>(static_cast<uint64_t>(width) * height));
    if (!smooth) return false;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&smooth[static_cast<size_t>(y) * width], grey + static_cast<size_t>(y) * greyStride,
                    static_cast<size_t>(width));
    if (!gaussianBlurImage(smooth.get(), width, height, 1, width, smooth.get(), width, spacing, 1)) return false;
    // Distances are measured from the picture's exact middle to pixel centres at x + 0.5.
    const double cx = width / 2.0, cy = height / 2.0;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = print + static_cast<size_t>(y) * printStride;
        const uint8_t* g = &smooth[static_cast<size_t>(y) * width];
        for (int32_t x = 0; x < width; ++x) {
            const double dist = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // Rings lie spacing pixels apart and are shifted by the blurred tone. For example,
            // spacing 10 and distance 25 give phase 2.5, and grey 255 at full influence adds about
            // 15.9.
            const double phase = dist / spacing + bend * g[x];
            const double c = std::cos(2.0 * kPi * phase);
            // Hard ridges are black where the cosine is positive. Soft ridges run from black at c
            // = 1 to white at c = -1.
            out[x] = hardRidges ? (c > 0.0 ? 0 : 255) : clampByteRounded(127.5 - 127.5 * c);
        }
    }
    return true;
}

bool generateHugoNoise(uint8_t* plane, int32_t width, int32_t height, int32_t stride, int32_t octaves, double zoom,
                       double persistence, int32_t (*next)()) {
    if (!validPlane(plane, width, height, stride) || !next) return false;
    if (std::isnan(zoom)) zoom = 0.0;
    octaves = std::clamp(octaves, 1, kMaxOctaves);
    persistence = clampUnit(persistence);
    const size_t n = static_cast<size_t>(width) * height;
    UniqueBuffer<float> sum(allocZeroedArray<float>(n));
    UniqueBuffer<double> weightX(allocArray<double>(static_cast<uint64_t>(width)));
    UniqueBuffer<int32_t> cellX(allocArray<int32_t>(static_cast<uint64_t>(width)));
    if (!sum || !weightX || !cellX) return false;
    // The wavelength is 4 * 2^(zoom / 2), with zoom clamped to 0..12, so 4..256 pixels.
    double wavelength = kBaseWavelength * std::pow(2.0, std::clamp(zoom, 0.0, kMaxZoom) / 2.0);
    double weight = 1.0, total = 0.0;
    // Each octave halves the wavelength, never below 1, and scales its weight by persistence. For
    // example, persistence 0.5 over three octaves gives weights 1, 0.5 and 0.25, for a total of
    // 1.75.
    for (int32_t o = 0; o < octaves; ++o, wavelength = std::max(1.0, wavelength / 2.0), weight *= persistence) {
        Lattice lattice;
        // Every octave draws a fresh lattice from next(), so results depend on the generator's
        // state and the octave count.
        if (!lattice.make(width, height, wavelength, next)) return false;
        total += weight;
        // Cosine interpolation: t' = (1 - cos(pi t)) / 2.
        for (int32_t x = 0; x < width; ++x) {
            // Column cells and weights do not change from row to row, so they are computed once
            // per octave.
            const double fx = x / wavelength;
            cellX[x] = static_cast<int32_t>(fx);
            weightX[x] = (1.0 - std::cos(kPi * (fx - cellX[x]))) / 2.0;
        }
        for (int32_t y = 0; y < height; ++y) {
            const double fy = y / wavelength;
            const int32_t cy = static_cast<int32_t>(fy);
            const double ty = (1.0 - std::cos(kPi * (fy - cy))) / 2.0;
            float* row = &sum[static_cast<size_t>(y) * width];
            for (int32_t x = 0; x < width; ++x) {
                const int32_t c = cellX[x];
                const double tx = weightX[x];
                const double top = lattice.at(c, cy) + (lattice.at(c + 1, cy) - lattice.at(c, cy)) * tx;
                const double bottom =
                    lattice.at(c, cy + 1) + (lattice.at(c + 1, cy + 1) - lattice.at(c, cy + 1)) * tx;
                // Bilinear blend of the four lattice corners using the cosine-shaped weights, then
                // added at this octave's weight.
                row[x] = static_cast<float>(row[x] + weight * (top + (bottom - top) * ty));
            }
        }
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = plane + static_cast<size_t>(y) * stride;
        const float* row = &sum[static_cast<size_t>(y) * width];
        // Dividing by the total weight brings the sum back to the lattice range before scaling to
        // bytes.
        for (int32_t x = 0; x < width; ++x) out[x] = clampByteRounded(255.0 * row[x] / total);
    }
    return true;
}

bool generatePerlinNoise(uint8_t* plane, int32_t width, int32_t height, int32_t stride, double persistence,
                         int32_t (*next)()) {
    if (!validPlane(plane, width, height, stride) || !next) return false;
    persistence = clampUnit(persistence);
    const size_t n = static_cast<size_t>(width) * height;
    UniqueBuffer<float> sum(allocZeroedArray<float>(n));
    if (!sum) return false;
    // Quintic fade 6t^5 - 15t^4 + 10t^3: its first and second derivatives vanish at 0 and 1, so
    // cell borders show no creases.
    auto fade = [](double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); };
    // The first wavelength is a quarter of the longer side, at least 4, so at least one octave
    // always runs.
    double wavelength = std::max(kBaseWavelength, std::max(width, height) / 4.0);
    double weight = 1.0, total = 0.0;
    // Wavelengths halve until below 2, at most 16 octaves. For example, 512 pixels gives 128, 64,
    // ... 2, which is seven octaves.
    for (int32_t o = 0; wavelength >= 2.0 && o < 2 * kMaxOctaves; ++o, wavelength /= 2.0, weight *= persistence) {
        Lattice angles;  // gradient directions as fractions of a turn
        if (!angles.make(width, height, wavelength, next)) return false;
        total += weight;
        auto grad = [&](int32_t cx, int32_t cy, double dx, double dy) {
            // The lattice value is read as a fraction of a full turn for the corner's gradient
            // direction.
            const double a = 2.0 * kPi * angles.at(cx, cy);
            return std::cos(a) * dx + std::sin(a) * dy;
        };
        for (int32_t y = 0; y < height; ++y) {
            const double fy = y / wavelength;
            const int32_t cy = static_cast<int32_t>(fy);
            const double dy = fy - cy, ty = fade(dy);
            float* row = &sum[static_cast<size_t>(y) * width];
            for (int32_t x = 0; x < width; ++x) {
                const double fx = x / wavelength;
                const int32_t cx = static_cast<int32_t>(fx);
                const double dx = fx - cx, tx = fade(dx);
                // The dot product of each corner's gradient with the offset from that corner to
                // the pixel.
                const double a = grad(cx, cy, dx, dy), b = grad(cx + 1, cy, dx - 1.0, dy);
                const double c = grad(cx, cy + 1, dx, dy - 1.0), d = grad(cx + 1, cy + 1, dx - 1.0, dy - 1.0);
                const double top = a + (b - a) * tx, bottom = c + (d - c) * tx;
                row[x] = static_cast<float>(row[x] + weight * (top + (bottom - top) * ty));
            }
        }
    }
    // Gradient noise stays within about +-0.7; spread that over the byte range.
    constexpr double kSpread = 1.4;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = plane + static_cast<size_t>(y) * stride;
        const float* row = &sum[static_cast<size_t>(y) * width];
        for (int32_t x = 0; x < width; ++x)
            out[x] = clampByteRounded(127.5 + 127.5 * kSpread * row[x] / std::max(total, 1e-9));
    }
    return true;
}

}  // namespace mrv::platform
