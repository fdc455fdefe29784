// Demo stage: demoImaging. Image processing on the finished picture: a magic
// wand selects the sky around the top-left corner of the background, the
// selection is written as a grey mask image, a connected flood fill repaints
// exactly that stretch of sky in orange through the mask, and a horizontal
// flip mirrors every layer. Each step is checked on a pixel and written:
//   imaging_wand_mask.png   the selection (white = protected)
//   imaging_flood_fill.png  the flattened picture after the fill
//   imaging_flipped.png     the flattened picture after the flip
// The mask is restored afterwards.
#include <cstdio>
#include <string>
#include <vector>

#include "demo.h"

namespace {

constexpr int32_t kSeedX = 10, kSeedY = 10;
constexpr int32_t kTolerance = 600;  // of 50000: close shades of the sky
constexpr uint8_t kOrange[3] = {240, 140, 30};

bool writeRGB24(const DemoContext& ctx, const std::vector<uint8_t>& rgb, const char* name) {
    const std::string path = ctx.outDir + "/" + name;
    if (!MRV_WriteToFileRGB24(rgb.data(), ctx.width, ctx.height, path.c_str(), ".png", 96)) {
        std::fprintf(stderr, "could not write %s: %s\n", path.c_str(), MRV_GetLastError());
        return false;
    }
    std::printf("wrote %s\n", path.c_str());
    return true;
}

bool writeRGBA32(const DemoContext& ctx, const std::vector<uint8_t>& rgba, const char* name) {
    const std::string path = ctx.outDir + "/" + name;
    if (!MRV_WriteToFileRGBA32(rgba.data(), ctx.width, ctx.height, path.c_str(), ".png", 96)) {
        std::fprintf(stderr, "could not write %s: %s\n", path.c_str(), MRV_GetLastError());
        return false;
    }
    std::printf("wrote %s\n", path.c_str());
    return true;
}

// The visible layers merged into one RGBA32 picture.
std::vector<uint8_t> flattened(const DemoContext& ctx) {
    std::vector<uint16_t> merged(static_cast<size_t>(ctx.width) * ctx.height * 4);
    MRV_Merge(merged.data());
    std::vector<uint8_t> rgba(merged.size());
    MRV_RGBA64RectToRGBA32(merged.data(), 0, 0, ctx.width, ctx.height, ctx.width, 0, rgba.data());
    return rgba;
}

bool isOrange(uint32_t rgba) {
    return (rgba >> 24) == kOrange[0] && ((rgba >> 16) & 0xFF) == kOrange[1] && ((rgba >> 8) & 0xFF) == kOrange[2];
}

}  // namespace

bool demoImaging(DemoContext& ctx) {
    const int32_t w = ctx.width, h = ctx.height;
    std::vector<uint16_t> savedMask(static_cast<size_t>(w) * h);
    MRV_GetMaskData16(savedMask.data());
    const int32_t previousLayer = MRV_GetLayerNum();
    MRV_SetLayer(1);
    MRV_EnableMask(1);

    // The wand protects what it selects; inverting leaves only the sky open.
    MRV_ClearMask(0, 0, 0);
    MRV_IPLMaskWand(kSeedX, kSeedY, kTolerance, 100, "Connected");
    MRV_InvertMask();
    int32_t open = 0;
    for (int32_t y = 0; y < h; y += 4)
        for (int32_t x = 0; x < w; x += 4) open += MRV_GetMask64(x, y) == 0;
    std::printf("wand: about %d %% of the canvas selected around (%d, %d)\n", open * 1600 / (w * h), kSeedX, kSeedY);
    if (open == 0 || MRV_GetMask64(kSeedX, kSeedY) != 0) {
        std::fprintf(stderr, "wand: the seed is not selected\n");
        return false;
    }
    std::vector<uint8_t> maskImage(static_cast<size_t>(w) * h * 3);
    MRV_SaveMask(maskImage.data(), w * 3);
    if (!writeRGB24(ctx, maskImage, "imaging_wand_mask.png")) return false;

    MRV_IPLFloodFill(kOrange[0], kOrange[1], kOrange[2], kSeedX, kSeedY, kTolerance, "Paint Connected");
    if (!isOrange(MRV_GetRGBAAtSurface(kSeedX, kSeedY))) {
        std::fprintf(stderr, "flood fill: the seed did not take the fill colour\n");
        return false;
    }
    if (!writeRGBA32(ctx, flattened(ctx), "imaging_flood_fill.png")) return false;

    MRV_IPLFlipHorizontal();
    if (!isOrange(MRV_GetRGBAAtSurface(w - 1 - kSeedX, kSeedY))) {
        std::fprintf(stderr, "flip: the orange corner did not move to the right\n");
        return false;
    }
    if (!writeRGBA32(ctx, flattened(ctx), "imaging_flipped.png")) return false;

    MRV_SetMaskData16(savedMask.data());
    MRV_SetLayer(previousLayer);
    std::printf("stage demoImaging: wand, flood fill and flip\n");
    return true;
}
