// Boundary of the desktop bridges: clipboard, screen capture, scanner, movie
// and document output.
#include "core/guard.h"
#include "exchange/document.h"
#include "exchange/movie.h"
#include "exchange/scanner.h"
#include "morvane/morvane.h"

using namespace mrv;
using namespace mrv::exchange;

extern "C" {

// ---- Scanner ------------------------------------------------------------------------

MRV_API int32_t MRV_IsTwain(void) { return guarded("IsTwain Excpt", 0, [] { return scannerIsAvailable(); }); }

MRV_API int32_t MRV_TwainSelectSource(void) {
    return guarded("TwainSelectSource Excpt", 0, [] { return scannerSelectSource(); });
}

MRV_API int32_t MRV_TwainAcquire(void) { return guarded("TwainAcquire Excpt", 0, [] { return scannerAcquire(); }); }

MRV_API void MRV_SetScannerDevice(const char* name) {
    guardedVoid("SetScannerDevice Excpt", [&] { scannerSetDevice(name); });
}

// ---- Movie --------------------------------------------------------------------------

MRV_API int32_t MRV_CreateAVI(const char* path, int32_t frameDuration) {
    return guarded("CreateAVI Excpt", 0, [&] { return createAVI(path, frameDuration); });
}

MRV_API int32_t MRV_WriteAVI(const char* bitmapPath) {
    return guarded("WriteAVI Excpt", 0, [&] { return writeAVI(bitmapPath); });
}

MRV_API void MRV_CloseAVI(void) { guardedVoid("CloseAVI Excpt", [] { closeAVI(); }); }

MRV_API int32_t MRV_SetAVICompression(int32_t codec, int32_t quality) {
    return guarded("SetAVICompression Excpt", 0, [&] { return setAVICompression(codec, quality); });
}

// ---- Document -----------------------------------------------------------------------

MRV_API void MRV_I2PDF_Reset(void) { guardedVoid("I2PDF_Reset Excpt", [] { documentReset(); }); }

MRV_API int32_t MRV_I2PDF_AddImage(const char* imagePath) {
    return guarded("I2PDF_AddImage Excpt", 0, [&] { return documentAddImage(imagePath); });
}

MRV_API int32_t MRV_I2PDF_MakePDF(const char* pdfPath) {
    return guarded("I2PDF_MakePDF Excpt", 0, [&] { return documentMake(pdfPath); });
}

MRV_API int32_t MRV_I2PDF_MakePDFSlideshow(const char* pdfPath) {
    return guarded("I2PDF_MakePDFSlideshow Excpt", 0, [&] { return documentMakeSlideshow(pdfPath); });
}

}  // extern "C"
