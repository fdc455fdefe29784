// Which effects the loaded engine really runs. The catalogue's entry takes
// any name and does nothing for one it does not know, and it offers no list,
// so the program tries each documented name once at start-up on a small
// scratch picture and keeps the names that changed it. The Effects menu lists
// those alone: a listed effect always does something.
#include <morvane/morvane.h>

#include <cstring>
#include <vector>

#include "document.h"
#include "optional_exports.h"

namespace paint {

namespace {

// The catalogue's names, in the engine's order.
const char* const kCatalogue[] = {
    "Charcoal", "Color Pencil", "Color Pencil 2", "Crayon", "Pointillism", "Oil Paint", "Stipple",
    "Watercolor and Ink", "Blur", "Blur More", "Gaussian Blur", "Motion Blur", "Radial Blur", "Zoom Blur",
    "Anti Alias", "Smart Blur", "Surface Blur", "Noise Reduction 2", "Adaptive Blur", "Detail Blur", "Value Blur",
    "Brightness and Contrast", "Levels", "Contrast Mask", "Hyper Contrast", "Photo Pop", "Photo Detailer", "Gamma",
    "Histogram Equalize", "Histogram Stretch", "Histogram Equalize PHASED OUT", "Histogram Stretch PHASED OUT",
    "Brightness Histogram Stretch HSL", "Colorize", "Adjust Color Balance", "Adjust HSL", "Adjust HSV",
    "Adjust Lab", "Channel", "Fader", "Duotone", "Grayscale", "Hyper Saturation", "Negative", "Posterize",
    "Solarize", "Basic Threshold", "Threshold", "Line Art Cleaner", "Clamp", "Tint", "Watercolor Tint",
    "Elliptical", "Lens", "Marble", "Offset", "Perspective", "Warp", "Warp Edge", "Warp 3 Point", "Stretch",
    "Stretch Edge", "Vertical Pivot", "Horizontal Pivot", "Skew", "Pinch", "Ripple", "Spin", "Spin Wave", "Wave",
    "Wow", "Zig Zag", "Twirl", "Sine Distortion", "Kaleidoscope", "Mask Generate HSL", "Mask Detail",
    "Patternizer", "Scratch", "Waves", "Divider", "Carpet", "Glass", "Voxel", "Zoom", "Rotate", "Horizontal Flip",
    "Vertical Flip", "Tilt", "Seamless", "Noise Reduction", "Noise Reduction RGB", "Despeckle",
    "Dust and Scratches", "Add Gaussian Noise", "Add Negative Exponential Noise", "Add Rayleigh Noise",
    "Add Uniform Noise", "Radiant", "Radiant 2", "Halftone", "Mosaic", "Color Noise", "Hugo Noise", "Perlin Noise",
    "Sharpen", "Sharpen More", "Unsharp Mask", "Bevel", "Bas Relief", "Crackle", "Drop Shadow", "Emboss",
    "Fingerprint", "Frosted Glass", "Gausy", "Glow", "Scribble", "Vignette", "Borderize", "Reflection", "Edge2",
    "Edge3", "Arithmetic Mean", "Geometric Mean", "Harmonic Mean", "Maximum2", "Minimum2", "Midpoint", "Median",
    "Deinterlace", "Edge", "Bump", "Emboss2", "Emboss3", "Outliner 1", "Outliner 2", "Maximum", "Minimum", "Lines",
    "Points", "Circles", "Rectangles", "Splines", "Worms", "Fibers", "Trees", "Generate Noise", "Blobs", "Plasma",
    "Sine Plasma", "Fractal Plasma", "Generate Perlin Noise", "Pattern", "Pattern Explorer",
    "Backgrounds Material", "Backgrounds Nature", "Backgrounds Surface", "Backgrounds Other",
    "Backgrounds Utility", "Texturize Emboss Material", "Texturize Emboss Nature", "Texturize Emboss Surface",
    "Texturize Emboss Other", "Texturize Emboss Utility", "Texturize Bump Material", "Texturize Bump Nature",
    "Texturize Bump Surface", "Texturize Bump Other", "Texturize Bump Utility", "Displacement Bump Material",
    "Displacement Bump Nature", "Displacement Bump Surface", "Displacement Bump Other",
    "Displacement Bump Utility", "Lua Filter"
};

// The scratch picture is 16 by 16, so the colour ramps below climb in steps of 16 and end at 240
// (x = 15), which still fits a byte.
constexpr int32_t kProbeSide = 16;
// Effects run on slot 2, above a layer created in slot 1, so the probe runs each effect on a layer
// in the same slot a new document paints on.
constexpr int32_t kProbeSlot = 2;
constexpr int32_t kProbeSeed = 1234;
constexpr int32_t kMiddleSlider = 500;

// A picture with something for every kind of effect to work on: a colour
// ramp in both directions, a few translucent pixels, an edge.
std::vector<uint8_t> probePattern() {
    // 8-bit RGBA, four bytes per pixel with rows kProbeSide * 4 bytes apart: 16 * 16 * 4 = 1024
    // bytes.
    std::vector<uint8_t> p(static_cast<size_t>(kProbeSide) * kProbeSide * 4);
    for (int32_t y = 0; y < kProbeSide; ++y) {
        for (int32_t x = 0; x < kProbeSide; ++x) {
            uint8_t* q = &p[(static_cast<size_t>(y) * kProbeSide + x) * 4];
            q[0] = static_cast<uint8_t>(x * 16);
            q[1] = static_cast<uint8_t>(y * 16);
            // Blue jumps from 40 to 220 at x = 8, giving the picture one hard vertical edge.
            q[2] = static_cast<uint8_t>(x < kProbeSide / 2 ? 40 : 220);
            // Alpha is 128 wherever (x + y) % 5 == 0, for example (0,0), (2,3) and (5,0); every
            // other pixel is opaque.
            q[3] = static_cast<uint8_t>((x + y) % 5 == 0 ? 128 : 255);
        }
    }
    return p;
}

// Equality compares the layer and the mask together, so an effect that changes only the mask still
// counts as doing something.
struct Snapshot {
    std::vector<uint16_t> layer;
    std::vector<uint16_t> mask;
    bool operator==(const Snapshot& o) const { return layer == o.layer && mask == o.mask; }
};

Snapshot snapshot() {
    Snapshot s;
    s.layer.resize(static_cast<size_t>(kProbeSide) * kProbeSide * 4);
    s.mask.resize(static_cast<size_t>(kProbeSide) * kProbeSide);
    // 16-bit RGBA, so each row is kProbeSide * 8 bytes (four channels of two bytes).
    MRV_GetRGBA64Layer(s.layer.data(), kProbeSide * 8, kProbeSlot);
    MRV_GetMaskData16(s.mask.data());
    return s;
}

// Returns an empty list when the optional exports cannot run effects. Otherwise it builds a
// scratch image in the engine itself and deletes it at the end, which is why the list has to be
// found before a document's picture exists.
std::vector<std::string> probe() {
    const OptionalExports& x = optionalExports();
    std::vector<std::string> found;
    if (!x.canRunEffects()) return found;
    const std::vector<uint8_t> pattern = probePattern();
    MRV_CreateImage(nullptr, kProbeSide, kProbeSide, kProbeSide, 0);
    MRV_CreateLayer(1, kProbeSide, kProbeSide);
    MRV_CreateLayer(kProbeSlot, kProbeSide, kProbeSide);
    MRV_SetLayer(kProbeSlot);
    for (const char* name : kCatalogue) {
        // The pattern is reloaded and the mask cleared before every name, so each effect starts
        // from the same picture and not from what the previous name left.
        MRV_LoadRGBA32Layer(pattern.data(), kProbeSide * 4, kProbeSlot, 0, 0, kProbeSide, kProbeSide, 0);
        MRV_ClearMask(0, 0, 0);
        // Taken after the reload, so only this name's own changes can make the later comparison
        // differ.
        const Snapshot before = snapshot();
        // Source and destination buffers are allocated around each single call and freed in
        // reverse order.
        x.allocSrc32();
        x.allocDst32();
        // All six sliders and every other argument are the same for each name, so whether the
        // picture changes depends only on the name.
        x.imageProcess(0, name, kProbeSeed, kMiddleSlider, kMiddleSlider, kMiddleSlider, kMiddleSlider,
                       kMiddleSlider, kMiddleSlider, 0, 0, 0, 0, 0, 0, 0, 0, 200, 120, 40, "");
        x.freeDst32();
        x.freeSrc32();
        // A name the engine does not know leaves the layer and mask untouched and is dropped here.
        // Only names that changed something are kept.
        if (!(snapshot() == before)) found.push_back(name);
    }
    MRV_DeleteImage();
    // Resets the engine's last error, so errors from probing unknown names are not reported later
    // as the document's own.
    MRV_SetLastError("");
    return found;
}

}  // namespace

const std::vector<std::string>& Document::effectNames() {
    // A function-local static: probe() runs once, on the first call (initialisation is thread-safe
    // since C++11), and later calls return the same list.
    static const std::vector<std::string> names = probe();
    return names;
}

}  // namespace paint
