// Boundary of image exchange: the NewRGBA buffer, the file readers, the
// resolution query and the writers.
#include "core/guard.h"
#include "exchange/image_files.h"
#include "exchange/new_rgba.h"
#include "exchange/page_writer.h"
#include "exchange/thumbnails.h"
#include "morvane/morvane.h"

using namespace mrv;
using namespace mrv::exchange;

extern "C" {

// ---- NewRGBA buffer ---------------------------------------------------------------

MRV_API int32_t MRV_GetNewRGBAWidth(void) { return guarded("GetNewRGBAWidth Excpt", 0, [] { return newRGBAWidth(); }); }

MRV_API int32_t MRV_GetNewRGBAHeight(void) {
    return guarded("GetNewRGBAHeight Excpt", 0, [] { return newRGBAHeight(); });
}

MRV_API void MRV_GetNewRGBA32(uint8_t* dst) { guardedVoid("GetNewRGBA32 Excpt", [&] { getNewRGBA32(dst); }); }

MRV_API void MRV_GetNewRGBA24(uint8_t* dst) { guardedVoid("GetNewRGBA24 Excpt", [&] { getNewRGBA24(dst); }); }

MRV_API void MRV_GetResizedNewRGBA24(uint8_t* dst, int32_t newWidth, int32_t newHeight) {
    // The failure text reads GetResizedNewRGB24, not the function's name, which matters when
    // searching for it.
    guardedVoid("GetResizedNewRGB24 Excpt", [&] { getResizedNewRGBA24(dst, newWidth, newHeight); });
}

MRV_API int32_t MRV_IsNewRGBA32Transparent(void) {
    return guarded("IsNewRGBA32Transparent Excpt", 0, [] { return isNewRGBA32Transparent(); });
}

MRV_API void MRV_SetInNewRGBA(void) { guardedVoid("SetInNewRGBA Excpt", [] { setInNewRGBA(); }); }

MRV_API void MRV_DeleteNewRGBA(void) { guardedVoid("DeleteNewRGBA Excpt", [] { deleteNewRGBA(); }); }

// ---- Reading files ------------------------------------------------------------------

MRV_API int32_t MRV_ReadFromFile(const char* path) {
    // Returns readFromFile's int, or 0 on a fault.
    return guarded("ReadFromFile Excpt", 0, [&] { return readFromFile(path); });
}

MRV_API int32_t MRV_ReadFromFileRGB24(uint8_t* dst, int32_t width, int32_t height, const char* path) {
    // The caller's width and height are passed on with dst and the path; the RGBA32 reader below
    // is called the same way.
    return guarded("ReadFromFileRGB24 Excpt", 0, [&] { return readFromFileRGB24(dst, width, height, path); });
}

MRV_API int32_t MRV_ReadFromFileRGBA32(uint8_t* dst, int32_t width, int32_t height, const char* path) {
    return guarded("ReadFromFileRGBA32 Excpt", 0, [&] { return readFromFileRGBA32(dst, width, height, path); });
}

MRV_API int32_t MRV_GetDPIFromFile(const char* path) {
    // A fault gives 72 here, where the other readers give 0.
    return guarded("GetDPIFromFile Excpt", 72, [&] { return getDPIFromFile(path); });
}

// ---- Writing files ------------------------------------------------------------------

MRV_API int32_t MRV_WriteToFileRGB24(const uint8_t* image, int32_t width, int32_t height, const char* path,
                                     const char* extension, int32_t dpi) {
    // The RGB24 and RGBA32 writers share writeToFile and differ only in the last argument, 3 or 4
    // channels.
    return guarded("WriteToFileRGB24 Excpt", 0,
                   [&] { return writeToFile(image, width, height, path, extension, dpi, 3); });
}

MRV_API int32_t MRV_WriteToFileRGBA32(const uint8_t* image, int32_t width, int32_t height, const char* path,
                                      const char* extension, int32_t dpi) {
    return guarded("WriteToFileRGBA32 Excpt", 0,
                   [&] { return writeToFile(image, width, height, path, extension, dpi, 4); });
}

MRV_API int32_t MRV_SavePageToFileRGB24(const char* path, const char* extension, int32_t dpi) {
    // With 3 channels, only .bmp, .png, .jpg and .jpeg write anything; any other extension leaves
    // the file as it was. dpi is widened to the double that savePage takes.
    return guarded("MRV_SavePageToFileRGB24 Excpt", 0, [&] {
        savePage(path, extension, dpi, 3);
        return 0;
    });
}

// With 4 channels, only .png, .tga, .tif and .tiff write, so a .jpg path here writes nothing.
MRV_API int32_t MRV_SavePageToFileRGB32(const char* path, const char* extension, int32_t dpi) {
    return guarded("MRV_SavePageToFileRGB32 Excpt", 0, [&] {
        savePage(path, extension, dpi, 4);
        return 0;
    });
}

MRV_API int32_t MRV_MakeThumbnail(const char* sourcePath, const char* destinationPath) {
    // An empty destination or an unreadable source makes makeThumbnail return false. A failed
    // scale throws instead and lands in this guard.
    return guarded("MakeThumbnails Excpt", 0, [&] {
        makeThumbnail(sourcePath, destinationPath);
        return 0;
    });
}

MRV_API int32_t MRV_MakeWebPic(const char* sourcePath, const char* destinationPath, int32_t maxWidth,
                               int32_t maxHeight) {
    // makeWebPic rejects zero or negative maxima before the source is read; a failed scale throws
    // into this guard.
    return guarded("MakeWebPic Excpt", 0, [&] {
        makeWebPic(sourcePath, destinationPath, maxWidth, maxHeight);
        return 0;
    });
}

}  // extern "C"
