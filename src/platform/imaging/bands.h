// Cutting a platform operation into bands of whole rows run on worker
// threads (not part of the platform's interface). Every operation that uses
// it computes each output row from the whole input alone, so the cut changes
// nothing in the result: threaded and single-threaded runs are bit-identical.
#pragma once

#include <cstdint>
#include <functional>

namespace mrv::platform {

// Runs body(begin, end) over the rows [0, rows) cut into contiguous bands, one
// per worker (imagingThreads()), when the job of `pixels` pixels is big enough
// to pay for a thread; otherwise once on the caller's thread. An exception
// thrown by a band is rethrown on the caller's thread after every band ended.
void forEachBand(int32_t rows, int64_t pixels, const std::function<void(int32_t, int32_t)>& body);

}  // namespace mrv::platform
