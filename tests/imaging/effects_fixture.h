// A tiny canvas for the effect tests: layer 1 current, filled from an RGBA32
// picture, with the 32-bit working buffers allocated, and helpers to run a
// catalogue name and read the layer back at 8 bits.
#pragma once

#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <cstdint>
#include <vector>

namespace effectstest {

using Picture = std::vector<uint8_t>;  // packed RGBA32

inline Picture makePicture(int32_t w, int32_t h, uint32_t seed = 1) {
    // A deterministic mix of colours, greys, edges and alpha levels.
    Picture p(static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* q = &p[(static_cast<size_t>(y) * w + x) * 4];
            q[0] = static_cast<uint8_t>((x * 53 + y * 17 + seed * 31) % 256);
            q[1] = static_cast<uint8_t>((x * 29 + y * 71 + seed * 7) % 256);
            q[2] = static_cast<uint8_t>(x < w / 2 ? 30 + y * 9 : 220 - x * 3);
            q[3] = static_cast<uint8_t>(x == 0 && y == 0 ? 128 : 255);
        }
    return p;
}

inline void makeCanvas(int32_t w, int32_t h, const Picture& picture) {
    MRV_CreateImage(nullptr, w, h, 16, 0);
    ASSERT_EQ(MRV_CreateLayer(1, w, h), 1);
    MRV_SetLayerOptions(1, 1, 0, 100, "Normal");
    MRV_SetLayer(1);
    MRV_LoadRGBA32Layer(picture.data(), w * 4, 1, 0, 0, w, h, 0);
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer32();
}

inline Picture layer(int32_t w, int32_t h) {
    Picture p(static_cast<size_t>(w) * h * 4);
    MRV_GetRGBA32Layer(p.data(), w * 4, 1);
    return p;
}

struct Args {
    int32_t s[6] = {500, 500, 500, 500, 500, 500};
    int32_t style1 = 0, style2 = 0;
    int32_t f[6] = {0, 0, 0, 0, 0, 0};
    int32_t r = 0, g = 0, b = 0;
    const char* path = nullptr;
};

inline int32_t run(const char* name, const Args& a = {}) {
    return MRV_IPLImageProcess(0, name, 1234, a.s[0], a.s[1], a.s[2], a.s[3], a.s[4], a.s[5], a.style1, a.style2,
                               a.f[0], a.f[1], a.f[2], a.f[3], a.f[4], a.f[5], a.r, a.g, a.b, a.path);
}

}  // namespace effectstest
