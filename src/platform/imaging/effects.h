// The imaging platform's image operations for effects, drawing and text:
// blurs, sharpening and the contrast mask (blur.cpp, on OpenCV), pixel-wise
// colour operations, lookup tables and noise (colour_ops.cpp), pen hatching
// (scribble.cpp), the geometric transform chain (geometric_transforms.h),
// filled shapes and gradients (draw.cpp, antialiased ellipses on OpenCV)
// and FreeType text (text.cpp).
//
// Common rules: images are interleaved bytes, bytesPerPixel 1, 3 or 4 unless
// an operation says otherwise, rows `stride` bytes apart. A channel mask has
// bit k set for each channel k (0 = first byte of a pixel) the operation may
// change; channels outside it are copied unchanged (15 = all four). Every
// function returns false on null buffers, empty or impossible sizes, strides
// below a row or an unsupported pixel size, and then leaves its output as it
// was. Results are deterministic: the same input gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/imaging/geometric_transforms.h"

namespace mrv::platform {

constexpr int32_t kAllChannels = 15;

// ---- Worker threads (bands.cpp) ---------------------------------------------------
// Threads the heavy filters (the Gaussian blur) may use; 1 keeps them on the
// caller's thread. Results never depend on it: the work is cut into bands of
// whole rows, each computed from the whole input. setImagingThreads keeps n in
// 1..8; 0 or less restores the default (the hardware's cores, at most 8).
int32_t imagingThreads();
void setImagingThreads(int32_t n);

// ---- Blurs, sharpening, contrast mask (blur.cpp) ------------------------------
// Gaussian blur of standard deviation sigma (pixels, below 0.1 counts as 0.1),
// edges repeated. From sigma 4 on it is three box blurs of matched variance
// (cost independent of sigma). src and dst may be the same buffer.
bool gaussianBlurImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                       uint8_t* dst, int32_t dstStride, double sigma, int32_t channelMask);
// Box blur over a (2 radius + 1)-pixel square (radius below 1 counts as 1),
// edges repeated, mixed with the original by strength (0..1, clamped):
// out = in + (blur - in) * strength, rounded.
bool blurImage(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t bytesPerPixel,
               int32_t srcStride, int32_t dstStride, int32_t radius, float strength, int32_t channelMask);
// Laplacian sharpening: out = in + level / 8 * (4 in - left - right - up - down),
// rounded and clamped; level 0 copies, edges repeated.
bool sharpenImage(const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t srcStride,
                  uint8_t* dst, int32_t dstStride, int32_t level, int32_t channelMask);
// The photographic contrast mask, in place on 3- or 4-byte pixels: a blurred
// (Gaussian, sigma = radius) negative of the picture is soft-light blended onto
// it, which lifts shadows and tames highlights while keeping local detail.
// colourMask 0 uses a grey negative (Rec. 601 luma), non-zero a per-channel
// one. `reserved` is accepted and ignored. Alpha is untouched.
bool contrastMaskImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                       int32_t colourMask, double radius, int32_t reserved);

// ---- Colour operations (colour_ops.cpp) -----------------------------------------
// Saturation change on 3- or 4-byte pixels: each of the first three channels
// becomes luma + (c - luma) * factor, rounded and clamped (1 keeps the picture,
// 0 makes it grey, 2 doubles the colour, negative values turn hues round).
bool modifyImageSaturation(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                           double factor);
// Passes channels 0..3 through their 256-entry tables; a null table leaves its
// channel alone (and channels the pixel does not have are ignored).
bool applyLUTsToImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                      const uint8_t* lut0, const uint8_t* lut1, const uint8_t* lut2, const uint8_t* lut3);
// Colour balance on 3- or 4-byte pixels (red, green, blue first). Each value is
// a shift in -100..100 (clamped) for its tonal range; a pixel of lightness l
// (0..1) takes shadows with weight (1 - l)^2, midtones 2 l (1 - l) and
// highlights l^2, so c' = c + 1.28 (ws s + wm m + wh h) + brightness, rounded
// and clamped. preserveLuminosity non-zero restores each pixel's luma after the
// shift. Alpha is untouched.
bool adjustImageColorBalance(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                             int32_t shadowRed, int32_t shadowGreen, int32_t shadowBlue, int32_t midRed,
                             int32_t midGreen, int32_t midBlue, int32_t highRed, int32_t highGreen, int32_t highBlue,
                             int32_t brightness, int32_t preserveLuminosity);
// Adds Gaussian noise of standard deviation amount / 200 levels (amount
// 0..20000, clamped) and the given mean to the channels of channelMask. Normal
// values come from the caller's uniform source next() (0..32767, the engine's
// generator) through the Box-Muller transform, row by row. monochrome non-zero
// adds the same value to every channel of a pixel.
bool addGaussianNoise(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                      int32_t amount, int32_t mean, int32_t monochrome, int32_t channelMask, int32_t (*next)());

// ---- Pen hatching (scribble.cpp) ----------------------------------------------
// Draws the picture as pen hatching on white RGB24 paper: up to four families of
// parallel one-pixel strokes (two diagonals, horizontal, vertical) are laid
// where the picture's luma falls below 200, 140, 80 and 40; each stroke pixel
// is dark ink, or with colouredInk the picture's own colour darkened by half.
// spacing is the distance between strokes in pixels (values below 3 count as
// 3; 0 picks 6); density 1..100 percent thins the strokes by leaving gaps.
// RGB24 only; src and dst must differ.
bool scribbleImage(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t spacing,
                   int32_t colouredInk, int32_t density);

// ---- Shapes and gradients (draw.cpp) --------------------------------------------
// Fills the rectangle left..right, top..bottom (both ends included), clipped to
// the picture. Channel k takes byte k of colour (first channel in the low
// byte; a 1-byte picture takes the low byte). An empty rectangle (right < left
// or bottom < top) or one wholly outside draws nothing and still succeeds.
bool fillSolidRect(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                   int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour, int32_t flags);
// Draws an ellipse centred at (cx, cy) with radii rx, ry (at least 1). The
// colour word is read with the first channel in the third byte, the second in
// the second, the third in the low byte and the fourth in the high byte (a
// 1-byte picture takes the low byte). filled non-zero fills it, else outlines
// it one pixel wide; antialias 4 or more smooths the edge, which is then
// blended over what the picture holds (every channel, alpha included);
// opacity (percent, 0..100) scales the colour's coverage. reserved1/2 are
// accepted and ignored.
bool drawEllipseOnImage(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                        uint32_t colour, int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t filled,
                        double opacity, int32_t reserved1, int32_t reserved2, int32_t antialias);
// Gradients over the whole picture (4 bytes a pixel). Each stop is a word read
// like the ellipse's colour (first channel in the third byte, fourth channel
// in the high byte); positions are percent along the gradient, ascending.
// Between stops the four channels are interpolated linearly; before the first
// and after the last the end stops hold. count 1..16.
// Linear: t is the projection of the pixel centre onto (x1, y1)-(x2, y2); a
// zero-length line gives every pixel the first stop. `repeat` and `blend`
// are accepted; `gamma` above 0 bends t as t^gamma (1.0 keeps it).
bool gradientFillImageLinear(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                             double x1, double y1, double x2, double y2, const uint32_t* stops,
                             const double* positions, int32_t count, int32_t repeat, double gamma, int32_t blend);
// Radial: t is the distance of the pixel centre from (cx, cy) over the radius
// (a radius below 1 counts as 1).
bool gradientFillImageRadial(uint8_t* image, int32_t width, int32_t height, int32_t bytesPerPixel, int32_t stride,
                             double radius, int32_t cx, int32_t cy, const uint32_t* stops, const double* positions,
                             int32_t count, int32_t repeat, double gamma, int32_t blend);

// ---- Text (text.cpp, FreeType and fontconfig) ---------------------------------
// The 60-byte font record hosts keep: height (negative: character height in
// pixels, positive: cell height, 0: default 16 pixels), width, escapement,
// orientation, weight (0 = normal, 400 normal, 700 bold), italic, underline,
// strike-out, character set, four precision/quality bytes, and a face name of
// at most 31 characters plus NUL (empty: the default sans face).
struct FontRecord {
    int32_t height;
    int32_t width;
    int32_t escapement;
    int32_t orientation;
    int32_t weight;
    uint8_t italic;
    uint8_t underline;
    uint8_t strikeOut;
    uint8_t charSet;
    uint8_t outPrecision;
    uint8_t clipPrecision;
    uint8_t quality;
    uint8_t pitchAndFamily;
    char faceName[32];
};
static_assert(sizeof(FontRecord) == 60, "the font record is 60 bytes");

constexpr int32_t kTextModeColour = 1;         // blend colour by coverage; alpha untouched
constexpr int32_t kTextModePremultiplied = 4;  // source-over on premultiplied RGBA, alpha included
// Draws antialiased text into an RGBA32 picture inside the rectangle
// left..right-1, top..bottom-1 (clipped to the picture), starting at its top
// left; '\n' starts a new line. The text is UTF-8, or Latin-1 where it is not
// valid UTF-8; characters the font lacks are skipped. colour: red in the low
// byte, then green, blue (the high byte is ignored). Modes as above. False
// when no font can be found or FreeType refuses it.
bool drawSmoothText(uint8_t* image, int32_t width, int32_t height, int32_t stride, const char* text,
                    const FontRecord& font, int32_t mode, int32_t left, int32_t top, int32_t right, int32_t bottom,
                    uint32_t colour);
// The font file and face index fontconfig resolves a record to (for tests and
// diagnostics); false when none.
bool resolveFontFile(const FontRecord& font, char* path, size_t pathCapacity, int32_t* faceIndex);

}  // namespace mrv::platform
