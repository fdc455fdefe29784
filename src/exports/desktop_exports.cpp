// Boundary of the desktop bridges: clipboard, screen capture, scanner, movie
// and document output.
#include "core/guard.h"
#include "exchange/clipboard.h"
#include "exchange/document.h"
#include "exchange/movie.h"
#include "exchange/scanner.h"
#include "platform/desktop/clipboard.h"
#include "morvane/morvane.h"

using namespace mrv;
using namespace mrv::exchange;

extern "C" {

// ---- Clipboard and screen ---------------------------------------------------------------

MRV_API void MRV_ToClipboard(void) { guardedVoid("ToClipBoard Excpt", [] { toClipboard(); }); }

// This rect is given as two corners, x0,y0 and x1,y1, while the RGBA32 form below takes an origin
// and a size.
MRV_API void MRV_ToClipboardRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    guardedVoid("ToClipBoardRect Excpt", [&] { toClipboardRect(x0, y0, x1, y1); });
}

MRV_API void MRV_RGBA32ToClipboardRect(uint8_t* image, int32_t x, int32_t y, int32_t width, int32_t height) {
    guardedVoid("RGBA32ToClipBoardRect Excpt", [&] { rgba32ToClipboardRect(image, x, y, width, height); });
}

// guarded returns the bridge's own int on success and 0 if it throws.
MRV_API int32_t MRV_FromClipboard(void) { return guarded("FromClipBoard Excpt", 0, [] { return fromClipboard(); }); }

MRV_API int32_t MRV_FromClipboardInto(int32_t x, int32_t y, int32_t centred) {
    return guarded("FromClipBoardInto Excpt", 0, [&] { return fromClipboardInto(x, y, centred); });
}

MRV_API int32_t MRV_FromClipboardIntoEX(int32_t x, int32_t y, float scale, int32_t angle, int32_t centred,
                                        int32_t smooth) {
    // The EX forms return 0 in every case, so a fault shows only in the failure text.
    guardedVoid("FromClipBoardIntoEX Excpt", [&] { fromClipboardIntoEX(x, y, scale, angle, centred, smooth); });
    return 0;
}

// EX2 takes an integer size where EX takes a float scale.
MRV_API int32_t MRV_FromClipboardIntoEX2(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t centred,
                                         int32_t smooth) {
    guardedVoid("FromClipBoardIntoEX Excpt", [&] { fromClipboardIntoEX2(x, y, size, angle, centred, smooth); });
    return 0;
}

// This is the same call as MRV_FromClipboardIntoEX2, and all three EX forms share one failure
// text.
MRV_API int32_t MRV_FromClipboardIntoEX2_1602(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t centred,
                                              int32_t smooth) {
    guardedVoid("FromClipBoardIntoEX Excpt", [&] { fromClipboardIntoEX2(x, y, size, angle, centred, smooth); });
    return 0;
}

MRV_API int32_t MRV_ScreenCapture(void) { return guarded("ScreenCapture Excpt", 0, [] { return screenCapture(); }); }

MRV_API int32_t MRV_ScreenCaptureInto(void) {
    return guarded("ScreenCaptureInto Excpt", 0, [] { return screenCaptureInto(); });
}

MRV_API int32_t MRV_SetClipboardTimeout(int32_t milliseconds) {
    // 1 means the timeout was handed to the platform; 0 comes only from a throw.
    return guarded("SetClipboardTimeout Excpt", 0, [&] {
        platform::clipboardSetTimeout(milliseconds);
        return 1;
    });
}

// ---- Scanner ------------------------------------------------------------------------

MRV_API int32_t MRV_IsTwain(void) { return guarded("IsTwain Excpt", 0, [] { return scannerIsAvailable(); }); }

// Selecting a source opens no dialog; it checks that the device is present, and 0 also covers a
// fault.
MRV_API int32_t MRV_TwainSelectSource(void) {
    return guarded("TwainSelectSource Excpt", 0, [] { return scannerSelectSource(); });
}

// On 1 the NewRGBA buffer holds the scan and can be read through the NewRGBA exports; on 0 it is
// left as it was.
MRV_API int32_t MRV_TwainAcquire(void) { return guarded("TwainAcquire Excpt", 0, [] { return scannerAcquire(); }); }

MRV_API void MRV_SetScannerDevice(const char* name) {
    // Without a named device the scanner uses the first one it finds.
    guardedVoid("SetScannerDevice Excpt", [&] { scannerSetDevice(name); });
}

// ---- Movie --------------------------------------------------------------------------

MRV_API int32_t MRV_CreateAVI(const char* path, int32_t frameDuration) {
    // The duration is handed to createAVI as given; its result is returned, or 0 on a fault.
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
    // Each call adds one image path; failure and fault both return 0.
    return guarded("I2PDF_AddImage Excpt", 0, [&] { return documentAddImage(imagePath); });
}

MRV_API int32_t MRV_I2PDF_MakePDF(const char* pdfPath) {
    return guarded("I2PDF_MakePDF Excpt", 0, [&] { return documentMake(pdfPath); });
}

// MakePDF and MakePDFSlideshow take the same path and differ only in the document function they
// call.
MRV_API int32_t MRV_I2PDF_MakePDFSlideshow(const char* pdfPath) {
    return guarded("I2PDF_MakePDFSlideshow Excpt", 0, [&] { return documentMakeSlideshow(pdfPath); });
}

}  // extern "C"
