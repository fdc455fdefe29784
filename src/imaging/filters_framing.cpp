// Framing filters: "Vignette", "Reflection", "Fader" and "Borderize". They
// shape a picture as a whole (a soft frame, a mirrored fade below a line, a
// gradient, nested one-pixel rings), so they address pixels by position and
// go through the bounds-checked reads and writes.
#include <algorithm>
#include <vector>

#include "core/memory.h"
#include "core/pixel_transfer.h"
#include "engine/engine_state.h"
#include "imaging/filter_access.h"
#include "platform/imaging/planes.h"

namespace mrv::filters {

namespace {

constexpr double kByteMaxReal = 255.0;
constexpr double kVignetteBlurShare = 0.1;  // of the larger side, at slider 4 = 1000
constexpr double kVignetteSmallestBlur = 0.1;
constexpr double kSmallestSlider = 0.001;  // one step of the slider scale
constexpr int32_t kOpaqueEnough = 253;     // alpha above this marks the reflection line
constexpr int32_t kRowsPerFadeStep = 16;
constexpr int32_t kSmallestVignetteRadius = 2;

}  // namespace

void vignette(FilterParams& fp) {
    const int32_t width = fp.width;
    const int32_t height = fp.height;
    const size_t area = static_cast<size_t>(width) * static_cast<size_t>(height);
    UniqueBuffer<uint8_t> shape(allocArray<uint8_t>(area));
    UniqueBuffer<uint8_t> blurred(allocArray<uint8_t>(area));
    if (!shape || !blurred) return;

    const bool inverted = fp.flag[2];
    const double s6 = fp.slider[5];
    uint8_t shapeValue = kByteMax;
    std::fill_n(shape.get(), area, inverted ? uint8_t{0} : truncByte(kByteMaxReal - s6 * kByteMaxReal));
    if (inverted) shapeValue = truncByte(s6 * kByteMaxReal);

    const double s5 = fp.slider[4];
    int32_t ix = (width - 2 * truncInt(width * s5)) / 2;
    int32_t iy = (height - 2 * truncInt(height * s5)) / 2;
    if (fp.flag[4]) {
        if (width >= height) iy = ix;
        else ix = iy;
    }
    double sigma = std::max(width, height) * kVignetteBlurShare * fp.slider[3];
    if (sigma == 0.0) sigma = kVignetteSmallestBlur;

    // Neither the drawing nor the blur is checked: a failed one leaves its
    // plane as it was.
    if (fp.flag[3]) {
        platform::fillPlaneRect(shape.get(), width, height, ix, iy, width - ix - 1, height - iy, shapeValue);
    } else {
        const int32_t rx = std::max(kSmallestVignetteRadius, (width - 2 * ix) / 2);
        const int32_t ry = std::max(kSmallestVignetteRadius, (height - 2 * iy) / 2);
        platform::fillPlaneEllipse(shape.get(), width, height, width / 2, height / 2, rx, ry, shapeValue);
    }
    std::fill_n(blurred.get(), area, uint8_t{0});
    platform::gaussianBlurPlane(shape.get(), blurred.get(), width, height, sigma);

    if (fp.slider[0] == 0.0) fp.slider[0] = kSmallestSlider;
    double colour[3] = {fp.slider[0], fp.slider[1], fp.slider[2]};
    if (fp.flag[5]) {
        const uint16_t* bc = engine().brush.brushColor;
        for (int c = 0; c < 3; ++c) colour[c] = (bc[c] >> 8) / kByteMaxReal;
    }
    const bool tint = fp.flag[0];
    const double keep = fp.flag[1] ? 0.0 : 1.0;  // alpha where the frame is full
    const uint8_t* base = readBase(fp);
    splitRange(height, area, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            const uint8_t* m = blurred.get() + static_cast<size_t>(y) * width;
            const uint8_t* s = base + pixelOffset(fp, 0, y);
            for (int32_t x = 0; x < width; ++x, s += 4) {
                const double level = m[x] / kByteMaxReal;
                const double w = inverted ? 1.0 - level : level;
                double px[4] = {s[0] / kByteMaxReal, s[1] / kByteMaxReal, s[2] / kByteMaxReal, s[3] / kByteMaxReal};
                if (tint) {
                    for (int c = 0; c < 3; ++c) px[c] = px[3] == 0.0 ? colour[c] : (1.0 - w) * colour[c] + w * px[c];
                }
                px[3] = (1.0 - w) * keep + w * px[3];
                writeFractional(fp, x, y, px[0], px[1], px[2], px[3]);
            }
        }
    });
}

void reflection(FilterParams& fp) {
    const int32_t width = fp.width;
    const int32_t height = fp.height;
    const double s2 = fp.slider[1];
    const int32_t mirrorRow = truncInt((1.0 - fp.slider[0]) * (height - 1));
    const int32_t h16 = height / kRowsPerFadeStep;
    // Below 16 rows h16 is 0 and the step infinite: every reflected row after
    // the first fades out at once (a 0 / 0 step reads as fully faded as well).
    const double fadeStep = (s2 - (1.0 - fp.slider[2]) * s2) / h16;
    const double rowStep = 4.0 * fp.slider[3];

    int32_t lowestOpaque = 0;
    if (fp.flag[0]) {
        for (int32_t x = 0; x < width; ++x) {
            for (int32_t y = height - 1; y > lowestOpaque; --y) {
                int32_t px[4];
                readPixel(fp, x, y, px);
                if (px[3] > kOpaqueEnough) {
                    lowestOpaque = y;
                    break;
                }
            }
        }
    }
    for (int32_t x = 0; x < width; ++x) {
        int32_t start = mirrorRow - 1;
        if (fp.flag[0]) {
            start = lowestOpaque;
        } else if (!fp.flag[1]) {
            for (int32_t y = height - 1; y > mirrorRow; --y) {
                int32_t px[4];
                readPixel(fp, x, y, px);
                if (px[3] != 0) {
                    start = y;
                    break;
                }
            }
        }
        if (start >= height - 1) continue;
        double t = s2;
        double r = start - 1.0;
        for (int32_t y = start; y <= height - 1; ++y) {
            int32_t px[4];
            readPixel(fp, x, truncInt(r), px);
            writeRGBA(fp, x, y, px[0], px[1], px[2], truncByte(px[3] * t));
            t -= fadeStep;
            r -= rowStep;
        }
    }
}

void fader(FilterParams& fp) {
    int32_t x0 = 0, y0 = 0, x1 = fp.width - 1, y1 = fp.height - 1;
    if (fp.flag[0]) {
        // Without a current layer there are no data extents: an empty area.
        x0 = y0 = 0;
        x1 = y1 = -1;
        const CoreState& c = engine().core;
        if (c.currentLayer) findDataExtentsLayer(c.currentLayerNum, &x0, &y0, &x1, &y1);
    }
    if (y1 < y0) return;
    const double s1 = fp.slider[0], s2 = fp.slider[1], s3 = fp.slider[2], s4 = fp.slider[3];
    const double cxStart = 2.0 * s3;
    const double cxStep = x1 != x0 ? (2.0 * s4 - 2.0 * s3) / (x1 - x0) : 0.0;
    const double cyStep = y1 != y0 ? (2.0 * s2 - 2.0 * s1) / (y1 - y0) : 0.0;
    const bool saturation = fp.flag[1], lightness = fp.flag[2], alpha = fp.flag[3];
    // The row factors are summed step by step, as the walk down the area
    // would; with them known up front the rows (each touching only its own
    // pixels) split over the two cores with the same bits.
    const int32_t rows = y1 - y0 + 1;
    std::vector<double> rowFactor(static_cast<size_t>(rows));
    double cy = 2.0 * s1;
    for (int32_t i = 0; i < rows; ++i, cy += cyStep) rowFactor[static_cast<size_t>(i)] = cy;
    const size_t work = static_cast<size_t>(rows) * static_cast<size_t>(x1 - x0 + 1);
    splitRange(rows, work, [&](int32_t begin, int32_t end) {
        for (int32_t i = begin; i < end; ++i) {
            const int32_t y = y0 + i;
            const double rowC = rowFactor[static_cast<size_t>(i)];
            double cx = cxStart;
            for (int32_t x = x0; x <= x1; ++x, cx += cxStep) {
                const double c = cx * rowC;
                int32_t px[4];
                readPixel(fp, x, y, px);
                if (saturation || lightness) {
                    double h, s, l;
                    RgbToHsl(px[0], px[1], px[2], h, s, l);
                    if (saturation) s *= c;
                    if (lightness) l *= c;
                    writeHsl(fp, x, y, h, s, l);
                }
                if (alpha && inside(fp, x, y)) fp.destination[pixelOffset(fp, x, y) + 3] = truncByte(c * px[3]);
            }
        }
    });
}

void borderize(FilterParams& fp) {
    const int32_t width = fp.width;
    const int32_t height = fp.height;
    const int32_t rings = truncInt((std::min(width, height) / 2) * fp.slider[1]);
    const double s1 = fp.slider[0];
    for (int32_t k = 0; k < rings; ++k) {
        const int32_t right = width - 1 - k;
        const int32_t bottom = height - 1 - k;
        // The sample point walks the frame clockwise from the top left.
        int32_t sx, sy;
        if (s1 < 0.25) {
            sx = truncInt(s1 * 4 * width);
            sy = k;
        } else if (s1 < 0.5) {
            sx = right;
            sy = truncInt((s1 - 0.25) * 4 * height);
        } else if (s1 < 0.75) {
            sx = truncInt(width - width * (s1 - 0.5) * 4);
            sy = bottom;
        } else {
            sx = k;
            sy = truncInt(height - height * (s1 - 0.75) * 4);
        }
        int32_t c[4];
        readPixel(fp, sx, sy, c);
        for (int32_t x = k; x <= right; ++x) {
            writeColour(fp, x, k, c[0], c[1], c[2]);
            writeColour(fp, x, bottom, c[0], c[1], c[2]);
        }
        for (int32_t y = k; y <= bottom; ++y) {
            writeColour(fp, k, y, c[0], c[1], c[2]);
            writeColour(fp, right, y, c[0], c[1], c[2]);
        }
    }
}

}  // namespace mrv::filters
