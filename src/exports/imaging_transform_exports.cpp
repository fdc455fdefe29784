// Boundary of the whole-picture transforms: mirrors, quarter turns and crop.
#include "core/guard.h"
#include "imaging/picture_transforms.h"
#include "morvane/morvane.h"

using namespace mrv;

extern "C" {

MRV_API void MRV_IPLFlipHorizontal(void) {
    guardedVoid("IPLFlipHorizontal Excpt", [] { flipLayersHorizontal(); });
}

MRV_API void MRV_IPLFlipVertical(void) {
    // The text is the one hosts have always matched, spelling included.
    guardedVoid("IPLVlipVertical Excpt", [] { flipLayersVertical(); });
}

MRV_API void MRV_IPLRotateLeft(void) {
    guardedVoid("IPLRotateLeft Excpt", [] { rotateLayers(true); });
}

MRV_API void MRV_IPLRotateRight(void) {
    guardedVoid("IPLRotateRight Excpt", [] { rotateLayers(false); });
}

MRV_API void MRV_IPLCrop(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    guardedVoid("IPLCrop Excpt", [&] { cropLayers(x0, y0, x1, y1); });
}

}  // extern "C"
