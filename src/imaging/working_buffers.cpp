// The 8-bit working buffers of image processing.
#include "imaging/working_buffers.h"

#include "core/memory.h"
#include "engine/engine_state.h"

namespace mrv {

void releaseImagingBuffers() {
    ImagingState& i = engine().imaging;
    releaseBuffer(i.iplSrcBuffer32);
    releaseBuffer(i.iplDstBuffer32);
    releaseBuffer(i.iplSrcBuffer24);
    releaseBuffer(i.iplDstBuffer24);
}

}  // namespace mrv
