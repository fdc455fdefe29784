// Colour and lightness filters: "Adjust Lab", "Hyper Contrast",
// "Grayscale", "Invert" and "Channel". Every one of them maps a pixel from
// its own value alone, so rows split over the two cores.
#include <memory>

#include "imaging/filter_access.h"

namespace mrv::filters {

namespace {

// Lab shifts cost a handful of powers per pixel, yet pictures repeat their
// colours a lot: a direct-mapped memo of the last results by colour returns
// the very same bytes the conversion would, without redoing it.
class LabMemo {
public:
    LabMemo() : slots_(new Slot[kSlots]) {
        for (size_t i = 0; i < kSlots; ++i) slots_[i].key = kEmpty;
    }
    // Returns true and the cached result when this colour was converted before.
    bool find(uint32_t key, uint8_t out[3]) const {
        const Slot& s = slots_[hash(key)];
        if (s.key != key) return false;
        out[0] = s.rgb[0];
        out[1] = s.rgb[1];
        out[2] = s.rgb[2];
        return true;
    }
    void store(uint32_t key, const uint8_t rgb[3]) {
        Slot& s = slots_[hash(key)];
        s.key = key;
        s.rgb[0] = rgb[0];
        s.rgb[1] = rgb[1];
        s.rgb[2] = rgb[2];
    }

private:
    static constexpr size_t kSlots = size_t{1} << 16;
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;  // no colour key has its top byte set
    struct Slot {
        uint32_t key;
        uint8_t rgb[3];
    };
    static size_t hash(uint32_t key) { return ((key * 2654435761u) >> 16) & (kSlots - 1); }
    std::unique_ptr<Slot[]> slots_;
};

}  // namespace

void adjustLab(FilterParams& fp) {
    const double shiftL = (fp.slider[0] - 0.5) * 200.0;
    const double shiftA = (fp.slider[1] - 0.5) * 200.0;
    const double shiftB = (fp.slider[2] - 0.5) * 200.0;
    const uint8_t* base = readBase(fp);
    const size_t pixels = static_cast<size_t>(fp.width) * static_cast<size_t>(fp.height);
    splitRange(fp.height, pixels, [&](int32_t begin, int32_t end) {
        LabMemo memo;  // one per thread
        for (int32_t y = begin; y < end; ++y) {
            const uint8_t* s = base + pixelOffset(fp, 0, y);
            uint8_t* d = fp.destination + pixelOffset(fp, 0, y);
            for (int32_t x = 0; x < fp.width; ++x, s += 4, d += 4) {
                const uint32_t key = s[0] | (s[1] << 8) | (s[2] << 16);
                uint8_t rgb[3];
                if (!memo.find(key, rgb)) {
                    double cx, cy, cz, l, a, b;
                    RgbToXyz(s[0], s[1], s[2], cx, cy, cz);
                    XyzToLab(cx, cy, cz, l, a, b);
                    l += shiftL;
                    a += shiftA;
                    b += shiftB;
                    LabToRgb(l, a, b, rgb[0], rgb[1], rgb[2]);
                    memo.store(key, rgb);
                }
                d[0] = rgb[0];
                d[1] = rgb[1];
                d[2] = rgb[2];
            }
        }
    });
}

void hyperContrast(FilterParams& fp) {
    int32_t e = truncInt((1.0 - fp.slider[0]) * kByteMax);
    if (e == 0) e = 1;
    // The light and dark curves of each channel value: squares divided in
    // integers (a negative e, from a slider above 1000, divides the same way).
    double hi[256], lo[256];
    for (int32_t c = 0; c < 256; ++c) {
        hi[c] = kByteMax - ((kByteMax - c) * (kByteMax - c)) / e;
        lo[c] = (c * c) / e;
    }
    forEachPixel(fp, [&](const uint8_t* s, uint8_t* d) {
        double h, sat, l;
        RgbToHsl(s[0], s[1], s[2], h, sat, l);
        const double dark = 1.0 - l;
        d[0] = truncByte(hi[s[0]] * dark + lo[s[0]] * l);
        d[1] = truncByte(hi[s[1]] * dark + lo[s[1]] * l);
        d[2] = truncByte(hi[s[2]] * dark + lo[s[2]] * l);
    });
}

void grayscale(FilterParams& fp) {
    forEachPixel(fp, [](const uint8_t* s, uint8_t* d) {
        const uint8_t g = static_cast<uint8_t>(greyOf(s));
        d[0] = d[1] = d[2] = g;
    });
}

void invert(FilterParams& fp) {
    forEachPixel(fp, [](const uint8_t* s, uint8_t* d) {
        d[0] = static_cast<uint8_t>(kByteMax - s[0]);
        d[1] = static_cast<uint8_t>(kByteMax - s[1]);
        d[2] = static_cast<uint8_t>(kByteMax - s[2]);
    });
}

void channel(FilterParams& fp) {
    const bool takeRed = fp.flag[0], takeGreen = fp.flag[1], takeBlue = fp.flag[2];
    forEachPixel(fp, [&](const uint8_t* s, uint8_t* d) {
        uint8_t px[4] = {s[0], s[1], s[2], s[3]};
        // Each step sees what the one before left, so with two flags set the
        // second finds its channel already 0 and clears the pixel.
        const auto take = [&px](int ch) {
            const uint8_t v = px[ch];
            px[0] = px[1] = px[2] = px[3] = 0;
            if (v > 0) {
                px[ch] = kByteMax;
                px[3] = v;
            }
        };
        if (takeRed) take(0);
        if (takeGreen) take(1);
        if (takeBlue) take(2);
        d[0] = px[0];
        d[1] = px[1];
        d[2] = px[2];
        d[3] = px[3];
    });
}

}  // namespace mrv::filters
