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
// Generators draw on the picture (seeded from their seed slot; kind is the
// drawing kind 0..17, 12 = normal, listed in docs/effect-scripts.md; R, G, B
// the ink as the caller gives it, drawn into bytes 2, 1, 0):
//   1 lines       14 kind, 3 seed, 4 count, 5 length, 18 length variation %,
//                 6 direction degrees, 7 width, 17 opacity %, 15 random
//                 directions, 16 soft, 8-10 R G B
//   2 circles     14 kind, 3 seed, 4 count, 5 radius, 18 variation %, 7 outline
//                 width (0 filled), 17 opacity %, 15 filled, 16 soft, 8-10 RGB
//   3 rectangles  14 kind, 3 seed, 4 count, 5 width, 6 height, 18 variation %,
//                 7 outline width (0 filled), 17 opacity %, 15 filled,
//                 16 turned, 8-10 R G B
//   4 splines     15 kind, 3 seed, 4 count, 5 points (3..64), 7 extent,
//                 18 extent variation %, 8 width, 17 opacity %, 16 closed,
//                 9-11 R G B
//   5 plasma      11 kind, 3 seed, 4 roughness 0..500, 12 seamless, 5-7 RGB
//  11 Perlin      12 kind, 3 seed, 4 feature size % of the longer side,
//                 5 persistence %, 13 turbulent, 6-8 R G B
//  20 blobs       13 kind, 3 seed, 4 count, 5 radius, 14 soft glow, 7-9 RGB
//  21 noise       13 kind, 3 seed, 4 block width, 5 block height, 6 opacity %,
//                 14 smooth, 7-9 R G B
//  24 sine plasma 13 kind, 3 waves across, 4 waves down, 5 and 6 phases in
//                 degrees, 7-9 R G B (no seed)
//  37 worms       14 kind, 3 seed, 4 count, 5 length, 6 curl 0..1000, 7 width,
//                 16 opacity %, 15 tapered, 8-10 R G B
//  42 pattern     10 kind, 6 style (0..9), 3 cell size %, 4 turn %, 11 fill %,
//                 5 edge softness, 12 opacity %, 13 swapped (no seed, no colour)
//  43 points      12 kind, 3 seed, 4 count, 5 radius, 14 opacity %, 13 soft,
//                 6-8 R G B
//  55 fractal plasma 10 kind, 3 seed, 11 turbulent, 4-6 R G B
//  58 trees       15 kind, 3 seed, 4 count, 19 spread %, 5 trunk length,
//                 6 forks (0..10), 8 trunk width, 17 opacity %, 16 leaves,
//                 9-11 R G B
//  59 fibers      16 kind, 3 seed, 4 density, 5 length, 6 waviness,
//                 12 direction %, 7 width, 11 opacity %, 8-10 R G B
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
