// Spline points through control points: with three points, the quadratic
// through them parametrised by chord length (the middle point sits at the
// fraction of the path it divides), so evenly spaced points on a line give
// evenly spaced output. When the middle point coincides with an end the
// curve is the straight segment between the ends.
#include <cmath>

#include "platform/imaging/imaging.h"

namespace mrv::platform {

bool splinePoints3(int32_t count, const double* x, const double* y, const double* z, double* outX, double* outY,
                   double* outZ) {
    if (count < 2 || !x || !y || !z || !outX || !outY || !outZ) return false;
    const double d1 = std::sqrt((x[1] - x[0]) * (x[1] - x[0]) + (y[1] - y[0]) * (y[1] - y[0]) + (z[1] - z[0]) * (z[1] - z[0]));
    const double d2 = std::sqrt((x[2] - x[1]) * (x[2] - x[1]) + (y[2] - y[1]) * (y[2] - y[1]) + (z[2] - z[1]) * (z[2] - z[1]));
    const bool straight = !(d1 > 0.0) || !(d2 > 0.0) || !std::isfinite(d1 + d2);
    const double m = straight ? 0.5 : d1 / (d1 + d2);  // the middle point's parameter
    for (int32_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / (count - 1);
        if (straight) {
            // From the first point towards the third: coinciding ends stay exact.
            outX[i] = x[0] + (x[2] - x[0]) * t;
            outY[i] = y[0] + (y[2] - y[0]) * t;
            outZ[i] = z[0] + (z[2] - z[0]) * t;
            continue;
        }
        double w0, w1, w2;
        {
            // Lagrange weights for parameters 0, m and 1: exact 1 and 0s at the ends.
            w0 = (t - m) * (t - 1.0) / m;
            w1 = t * (t - 1.0) / (m * (m - 1.0));
            w2 = t * (t - m) / (1.0 - m);
        }
        outX[i] = w0 * x[0] + w1 * x[1] + w2 * x[2];
        outY[i] = w0 * y[0] + w1 * y[1] + w2 * y[2];
        outZ[i] = w0 * z[0] + w1 * z[1] + w2 * z[2];
    }
    return true;
}

}  // namespace mrv::platform
