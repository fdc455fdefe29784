// Template body of runCancellable (cancellable.h).
#pragma once

#include "core/progress.h"
#include "engine/engine_state.h"

namespace mrv {

namespace detail {
// Adds the current layer (and the mask) to point; false when there is
// nothing worth a copy or the copy cannot be made.
bool prepareRestorePoint(RestorePoint& point, CancelScope scope);
// Puts the copies back when the layer and mask still live where they were
// (an operation that replaced a buffer leaves nothing to write into), then
// reports the cancel.
void restoreAfterCancel(const RestorePoint& point);
}  // namespace detail

template <class Body>
bool runCancellable(const char* operation, CancelScope scope, Body&& body) {
    RestorePoint point;
    if (!detail::prepareRestorePoint(point, scope)) {
        body();
        return true;
    }
    ProgressScope progress(operation);
    try {
        body();
    } catch (const OperationCancelled&) {
        detail::restoreAfterCancel(point);
        return false;
    }
    if (cancelRequested()) {
        detail::restoreAfterCancel(point);
        return false;
    }
    return true;
}

}  // namespace mrv
