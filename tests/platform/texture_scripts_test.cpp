// Texture commands of effect scripts and the shipped texture library: every
// script in data/textures renders, is not flat, repeats, and continues across
// its own left/right and top/bottom edges so it tiles without a seam.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/effect_script/effect_script.h"
#include "platform/imaging/imaging.h"

using namespace mrv::platform;

namespace {

std::string tempScript(const std::string& name, const std::string& text) {
    const std::string path = std::string(::testing::TempDir()) + "mrv_tex_" + std::to_string(getpid()) + "_" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

struct Image {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> px;  // blue first, as rendered
    int at(int32_t x, int32_t y, int c) const { return px[(static_cast<size_t>(y) * w + x) * 4 + c]; }
};

bool renderFile(const std::string& path, Image* img) {
    if (!scriptImageSize(path.c_str(), &img->w, &img->h)) return false;
    img->px.assign(static_cast<size_t>(img->w) * img->h * 4, 0);
    return renderScript(path.c_str(), img->px.data(), img->w, img->h);
}

Image renderText(const std::string& text) {
    const std::string path = tempScript("t.mfx", text);
    Image img;
    EXPECT_TRUE(renderFile(path, &img)) << text;
    std::remove(path.c_str());
    return img;
}

int diff(const Image& a, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d += std::abs(a.at(x0, y0, c) - a.at(x1, y1, c));
    return d;
}

// Mean colour step across the seams (last column to first, last row to
// first) and the largest mean step between two neighbouring columns or rows
// inside the picture. On a texture that tiles, the seam is just one more pair
// of neighbours, so its step is no larger than the steps found inside.
struct Seams {
    double wrap, inside;
};
Seams seams(const Image& img) {
    double wrapCols = 0, wrapRows = 0, worstCols = 0, worstRows = 0;
    for (int32_t y = 0; y < img.h; ++y) wrapCols += diff(img, img.w - 1, y, 0, y);
    for (int32_t x = 0; x + 1 < img.w; ++x) {
        double d = 0;
        for (int32_t y = 0; y < img.h; ++y) d += diff(img, x, y, x + 1, y);
        worstCols = std::max(worstCols, d);
    }
    for (int32_t x = 0; x < img.w; ++x) wrapRows += diff(img, x, img.h - 1, x, 0);
    for (int32_t y = 0; y + 1 < img.h; ++y) {
        double d = 0;
        for (int32_t x = 0; x < img.w; ++x) d += diff(img, x, y, x, y + 1);
        worstRows = std::max(worstRows, d);
    }
    // Returned as the worse of the two directions, each relative to its own neighbours.
    const double cols = wrapCols / img.h - worstCols / img.h, rows = wrapRows / img.w - worstRows / img.w;
    return cols > rows ? Seams{wrapCols / img.h, worstCols / img.h} : Seams{wrapRows / img.w, worstRows / img.w};
}

bool tiles(const Image& img) {
    const Seams s = seams(img);
    return s.wrap <= s.inside + 1.0;
}

double spread(const Image& img) {
    double sum = 0, sq = 0;
    const size_t n = static_cast<size_t>(img.w) * img.h;
    for (size_t i = 0; i < n; ++i) {
        const double v = img.px[i * 4] + img.px[i * 4 + 1] + img.px[i * 4 + 2];
        sum += v;
        sq += v * v;
    }
    return std::sqrt(std::max(0.0, sq / n - (sum / n) * (sum / n)));
}

std::vector<std::string> libraryScripts() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(MORVANE_TEST_DATA "/textures"))
        if (e.is_regular_file() && e.path().extension() == ".mfx") out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(TextureLibrary, EveryFamilyHasScriptsThatRenderTileAndRepeat) {
    const auto scripts = libraryScripts();
    for (const char* family : {"/material/", "/nature/", "/surface/", "/other/", "/utility/"})
        EXPECT_TRUE(std::any_of(scripts.begin(), scripts.end(),
                                [&](const std::string& s) { return s.find(family) != std::string::npos; }))
            << family;
    const char* dump = std::getenv("MRV_TEXTURE_PNG_DIR");  // for looking at the library by eye
    for (const std::string& path : scripts) {
        SCOPED_TRACE(path);
        Image a, b;
        ASSERT_TRUE(renderFile(path, &a));
        ASSERT_TRUE(renderFile(path, &b));
        EXPECT_EQ(a.px, b.px);
        EXPECT_LE(static_cast<int64_t>(a.w) * a.h, 512 * 512);  // kept small so renders stay quick
        EXPECT_GT(spread(a), 6.0);                               // a texture, not a flat fill
        const Seams s = seams(a);
        EXPECT_TRUE(tiles(a)) << "wrap " << s.wrap << " inside " << s.inside;
        for (size_t i = 0; i < a.px.size(); i += 4) ASSERT_EQ(a.px[i + 3], 255);
        if (dump) {
            std::vector<uint8_t> rgba = a.px;
            swapRedBlue(rgba.data(), rgba.size() / 4);
            const std::string name = std::filesystem::path(path).stem().string();
            writePng((std::string(dump) + "/" + name + ".png").c_str(), rgba.data(), a.w, a.h, 4, 0);
        }
    }
}

TEST(TextureCommands, SeamCheckCatchesAPictureThatDoesNotWrap) {
    // The check above must be able to fail: a ramp across the picture jumps at its seam.
    const Image ramp = renderText("effect-script 1\nsize 64 64\ngradient 0 0 64 0 0 0 0 255 255 255 255 255\n");
    EXPECT_FALSE(tiles(ramp));
}

TEST(TextureCommands, EachHeightGeneratorWrapsAndDependsOnItsSeed) {
    struct Case {
        const char* first;
        const char* second;  // the same command with another seed, or other counts
    };
    const Case cases[] = {
        {"fractal 1 3 5 4 50 100", "fractal 2 3 5 4 50 100"},
        {"turbulence 1 4 4 5 60 100", "turbulence 2 4 4 5 60 100"},
        {"cells 1 6 4 0 100", "cells 2 6 4 0 100"},
        {"cells 1 6 4 1 100", "cells 2 6 4 1 100"},
        {"cells 1 3 3 2 100", "cells 2 3 3 2 100"},
        {"bricks 1 7 3 3 2 100", "bricks 2 7 3 3 2 100"},  // 7 rows become 8 so the bond repeats
        {"weave 9 5 100", "weave 4 6 100"},               // odd counts rounded up to even
        {"speckle 1 100", "speckle 2 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const std::string head = "effect-script 1\nsize 60 44\n";
        const std::string tail = "\nnormalize\nmap 0 0 0 0 255 255 255 255\n";
        const Image a = renderText(head + c.first + tail);
        const Image again = renderText(head + c.first + tail);
        const Image b = renderText(head + c.second + tail);
        EXPECT_EQ(a.px, again.px);
        EXPECT_NE(a.px, b.px);
        EXPECT_GT(spread(a), 20.0);
        if (std::string(c.first).rfind("speckle", 0) != 0) {  // white noise has no smooth neighbours to compare
            const Seams s = seams(a);
            EXPECT_TRUE(tiles(a)) << "wrap " << s.wrap << " inside " << s.inside;
        }
    }
}

TEST(TextureCommands, MapPicksColoursBetweenStops) {
    // bands 1 0 0 1: a sawtooth t = (x + 0.5) / 4 across a 4-pixel row: 0.125, 0.375, 0.625, 0.875.
    // map from black at 0 to (200, 100, 0) at 255: index round(t 255) = 32, 96, 159, 223;
    // red = round(200 i / 255) = 25, 75, 125, 175; green = round(100 i / 255) = 13, 38, 62, 87.
    const Image img = renderText("effect-script 1\nsize 4 1\nbands 1 0 0 1\nmap 255 200 100 0 0 0 0 0\n");
    const int red[4] = {25, 75, 125, 175}, green[4] = {13, 38, 62, 87};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(img.at(x, 0, 2), red[x]) << x;
        EXPECT_EQ(img.at(x, 0, 1), green[x]) << x;
        EXPECT_EQ(img.at(x, 0, 0), 0) << x;
        EXPECT_EQ(img.at(x, 0, 3), 255) << x;
    }
}

TEST(TextureCommands, LightBrightensSlopesFacingItAndKeepsFlatAreas) {
    // Where a triangle wave rises to the right its surface faces left: lit
    // from the left (azimuth 180) it is brighter than flat ground, lit from
    // the right (azimuth 0) darker. Flat ground keeps its grey.
    const std::string head = "effect-script 1\nsize 32 8\nbands 1 0 0 2\nmap 0 128 128 128 255 128 128 128\n";
    const Image fromRight = renderText(head + "light 0 45 20 0\n");
    const Image fromLeft = renderText(head + "light 180 45 20 0\n");
    // x = 8 lies on the rising half of the triangle wave.
    EXPECT_LT(fromRight.at(8, 4, 1), 128);
    EXPECT_GT(fromLeft.at(8, 4, 1), 128);
    const Image flat = renderText("effect-script 1\nsize 8 8\nmap 0 90 90 90 255 90 90 90\nlight 30 40 50 0\n");
    EXPECT_EQ(flat.at(3, 3, 0), 90);
}

TEST(TextureCommands, MalformedTextureLinesAreNotAScript) {
    const char* bad[] = {
        "fractal 1 2 3 4 5",            // one argument short
        "cells 1 2 3 4 5 6",            // one too many
        "map 0 0 0 0",                  // a single stop
        "map 0 0 0 0 255 255 255",      // stops must come in fours
        "normalize 3",                  // takes nothing
        "bands 1 0 x 0",                // not a number
        "light 0 45 20",                // short
        "turbulence 1 2 3 4 5 99999999999",  // beyond 32 bits
    };
    for (const char* line : bad) {
        const std::string path = tempScript("bad.mfx", std::string("effect-script 1\nsize 8 8\n") + line + "\n");
        int32_t w = 0, h = 0;
        EXPECT_FALSE(scriptImageSize(path.c_str(), &w, &h)) << line;
        std::vector<uint8_t> img(8 * 8 * 4, 7);
        EXPECT_FALSE(renderScript(path.c_str(), img.data(), 8, 8)) << line;
        EXPECT_EQ(img, std::vector<uint8_t>(8 * 8 * 4, 7)) << line;
        std::remove(path.c_str());
    }
}

TEST(TextureCommands, ExtremeArgumentsAndTinyPicturesRender) {
    const char* lines[] = {
        "fractal -5 100000 -3 99 -40 1000",  "turbulence 2147483647 0 0 0 1000 -1000",
        "cells -1 100000 100000 9 1000",    "bricks 3 100000 -4 -9 100000 1000",
        "weave 0 -7 1000",                   "bands 2147483647 -2147483647 2147483647 7",
        "power -5",                          "smooth 100000",
        "wrap-blur -3",                      "light 99999 -90 100000 500",
    };
    for (const char* size : {"size 1 1", "size 1 9", "size 7 1"})
        for (const char* line : lines) {
            SCOPED_TRACE(std::string(size) + " / " + line);
            renderText(std::string("effect-script 1\n") + size + "\n" + line +
                       "\nmap 0 0 0 0 255 255 255 255\nlight 45 45 10 20\n");
        }
}
