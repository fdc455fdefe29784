// Demo stage: demoFilterScript. Runs the example filter script hue_shift.lua
// (data/filters/) on the current layer, the brush strokes, turning their hues
// by a third of the circle, and writes the flattened result as
// filter-hue-shift.png. The filter goes through the working buffers exactly
// as a host's effect would: source from the layer, run, free the buffers.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "demo.h"

namespace {

// The demo runs from the repository or from a build folder inside it;
// failing both, the same script is written next to the pictures.
std::string hueShiftScript(const DemoContext& ctx) {
    const char* candidates[] = {"data/filters/hue_shift.lua", "../data/filters/hue_shift.lua",
                                "../../data/filters/hue_shift.lua"};
    for (const char* c : candidates)
        if (access(c, R_OK) == 0) return c;
    const std::string path = ctx.outDir + "/hue_shift.lua";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs("local turn = sliderVal1 * 360\nlocal gain = 1 + sliderVal2\n"
                   "for y = 0, height - 1 do for x = 0, width - 1 do\n"
                   "  local h, s, v = get_hsv(x, y)\n"
                   "  if h >= 0 then set_hsv(x, y, (h + turn) % 360, s * gain, flagVal1 and 1 or v) end\n"
                   "end end\n",
                   f);
        std::fclose(f);
    }
    return path;
}

}  // namespace

bool demoFilterScript(DemoContext& ctx) {
    const std::string script = hueShiftScript(ctx);
    MRV_SetLastError("");
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer32();
    // A third of a turn, saturation up by half.
    MRV_LuaFilterRun(script.c_str(), 333, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    MRV_IPLFreeDstBuffer32();
    MRV_IPLFreeSrcBuffer32();
    if (MRV_GetLastError()[0] != '\0') {
        std::fprintf(stderr, "filter script %s failed: %s\n", script.c_str(), MRV_GetLastError());
        return false;
    }
    std::printf("ran filter script %s on layer %d\n", script.c_str(), MRV_GetLayerNum());

    const int32_t w = ctx.width, h = ctx.height;
    std::vector<uint16_t> merged(static_cast<size_t>(w) * h * 4);
    MRV_Merge(merged.data());
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    MRV_RGBA64RectToRGBA32(merged.data(), 0, 0, w, h, w, 0, rgba.data());
    const std::string path = ctx.outDir + "/filter-hue-shift.png";
    if (!MRV_WriteToFileRGBA32(rgba.data(), w, h, path.c_str(), ".png", 96)) {
        std::fprintf(stderr, "could not write %s: %s\n", path.c_str(), MRV_GetLastError());
        return false;
    }
    std::printf("wrote %s (%d x %d, after the filter script)\n", path.c_str(), w, h);
    return true;
}
