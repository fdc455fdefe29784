// The artistic library effects through MRV_IPLImageProcess: properties of
// each effect worked out from its formula, seeds, the selection, alpha and
// hostile sliders and canvas sizes.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <set>
#include <string>
#include <vector>

#include "effects_fixture.h"

using namespace effectstest;

namespace {

// Every test here except the hostile-size one works on this 12 x 10 canvas. Pixel i is at y * W +
// x and takes four bytes, so byte i * 4 + 3 is its alpha.
constexpr int W = 12, H = 10;

// These 24 names are the ones the selection test and the hostile-slider test walk through. A name
// missing from this list is not checked for keeping protected pixels or alpha.
const char* const kNames[] = {"Oil Paint",    "Stipple",      "Surface Blur",  "Noise Reduction 2",
                              "Negative",     "Posterize",    "Solarize",      "Watercolor Tint",
                              "Dust and Scratches", "Halftone", "Color Noise", "Sharpen",
                              "Sharpen More", "Unsharp Mask", "Bevel",         "Crackle",
                              "Gausy",        "Scribble",     "Grayscale",     "Emboss",
                              "Edge2",        "Fingerprint",  "Hugo Noise",    "Perlin Noise"};

// Unlike run, this lets the caller choose the seed, which the repeat test needs in order to
// compare seed 77 with 78. After the seed come six sliders, the two styles, six flags, the colour
// and the path, taken from Args field by field.
int32_t runSeeded(const char* name, int32_t seed, const Args& a = {}) {
    return MRV_IPLImageProcess(0, name, seed, a.s[0], a.s[1], a.s[2], a.s[3], a.s[4], a.s[5], a.style1, a.style2,
                               a.f[0], a.f[1], a.f[2], a.f[3], a.f[4], a.f[5], a.r, a.g, a.b, a.path);
}

// Builds w * h opaque RGBA pixels of one colour. The surface-blur test needs such an input to show
// that a flat picture stays flat.
Picture flatPicture(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    Picture p(static_cast<size_t>(w) * h * 4);
    for (int i = 0; i < w * h; ++i) p[i * 4] = r, p[i * 4 + 1] = g, p[i * 4 + 2] = b, p[i * 4 + 3] = 255;
    return p;
}

}  // namespace

// Each point operation is checked byte by byte against a lambda of the same formula on red, green
// and blue. Alpha must come back unchanged.
TEST(LibraryArtistic, PointOperationsFollowTheirFormulas) {
    const Picture pic = makePicture(W, H);
    struct Case {
        const char* name;
        int (*expected)(int);
    };
    // Posterize's c * 4 / 256 * 85 sends 0..63 to 0, 64..127 to 85, 128..191 to 170 and 192..255
    // to 255; for example 100 gives 400 / 256 = 1, so 85. Solarize flips only levels of 128 and
    // above: 128 becomes 127, while 127 stays 127.
    const Case cases[] = {
        {"Negative", [](int c) { return 255 - c; }},
        {"Solarize", [](int c) { return c >= 128 ? 255 - c : c; }},
        {"Posterize", [](int c) { return c * 4 / 256 * 85; }},  // four levels 0, 85, 170, 255
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeCanvas(W, H, pic);
        // The expected values come from what the canvas holds before the effect, read back with
        // layer, and not from pic.
        const Picture before = layer(W, H);
        ASSERT_EQ(run(c.name), 1);
        const Picture after = layer(W, H);
        std::set<int> values;
        for (int i = 0; i < W * H; ++i) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(after[i * 4 + k], c.expected(before[i * 4 + k])) << i << "," << k;
                values.insert(after[i * 4 + k]);
            }
            EXPECT_EQ(after[i * 4 + 3], before[i * 4 + 3]);
        }
        // Only Posterize has a bound on how many distinct values it produces. The set gathers red,
        // green and blue together, so at most four levels appear overall.
        if (std::string(c.name) == "Posterize") {
            EXPECT_LE(values.size(), 4u);
        }
    }
}

// Negative undoes itself, since 255 - (255 - c) = c, so a second run must restore every byte. The
// EXPECT_NE after the first run fails an effect that changes nothing.
TEST(LibraryArtistic, NegativeTwiceGivesBackThePicture) {
    const Picture pic = makePicture(W, H);
    makeCanvas(W, H, pic);
    const Picture before = layer(W, H);
    run("Negative");
    EXPECT_NE(layer(W, H), before);
    run("Negative");
    EXPECT_EQ(layer(W, H), before);
}

TEST(LibraryArtistic, SurfaceBlurWithoutColourSigmaBarelyChangesAndKeepsFlatFlat) {
    // Slider 2 at 0 gives a colour deviation of 0.1 level: no two different
    // colours of this picture mix, so it comes back as it was.
    const Picture pic = makePicture(W, H);
    for (const char* name : {"Surface Blur", "Noise Reduction 2"}) {
        makeCanvas(W, H, pic);
        const Picture before = layer(W, H);
        Args a;
        // Slider index 1 is the colour deviation described above. Setting it to 0 must leave this
        // multi-coloured picture byte for byte as it was.
        a.s[1] = 0;
        run(name, a);
        EXPECT_EQ(layer(W, H), before) << name;
        // With a wide colour deviation the picture changes, but a flat one stays flat.
        a.s[1] = 1000;
        run(name, a);
        EXPECT_NE(layer(W, H), before) << name;
        const Picture flat = flatPicture(W, H, 90, 140, 30);
        makeCanvas(W, H, flat);
        // The flat run keeps the wide deviation of 1000 and also turns on the first flag. So
        // flatness is checked under both of these at once.
        a.f[0] = 1;
        run(name, a);
        EXPECT_EQ(layer(W, H), flat) << name;
    }
}

TEST(LibraryArtistic, RandomEffectsRepeatForTheSameSeedAndVaryWithIt) {
    const Picture pic = makePicture(W, H);
    for (const char* name : {"Stipple", "Crackle", "Color Noise", "Gausy", "Hugo Noise", "Perlin Noise"}) {
        SCOPED_TRACE(name);
        Args a;
        a.style1 = 1;
        a.s[0] = 1000;  // the finest crackle, so a small canvas holds many tiles
        Picture first, again, other;
        makeCanvas(W, H, pic);
        runSeeded(name, 77, a);
        first = layer(W, H);
        makeCanvas(W, H, pic);
        runSeeded(name, 77, a);
        again = layer(W, H);
        makeCanvas(W, H, pic);
        runSeeded(name, 78, a);
        other = layer(W, H);
        // Each run starts from a freshly reset canvas, so the same seed must give identical bytes.
        // A different seed must give different bytes, which fails any listed effect that ignores
        // its seed.
        EXPECT_EQ(first, again);
        EXPECT_NE(first, other);
    }
}

TEST(LibraryArtistic, GreyPlaneEffectsWriteGreyAndKeepAlpha) {
    Picture pic = makePicture(W, H);
    // Alpha varies per pixel, from 100 to 219 across the 120 pixels. Keeping it can then be told
    // apart from writing one fixed alpha.
    for (int i = 0; i < W * H; ++i) pic[i * 4 + 3] = static_cast<uint8_t>(100 + i);
    for (const char* name : {"Grayscale", "Edge2", "Fingerprint", "Hugo Noise", "Perlin Noise"}) {
        SCOPED_TRACE(name);
        makeCanvas(W, H, pic);
        const Picture before = layer(W, H);
        ASSERT_EQ(run(name), 1);
        const Picture after = layer(W, H);
        EXPECT_NE(after, before);
        for (int i = 0; i < W * H; ++i) {
            // Grey means red, green and blue are equal at every pixel.
            EXPECT_EQ(after[i * 4], after[i * 4 + 1]) << i;
            EXPECT_EQ(after[i * 4], after[i * 4 + 2]) << i;
            EXPECT_EQ(after[i * 4 + 3], before[i * 4 + 3]) << i;
        }
    }
    // Grayscale takes the rounded Rec. 601 luma of the source.
    makeCanvas(W, H, pic);
    const Picture before = layer(W, H);
    run("Grayscale");
    const Picture after = layer(W, H);
    // The weights 299, 587 and 114 over 1000, plus 500, round to nearest; for example pure red 255
    // gives (76245 + 500) / 1000 = 76.
    for (int i = 0; i < W * H; ++i)
        EXPECT_EQ(after[i * 4], (299 * before[i * 4] + 587 * before[i * 4 + 1] + 114 * before[i * 4 + 2] + 500) / 1000)
            << i;
}

TEST(LibraryArtistic, ProtectedPixelsStayAndAlphaNeverChanges) {
    const Picture pic = makePicture(W, H);
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        makeCanvas(W, H, pic);
        const Picture before = layer(W, H);
        std::vector<uint16_t> mask(W * H, 0xFFFF);
        // In the 16-bit mask, 0xFFFF marks selected pixels and 0 protected ones. W + 1 is pixel
        // (1,1) and 5 * W + 6 is pixel (6,5); all four of their bytes must stay as they were.
        mask[W + 1] = 0;
        mask[5 * W + 6] = 0;
        MRV_SetMaskData16(mask.data());
        Args a;
        a.s[0] = 100;
        run(name, a);
        const Picture out = layer(W, H);
        for (int i : {W + 1, 5 * W + 6})
            for (int k = 0; k < 4; ++k) EXPECT_EQ(out[i * 4 + k], before[i * 4 + k]) << i;
        for (int i = 0; i < W * H; ++i) EXPECT_EQ(out[i * 4 + 3], before[i * 4 + 3]) << i;
    }
}

TEST(LibraryArtistic, HostileSlidersAndTinyCanvasesNeverFail) {
    const int sizes[][2] = {{1, 1}, {1, 7}, {7, 1}, {5, 4}};
    const int32_t values[] = {0, 1000, -5000, 100000};
    for (const auto& size : sizes) {
        const Picture pic = makePicture(size[0], size[1]);
        for (const char* name : kNames)
            for (int32_t v : values)
                for (int flags = 0; flags < 2; ++flags) {
                    SCOPED_TRACE(std::string(name) + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]) +
                                 " " + std::to_string(v) + " flags " + std::to_string(flags));
                    makeCanvas(size[0], size[1], pic);
                    Args a;
                    // Every slider, both styles and all six flags take the same value. The flags
                    // loop therefore covers all flags off and all flags on.
                    for (int32_t& s : a.s) s = v;
                    for (int32_t& f : a.f) f = flags;
                    a.style1 = a.style2 = v;
                    ASSERT_EQ(run(name, a), 1);
                    const Picture out = layer(size[0], size[1]);
                    // ASSERT stops at the first pixel whose alpha moved, keeping the output short
                    // across the many combinations.
                    for (int i = 0; i < size[0] * size[1]; ++i) ASSERT_EQ(out[i * 4 + 3], pic[i * 4 + 3]);
                }
    }
}
