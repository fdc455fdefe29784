// Layer options (visibility, alpha lock, opacity, mode) belong to the slot,
// not to the picture: they outlive MRV_DeleteImage and a new canvas, so a
// slot an earlier test locked or made a texture would still be one. Fixtures
// that write layers through those options start from the options every slot
// has when the library is loaded.
#pragma once

#include <morvane/morvane.h>

#include <cstdint>

inline void freshLayerOptions() {
    constexpr int32_t kSlots = 64;
    // Hidden, unlocked, opacity 0, no mode name (mode 0): the zeroed slot.
    for (int32_t n = 0; n < kSlots; ++n) MRV_SetLayerOptions(n, 0, 0, 0, "");
}
