// Boundary of the selection tools: shape stamps, the magic wand, the flood
// fill and the region-map colouring they share.
#include "core/guard.h"
#include "morvane/morvane.h"
#include "selection/mask_tools.h"

using namespace mrv;

extern "C" {

// The level is passed on unchanged; the ellipse and rectangle stamps share this argument form.
MRV_API void MRV_IPLMaskEllipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level) {
    guardedVoid("IPLMaskEllipse Excpt", [&] { maskEllipse(x0, y0, x1, y1, level); });
}

MRV_API void MRV_IPLMaskRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level) {
    guardedVoid("IPLMaskRectangle Excpt", [&] { maskRectangle(x0, y0, x1, y1, level); });
}

// Tolerance and the mode name go to maskWand as given; the wand takes one point rather than a box.
MRV_API void MRV_IPLMaskWand(int32_t x, int32_t y, int32_t tolerance, int32_t level, const char* mode) {
    guardedVoid("IPLMaskWand Excpt", [&] { maskWand(x, y, tolerance, level, mode); });
}

// The colour and the point at x, y go to floodFill as given; mode is a name string like the
// wand's.
MRV_API void MRV_IPLFloodFill(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t tolerance,
                              const char* mode) {
    guardedVoid("IPLFloodFill Excpt", [&] { floodFill(red, green, blue, x, y, tolerance, mode); });
}

// Works on host buffers: image is written, while regionMap is const and only read.
MRV_API void MRV_ColorRGBA32FromFloodMask(uint8_t* image, const uint8_t* regionMap, int32_t red, int32_t green,
                                          int32_t blue, int32_t alpha) {
    guardedVoid("ColorRGBA32FromFloodMask Excpt",
                [&] { colorRGBA32FromFloodMask(image, regionMap, red, green, blue, alpha); });
}

}  // extern "C"
