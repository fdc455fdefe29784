// What the dab renderer's row painters share: the dab's placement on the
// canvas, the per-pixel variation streams and the DabJob, which holds every
// per-dab decision the pixel loop reads. Kept in a header of its own so that
// row painters for different mix families can live in their own files.
#pragma once

#include <cstdint>

#include "brush/mix_modes.h"
#include "core/core_types.h"
#include "core/random.h"

namespace mrv::dabs {

// The visible part of a dab on the canvas. xs..xe and ys..ye may be empty or
// even inverted when the dab lies off the canvas; the rectangles are widened
// with them all the same.
struct Placement {
    int32_t xs, xe, ys, ye;
    int32_t skipX, skipY;  // dab columns and rows cut off at the left and top
};

// A per-dab stream of bytes from one of the variation arrays. The cursor is
// re-placed at the start of a row when the row might run past the end of the
// array. An array that cannot hold a whole row from every start position
// (missing, or made for a smaller brushMaxSize) switches the variation off
// for the dab rather than let it read past its end.
class VaryStream {
public:
    void start(const RandArrayByte& a, int32_t range, int32_t dabSize, int32_t bm) {
        range_ = 0;
        pos_ = -1;
        if (range <= 0 || !a.data) return;
        if (static_cast<int64_t>(bm) - 1 + dabSize > a.length) return;
        data_ = a.data;
        length_ = a.length;
        range_ = range;
    }
    bool on() const { return range_ > 0; }
    void placeForRow(int32_t dabSize, int32_t bm) {
        if (!range_) return;
        if (pos_ < 0 || pos_ + dabSize >= static_cast<int64_t>(length_) - 1) pos_ = nextRandom() % bm;
    }
    uint8_t next() { return data_[pos_++]; }
    // The next bytes and a step past n of them, for painters that take a
    // block of draws at once (never more than a row's worth: placeForRow
    // keeps a whole row inside the array).
    const uint8_t* cursor() const { return data_ + pos_; }
    void skip(int32_t n) { pos_ += n; }
    // The bytes from the cursor to the end of the array, for painters that
    // read a whole block's worth and must not pass the end.
    int64_t left() const { return length_ - pos_; }

private:
    const uint8_t* data_ = nullptr;
    int64_t pos_ = -1;
    int32_t length_ = 0;
    int32_t range_ = 0;
};

// The per-pixel colour offset for each variation byte u:
// ((range with its lowest bit cleared) - 2 * (u mod range)) * 128. Kept for the
// last range used so that a stroke computes it once.
struct ColourOffsets {
    int32_t range = 0;
    int64_t offset[256];
};

inline const ColourOffsets& colourOffsetsFor(int32_t range) {
    static ColourOffsets table;
    if (table.range != range) {
        for (int u = 0; u < 256; ++u)
            table.offset[u] = (static_cast<int64_t>(range & ~1) - 2 * static_cast<int64_t>(u % range)) * 128;
        table.range = range;
    }
    return table;
}

// The lightness factor for each variation byte u: f = (128 - range/2 +
// (u mod range)) / 256 moves a channel towards white above 0.5 and towards
// black below, by k = |f - 0.5| * 2. Kept for the last range used.
struct LightnessFactors {
    int32_t range = 0;
    bool lighter[256];
    double k[256];
};

inline const LightnessFactors& lightnessFactorsFor(int32_t range) {
    static LightnessFactors table;
    if (table.range != range) {
        for (int u = 0; u < 256; ++u) {
            const int32_t d = u % range;
            const double f = (128 - (range >> 1) + d) / 256.0;
            table.lighter[u] = f > 0.5;
            table.k[u] = f > 0.5 ? (f - 0.5) * 2 : (0.5 - f) * 2;
        }
        table.range = range;
    }
    return table;
}

// A factor past 1 (a range above 256) would push a channel outside 0..65535;
// the result is held at the ends instead of wrapping.
inline int32_t varyLightness(int32_t channel, bool lighter, double k) {
    const double v = lighter ? channel + (65535 - channel) * k : channel - channel * k;
    if (v <= 0) return 0;
    if (v >= 65535) return 65535;
    return static_cast<int32_t>(v);
}

// Everything the row painter needs, decided once per dab.
struct DabJob {
    // Geometry: the canvas placement and the buffers the shape position indexes.
    Placement place;
    int32_t xeTarget, yeTarget;  // also clipped to the target's own size
    int32_t dabSize;
    int32_t bm;        // row pitch of the BrushShape and the grit textures
    int32_t bmStride;  // row pitch of the BlendBuffer in 16-bit units
    int32_t centre;    // brushSize / 2, the rotation centre
    int32_t brushSize;
    const int32_t* table;
    const uint16_t* shape;
    const uint8_t* grit;
    int32_t densityLimit;
    float rotateSin, rotateCos;

    // Coverage.
    bool scaleByAlpha;
    int32_t alphaScale;
    const uint8_t* texture;
    const uint16_t* mask;
    int32_t canvasWidth;  // row pitch of the TextureMap and the MaskPlane
    bool solid;

    // Colour.
    int32_t dab[4];  // the dab colour after the per-dab variation and erase
    int64_t primaryProduct[4];
    int32_t primaryStrength, primaryInverse;
    bool imageBrush;
    VaryStream colourVary, lumVary;
    const ColourOffsets* colourOffsets;
    const LightnessFactors* lumFactors;

    // Compositing.
    MixParams mix;
    bool erase;
    // "Normal" at full coverage with an opaque, unvaried colour over a pixel
    // that has alpha: s = 65535 makes NA = 65535 and each channel
    // (65535 * Cc) >> 16 whatever the target held, so the result is fixed
    // for the dab. fullCoverOn says the shortcut applies.
    bool fullCoverOn;
    int32_t fullCover[3];

    // Pick-up.
    uint16_t* blend;
    bool remix;
    int32_t blendStrength, blendInverse;

    // Writing.
    uint16_t* target;
    int64_t targetStride;
    bool writeColour;
    bool writeAlpha;
    bool lockBlob;
    int32_t alphaLevel;
};

// The colour of one pixel without pick-up: the dab colour with the per-pixel
// variations (colour on all four channels, lightness on red, green, blue).
inline void plainColour(DabJob& j, int32_t c[4]) {
    c[0] = j.dab[0];
    c[1] = j.dab[1];
    c[2] = j.dab[2];
    c[3] = j.dab[3];
    if (j.colourVary.on()) {
        const int64_t o = j.colourOffsets->offset[j.colourVary.next()];
        for (int i = 0; i < 4; ++i) c[i] = clampChannel(c[i] + o);
    }
    if (j.lumVary.on()) {
        const uint8_t u = j.lumVary.next();
        const bool lighter = j.lumFactors->lighter[u];
        const double k = j.lumFactors->k[u];
        for (int i = 0; i < 3; ++i) c[i] = varyLightness(c[i], lighter, k);
    }
}

// The colour of one pixel with pick-up: the BlendBuffer pixel, which may
// scale the coverage (image brushes), with the variations on red, green,
// blue and the brush colour mixed in by primaryColorStrength.
inline void pickedColour(DabJob& j, const uint16_t* bp, int32_t c[4], uint32_t& v) {
    c[0] = bp[0];
    c[1] = bp[1];
    c[2] = bp[2];
    c[3] = bp[3];
    if (j.imageBrush && c[3] < kChannelMax) {
        v = (v * static_cast<uint32_t>(c[3])) >> 16;
        if (v == 0) v = 1;  // a faint picked-up pixel still takes part
        c[3] = kChannelMax;
    }
    if (j.colourVary.on()) {
        const int64_t o = j.colourOffsets->offset[j.colourVary.next()];
        for (int i = 0; i < 3; ++i) c[i] = clampChannel(c[i] + o);
    }
    if (j.lumVary.on()) {
        const uint8_t u = j.lumVary.next();
        const bool lighter = j.lumFactors->lighter[u];
        const double k = j.lumFactors->k[u];
        for (int i = 0; i < 3; ++i) c[i] = varyLightness(c[i], lighter, k);
    }
    if (j.primaryStrength != 0) {
        for (int i = 0; i < 4; ++i)
            c[i] = clampChannel((static_cast<int64_t>(c[i]) * j.primaryInverse + j.primaryProduct[i]) >> 8);
    }
}

using RowPainter = void (*)(DabJob&);

}  // namespace mrv::dabs
