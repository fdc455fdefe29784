// Demo stage: demoFiles. Paints a few dabs with an image brush (a small
// coloured disc turned a little for each dab), then writes the flattened
// picture in every format the engine writes, reads each file back and says
// how close it came; finally writes the page row by row, a thumbnail and a
// web picture:
//   files/picture.{bmp,png,jpg,gif,pcx,psd,emf,tga,tif}
//   files/page.png, files/page.jpg, files/thumbnail.bmp, files/web.jpg
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demo.h"

namespace {

constexpr int32_t kBrushSide = 40;

// A disc that runs from orange in the middle to violet at its rim, its alpha
// fading at the edge so the dabs have soft borders.
std::vector<uint8_t> discPicture() {
    std::vector<uint8_t> px(static_cast<size_t>(kBrushSide) * kBrushSide * 4, 0);
    const double c = (kBrushSide - 1) / 2.0;
    for (int32_t y = 0; y < kBrushSide; ++y)
        for (int32_t x = 0; x < kBrushSide; ++x) {
            const double r = std::hypot(x - c, y - c) / c;
            uint8_t* p = &px[(static_cast<size_t>(y) * kBrushSide + x) * 4];
            const double t = std::min(r, 1.0);
            p[0] = static_cast<uint8_t>(250 - 110 * t);
            p[1] = static_cast<uint8_t>(150 - 120 * t);
            p[2] = static_cast<uint8_t>(40 + 180 * t);
            p[3] = static_cast<uint8_t>(r >= 1.0 ? 0 : 255 * std::min(1.0, (1.0 - r) * 4));
        }
    return px;
}

bool paintImageBrushDabs(const DemoContext& ctx) {
    const std::vector<uint8_t> disc = discPicture();
    MRV_SetLayer(6);
    MRV_SetSize(kBrushSide);
    MRV_LoadImageBrushFromRGBA32(disc.data(), kBrushSide, kBrushSide);
    MRV_SetImageBrushMode(1);
    MRV_SetBlendStrength(256);  // dabs paint the picked-up (here: loaded) colours
    for (int i = 0; i < 8; ++i) {
        MRV_SizeImageBrush();
        MRV_RotateImageBrush(i * 25);
        MRV_CopyFromImageBrushRotate(0);
        MRV_DrawDabGrit(ctx.width / 2 - 210 + i * 60, ctx.height - 70 - (i % 2) * 30, 0, 0, 0);
    }
    MRV_SetBlendStrength(0);
    MRV_SetImageBrushMode(0);
    std::printf("painted 8 dabs with a %d x %d image brush\n", kBrushSide, kBrushSide);
    return true;
}

struct Format {
    const char* ext;
    bool fromRgba;  // written from RGBA32 (else RGB24)
    bool lossless;
};

// Mean absolute difference of the colour channels of two RGBA32 pictures.
double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (i % 4 != 3) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / (a.size() / 4 * 3);
}

}  // namespace

bool demoFiles(DemoContext& ctx) {
    if (!paintImageBrushDabs(ctx)) return false;
    const int32_t w = ctx.width, h = ctx.height;
    const std::string dir = ctx.outDir + "/files";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::vector<uint16_t> merged(static_cast<size_t>(w) * h * 4);
    MRV_Merge(merged.data());
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4), rgb(static_cast<size_t>(w) * h * 3);
    MRV_RGBA64RectToRGBA32(merged.data(), 0, 0, w, h, w, 0, rgba.data());
    for (size_t i = 0; i < rgba.size() / 4; ++i)
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = rgba[i * 4 + c];
    // The RGB24 formats see the colours alone: compare them with alpha made opaque.
    std::vector<uint8_t> opaque = rgba;
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;

    const Format formats[] = {{".bmp", false, true}, {".png", false, true}, {".jpg", false, false},
                              {".gif", false, false}, {".pcx", false, true}, {".psd", false, true},
                              {".emf", false, true}, {".tga", true, true}, {".tif", true, true}};
    std::vector<uint8_t> back(rgba.size());
    for (const Format& f : formats) {
        const std::string path = dir + "/picture" + f.ext;
        const int32_t written = f.fromRgba ? MRV_WriteToFileRGBA32(rgba.data(), w, h, path.c_str(), f.ext, 150)
                                           : MRV_WriteToFileRGB24(rgb.data(), w, h, path.c_str(), f.ext, 150);
        if (!written || !MRV_ReadFromFile(path.c_str()) || MRV_GetNewRGBAWidth() != w ||
            MRV_GetNewRGBAHeight() != h) {
            std::fprintf(stderr, "%s did not survive writing and reading: %s\n", path.c_str(), MRV_GetLastError());
            return false;
        }
        MRV_GetNewRGBA32(back.data());
        const double diff = meanDifference(f.fromRgba ? rgba : opaque, back);
        if (f.lossless && diff != 0.0) {
            std::fprintf(stderr, "%s came back changed (mean difference %.3f)\n", path.c_str(), diff);
            return false;
        }
        std::printf("wrote and read %s (%s, %d dpi, mean difference %.2f)\n", path.c_str(),
                    f.lossless ? "exact" : "lossy", MRV_GetDPIFromFile(path.c_str()), diff);
    }
    MRV_DeleteNewRGBA();

    const std::string pagePng = dir + "/page.png", pageJpg = dir + "/page.jpg";
    MRV_SavePageToFileRGB24(pagePng.c_str(), ".png", 300);
    MRV_SavePageToFileRGB24(pageJpg.c_str(), ".jpg", 300);
    MRV_MakeThumbnail(pagePng.c_str(), (dir + "/thumbnail.bmp").c_str());
    MRV_MakeWebPic(pagePng.c_str(), (dir + "/web.jpg").c_str(), 320, 320);
    for (const char* name : {"page.png", "page.jpg", "thumbnail.bmp", "web.jpg"}) {
        const std::string path = dir + "/" + name;
        std::vector<uint8_t> probe;
        if (!MRV_ReadFromFile(path.c_str())) {
            std::fprintf(stderr, "%s was not written\n", path.c_str());
            return false;
        }
        std::printf("wrote %s (%d x %d)\n", path.c_str(), MRV_GetNewRGBAWidth(), MRV_GetNewRGBAHeight());
    }
    MRV_DeleteNewRGBA();
    return true;
}
