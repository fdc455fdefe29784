// The imaging platform's polygon warp: the picture inside a source
// quadrilateral is mapped onto a destination quadrilateral by the
// perspective (projective) transform that takes one to the other.
#pragma once

#include <cstdint>

namespace mrv::platform {

// Warps src (srcWidth x srcHeight, 4 bytes a pixel) into dst (dstWidth x
// dstHeight, 4 bytes a pixel). srcCorners and dstCorners hold four (x, y)
// pairs each, in pixel coordinates (pixel centres at whole numbers), in the
// same order round the quadrilateral; corner k of the source lands on corner
// k of the destination. Only destination pixels whose source position falls
// inside the source quadrilateral's bounding box (clipped to the picture) are
// written; every other destination byte stays as it was, so a caller that
// pre-fills dst chooses what the uncovered area holds. interpolation 0 takes
// the nearest pixel, any other value interpolates bilinearly. gridSize and
// the two reserved values are accepted and ignored (the mapping is exact,
// not interpolated over a grid).
// False, with dst untouched, for bad buffers or sizes, src == dst, a
// quadrilateral that is not strictly convex (crossing, collapsed or with three
// corners on a line: no perspective mapping can be formed), a coordinate
// beyond +-10000000, or a source box wholly outside the picture.
bool polygonWarpImage(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride, uint8_t* dst,
                      int32_t dstWidth, int32_t dstHeight, int32_t dstStride, const int32_t srcCorners[8],
                      const int32_t dstCorners[8], int32_t gridSize, int32_t reserved1, int32_t reserved2,
                      int32_t interpolation);

// True when the four corners (x, y pairs) form a strictly convex
// quadrilateral in either winding.
bool isConvexQuad(const int32_t corners[8]);

}  // namespace mrv::platform
