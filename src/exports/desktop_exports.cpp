// Boundary of the desktop bridges: clipboard, screen capture, scanner, movie
// and document output.
#include "core/guard.h"
#include "exchange/movie.h"
#include "morvane/morvane.h"

using namespace mrv;
using namespace mrv::exchange;

extern "C" {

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

}  // extern "C"
