// Backward-mapped resampling shared by the numbered warps: for every output
// row a map gives the source point of each pixel (pixel centres at whole
// numbers), and every channel is read bilinearly on its own with 8-bit
// fixed-point weights, so a point on a pixel centre copies that pixel exactly.
// Rows are independent, so bands of rows run on several threads with results
// bit-identical to a plain run.
#pragma once

#include <cstdint>
#include <functional>

namespace mrv::platform {

// What a source point outside the picture reads.
enum class WarpEdge {
    Clamp,        // the nearest edge pixel
    Wrap,         // the picture repeated (tiles seamlessly)
    Mirror,       // the picture repeated with every other copy mirrored
    Transparent,  // 0 in every channel
};

// map(y, sx, sy) fills sx[0..width) and sy[0..width) for output row y; it
// must be safe to call from several threads at once (read-only state).
using WarpRowMap = std::function<void(int32_t y, double* sx, double* sy)>;

// Resamples the image in place. Throws std::bad_alloc when scratch memory is
// refused (the image is then unchanged).
void warpImage(uint8_t* bgra, int32_t width, int32_t height, WarpEdge edge, const WarpRowMap& map);

// Runs body(begin, end) over rows [0, rows) in contiguous bands, on several
// threads when the picture is large; a fault in any band is raised again
// once every band has finished.
void forRowBands(int32_t rows, int64_t pixels, const std::function<void(int32_t, int32_t)>& body);

// Threads the bands may use: 0 restores the default (the machine's cores,
// at most 8). For tests that compare threaded and plain runs.
void setWarpThreads(int32_t n);

}  // namespace mrv::platform
