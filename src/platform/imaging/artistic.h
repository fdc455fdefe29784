// The imaging platform's artistic filters on RGB24 pictures (some also take
// 1- or 4-byte pixels where said): oil paint, stipple, the bilateral surface
// blur, negative, posterize, solarize, watercolour tint, dust and scratches,
// halftone, coloured noise, two sharpeners, bevel, crackle and gauze.
//
// Common rules: pixels are interleaved bytes, red first; rows `stride` bytes
// apart. Every function returns false on null buffers, empty or oversized
// pictures (a side above 65536), strides below a row or an unsupported pixel
// size, and then leaves its output as it was; sizes down to 1 x 1 work. Any
// other value (zero, negative or huge sliders) is clamped into the range
// given, so every call that passes those checks does its work and succeeds.
// A channel mask has bit k set for each channel k the operation may change.
// Where src and dst are both given they must not overlap unless said.
// Random filters draw only from `next` (the engine's generator, 0..32767), in
// a fixed order, so the same sequence gives the same bytes.
#pragma once

#include <cstdint>

namespace mrv::platform {

// Oil paint: every pixel takes the mean colour of the most frequent intensity
// bin among its neighbours within `radius` (1..32): intensities (Rec. 601
// luma, or with flags bit 2 the largest channel) fall into `levels` equal bins
// (2..256; values below 2 count as 2), the fullest bin wins (the darker one on
// a tie) and its mean colour, rounded, is written. Flags bit 1 uses a round
// brush (offsets with dx^2 + dy^2 <= radius^2) instead of a square one. Edges
// repeat. Flat brush-stroke patches result; a flat picture stays flat.
bool oilPaintRGB(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                 int32_t dstStride, int32_t radius, int32_t levels, int32_t flags);

// Stipple: ink dots on white paper, more of them where the picture is dark.
// Each pixel in row order draws next(); it starts a dot when the draw falls
// below darkness x (0.2 + 0.8 density / 100) of the range, darkness being
// 1 - luma / 255 and density 0..100. A dot is a disc of radius dotSize
// (0..3; 0 is one pixel), its chance divided by the disc's area so the tone
// stays. inkStyle 0 draws black ink, 1 the picture's own colour, any other
// value the colour at half brightness.
bool stipple(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst, int32_t dstStride,
             int32_t density, int32_t inkStyle, int32_t dotSize, int32_t (*next)());

// Edge-preserving (bilateral) blur on OpenCV, 1- or 3-byte pixels, edges
// repeated: neighbours within `radius` (1..32) weigh by their distance
// (Gaussian of deviation radius x spaceRatio / 100, spaceRatio 10..1000) and by
// their colour difference (Gaussian of deviation sigmaColour levels, at least
// 0.1: a tiny sigma mixes only equal colours, so it barely changes a picture).
// `reserved` is accepted and ignored. src and dst may be the same buffer.
bool bilateralFilterImage(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride,
                          int32_t bytesPerPixel, uint8_t* dst, int32_t dstStride, int32_t radius, int32_t reserved,
                          double sigmaColour, int32_t spaceRatio);

// Negative in place: c -> 255 - c for the channels of channelMask (0 means
// every channel of the pixel); 1..4 bytes a pixel.
bool invertImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                 int32_t channelMask);

// Posterize in place (RGB24): each channel keeps `levels` values (2..256;
// below 2 counts as the default 4): c -> q 255 / (levels - 1) with
// q = c levels / 256, so 0 and 255 stay.
bool posterizeRGB(uint8_t* image, int32_t width, int32_t height, int32_t stride, int32_t levels);

// Solarize in place, 3 or 4 bytes a pixel (alpha untouched): each colour
// channel at or above the threshold (1..255; 0 or less counts as the
// midpoint 128) becomes 255 - c; darker values stay.
bool solarizeImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                   int32_t threshold);

// Watercolour tint: the picture becomes flat washes (a 5 x 5 median, then a
// 3 x 3 mean), their colour strengthened by a saturation factor 1 + amount
// (amount 0..4), lightened as transparent paint (c + (255 - c) / 8) and
// darkened along the washes' borders by the luma gradient (flags bit 2:
// twice as dark). Flags bit 1 adds the paper's fixed grain (a regular
// pattern, no randomness).
bool watercolorTintRGB(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                       int32_t dstStride, double amount, int32_t flags);

// Dust and scratches, 3 or 4 bytes a pixel: the median of the
// (2 radius + 1)-square (radius 1..50, OpenCV, edges repeated) replaces the
// pixels that differ from it by more than threshold (0..255) in any channel
// of channelMask, mixed by amount (0..1): c + (median - c) amount, rounded.
// Other pixels and channels are copied.
bool dustAndScratches(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                      int32_t srcStride, int32_t dstStride, int32_t radius, int32_t threshold, double amount,
                      int32_t channelMask);

// Halftone in place, 3 or 4 bytes a pixel (alpha untouched): the picture is
// cut into cells of cellSize pixels (1..1024); each cell becomes a white
// cell with a black dot centred in it whose area is the cell's darkness
// (1 - mean luma / 255) times the cell's area (pixel centres within radius
// cellSize sqrt(darkness / pi) are ink). colourDots non-zero gives each
// colour channel its own dot from that channel's mean (0 inside, 255 outside).
bool halftoneImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                   int32_t cellSize, int32_t colourDots);

// Coloured noise in place (RGB24): each pixel mixes towards a noise colour by
// amount percent (0..100): out = c + (noise - c) amount / 100, rounded. The
// noise colour is n x 255 x tint, n = next() / 32767 and tint the colour
// word (red in the low byte) over 255, white when the word is black. style 0
// draws one n per pixel; any other style one per channel.
bool generateColoredNoise(uint8_t* image, int32_t width, int32_t height, int32_t stride, uint32_t colour,
                          int32_t amount, int32_t style, int32_t (*next)());

// Sharpening over a radius, 3 or 4 bytes a pixel: out = c + (c - mean)
// strength, mean being the box mean over the (2 radius + 1)-square (radius
// 1..50; 0 counts as 1; edges repeated), strength 0..10, rounded and
// clamped; channels outside channelMask are copied.
bool sharpenRadiusImage(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
                        int32_t srcStride, int32_t dstStride, int32_t radius, double strength, int32_t channelMask);

// Unsharp mask, 3 or 4 bytes a pixel: with blur the Gaussian of deviation
// sigma (0.1..100) and d = c - blur, channels of channelMask where |d| is
// above threshold x 16 levels (threshold 0..1) become c + d amount / 100
// (amount 0..1000), rounded and clamped; others are copied.
bool unsharpMaskImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                      uint8_t* dst, int32_t dstStride, int32_t amount, double threshold, double sigma,
                      int32_t channelMask);

// Bevel in place, 3 or 4 bytes a pixel (alpha untouched): a chiselled frame
// bevelWidth pixels wide (0..half the shorter side; 0 draws nothing) along
// the picture's border, rising towards the inside, lit by a distant light
// from azimuth lightAngle / 256 of a turn (0 = from the right,
// counter-clockwise, so 64 lights from the top) and elevation lightHeight /
// 255 of a right angle. Each bevel pixel's slope faces outward from its
// nearest border with steepness depth / 100 (depth 0..500); with s the
// shade of the slope minus that of a level surface, lit slopes move towards
// white by min(1, 2 s) x highlight / 255 and the others towards black by
// min(1, -2 s) x shadow / 255 (highlight, shadow 0..255). `reserved` is
// ignored; bytesPerPixel gives the pixel size.
bool shadeBevelEdge(uint8_t* image, int32_t width, int32_t height, int32_t stride, int32_t bevelWidth,
                    int32_t bytesPerPixel, int32_t reserved, int32_t highlight, int32_t shadow, int32_t lightAngle,
                    int32_t lightHeight, int32_t depth);

// Crackle: a network of cracks as in dried paint or old glaze. Random tile
// centres (one per grid cell of 8 + (100 - density) x 0.56 pixels, density
// 0..100, two draws each in grid order) split the picture into cells; a
// pixel whose two nearest centres are nearer in distance than crack width
// (1 + crackStyle, crackStyle 0..4) lies on a crack and is darkened to a
// quarter. The cracks wander a little (a fixed sine warp of the positions).
// shadeTiles non-zero also darkens each tile by up to a quarter towards its
// edges, as if the tiles curled.
bool crackleRGB(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst,
                int32_t dstStride, int32_t crackStyle, int32_t density, int32_t shadeTiles, int32_t (*next)());

// Gauze: a soft glow, as through fine fabric. blur is the Gaussian of
// deviation 1 + softness x 20 (softness 0..1); the screen of the picture with
// its blur is mixed in by glow (0..1), then lifted by brightness (0..1):
// c + (255 - c) brightness / 4. With style non-zero a woven veil of random
// thread strengths (one draw per row, then one per column) darkens threads by
// up to a tenth.
bool gauzyRGB(const uint8_t* src, int32_t width, int32_t height, int32_t srcStride, uint8_t* dst, int32_t dstStride,
              double glow, double brightness, double softness, int32_t style, int32_t (*next)());

}  // namespace mrv::platform
