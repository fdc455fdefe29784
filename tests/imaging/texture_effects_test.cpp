// Tiles and textures from effect scripts: the pattern effects' tile and the
// seed's offset, the cache that renders a "Pattern Explorer" script once,
// backgrounds tiled from a scaled script picture, and the two texturizers,
// each leaving the layer alone when the script cannot be rendered.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effects_fixture.h"
#include "engine/engine_state.h"
#include "platform/effect_script/effect_script.h"
#include "platform/imaging/imaging.h"

using namespace effectstest;
using mrv::engine;

namespace {

namespace fs = std::filesystem;

const char* const kFamilies[] = {"Material", "Nature", "Surface", "Other", "Utility"};

class TextureEffects : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("morvane_textures_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        MRV_DeleteImage();
        fs::remove_all(dir_);
    }
    std::string script(const std::string& name, const std::string& body) {
        const fs::path p = dir_ / name;
        std::ofstream(p) << "effect-script 1\n" << body;
        return p.string();
    }
    fs::path dir_;
};

// The script's picture as the effects see it: rendered, red first.
Picture rendered(const std::string& path, int32_t* w, int32_t* h) {
    EXPECT_TRUE(mrv::platform::scriptImageSize(path.c_str(), w, h));
    Picture p(static_cast<size_t>(*w) * *h * 4);
    EXPECT_TRUE(mrv::platform::renderScript(path.c_str(), p.data(), *w, *h));
    mrv::platform::swapRedBlue(p.data(), static_cast<size_t>(*w) * *h);
    return p;
}

Args patternArgs(int32_t seed) {
    // P1..P3 = 0, P4 = P5 = 50, P6 = 100, no flags: of the six tile
    // modifications only the seed's offset runs.
    Args a;
    a.s[0] = a.s[1] = a.s[2] = 0;
    a.s[3] = a.s[4] = 500;
    a.s[5] = 1000;
    (void)seed;
    return a;
}

int32_t runSeeded(const char* name, const Args& a, int32_t seed) {
    return MRV_IPLImageProcess(0, name, seed, a.s[0], a.s[1], a.s[2], a.s[3], a.s[4], a.s[5], a.style1, a.style2,
                               a.f[0], a.f[1], a.f[2], a.f[3], a.f[4], a.f[5], a.r, a.g, a.b, a.path);
}

TEST_F(TextureEffects, PatternizerWithNeutralSlidersStillShiftsTheTileByTheSeed) {
    // An 8 x 6 picture, seed 30000: k = trunc(30000 / 32767 * 48) = 43, so
    // effect 49 gets slot 3 = 43 mod 8 = 3, slot 4 = 43 / 6 = 7, slot 5 = 1
    // (no flag 1), slot 6 = 0, on the picture as read (red first).
    const int32_t w = 8, h = 6;
    const Picture pic = makePicture(w, h);
    makeCanvas(w, h, pic);
    Picture expected = layer(w, h);
    const int32_t slots[] = {3, 7, 1, 0};
    const bool ran = mrv::platform::applyEffect(49, slots, 4, expected.data(), w, h);
    for (size_t i = 3; i < expected.size(); i += 4) expected[i] = 255;  // tiling makes it opaque
    ASSERT_EQ(runSeeded("Patternizer", patternArgs(30000), 30000), 1);
    EXPECT_EQ(layer(w, h), expected);
    if (ran) {
        // Another seed, another offset (k = trunc(10000 / 32767 * 48) = 14:
        // 6, 2), so another picture.
        makeCanvas(w, h, pic);
        ASSERT_EQ(runSeeded("Patternizer", patternArgs(10000), 10000), 1);
        EXPECT_NE(layer(w, h), expected);
    }
}

TEST_F(TextureEffects, PatternizerShrinksTheTileByP6AndRepeatsIt) {
    // P6 = 50 on a 12 x 10 picture: a 6 x 5 tile repeated four times; seed 0
    // gives the offset 0, 0, which leaves an order-1 kaleidoscope's tile as it is.
    const int32_t w = 12, h = 10;
    makeCanvas(w, h, makePicture(w, h));
    Args a = patternArgs(0);
    a.s[5] = 500;
    ASSERT_EQ(runSeeded("Patternizer", a, 0), 1);
    const Picture out = layer(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = &out[(static_cast<size_t>(y) * w + x) * 4];
            const uint8_t* q = &out[(static_cast<size_t>(y % 5) * w + x % 6) * 4];
            ASSERT_EQ(std::memcmp(p, q, 4), 0) << x << "," << y;
            ASSERT_EQ(p[3], 255);
        }
}

TEST_F(TextureEffects, PatternExplorerRendersAPathOnceAndKeepsItsCacheOnBadPaths) {
    const int32_t w = 10, h = 7;
    const std::string path = script("pattern.mfx", "size 4 3\nfill 200 120 40 255\nnoise 5 60\n");
    int32_t tw = 0, th = 0;
    const Picture tile = rendered(path, &tw, &th);
    makeCanvas(w, h, makePicture(w, h));
    Args a = patternArgs(0);
    a.path = path.c_str();
    ASSERT_EQ(runSeeded("Pattern Explorer", a, 0), 1);
    const mrv::PatternCache& cache = engine().imaging.patternCache;
    ASSERT_NE(cache.pixels, nullptr);
    EXPECT_EQ(cache.width, tw);
    EXPECT_EQ(cache.height, th);
    EXPECT_EQ(Picture(cache.pixels, cache.pixels + tile.size()), tile);
    EXPECT_STREQ(cache.path, path.c_str());
    const Picture first = layer(w, h);
    EXPECT_NE(first, makePicture(w, h));

    // The file changes under the same path: the cache is not rendered again.
    script("pattern.mfx", "size 4 3\nfill 0 0 255 255\n");
    makeCanvas(w, h, makePicture(w, h));
    ASSERT_EQ(runSeeded("Pattern Explorer", a, 0), 1);
    EXPECT_EQ(layer(w, h), first);

    // Paths that cannot be rendered leave the cache as it was, and the
    // effect goes on with it: a missing file, a file that is not a script,
    // a path of 1024 characters and one far longer.
    const std::string notScript = (dir_ / "plain.txt").string();
    std::ofstream(notScript) << "hello";
    const std::string tooLong(1024, 'a'), farTooLong(5000, 'b');
    for (const std::string& bad : {(dir_ / "missing.mfx").string(), notScript, tooLong, farTooLong}) {
        makeCanvas(w, h, makePicture(w, h));
        a.path = bad.c_str();
        ASSERT_EQ(runSeeded("Pattern Explorer", a, 0), 1);
        EXPECT_EQ(layer(w, h), first) << bad.substr(0, 60);
        EXPECT_STREQ(cache.path, path.c_str());
    }

    // A different path is rendered.
    const std::string other = script("other.mfx", "size 2 2\nfill 9 99 199 255\n");
    makeCanvas(w, h, makePicture(w, h));
    a.path = other.c_str();
    ASSERT_EQ(runSeeded("Pattern Explorer", a, 0), 1);
    EXPECT_STREQ(cache.path, other.c_str());
    EXPECT_EQ(cache.width, 2);
}

TEST_F(TextureEffects, BackgroundsTileTheScaledScriptPictureForEveryFamily) {
    const int32_t w = 10, h = 7;
    const std::string path = script("bg.mfx", "size 4 3\nfill 90 150 30 255\nnoise 11 80\n");
    int32_t tw = 0, th = 0;
    const Picture tile = rendered(path, &tw, &th);
    for (const char* family : kFamilies) {
        const std::string name = std::string("Backgrounds ") + family;
        makeCanvas(w, h, makePicture(w, h));
        Args a;
        a.s[0] = 1000;  // P1 = 100: the script's own size; bicubic at the same size is exact
        a.path = path.c_str();
        ASSERT_EQ(run(name.c_str(), a), 1);
        const Picture out = layer(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                ASSERT_EQ(std::memcmp(&out[(static_cast<size_t>(y) * w + x) * 4],
                                      &tile[(static_cast<size_t>(y % th) * tw + x % tw) * 4], 4),
                          0)
                    << name << " " << x << "," << y;
    }
    // P1 = 50: trunc(0.5 * 4) x trunc(0.5 * 3) = a 2 x 1 tile.
    makeCanvas(w, h, makePicture(w, h));
    Args a;
    a.s[0] = 500;
    a.path = path.c_str();
    ASSERT_EQ(run("Backgrounds Nature", a), 1);
    const Picture out = layer(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            ASSERT_EQ(std::memcmp(&out[(static_cast<size_t>(y) * w + x) * 4], &out[(x % 2) * 4], 4), 0) << x << "," << y;
    // A scale that leaves no pixel, a missing script, no path: nothing changes.
    for (const auto& [slider, p] : {std::pair<int32_t, const char*>{10, path.c_str()}, {1000, "/no/such/script.mfx"},
                                    {1000, nullptr}}) {
        makeCanvas(w, h, makePicture(w, h));
        const Picture before = layer(w, h);
        Args b;
        b.s[0] = slider;
        b.path = p;
        ASSERT_EQ(run("Backgrounds Surface", b), 1);
        EXPECT_EQ(layer(w, h), before) << slider;
    }
}

TEST_F(TextureEffects, TexturizersLightOrBumpTheLayerAndKeepItsAlpha) {
    const int32_t w = 16, h = 12;
    const std::string grain = script("grain.mfx", "size 8 8\nfill 128 128 128 255\nnoise 3 120\n");
    for (const char* kind : {"Texturize Emboss ", "Texturize Bump "})
        for (const char* family : kFamilies) {
            const std::string name = std::string(kind) + family;
            makeCanvas(w, h, makePicture(w, h));
            const Picture before = layer(w, h);
            Args a;
            a.s[0] = 800;
            a.s[2] = 900;
            a.s[3] = 900;
            a.path = grain.c_str();
            ASSERT_EQ(run(name.c_str(), a), 1);
            const Picture after = layer(w, h);
            EXPECT_NE(after, before) << name;
            for (size_t i = 3; i < after.size(); i += 4) ASSERT_EQ(after[i], before[i]) << name << " alpha at " << i;
            // No script: the layer stays as it was.
            makeCanvas(w, h, makePicture(w, h));
            a.path = (dir_ / "missing.mfx").c_str();
            const std::string missing = (dir_ / "missing.mfx").string();
            a.path = missing.c_str();
            ASSERT_EQ(run(name.c_str(), a), 1);
            EXPECT_EQ(layer(w, h), before) << name;
        }
}

TEST_F(TextureEffects, AFlatTextureEmbossesNothing) {
    // A texture without slopes is level everywhere: the emboss keeps every
    // colour as it was.
    const int32_t w = 9, h = 7;
    const std::string flatGrey = script("flat.mfx", "size 4 4\nfill 128 128 128 255\n");
    makeCanvas(w, h, makePicture(w, h));
    const Picture before = layer(w, h);
    Args a;
    a.s[2] = 1000;
    a.path = flatGrey.c_str();
    ASSERT_EQ(run("Texturize Emboss Surface", a), 1);
    EXPECT_EQ(layer(w, h), before);
}

TEST_F(TextureEffects, TexturizeBumpFollowsTheSelection) {
    // A selection that protects everything: the texture's alpha becomes 0 and
    // the blend changes nothing.
    const int32_t w = 9, h = 7;
    const std::string grain = script("grain.mfx", "size 8 8\nfill 128 128 128 255\nnoise 3 120\n");
    makeCanvas(w, h, makePicture(w, h));
    const Picture before = layer(w, h);
    mrv::SelectionState& sel = engine().selection;
    ASSERT_NE(sel.maskPlane, nullptr);
    std::fill(sel.maskPlane, sel.maskPlane + w * h, 0);
    sel.maskEnabled = 1;
    Args a;
    a.s[3] = 1000;
    a.path = grain.c_str();
    ASSERT_EQ(run("Texturize Bump Utility", a), 1);
    sel.maskEnabled = 0;
    EXPECT_EQ(layer(w, h), before);
}

}  // namespace
