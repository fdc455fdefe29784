// Boundary of the image-processing working buffers: the imaging platform's
// start and stop, Alloc/Update/Set/Free of the four buffers and the selection
// applied to the source buffer's alpha.
#include "core/guard.h"
#include "imaging/working_buffers.h"
#include "morvane/morvane.h"

using namespace mrv;

namespace {

// Alloc calls openWorkingBuffer directly, with no failure text of its own, unlike the Free and Set
// helpers beside it.
void allocGuarded(WorkingBufferId id) { openWorkingBuffer(id); }

// Each buffer's failure text comes from freeFailText, so the four Free exports share one helper
// yet report per buffer.
void freeGuarded(WorkingBufferId id) {
    guardedVoid(freeFailText(id), [&] { freeWorkingBuffer(id); });
}

// The host pointer goes to setWorkingBuffer unchanged; only the two 32-bit buffers have a Set
// export.
void setGuarded(const char* failText, WorkingBufferId id, const uint8_t* hostBuffer) {
    guardedVoid(failText, [&] { setWorkingBuffer(id, hostBuffer); });
}

}  // namespace

extern "C" {

// The argument is dropped, and iplInit's status is returned with no guard around it.
MRV_API int32_t MRV_IPLInit(int32_t ignored) {
    (void)ignored;
    return iplInit();
}

// Returns iplExit's status directly, also unguarded.
MRV_API int32_t MRV_IPLExit(void) { return iplExit(); }

MRV_API void MRV_IPLAllocSrcBuffer32(void) { allocGuarded(WorkingBufferId::kSrc32); }

// Only the 32-bit source buffer has an Update export.
MRV_API void MRV_IPLUpdateSrcBuffer32(void) {
    guardedVoid("IPLUpdateSrcBuffer32 Excpt", [] { updateSrcBuffer32(); });
}

MRV_API void MRV_IPLSetSrcBuffer32(const uint8_t* hostBuffer) {
    setGuarded("IPLSetSrcBuffer32 Excpt", WorkingBufferId::kSrc32, hostBuffer);
}

MRV_API void MRV_IPLFreeSrcBuffer32(void) { freeGuarded(WorkingBufferId::kSrc32); }

MRV_API void MRV_IPLAllocDstBuffer32(void) { allocGuarded(WorkingBufferId::kDst32); }

MRV_API void MRV_IPLSetDstBuffer32(const uint8_t* hostBuffer) {
    setGuarded("IPLSetDstBuffer32 Excpt", WorkingBufferId::kDst32, hostBuffer);
}

MRV_API void MRV_IPLFreeDstBuffer32(void) { freeGuarded(WorkingBufferId::kDst32); }

MRV_API void MRV_IPLAllocSrcBuffer24(void) { allocGuarded(WorkingBufferId::kSrc24); }

MRV_API void MRV_IPLFreeSrcBuffer24(void) { freeGuarded(WorkingBufferId::kSrc24); }

MRV_API void MRV_IPLAllocDstBuffer24(void) { allocGuarded(WorkingBufferId::kDst24); }

MRV_API void MRV_IPLFreeDstBuffer24(void) { freeGuarded(WorkingBufferId::kDst24); }

// Acts on the 32-bit source buffer rather than on a layer.
MRV_API void MRV_ApplyMaskToAlpha_IPLSrcRGBA(void) {
    guardedVoid("ApplyMaskToAlpha_IPLSrcRGBA Excpt", [] { applyMaskToSrcBuffer32Alpha(); });
}

}  // extern "C"
