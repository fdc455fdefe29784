// Demo stage: demoApplyEffects. Copies the picture so far into a new top
// layer 7 and runs catalogue effects on bands of its lower two thirds (the
// top third stays as painted), each band chosen by the selection mask; then
// draws an ellipse, a radial gradient and a line of text on it and writes
// that layer as effects-layer.png:
//   middle third, left to right: "Charcoal", "Color Pencil", "Watercolor and
//   Ink", "Adjust HSL" (hue turned), "Levels" (stretched), "Outliner 1";
//   bottom third, the imaging-library effects in two rows: "Oil Paint",
//   "Halftone", "Emboss", "Crackle", "Watercolor Tint", "Edge2"; then
//   "Motion Blur", "Mosaic", "Duotone", "Ripple", "Spin", "Add Gaussian Noise".
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "demo.h"

namespace {

struct Band {
    const char* name;
    int32_t sliders[6];
    int32_t style1;
    int32_t flags[6];
};

const Band kBands[] = {
    {"Charcoal", {400, 600, 500, 500, 500, 500}, 0, {}},
    {"Color Pencil", {400, 700, 500, 500, 500, 500}, 2, {}},
    {"Watercolor and Ink", {300, 600, 400, 500, 500, 500}, 0, {1, 1}},
    {"Adjust HSL", {750, 650, 520, 500, 500, 500}, 0, {}},
    {"Levels", {150, 850, 0, 1000, 500, 500}, 0, {1, 1, 1}},
    {"Outliner 1", {300, 500, 500, 500, 500, 500}, 0, {}},
};

const Band kLibraryBands[] = {
    {"Oil Paint", {500, 300, 500, 500, 500, 500}, 0, {1}},
    {"Halftone", {120, 500, 500, 500, 500, 500}, 0, {}},
    {"Emboss", {375, 250, 400, 500, 500, 500}, 0, {}},
    {"Crackle", {600, 500, 500, 500, 500, 500}, 1, {1}},
    {"Watercolor Tint", {600, 500, 500, 500, 500, 500}, 0, {1}},
    {"Edge2", {0, 200, 30, 500, 500, 500}, 0, {}},
};

const Band kLibraryBands2[] = {
    {"Motion Blur", {600, 500, 500, 500, 500, 500}, 0, {}},
    {"Mosaic", {200, 500, 500, 500, 500, 500}, 0, {}},
    {"Duotone", {800, 400, 200, 500, 500, 500}, 0, {}},
    {"Ripple", {300, 200, 300, 500, 500, 500}, 0, {}},
    {"Spin", {400, 700, 500, 500, 500, 500}, 0, {}},
    {"Add Gaussian Noise", {300, 500, 500, 500, 500, 500}, 0, {}},
};

constexpr int32_t kEffectLayer = 7;

// Opens the selection over columns x0..x1-1 of rows y0..y1-1 only.
void selectBand(const DemoContext& ctx, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    std::vector<uint16_t> mask(static_cast<size_t>(ctx.width) * ctx.height, 0);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) mask[static_cast<size_t>(y) * ctx.width + x] = 0xFFFF;
    MRV_SetMaskData16(mask.data());
}

}  // namespace

bool demoApplyEffects(DemoContext& ctx) {
    std::vector<uint16_t> merged(static_cast<size_t>(ctx.width) * ctx.height * 4);
    MRV_Merge(merged.data());
    const int32_t previousLayer = MRV_GetLayerNum();
    if (!MRV_CreateLayer(kEffectLayer, ctx.width, ctx.height)) return false;
    MRV_SetLayerOptions(kEffectLayer, 1, 0, 100, "Normal");
    MRV_SetRGBA64Layer(merged.data(), ctx.width * 8, kEffectLayer);
    MRV_SetLayer(kEffectLayer);
    std::vector<uint16_t> savedMask(static_cast<size_t>(ctx.width) * ctx.height);
    MRV_GetMaskData16(savedMask.data());
    MRV_EnableMask(1);
    struct Row {
        const Band* bands;
        int32_t count;
        int32_t y0, y1;
    };
    const Row rows[] = {
        {kBands, static_cast<int32_t>(sizeof kBands / sizeof kBands[0]), ctx.height / 3, ctx.height * 2 / 3},
        {kLibraryBands, static_cast<int32_t>(sizeof kLibraryBands / sizeof kLibraryBands[0]), ctx.height * 2 / 3,
         ctx.height * 5 / 6},
        {kLibraryBands2, static_cast<int32_t>(sizeof kLibraryBands2 / sizeof kLibraryBands2[0]), ctx.height * 5 / 6,
         ctx.height},
    };
    int32_t bandNumber = 0;
    for (const Row& row : rows) {
        for (int32_t i = 0; i < row.count; ++i) {
            const Band& b = row.bands[i];
            const int32_t bands = row.count;
            selectBand(ctx, ctx.width * i / bands, ctx.width * (i + 1) / bands, row.y0, row.y1);
            MRV_IPLAllocSrcBuffer32();
            MRV_IPLAllocDstBuffer32();
            const int32_t ran = MRV_IPLImageProcess(
                0, b.name, 1234, b.sliders[0], b.sliders[1], b.sliders[2], b.sliders[3], b.sliders[4], b.sliders[5],
                b.style1, 0, b.flags[0], b.flags[1], b.flags[2], b.flags[3], b.flags[4], b.flags[5], 0, 0, 0, "");
            MRV_IPLFreeDstBuffer32();
            MRV_IPLFreeSrcBuffer32();
            if (!ran) return false;
            std::printf("effect \"%s\" on band %d\n", b.name, ++bandNumber);
        }
    }
    MRV_SetMaskData16(savedMask.data());

    MRV_IPLEllipse(250, 200, 40, 40, ctx.height - 120, 200, ctx.height - 30, 70);
    MRV_IPLGradient(255, 255, 255, 255, 200, 40, 0, 0, 0, 0, 0, 0, 1, 300, 170, 380, 170, "Radial");
    MRV_SetTextFont("DejaVu Sans", -28, 700, 0);
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLText(20, 20, 60, 24, 16, 0, 0, 0, 0, "morvane: effects, shapes and text", 1);
    MRV_IPLFreeSrcBuffer32();
    std::printf("drew an ellipse, a radial gradient and a line of text\n");

    std::vector<uint8_t> rgba(static_cast<size_t>(ctx.width) * ctx.height * 4);
    MRV_GetRGBA32Layer(rgba.data(), ctx.width * 4, MRV_GetLayerNum());
    std::error_code ec;
    std::filesystem::create_directories(ctx.outDir, ec);  // the writer does not make folders
    const std::string path = ctx.outDir + "/effects-layer.png";
    if (!MRV_WriteToFileRGBA32(rgba.data(), ctx.width, ctx.height, path.c_str(), ".png", 96)) {
        std::fprintf(stderr, "could not write %s: %s\n", path.c_str(), MRV_GetLastError());
        return false;
    }
    std::printf("wrote %s (%d x %d, layer %d after the effects)\n", path.c_str(), ctx.width, ctx.height, kEffectLayer);
    MRV_SetLayer(previousLayer);
    return true;
}
