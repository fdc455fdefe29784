// The effect-script platform: renders images from effect-script files (our
// own small text format, docs/effect-scripts.md) and applies numbered effects
// to 4-byte-per-pixel images in memory, blue first in each pixel.
#pragma once

#include <cstdint>

namespace mrv::platform {

// Reads the size a script renders at; false when the file is not a script
// (callers then fall back to reading the same path as an image file).
bool scriptImageSize(const char* path, int32_t* width, int32_t* height);

// Renders the script into bgra (width * height * 4 bytes, blue first), which
// must have the size scriptImageSize reported. False when not a script.
bool renderScript(const char* path, uint8_t* bgra, int32_t width, int32_t height);

// Applies effect number `effect` in place; slots[i] is parameter slot i + 3.
// False when the effect is unknown or did nothing: the image is then unchanged.
// Effect 51 rotates about the centre: slot 3 the angle in whole degrees
// (positive = counter-clockwise on screen), slot 4 the scale in percent (100:
// none; missing: 100; not positive: refused). Width and height are kept;
// corners the turned picture does not cover become 0 in all four channels
// (transparent); every channel is interpolated bilinearly on its own (callers
// carry other planes through the channels), exact for quarter turns.
// Effect 23 embosses: slot 3 the depth (0..1024), slot 4 the light's azimuth in
// degrees, slot 5 its elevation (0..90 degrees), slot 7 the percentage of the
// picture's own colour kept under the light (0: a grey relief); alpha is kept.
// The others (slot k is slots[k - 3]; refused values leave the image):
//  6 twirl: 3 turn at the centre in degrees, 4/5 radius in percent of half
//    the width/height (>= 1), 7 = 1 wraps around the edges.
// 13 sine distortion: rows shift by slot5 sin(2 pi (y + slot8) / slot4),
//    columns by slot6 sin(2 pi (x + slot7) / slot3); 3/4 wavelengths >= 0
//    (0 off), 9 = 1 wraps around the edges.
// 16 water waves: 3 amplitude in tenths of a pixel, 4 waves along the picture
//    (>= 0), 5 = 1 wraps, 6 direction in degrees; points move on circles.
// 17 divider: 3/4 panels across/down (>= 0); every other panel mirrored.
// 18 carpet: 3/4 tile size (>= 2); each tile an eight-fold fold of its quarter.
// 19 edge: 3 gain 0..255, 4 threshold percent, 5 percent of colour kept; alpha kept.
// 22 voxel: 3 cube size (>= 2); block averages with lit and shaded bevels.
// 25/26 maximum/minimum: 3 radius (>= 1); square window, every channel.
// 27 bump: 3 depth (>= 0), 4 light elevation degrees (>= 1), 5 brightness
//    shift percent; lit from the top left, alpha kept.
// 28 colorize: 3 hue 0..255, 4 saturation, 5 strength; luminance kept, alpha kept.
// 39 glass: 3 seed, 4 block size (>= 2), 5 jitter pixels (>= 0).
// 49 kaleidoscope: 3/4 the point, 5 order (>= 1; 1 offset roll, 2 mirrored
//    roll, n >= 3 2n mirrored wedges), 6 edge rule 0 clamp, 1 wrap, 2 mirror.
// 50 zoom: 3 percent (>= 1), 4/5 fixed point in thousandths of half the size
//    from the centre, 7 = 1 repeats the picture, else transparent room.
// 52 seamless tiling: 3 margin in pixels (>= 1).
// 54 perspective tilt: 3 horizontal, 4 vertical (any values).
// 56 scratch: 3 seed, 4 scratches per 256 x 256 (>= 1), 5 length (>= 1),
//    6 direction degrees, 7 = 1 wide, 9 = 1 any direction.
// Warps (all but 19, 27, 28) move every channel alike, so a plane carried in
// any channel (alpha in red) follows the colours. Seeded effects use the
// engine's generator and leave its sequence where it was. Unknown numbers are
// refused; docs/effect-scripts.md describes each effect fully.
bool applyEffect(int32_t effect, const int32_t* slots, int32_t slotCount, uint8_t* bgra, int32_t width,
                 int32_t height);

}  // namespace mrv::platform
