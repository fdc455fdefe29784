// The whole-picture size changes: resampling every layer to a new size with
// one of eighteen named methods, placing every layer on a page of a new size
// around an anchor, and changing every layer's width by seam carving.
//
// Each rebuilds layers 1..topLayerNum that hold pixels (never the tracing
// layer 0, never the PaintLayer) through an 8-bit copy: the layer is read as
// RGBA32 into a canvas-sized block, the new block is made from it, and the
// layer takes the new block as the ordinary load does with useSelection 0, so
// every channel is a multiple of 256 and a pixel whose alpha byte is 0 reads
// (0, 0, 0, 0). The slot keeps its visibility, opacity, mode, name and
// alphaLocked flag. A layer whose new block cannot be made, or whose new
// pixels cannot be allocated (after the undo history has been asked to free
// memory), keeps its old pixels and size; the other layers go on.
//
// Each reports progress (per layer, and inside each layer's step) and can be
// cancelled; no layer changes until every new layer is complete, so a
// cancelled call leaves the whole picture as it was.
//
// None of them changes the canvas size: the host calls MRV_NewSize next.
#pragma once

#include <cstdint>

namespace mrv {

// Why a size change did not happen; kDone also when a name selected nothing.
// kCancelled: the host stopped it (MRV_CancelOperation or a refusing progress
// callback) and every layer is as it was.
enum class ResizeOutcome { kDone, kBadSize, kNoMemory, kCancelled };

// Resamples with the method named exactly as in the table of resampling
// methods ("Area Average", "Nearest Neighbor", "Bilinear", "Bicubic", "Box",
// ..., "Catrom"). An unknown or null name changes nothing. New sides outside
// 1..10000 (the canvas limit) are refused before anything is allocated.
ResizeOutcome resizeLayers(int32_t newWidth, int32_t newHeight, const char* method);

// The offsets of the old picture on the new page for an anchor ("TL", "TC",
// "TR", "ML", "MC", "MR", "BL", "BC", "BR": vertical place, then horizontal).
// Any other anchor (null included) gives 0, 0, as "TL". False for such an
// unknown anchor.
bool pageAnchorOffsets(const char* anchor, int32_t width, int32_t height, int32_t newWidth, int32_t newHeight,
                       int32_t* dx, int32_t* dy);

// Places each layer's picture at the anchor's offsets on a new page: opaque
// white (every byte 255) around layer 1, transparent black around the others;
// parts outside the page are cut off.
ResizeOutcome resizePage(int32_t newWidth, int32_t newHeight, const char* anchor);

// Removes (newWidth < canvas width) or inserts seams until each layer is
// newWidth wide, steered by the selection while it is enabled. newHeight must
// be the canvas height: carving changes the width only.
ResizeOutcome seamCarveLayers(int32_t newWidth, int32_t newHeight);

// The weight with which the selection steers the carver.
constexpr int32_t kSeamCarveMapWeight = 1000;

}  // namespace mrv
