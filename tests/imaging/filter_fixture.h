// Tiny RGBA32 pictures for the built-in filter tests, and a runner that
// applies one filter to a copy and hands back the destination.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "imaging/builtin_filters.h"

namespace filter_test {

struct Px {
    int r, g, b, a;
    bool operator==(const Px& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline std::ostream& operator<<(std::ostream& os, const Px& p) {
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

struct Image {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> px;
    Image() = default;
    Image(int32_t width, int32_t height, Px fill = {0, 0, 0, 0}) : w(width), h(height), px(size_t(width) * height * 4) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) set(x, y, fill);
    }
    // Rows of grey values; each pixel gets (v, v, v, 255).
    static Image greys(int32_t width, std::initializer_list<int> values) {
        Image im(width, static_cast<int32_t>(values.size()) / width);
        int i = 0;
        for (int v : values) {
            im.set(i % width, i / width, {v, v, v, 255});
            ++i;
        }
        return im;
    }
    Px at(int32_t x, int32_t y) const {
        const uint8_t* p = &px[(size_t(y) * w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    void set(int32_t x, int32_t y, Px v) {
        uint8_t* p = &px[(size_t(y) * w + x) * 4];
        p[0] = uint8_t(v.r);
        p[1] = uint8_t(v.g);
        p[2] = uint8_t(v.b);
        p[3] = uint8_t(v.a);
    }
    uint8_t* data() { return px.data(); }
};

inline mrv::FilterSettings settings(std::initializer_list<int> sliders, int style = 0,
                                    std::initializer_list<int> flags = {}) {
    mrv::FilterSettings s{};
    int i = 0;
    for (int v : sliders) s.slider[i++] = v;
    i = 0;
    for (int v : flags) s.flag[i++] = v;
    s.style = style;
    return s;
}

// Runs the filter from a copy of src into a destination that starts as junk
// (not in place) and returns the destination.
inline Image run(const Image& src, const char* name, const mrv::FilterSettings& s) {
    Image source = src;
    Image dst(src.w, src.h, {1, 2, 3, 4});
    mrv::runBuiltInFilterOn(source.data(), dst.data(), src.w, src.h, name, 0, s);
    return dst;
}

// Runs the filter in place on a copy of the image.
inline Image runInPlace(const Image& img, const char* name, const mrv::FilterSettings& s) {
    Image source(img.w, img.h, {9, 9, 9, 9});
    Image dst = img;
    mrv::runBuiltInFilterOn(source.data(), dst.data(), img.w, img.h, name, 1, s);
    return dst;
}

}  // namespace filter_test
