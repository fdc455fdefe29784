// Running an operation on the current layer so that it can be cancelled:
// on a large picture the layer's pixels (and the selection mask, for
// operations that write it) are copied first, a progress scope is opened,
// and a cancel, from MRV_CancelOperation or the progress callback, puts the
// copies back and leaves kCancelledText in LastError. Small pictures run
// as they are: they finish before anyone could press a button, and the copy
// would cost more than the work.
#pragma once

#include <cstdint>

namespace mrv {

// Canvases of at least this many pixels get progress reports and a way back.
constexpr int64_t kProgressMinPixels = int64_t{512} * 512;

enum class CancelScope : uint8_t { Layer, LayerAndMask };

// Runs body(); false when it was cancelled (everything in the scope restored).
// A copy that cannot be allocated lets the body run without reports or
// cancellation rather than refusing the work.
template <class Body>
bool runCancellable(const char* operation, CancelScope scope, Body&& body);

}  // namespace mrv

#include "engine/cancellable_impl.h"
