// Demo stage: demoGeometry. The finished picture changes size three ways and
// takes on textures made from effect scripts; each step is written to the
// output folder:
//   geometry_lanczos3.png       resampled to one and a half times its size ("Lanczos3")
//   geometry_area_average.png   then down to half of that ("Area Average")
//   geometry_seam_carved.png    then a quarter narrower by seam carving
//   geometry_background.png     a new layer tiled with the marble background script
//   geometry_texture.png        the picture bumped by the canvas texture script
//   geometry_plasma.png         a plasma generated on a new layer
// The host calls MRV_NewSize after each size change, as the engine expects.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "demo.h"

namespace {

constexpr int32_t kTopLayer = 8;

// The first of the places the demo may be run from that holds the file.
std::string dataFile(const std::string& name) {
    for (const char* prefix : {"data/", "../data/", "../../data/"})
        if (std::filesystem::exists(prefix + name)) return prefix + name;
    return "";
}

void newSize(DemoContext& ctx, int32_t w, int32_t h) {
    ctx.width = w;
    ctx.height = h;
    MRV_NewSize(nullptr, w, h, ctx.brushMaxSize, 0);
}

bool writeFlattened(const DemoContext& ctx, const char* name) {
    std::vector<uint16_t> merged(static_cast<size_t>(ctx.width) * ctx.height * 4);
    MRV_Merge(merged.data());
    std::vector<uint8_t> rgb(static_cast<size_t>(ctx.width) * ctx.height * 3);
    MRV_GetRGB24FromRGBA64(rgb.data(), ctx.width * 3, merged.data(), ctx.width * 8);
    const std::string path = ctx.outDir + "/" + name;
    if (!MRV_WriteToFileRGB24(rgb.data(), ctx.width, ctx.height, path.c_str(), ".png", 96)) {
        std::fprintf(stderr, "could not write %s: %s\n", path.c_str(), MRV_GetLastError());
        return false;
    }
    std::printf("wrote %s (%d x %d)\n", path.c_str(), ctx.width, ctx.height);
    return true;
}

bool writeLayer(const DemoContext& ctx, int32_t n, const char* name) {
    std::vector<uint8_t> rgba(static_cast<size_t>(ctx.width) * ctx.height * 4);
    MRV_GetRGBA32Layer(rgba.data(), ctx.width * 4, n);
    const std::string path = ctx.outDir + "/" + name;
    if (!MRV_WriteToFileRGBA32(rgba.data(), ctx.width, ctx.height, path.c_str(), ".png", 96)) {
        std::fprintf(stderr, "could not write %s: %s\n", path.c_str(), MRV_GetLastError());
        return false;
    }
    std::printf("wrote %s\n", path.c_str());
    return true;
}

// Runs a catalogue name on the current layer with the working buffers.
bool effect(const char* name, int32_t seed, const int32_t sliders[6], const int32_t flags[6], const std::string& path) {
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer32();
    const int32_t ran = MRV_IPLImageProcess(0, name, seed, sliders[0], sliders[1], sliders[2], sliders[3], sliders[4],
                                            sliders[5], 0, 0, flags[0], flags[1], flags[2], flags[3], flags[4],
                                            flags[5], 90, 60, 200, path.empty() ? nullptr : path.c_str());
    MRV_IPLFreeSrcBuffer32();
    MRV_IPLFreeDstBuffer32();
    if (!ran) std::fprintf(stderr, "%s did not run: %s\n", name, MRV_GetLastError());
    return ran != 0;
}

}  // namespace

bool demoGeometry(DemoContext& ctx) {
    const int32_t w = ctx.width, h = ctx.height;
    const int32_t painted = MRV_GetLayerNum();  // the top of the finished picture
    MRV_EnableMask(0);
    MRV_IPLResize(w * 3 / 2, h * 3 / 2, "Lanczos3");
    newSize(ctx, w * 3 / 2, h * 3 / 2);
    if (!writeFlattened(ctx, "geometry_lanczos3.png")) return false;
    MRV_IPLResize(ctx.width / 2, ctx.height / 2, "Area Average");
    newSize(ctx, ctx.width / 2, ctx.height / 2);
    if (!writeFlattened(ctx, "geometry_area_average.png")) return false;
    MRV_IPLSeamCarvingRGBA(ctx.width * 3 / 4, ctx.height, 0);
    newSize(ctx, ctx.width * 3 / 4, ctx.height);
    if (!writeFlattened(ctx, "geometry_seam_carved.png")) return false;

    const std::string marble = dataFile("textures/nature/marble.mfx");
    const std::string canvasTexture = dataFile("textures/material/canvas.mfx");
    const std::string grain = dataFile("paper_grain.mfx");
    if (grain.empty()) {
        std::fprintf(stderr, "data/paper_grain.mfx not found\n");
        return false;
    }
    const int32_t noFlags[6] = {};
    // A background on a layer of its own, half the script's size per tile.
    if (!MRV_CreateLayer(kTopLayer, ctx.width, ctx.height)) return false;
    MRV_SetLayerOptions(kTopLayer, 1, 0, 100, "Normal");
    MRV_SetLayer(kTopLayer);
    const int32_t half[6] = {500, 500, 500, 500, 500, 500};
    if (!effect("Backgrounds Nature", 0, half, noFlags, marble.empty() ? grain : marble)) return false;
    if (!writeLayer(ctx, kTopLayer, "geometry_background.png")) return false;
    // The picture below, bumped by a texture: light from the top left,
    // strongly (P1 = 80), blended at 90 % through "Texturize".
    MRV_SetLayerOptions(kTopLayer, 0, 0, 100, "Normal");
    MRV_SetLayer(painted);
    const int32_t bump[6] = {800, 600, 500, 900, 500, 500};
    if (!effect("Texturize Bump Material", 0, bump, noFlags, canvasTexture.empty() ? grain : canvasTexture))
        return false;
    if (!writeFlattened(ctx, "geometry_texture.png")) return false;
    // A generator on the background layer.
    MRV_SetLayerOptions(kTopLayer, 1, 0, 100, "Normal");
    MRV_SetLayer(kTopLayer);
    const int32_t plasma[6] = {400, 500, 500, 500, 500, 500};
    std::vector<uint8_t> before(static_cast<size_t>(ctx.width) * ctx.height * 4);
    std::vector<uint8_t> after(before.size());
    MRV_GetRGBA32Layer(before.data(), ctx.width * 4, kTopLayer);
    if (!effect("Plasma", 4321, plasma, noFlags, "")) return false;
    MRV_GetRGBA32Layer(after.data(), ctx.width * 4, kTopLayer);
    if (after == before) {
        // A build without the generators knows no "Plasma": say so rather
        // than write the background again under the generator's name.
        std::printf("\"Plasma\" is not in this build's catalogue; geometry_plasma.png not written\n");
        return true;
    }
    return writeLayer(ctx, kTopLayer, "geometry_plasma.png");
}
