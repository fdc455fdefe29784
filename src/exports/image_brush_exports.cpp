// Boundary of image brushes: load, strip, save, fill, colour, copy to and
// from the BlendBuffer, sizing and rotation.
#include "brush/image_brush.h"
#include "core/guard.h"
#include "morvane/morvane.h"

using namespace mrv;

extern "C" {

// A fault is reported under "LoadImageBrush Excpt"; the path string is handed on as is.
MRV_API void MRV_LoadImageBrush(const char* path) {
    guardedVoid("LoadImageBrush Excpt", [&] { loadImageBrush(path); });
}

// Takes the brush from the host's pixel block instead of a file; width and height are passed
// through unchecked here.
MRV_API void MRV_LoadImageBrushFromRGBA32(const uint8_t* pixels, int32_t width, int32_t height) {
    guardedVoid("LoadImageBrushFromRGBA32 Excpt", [&] { loadImageBrushFromRGBA32(pixels, width, height); });
}

MRV_API void MRV_LoadImageBrushArray(const char* path) {
    guardedVoid("LoadImageBrushArray Excpt", [&] { loadImageBrushArray(path); });
}

// The position stays a float across the boundary; copyFromImageBrushArray decides how it maps onto
// the array.
MRV_API void MRV_CopyFromImageBrushArray(float position) {
    guardedVoid("CopyFromImageBrushArray Excpt", [&] { copyFromImageBrushArray(position); });
}

// Writes the brush out to the given path; faults are reported under "SaveImageBrush Excpt".
MRV_API void MRV_SaveImageBrush(const char* path) {
    guardedVoid("SaveImageBrush Excpt", [&] { saveImageBrush(path); });
}

// Colour channels arrive as 32-bit ints and are not clamped at this boundary; fillImageBrush gets
// them unchanged.
MRV_API void MRV_FillImageBrush(int32_t r, int32_t g, int32_t b) {
    guardedVoid("FillImageBrush Excpt", [&] { fillImageBrush(r, g, b); });
}

MRV_API void MRV_ColorImageBrush(int32_t r, int32_t g, int32_t b) {
    guardedVoid("ColorImageBrush Excpt", [&] { colorImageBrush(r, g, b); });
}

MRV_API void MRV_CopyToImageBrush(void) { guardedVoid("CopyToImageBrush Excpt", [] { copyToImageBrush(); }); }

MRV_API void MRV_SizeImageBrush(void) { guardedVoid("SizeImageBrush Excpt", [] { sizeImageBrush(); }); }

MRV_API void MRV_CopyFromImageBrush(int32_t percent) {
    guardedVoid("SizeImageBrush Excpt", [&] { copyFromImageBrush(percent); });
}

MRV_API void MRV_RotateImageBrush(int32_t angle) {
    guardedVoid("RotateImageBrush Excpt", [&] { rotateImageBrush(angle); });
}

MRV_API void MRV_CopyFromImageBrushRotate(int32_t percent) {
    guardedVoid("CopyFromImageBrushRotate Excpt", [&] { copyFromImageBrushRotate(percent); });
}

}  // extern "C"
