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
// Every other number is refused for now.
bool applyEffect(int32_t effect, const int32_t* slots, int32_t slotCount, uint8_t* bgra, int32_t width,
                 int32_t height);

}  // namespace mrv::platform
