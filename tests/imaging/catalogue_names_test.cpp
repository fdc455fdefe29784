// Every catalogue name this engine owns does visible work on a non-trivial
// picture with moderate sliders: a name that leaves the layer (or, for the
// mask generators, the selection) as it was is a defect.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <string>
#include <vector>

#include "effects_fixture.h"
#include "imaging/effect_catalogue.h"

using namespace effectstest;

namespace {

// One catalogue name with the arguments the first test runs it under. The sliders and flags are
// copied by position into the Args slots, so the first vector entry fills slot 0.
struct NameCase {
    const char* name;
    std::vector<int32_t> sliders;  // 1..6; missing ones are 500
    // Copied unchanged into Args::style1. Most cases leave it 0, while the generators and relief
    // effects pick style 1 or 2.
    int32_t style1;
    std::vector<int32_t> flags;    // 1..6; missing ones are 0
    // Chooses what the first test compares. When true, only the 16-bit mask read before and after
    // is checked and the layer may stay as it was. When false, only the layer is checked.
    bool writesMask;
    // Passed as Args::path. It is set only for the script filter and for the entries that need a
    // texture file, and brace initialisation leaves it null for every other case.
    const char* path = nullptr;
};

// Entries are matched to the catalogue by exact, case-sensitive name. A registered name missing
// here fails the second test. An entry whose name the catalogue lacks is not caught by that test,
// only by run() not returning 1.
const NameCase kCases[] = {
    {"Anti Alias", {300, 300, 500, 500}, 0, {}, false},
    {"Adaptive Blur", {700, 500, 500}, 0, {}, false},
    {"Detail Blur", {100}, 0, {}, false},
    {"Value Blur", {}, 0, {}, false},
    {"Noise Reduction", {500, 500}, 0, {}, false},
    {"Noise Reduction RGB", {}, 0, {}, false},
    {"Smart Blur", {500, 500}, 0, {}, false},
    {"Hyper Contrast", {}, 0, {}, false},
    {"Adjust Lab", {600, 450, 550}, 0, {}, false},
    {"Channel", {}, 0, {1}, false},
    {"Fader", {300, 700, 300, 700}, 0, {0, 1, 1, 1}, false},
    {"Basic Threshold", {}, 0, {}, false},
    {"Line Art Cleaner", {}, 0, {}, false},
    {"Clamp", {300, 200, 700, 800}, 0, {1, 1, 1}, false},
    {"Bas Relief", {}, 1, {}, false},
    {"Vignette", {}, 0, {1}, false},
    {"Borderize", {}, 0, {}, false},
    {"Reflection", {}, 0, {}, false},
    {"Mask Detail", {100, 200}, 0, {1}, true},
    {"Charcoal", {}, 0, {}, false},
    {"Color Pencil", {}, 0, {}, false},
    {"Color Pencil 2", {}, 0, {}, false},
    {"Crayon", {}, 0, {}, false},
    {"Pointillism", {}, 0, {}, false},
    {"Watercolor and Ink", {}, 0, {}, false},
    {"Contrast Mask", {}, 1, {}, false},
    {"Photo Pop", {}, 0, {}, false},
    {"Photo Detailer", {}, 0, {}, false},
    {"Radiant", {}, 0, {}, false},
    {"Radiant 2", {}, 0, {}, false},
    {"Drop Shadow", {600, 600, 200, 700}, 0, {}, false},
    {"Glow", {}, 0, {}, false},
    {"Edge3", {}, 0, {}, false},
    {"Emboss3", {}, 0, {}, false},
    {"Outliner 1", {}, 0, {}, false},
    {"Outliner 2", {}, 0, {}, false},
    {"Adjust HSL", {600, 600, 450}, 0, {}, false},
    {"Adjust HSV", {400, 600, 550}, 0, {}, false},
    {"Levels", {100, 900, 100, 900}, 0, {1, 1, 1}, false},
    {"Adjust Color Balance", {700, 400, 300, 550}, 0, {0, 1}, false},
    {"Mask Generate HSL", {100, 300, 600, 300, 500, 300}, 0, {1}, true},
    {"Lua Filter", {}, 0, {}, false, MORVANE_TEST_DATA "/filters/invert.lua"},

    // Library filters: blurs, local filters, tone and colour, noise.
    {"Blur", {500}, 0, {}, false},
    {"Blur More", {500, 500}, 0, {}, false},
    {"Gaussian Blur", {}, 0, {}, false},
    {"Motion Blur", {600, 500, 0}, 0, {}, false},
    {"Radial Blur", {1000, 0}, 0, {}, false},
    {"Zoom Blur", {1000, 0}, 0, {}, false},
    {"Arithmetic Mean", {100}, 0, {}, false},
    {"Midpoint", {100}, 0, {}, false},
    {"Mosaic", {100}, 0, {}, false},
    {"Geometric Mean", {100}, 0, {}, false},
    {"Harmonic Mean", {100}, 0, {}, false},
    {"Maximum2", {100}, 0, {}, false},
    {"Minimum2", {100}, 0, {}, false},
    {"Median", {100}, 0, {}, false},
    {"Brightness and Contrast", {700, 300}, 0, {}, false},
    {"Gamma", {700}, 0, {}, false},
    {"Histogram Equalize", {0, 1000}, 0, {}, false},
    {"Histogram Stretch", {50, 50}, 0, {}, false},
    {"Histogram Equalize PHASED OUT", {0, 1000}, 0, {}, false},
    {"Histogram Stretch PHASED OUT", {50, 50}, 0, {}, false},
    {"Brightness Histogram Stretch HSL", {50, 50}, 0, {}, false},
    {"Duotone", {1000, 500, 200}, 0, {}, false},
    {"Hyper Saturation", {800}, 0, {}, false},
    {"Threshold", {300, 700}, 0, {}, false},
    {"Tint", {700}, 0, {}, false},
    {"Despeckle", {}, 0, {}, false},
    {"Add Gaussian Noise", {}, 0, {}, false},
    {"Add Negative Exponential Noise", {}, 0, {}, false},
    {"Add Rayleigh Noise", {}, 0, {}, false},
    {"Add Uniform Noise", {}, 0, {1}, false},
    {"Horizontal Flip", {}, 0, {}, false},
    {"Vertical Flip", {}, 0, {}, false},
    {"Deinterlace", {}, 0, {1}, false},

    // Library RGB24 artistic filters and grey-plane effects.
    {"Oil Paint", {500, 300}, 0, {}, false},
    {"Stipple", {}, 0, {}, false},
    {"Surface Blur", {200, 1000}, 0, {}, false},
    {"Noise Reduction 2", {200, 1000}, 0, {}, false},
    {"Negative", {}, 0, {}, false},
    {"Posterize", {}, 0, {}, false},
    {"Solarize", {}, 0, {}, false},
    {"Watercolor Tint", {}, 0, {}, false},
    {"Dust and Scratches", {20, 900, 1000}, 0, {}, false},
    {"Halftone", {60}, 0, {}, false},
    {"Color Noise", {}, 0, {}, false},
    {"Sharpen", {100}, 0, {}, false},
    {"Sharpen More", {}, 0, {}, false},
    {"Unsharp Mask", {}, 0, {}, false},
    {"Bevel", {30}, 0, {}, false},
    {"Crackle", {1000}, 0, {}, false},
    {"Gausy", {}, 0, {}, false},
    {"Scribble", {}, 0, {}, false},
    {"Grayscale", {}, 0, {}, false},
    {"Emboss", {}, 0, {}, false},
    {"Edge2", {0, 500, 0}, 0, {}, false},
    {"Fingerprint", {}, 0, {}, false},
    {"Hugo Noise", {}, 0, {}, false},
    {"Perlin Noise", {}, 0, {}, false},

    // Library transforms, four-corner warps and displacement.
    {"Elliptical", {}, 0, {}, false},
    {"Lens", {}, 0, {}, false},
    {"Marble", {}, 0, {}, false},
    {"Offset", {600, 600}, 0, {}, false},
    {"Pinch", {}, 0, {}, false},
    {"Ripple", {1000, 40, 20}, 0, {}, false},
    {"Spin", {500, 800}, 0, {}, false},
    {"Spin Wave", {500, 800, 40}, 0, {}, false},
    {"Wave", {300, 50}, 0, {}, false},
    {"Wow", {}, 0, {}, false},
    {"Zig Zag", {300, 50}, 0, {}, false},
    {"Frosted Glass", {}, 0, {}, false},
    {"Perspective", {300}, 0, {}, false},
    {"Warp", {300}, 0, {}, false},
    {"Stretch", {400, 400}, 0, {}, false},
    {"Stretch Edge", {400}, 0, {}, false},
    {"Vertical Pivot", {500, 0, 100, 100}, 0, {}, false},
    {"Horizontal Pivot", {500, 0, 100, 100}, 0, {}, false},
    {"Skew", {400}, 0, {}, false},
    {"Warp Edge", {450, 450}, 0, {}, false},
    {"Warp 3 Point", {400, 400}, 0, {0, 1}, false},
    {"Displacement Bump Material", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},
    {"Displacement Bump Nature", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},
    {"Displacement Bump Surface", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},
    {"Displacement Bump Other", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},
    {"Displacement Bump Utility", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},

    // Effect-script effects and the warps that carry alpha.
    {"Colorize", {}, 0, {}, false},
    {"Edge", {}, 0, {}, false},
    {"Bump", {}, 0, {}, false},
    {"Emboss2", {}, 0, {}, false},
    {"Maximum", {}, 0, {}, false},
    {"Minimum", {}, 0, {}, false},
    {"Twirl", {}, 0, {}, false},
    {"Sine Distortion", {}, 0, {}, false},
    {"Kaleidoscope", {}, 0, {}, false},
    {"Waves", {}, 0, {}, false},
    {"Zoom", {}, 0, {}, false},
    {"Rotate", {600}, 0, {}, false},
    {"Tilt", {700, 400}, 0, {}, false},
    {"Scratch", {}, 0, {}, false},
    {"Divider", {30, 20}, 0, {}, false},
    {"Carpet", {}, 0, {}, false},
    {"Glass", {30, 200}, 0, {}, false},
    {"Voxel", {}, 0, {}, false},
    {"Seamless", {}, 0, {}, false},

    // Generators, patterns, backgrounds and textures.
    {"Lines", {}, 0, {}, false},
    {"Points", {}, 1, {1}, false},
    {"Circles", {300, 10}, 0, {}, false},
    {"Rectangles", {300, 100, 100}, 1, {1, 1}, false},
    {"Splines", {}, 0, {1}, false},
    {"Worms", {}, 1, {1}, false},
    {"Fibers", {}, 0, {}, false},
    {"Trees", {}, 1, {1}, false},
    {"Generate Noise", {30, 30}, 0, {1, 1}, false},
    {"Blobs", {300, 100}, 1, {}, false},
    {"Plasma", {}, 0, {1}, false},
    {"Sine Plasma", {}, 1, {}, false},
    {"Fractal Plasma", {}, 0, {1}, false},
    {"Generate Perlin Noise", {}, 1, {}, false},
    {"Pattern", {}, 2, {}, false},

    // Patterns, backgrounds and textures from scripts.
    {"Patternizer", {}, 0, {}, false},
    {"Pattern Explorer", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},
    {"Backgrounds Material", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},
    {"Backgrounds Nature", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},
    {"Backgrounds Surface", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},
    {"Backgrounds Other", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},
    {"Backgrounds Utility", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},
    {"Texturize Emboss Material", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},
    {"Texturize Emboss Nature", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},
    {"Texturize Emboss Surface", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},
    {"Texturize Emboss Other", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},
    {"Texturize Emboss Utility", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},
    {"Texturize Bump Material", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},
    {"Texturize Bump Nature", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},
    {"Texturize Bump Surface", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},
    {"Texturize Bump Other", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},
    {"Texturize Bump Utility", {}, 0, {}, false, MORVANE_TEST_DATA "/paper_grain.mfx"},

};

}  // namespace

// Runs each case on a freshly rebuilt canvas and requires a visible change. SCOPED_TRACE tags any
// failure with the case's name, because all cases share this single test body.
TEST(CatalogueNames, EachChangesTheLayerOrTheSelection) {
    const int w = 12, h = 10;
    // The picture is built once and reused, so every case starts from identical pixels.
    const Picture pic = makePicture(w, h);
    for (const NameCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The canvas is rebuilt for each case so that one effect's output never becomes the next
        // effect's input, and a case that only undoes earlier work cannot pass.
        makeCanvas(w, h, pic);
        // A drop shadow needs transparent room to fall into.
        if (std::string(c.name) == "Drop Shadow" || std::string(c.name) == "Reflection") {
            // For w = 12 and h = 10, a pixel stays opaque only if its column is 0..6 and its row
            // is 0..5. That keeps 7 × 6 = 42 of the 120 pixels and leaves transparent room on the
            // right and at the bottom.
            Picture holed = pic;
            for (int i = 0; i < w * h; ++i)
                if (i % w > w / 2 || i / w > h / 2) holed[i * 4 + 3] = 0;
            // Loads the holed copy with a row stride of w * 4 bytes, replacing the plain picture
            // that makeCanvas set.
            MRV_LoadRGBA32Layer(holed.data(), w * 4, 1, 0, 0, w, h, 0);
            MRV_IPLAllocSrcBuffer32();
        }
        // Snapshot taken after any reloading, so the comparison measures only what the effect
        // itself did.
        const Picture before = layer(w, h);
        // Both mask buffers hold one 16-bit value per canvas pixel, w * h in all. The before copy
        // is read even for layer-only cases, since it costs little.
        std::vector<uint16_t> maskBefore(w * h), maskAfter(w * h);
        MRV_GetMaskData16(maskBefore.data());
        Args a;
        // Only the sliders and flags a case lists are overwritten. Slots beyond them keep whatever
        // Args starts with.
        for (size_t k = 0; k < c.sliders.size(); ++k) a.s[k] = c.sliders[k];
        for (size_t k = 0; k < c.flags.size(); ++k) a.f[k] = c.flags[k];
        a.style1 = c.style1;
        // Every case gets the same colour (40, 80, 120), so generators that draw in the chosen
        // colour have something distinct to paint.
        a.r = 40, a.g = 80, a.b = 120;
        a.path = c.path;
        // ASSERT returns from the whole test. The first name whose run does not report 1 ends the
        // loop, and later cases go unchecked in that run.
        ASSERT_EQ(run(c.name, a), 1);
        MRV_GetMaskData16(maskAfter.data());
        // A mask generator is judged only by the selection, because it is expected to leave the
        // pixels alone.
        if (c.writesMask)
            EXPECT_NE(maskAfter, maskBefore);
        else
            EXPECT_NE(layer(w, h), before);
    }
}

// Walks the catalogue's registered names and looks each one up in kCases by a linear scan.
TEST(CatalogueNames, EveryRegisteredNameHasACase) {
    // A name added to the table without a case here would escape the check above.
    for (size_t i = 0; i < mrv::effectCount(); ++i) {
        const std::string name = mrv::effectName(i);
        bool found = false;
        // The |= keeps found true once any entry matches. A duplicate entry does no harm here.
        for (const NameCase& c : kCases) found |= name == c.name;
        // Streaming the name makes the failure message say which registered name lacks a case.
        EXPECT_TRUE(found) << name;
    }
}

// Checks the script filter in two steps on a small 6 × 4 canvas. First it runs with no script,
// then with an inverting script, comparing each pixel with the snapshot taken before either run.
TEST(CatalogueNames, LuaFilterRunsTheScriptOnTheLayerAndNeedsAPath) {
    const int w = 6, h = 4;
    const Picture pic = makePicture(w, h);
    makeCanvas(w, h, pic);
    const Picture before = layer(w, h);
    Args a;
    // A missing path still counts as success (the return value is 1), but the layer must come back
    // unchanged.
    ASSERT_EQ(run("Lua Filter", a), 1);  // no path: nothing happens
    EXPECT_EQ(layer(w, h), before);
    // The second run starts from the same layer as the first, because the pathless run left it
    // untouched.
    a.path = MORVANE_TEST_DATA "/filters/invert.lua";
    ASSERT_EQ(run("Lua Filter", a), 1);
    const Picture after = layer(w, h);
    // Only opaque or partly opaque pixels are checked channel by channel. Transparent ones are
    // skipped because their colour does not survive loading.
    for (int i = 0; i < w * h; ++i) {
        if (before[i * 4 + 3] == 0) continue;  // a transparent pixel loads as nothing
        // Each colour channel must be inverted, so a red of 200 must read back as 55. Alpha is
        // checked separately and must not change.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(after[i * 4 + k], 255 - before[i * 4 + k]) << i << "," << k;
        EXPECT_EQ(after[i * 4 + 3], before[i * 4 + 3]);
    }
}
