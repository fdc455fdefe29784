// The numbered effects of the effect-script library beyond rotation and
// emboss: the distortions (twirl, sine distortion, waves, kaleidoscope, zoom,
// seamless tiling, tilt) and the local effects (divider, carpet, edge, voxel,
// maximum, minimum, bump, colorize, glass, scratch). Every effect works in
// place on a 4-byte-per-pixel image, blue first; warps move every channel
// alike, so a caller may carry another plane (alpha) through any channel.
#pragma once

#include <cstdint>
#include <optional>

namespace mrv::platform {

// Parameter slots as handed in: slot k (counted from 3) is values[k - 3];
// missing slots read as `fallback`.
struct EffectSlots {
    const int32_t* values;
    int32_t count;
    int32_t operator()(int32_t k, int32_t fallback = 0) const {
        return k >= 3 && k - 3 < count ? values[k - 3] : fallback;
    }
};

// Runs effect number `effect` when it is one of the numbers above: the result
// is true when the effect ran and false when its slots are impossible or it
// had nothing to do (the image is then unchanged). nullopt: not one of them.
// The image has already been checked (non-null, positive size, bounded).
std::optional<bool> runNumberedEffect(int32_t effect, const EffectSlots& slots, uint8_t* bgra, int32_t width,
                                      int32_t height);

// The two families behind it (distortions.cpp, local_effects.cpp).
std::optional<bool> runDistortion(int32_t effect, const EffectSlots& slots, uint8_t* bgra, int32_t width,
                                  int32_t height);
std::optional<bool> runLocalEffect(int32_t effect, const EffectSlots& slots, uint8_t* bgra, int32_t width,
                                   int32_t height);

}  // namespace mrv::platform
