// Each composite effect against its steps replayed by hand through the
// exports and internal entries on a tiny picture, plus the composites' edge
// cases: "Charcoal" at 0, "Drop Shadow" centred, and the selection honoured
// by Load and Blend.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "compositing/blend_kernel.h"
#include "core/random.h"
#include "effects_fixture.h"
#include "engine/engine_state.h"
#include "imaging/builtin_filters.h"
#include "platform/effect_script/effect_script.h"
#include "platform/imaging/effects.h"
#include "platform/imaging/imaging.h"

using namespace effectstest;
namespace pf = mrv::platform;

namespace {

// The replays compare whole layers of W * H pixels, and every helper below builds its strides from
// these: W * 4 bytes a row for the 32-bit buffers, W * 3 for the 24-bit ones.
constexpr int W = 8, H = 6;

// A picture with an opaque block, soft edges and a transparent corner.
Picture startPicture() {
    Picture p = makePicture(W, H, 3);
    // Alpha is byte 3 of each pixel. The 2 x 2 corner with x >= 6 and y >= 4 becomes fully
    // transparent, and column 5 gets alpha 90 in every row, so each effect meets opaque, partial
    // and empty pixels.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (x >= 6 && y >= 4) p[(y * W + x) * 4 + 3] = 0;
            else if (x == 5) p[(y * W + x) * 4 + 3] = 90;
    return p;
}

// These read the engine state on every call, so a step that swaps or reallocates a working buffer
// is seen by the steps after it.
uint8_t* src() { return mrv::engine().imaging.iplSrcBuffer32; }
uint8_t* dst() { return mrv::engine().imaging.iplDstBuffer32; }
mrv::LayerSlot& cur() { return *mrv::engine().core.currentLayer; }

// The steps, spelled with the exports and the internal entries directly.
void refresh() { MRV_IPLUpdateSrcBuffer32(); }
void load(const uint8_t* b) { MRV_LoadRGBA32Layer(b, W * 4, 1, 0, 0, W, H, 1); }
// Mask and texture adjust the buffer before it is composited with the given mode and opacity, and
// the layer's alpha lock is passed through unchanged.
void blend(uint8_t* b, int mode, int opacity) {
    MRV_AdjustRGBA32ByMaskAndTexture(b, W, H);
    mrv::applyRGBA32ToLayer(b, cur(), mode, 0, opacity, cur().alphaLocked);
}
// The replays vary only the name, the in-place switch, two sliders and the style; every other
// argument of the built-in filter is 0.
void f(const char* name, int inPlace, int s1 = 0, int s2 = 0, int style = 0) {
    mrv::RunBuiltInFilter(name, inPlace, s1, s2, 0, 0, 0, 0, style, 0, 0, 0, 0, 0, 0);
}
// Two straight lines meeting at 50, with the same values as the entry's saturationFactor: S(0) =
// -2, S(50) = 1, S(70) = 20 * 0.04 + 1 = 1.8, S(100) = 3.
double S(double x) { return x > 50 ? (x - 50) * 0.02 * 2 + 1 : x * 0.02 * 3 - 2; }
// Adjusts the source buffer in place; callers load it back only when this reports that it ran.
bool saturate(double p) { return pf::modifyImageSaturation(src(), W, H, 4, W * 4, S(p)); }
void gauss(const uint8_t* from, uint8_t* to, double sigma) {
    ASSERT_TRUE(pf::gaussianBlurImage(from, W, H, 4, W * 4, to, W * 4, sigma, 15));
}
// Red and blue are swapped before effect 23 and swapped back whether or not it ran, so the buffer
// ends in its starting channel order. The slots carry depth, azimuth and elevation, then two
// zeros.
bool emboss(int depth, int azimuth, int elevation) {
    pf::swapRedBlue(src(), W * H);
    const int32_t slots[5] = {depth, azimuth, elevation, 0, 0};
    const bool ran = pf::applyEffect(23, slots, 5, src(), W, H);
    pf::swapRedBlue(src(), W * H);
    return ran;
}
void photoPop(int contrast, double saturation, bool extra) {
    // Sharpening works on the 24-bit pair, which is freed again before the 32-bit steps, so no
    // 24-bit buffer outlives the replay. The sharpened pixels reach the layer only if sharpening
    // succeeds.
    MRV_IPLAllocSrcBuffer24();
    MRV_IPLAllocDstBuffer24();
    if (pf::sharpenImage(mrv::engine().imaging.iplSrcBuffer24, W, H, 3, W * 3, mrv::engine().imaging.iplDstBuffer24,
                         W * 3, 5, 7))
        MRV_LoadRGB24(mrv::engine().imaging.iplDstBuffer24, W * 3, 1);
    MRV_IPLFreeSrcBuffer24();
    MRV_IPLFreeDstBuffer24();
    refresh();
    // The extra pass is Hyper Contrast at slider 1, run before the main pass; the export enables
    // it when its flag's low byte is 1.
    if (extra) {
        f("Hyper Contrast", 0, 1);
        load(dst());
        refresh();
    }
    // Each Hyper Contrast result lands in dst and goes to the layer; refresh() then copies the
    // layer back into the source for the next step.
    f("Hyper Contrast", 0, contrast);
    load(dst());
    refresh();
    refresh();
    if (saturate(saturation)) load(src());
}
// Sliders are tenths, computed in double and narrowed to float like the entry's percents, so 333
// gives 33.3f and the replayed arguments match the entry's bit for bit.
float P(int slider) { return static_cast<float>(slider * 0.1); }

struct Replay {
    const char* name;
    Args args;
    std::function<void(const Args&)> byHand;
};

// Sliders and flags fill from slot 0 in the order given, and the rest keep Args' defaults. The
// colour is always 10, 20, 30, which the Drop Shadow replay packs as 10 | 20 << 8 | 30 << 16.
Args sliders(std::initializer_list<int> s, int style1 = 0, std::initializer_list<int> flags = {}) {
    Args a;
    int k = 0;
    for (int v : s) a.s[k++] = v;
    k = 0;
    for (int v : flags) a.f[k++] = v;
    a.style1 = style1;
    a.r = 10, a.g = 20, a.b = 30;
    return a;
}

}  // namespace

TEST(CompositeEffects, MatchTheirStepsRunByHand) {
    const Replay replays[] = {
        {"Charcoal", sliders({300, 600}), [](const Args& a) {
             refresh(); f("Grayscale", 0); load(dst()); refresh(); f("Invert", 0);
             f("Value Blur", 1, a.s[0], a.s[1]); blend(dst(), 11, 255); }},
        {"Color Pencil", sliders({400, 700}, 2), [](const Args& a) {
             // Bas Relief always gets slider 300 and the first style; only contrast and saturation
             // follow the arguments, so P(700) gives S(70) = 1.8.
             refresh(); f("Bas Relief", 0, 300, 0, a.style1); load(dst()); refresh(); f("Hyper Contrast", 0, a.s[0]);
             load(dst()); refresh(); if (saturate(P(a.s[1]))) load(src()); }},
        {"Crayon", sliders({400, 700, 600}), [](const Args& a) {
             refresh(); f("Bas Relief", 0, 300, 0, a.style1); load(dst()); refresh(); f("Hyper Contrast", 0, a.s[0]);
             // Here the saturated source is not loaded; Value Blur follows with the third slider
             // in both places, and only its result is loaded.
             load(dst()); refresh(); ASSERT_TRUE(saturate(P(a.s[1]))); f("Value Blur", 0, a.s[2], a.s[2]);
             load(dst()); }},
        {"Pointillism", sliders({400, 700, 600, 300}, 0, {1}), [](const Args& a) {
             refresh(); f("Bas Relief", 0, 300, 0, a.style1); load(dst()); refresh(); f("Hyper Contrast", 0, a.s[0]);
             load(dst()); refresh(); ASSERT_TRUE(saturate(P(a.s[1]))); f("Value Blur", 0, a.s[2], a.s[2]);
             // The generator is seeded first so the noise draws the same numbers as the entry run.
             // The amount is P(300) * 200 = 6000, and the first flag is passed through.
             load(dst()); refresh(); mrv::seedRandom(1234);
             if (pf::addGaussianNoise(src(), W, H, 4, W * 4, static_cast<int32_t>(P(a.s[3]) * 200.0), 0, a.f[0], 7,
                                      mrv::nextRandom)) load(src()); }},
        {"Color Pencil 2", sliders({800}), [](const Args& a) {
             refresh(); f("Grayscale", 0); f("Invert", 1);
             // Depth follows the slider, while azimuth 180 and elevation 90 are fixed; the
             // embossed source is loaded only when the effect ran.
             if (emboss(static_cast<int>(P(a.s[0]) * 2.55 + 1), 180, 90)) { load(src()); }
             blend(dst(), 11, 255); }},
        {"Watercolor and Ink", sliders({300, 600, 400}, 0, {1, 1}), [](const Args& a) {
             // This Photo Pop always takes the extra contrast pass; the second flag goes to the
             // scribble step instead.
             refresh(); photoPop(a.s[0], P(a.s[1]), true); f("Grayscale", 0); f("Invert", 1);
             MRV_IPLAllocSrcBuffer24(); MRV_IPLAllocDstBuffer24();
             uint8_t* s24 = mrv::engine().imaging.iplSrcBuffer24; uint8_t* d24 = mrv::engine().imaging.iplDstBuffer24;
             // Scribbling works on 24-bit pixels, so dst is converted down into the source of the
             // 24-bit pair, and the scribbled result is converted back into dst before both 24-bit
             // buffers are freed.
             MRV_RGBAToRGB(s24, W, H, dst());
             ASSERT_TRUE(pf::scribbleImage(s24, W, H, d24, 0, a.f[1], 100));
             MRV_RGBToRGBA(dst(), W, H, d24); MRV_IPLFreeSrcBuffer24(); MRV_IPLFreeDstBuffer24();
             f("Value Blur", 1, 1000, 1000 - a.s[2]); blend(dst(), 18, 255); }},
        {"Contrast Mask", sliders({300}, 1), [](const Args& a) {
             // With style 1, the inverted grey is blurred with sigma P(300) * 0.4 + 0.6 = 12.6
             // between the pre- and post-filter adjustments, then composited with mode 10.
             refresh(); f("Grayscale", 0); f("Invert", 1); MRV_AdjustRGBA32PreFilter(dst(), W, H);
             gauss(dst(), src(), P(a.s[0]) * 0.4 + 0.6); MRV_AdjustRGBA32PostFilter(src(), W, H);
             blend(src(), 10, 255); }},
        {"Contrast Mask", sliders({300}, 0, {1}), [](const Args& a) {
             refresh();
             // With style 0, the same name runs the contrast mask on the source instead, at amount
             // 30 / 18 + 2 = 3.67 with the first flag.
             if (pf::contrastMaskImage(src(), W, H, 4, W * 4, a.f[0], P(a.s[0]) * 0.05555555555555555 + 2, 0))
                 load(src()); }},
        {"Photo Pop", sliders({300, 700}, 0, {1}), [](const Args& a) { refresh(); photoPop(a.s[0], P(a.s[1]), true); }},
        {"Photo Detailer", sliders({300, 400, 700, 200}), [](const Args& a) {
             refresh();
             // The contrast mask's flag is fixed at 0 here, and Photo Pop skips its extra pass.
             if (pf::contrastMaskImage(src(), W, H, 4, W * 4, 0, P(a.s[0]) * 0.05555555555555555 + 2, 0)) load(src());
             refresh(); photoPop(a.s[1], P(a.s[2]), false); f("Grayscale", 0); f("Invert", 1);
             f("Value Blur", 1, 1000, 1000 - a.s[3]); blend(dst(), 17, 255); }},
        {"Radiant", sliders({200, 600}), [](const Args& a) {
             // Sigma is P(200) * 0.4 + 0.6 = 8.6; the opacity for mode 8 is trunc(60 * 2.5) = 150.
             refresh(); MRV_AdjustRGBA32PreFilter(src(), W, H); gauss(src(), dst(), P(a.s[0]) * 0.4 + 0.6);
             MRV_AdjustRGBA32PostFilter(dst(), W, H); blend(dst(), 8, static_cast<int>(P(a.s[1]) * 2.5)); }},
        {"Radiant 2", sliders({600}), [](const Args& a) {
             // The contrast mask's amount is fixed and its result is not checked; the opacity is
             // trunc(60 * 2.559) = 153.
             refresh(); pf::contrastMaskImage(src(), W, H, 4, W * 4, 0, 4.777777777777778, 0); f("Invert", 0);
             blend(dst(), 17, static_cast<int>(P(a.s[0]) * 2.559)); }},
        {"Drop Shadow", sliders({600, 700, 100, 800}), [](const Args& a) {
             // Sliders 600 and 700 give dx = trunc(16 * 60 * 0.01 - 8) = trunc(1.6) = 1 and dy =
             // trunc(12 * 70 * 0.01 - 6) = trunc(2.4) = 2; slider 500 gives 0.
             const int dx = static_cast<int>(2.0 * W * P(a.s[0]) * 0.01 - W);
             const int dy = static_cast<int>(2.0 * H * P(a.s[1]) * 0.01 - H);
             refresh();
             pf::TransformList t; pf::clearAllTransforms(t);
             // The offset copy of the source lands in dst, with the sliders' colour packed red-low
             // as the last argument. The post-filter runs only when both the transform setup and
             // the process succeed.
             if (pf::addOffsetTransform(t, W, H, dx, dy, 0) &&
                 pf::transformProcess(t, src(), W, H, W * 4, dst(), W * 4, 4, 2, 10 | 20 << 8 | 30 << 16))
                 MRV_AdjustRGBA32PostFilter(dst(), W, H);
             MRV_SetColorRGBABuf(dst(), W, H, 0, 0, 0); MRV_AdjustRGBA32PreFilter(dst(), W, H);
             // The shadow is blurred from dst into src with sigma P(100) * 0.4 + 0.6 = 4.6.
             gauss(dst(), src(), P(a.s[2]) * 0.4 + 0.6); MRV_AdjustRGBA32PostFilter(src(), W, H);
             // Once src() is installed as the destination, dst() yields the blurred shadow and
             // refresh() refills the source from the layer. The shadow is composited first at
             // trunc(80 * 2.559) = 204, then the layer's own pixels go over it at 255.
             MRV_IPLSetDstBuffer32(src()); MRV_AdjustRGBA32ByMaskAndTexture(dst(), W, H); refresh();
             mrv::applyRGBA32ToLayer(dst(), cur(), 0, 0, static_cast<int>(P(a.s[3]) * 2.559), cur().alphaLocked);
             mrv::applyRGBA32ToLayer(src(), cur(), 0, 0, 255, cur().alphaLocked); }},
        {"Glow", sliders({300}), [](const Args& a) {
             refresh(); f("Invert", 0); f("Value Blur", 1, 1000 - a.s[0], 1000); blend(dst(), 16, 255); }},
        {"Edge3", sliders({300, 200}), [](const Args& a) {
             refresh(); f("Grayscale", 0); load(dst()); refresh(); f("Invert", 0);
             f("Value Blur", 1, 1000 - a.s[0], 1000 - a.s[1]); blend(dst(), 11, 255); }},
        {"Emboss3", sliders({400, 250}), [](const Args& a) {
             refresh(); f("Grayscale", 0); f("Invert", 1);
             // Depth is trunc(40 * 2.559 + 1) = 104, azimuth trunc(25 * 3.6) = 90, and elevation
             // 45.
             if (emboss(static_cast<int>(P(a.s[0]) * 2.559 + 1), static_cast<int>(P(a.s[1]) * 3.6), 45)) load(src());
             blend(dst(), 11, 255); }},
        {"Outliner 1", sliders({300}), [](const Args& a) {
             refresh(); f("Grayscale", 0); f("Invert", 1); f("Value Blur", 1, 1000, 1000 - a.s[0]);
             blend(dst(), 17, 255); }},
        {"Outliner 2", sliders({300, 650, 400}, 0, {1}), [](const Args& a) {
             refresh(); photoPop(a.s[0], P(a.s[1]), true); f("Grayscale", 0); f("Invert", 1);
             f("Value Blur", 1, 1000, 1000 - a.s[2]); blend(dst(), 17, 255); }},
    };
    const Picture pic = startPicture();
    for (const Replay& r : replays) {
        SCOPED_TRACE(r.name);
        // Both runs start from the same canvas; the entry's layer is saved before the replay
        // rebuilds it.
        makeCanvas(W, H, pic);
        run(r.name, r.args);
        const Picture viaEntry = layer(W, H);
        makeCanvas(W, H, pic);
        r.byHand(r.args);
        EXPECT_EQ(viaEntry, layer(W, H));
        // A composite that left the picture untouched both ways would match itself, so the result
        // must also differ from the start.
        EXPECT_NE(viaEntry, pic);
    }
}

TEST(CompositeEffects, CharcoalAtZeroIsGreyDodgedByItsNegative) {
    // Value Blur with both sliders 0 changes nothing, so Charcoal is grey, then
    // the grey's negative dodged over it.
    const Picture pic = startPicture();
    makeCanvas(W, H, pic);
    run("Charcoal", sliders({0, 0}));
    const Picture viaEntry = layer(W, H);
    makeCanvas(W, H, pic);
    refresh(); f("Grayscale", 0); load(dst()); refresh(); f("Invert", 0); blend(dst(), 11, 255);
    EXPECT_EQ(viaEntry, layer(W, H));
    // Only pixels that are opaque in the start picture are checked for equal red, green and blue.
    for (int i = 0; i < W * H; ++i)
        if (pic[i * 4 + 3] == 255) {
            EXPECT_EQ(viaEntry[i * 4], viaEntry[i * 4 + 1]) << i;
            EXPECT_EQ(viaEntry[i * 4 + 1], viaEntry[i * 4 + 2]) << i;
        }
}

TEST(CompositeEffects, CentredDropShadowFallsDirectlyUnderTheContent) {
    // Sliders 500 and 500 give offsets 0: the shadow lies under the content, so
    // opaque pixels keep their colour and far transparent pixels stay empty.
    const int w = 16, h = 16;
    Picture pic(w * h * 4, 0);
    for (int y = 6; y < 10; ++y)
        for (int x = 6; x < 10; ++x) {
            uint8_t* p = &pic[(y * w + x) * 4];
            p[0] = 200, p[1] = 100, p[2] = 50, p[3] = 255;
        }
    makeCanvas(w, h, pic);
    // P(500) = 50 gives dx = trunc(2 * 16 * 50 * 0.01 - 16) = 0, and likewise dy = 0. The blur
    // sigma is 5 * 0.4 + 0.6 = 2.6, and the shadow opacity trunc(100 * 2.559) = 255.
    Args a = sliders({500, 500, 50, 1000});
    run("Drop Shadow", a);
    const Picture out = layer(w, h);
    EXPECT_EQ(out[(7 * w + 7) * 4 + 0], 200);
    EXPECT_EQ(out[(7 * w + 7) * 4 + 3], 255);
    EXPECT_EQ(out[3], 0);                        // corner far away: nothing
    EXPECT_GT(out[(5 * w + 7) * 4 + 3], 0);      // just above: the blurred shadow's rim
    EXPECT_GT(out[(10 * w + 7) * 4 + 3], 0);     // just below: the same, symmetrically
    EXPECT_EQ(out[(5 * w + 7) * 4 + 3], out[(10 * w + 7) * 4 + 3]);
}

TEST(CompositeEffects, LoadAndBlendLeaveProtectedPixelsAlone) {
    const Picture pic = startPicture();
    for (const char* name : {"Charcoal", "Glow", "Crayon", "Radiant", "Outliner 1"}) {
        makeCanvas(W, H, pic);
        const Picture before = layer(W, H);
        std::vector<uint16_t> mask(W * H, 0xFFFF);
        // Mask value 0 marks a protected pixel: (1, 1) and (3, 2) here.
        mask[W + 1] = 0;
        mask[2 * W + 3] = 0;
        MRV_SetMaskData16(mask.data());
        run(name, sliders({600, 600, 600}));
        const Picture out = layer(W, H);
        for (int i : {W + 1, 2 * W + 3})
            for (int k = 0; k < 4; ++k) EXPECT_EQ(out[i * 4 + k], before[i * 4 + k]) << name << " " << i;
        // The layer must still change elsewhere, so an effect that did nothing cannot pass.
        EXPECT_NE(out, before) << name;
    }
}

TEST(CompositeEffects, PhotoPopExport) {
    const Picture pic = startPicture();
    makeCanvas(W, H, pic);
    EXPECT_EQ(MRV_IPLPhotoPop(400, 70.0, 1), 1);
    const Picture popped = layer(W, H);
    EXPECT_NE(popped, pic);
    makeCanvas(W, H, pic);
    // The export reads the layer itself, so the replay refreshes the source before Photo Pop's
    // steps.
    refresh();
    photoPop(400, 70.0, true);
    EXPECT_EQ(popped, layer(W, H));
    // Flag 0x101 counts as 1 (low byte); flag 2 does not add the first contrast pass.
    makeCanvas(W, H, pic);
    // 0x101 has low byte 1, so this repeats the flag-1 run exactly.
    MRV_IPLPhotoPop(400, 70.0, 0x101);
    EXPECT_EQ(layer(W, H), popped);
    // Without the 32-bit buffers only the sharpening runs, and the result is 0.
    makeCanvas(W, H, pic);
    // Sharpening still reaches the layer, and the 24-bit buffers are freed on this path too.
    MRV_IPLFreeSrcBuffer32();
    MRV_IPLFreeDstBuffer32();
    EXPECT_EQ(MRV_IPLPhotoPop(400, 70.0, 0), 0);
    EXPECT_NE(layer(W, H), pic);
    EXPECT_EQ(mrv::engine().imaging.iplSrcBuffer24, nullptr);
}
