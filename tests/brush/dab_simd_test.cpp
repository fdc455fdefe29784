// The dab renderer's vector painters against the plain one: the same stroke
// painted from the same state at every vector level this processor has must
// leave the same bytes in the target, the pick-up buffer and the random
// sequence. The cases cover every stage the vector painters take (soft
// coverage, grit, opacity, paper texture, selection, solid mode, locks, a
// fixed alpha level, a translucent dab colour, "Multiply", pick-up with
// remix from an unscaled, a scaled and a rotated dab, rotation at several
// angles, the eraser, per-pixel variation) over targets and pick-up pixels
// holding the edge values 0, 1, 65534 and 65535, at widths that leave row
// ends of every length; the jobs they leave to the plain painter (mode
// colours, the brush colour mixed into pick-up, image brushes, variation
// with rotated pick-up or a table that repeats) are run as well, so that
// the choice itself is checked.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "brush/dab_rows_wide.h"
#include "brush/mix_modes.h"
#include "compositing/simd_isa.h"
#include "core/random.h"
#include "engine/engine_state.h"

#include "brush_canvas.h"

using namespace mrv;

namespace {

constexpr int32_t kBm = 64;
constexpr int32_t kW = 83, kH = 61;

enum Stage : uint32_t {
    kSoft = 1u << 0,
    kGrit = 1u << 1,
    kScale = 1u << 2,
    kTexture = 1u << 3,
    kSelection = 1u << 4,
    kSolid = 1u << 5,
    kLockColour = 1u << 6,
    kLockAlpha = 1u << 7,
    kAlphaLevel = 1u << 8,
    kPaintLayer = 1u << 9,
    kColourVary = 1u << 10,
    kScaledTable = 1u << 11,
    kRotate = 1u << 12,
    kPickUp = 1u << 13,
    kSoftLight = 1u << 14,
    kErase = 1u << 15,
    kBlobLock = 1u << 16,
    kPixelVary = 1u << 17,
    kMultiply = 1u << 18,
    kRepeatTable = 1u << 19,
    kImageBrush = 1u << 20,
    // The angle of kRotate: 30 degrees unless one of these says otherwise.
    kAngleZero = 1u << 21,
    kAngleRight = 1u << 22,
    kAngleOdd = 1u << 23,
    kPrimary = 1u << 24,
    kLumVary = 1u << 25,
    kLumWide = 1u << 26,  // a lightness range past 256, held at black and white
    // A colour range of 300: offsets (300 - 2u) * 128 from -26880 to 38400
    // push green (16384) below 0 and red (49152 and up) past 65535 for some
    // draws and not for others.
    kPixelWide = 1u << 27,
    // 45 degrees: both sample coordinates step by 0.707 a column, so the
    // most columns share a pick-up sample, and three in a row can where
    // truncation towards zero widens the band around the centre.
    kAngleHalf = 1u << 28,
    // 1.5 degrees: rows barely turn, and on the centre row truncation
    // towards zero lands three columns on one sample.
    kAngleTiny = 1u << 29,
    // A table that repeats every column of the middle of the shape: with
    // kAngleTiny six columns of the centre row share one sample.
    kRepeatCentre = 1u << 30,
    // The ranges at the ends of the vector painters' u mod range and
    // lightness steps: colour 255 (the largest below 256; 1 with kPixelWide,
    // no offset) and lightness 129 (odd; 1000 with kLumWide, every pixel
    // black).
    kRangeEnds = 1u << 31,
};

// Both angle bits above together: sine and cosine both 0.45, a turn that
// also shrinks (a host may set any pair); five columns in a row can then
// share a sample.
constexpr uint32_t kAngleShrunk = kAngleHalf | kAngleTiny;

int32_t colourRange(uint32_t stages) {
    if (stages & kRangeEnds) return (stages & kPixelWide) ? 1 : 255;
    return (stages & kPixelWide) ? 300 : 30;
}

int32_t lumRange(uint32_t stages) {
    if (stages & kRangeEnds) return (stages & kLumWide) ? 1000 : 129;
    return (stages & kLumWide) ? 300 : 40;
}

uint16_t hashed(int32_t x, int32_t y, int32_t salt) {
    uint32_t h = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y + salt * 977) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return static_cast<uint16_t>(h >> 8);
}

// A channel value: one of the edge values now and then, else anything.
uint16_t edgy(int32_t x, int32_t y, int32_t salt) {
    constexpr uint16_t kEdges[] = {0, 1, 65534, 65535};
    const uint16_t h = hashed(x, y, salt);
    return (h & 7) < 4 ? kEdges[h & 3] : hashed(x, y, salt + 100);
}

void setUp(uint32_t stages, int32_t size) {
    ASSERT_TRUE(freshBrushCanvas(kW, kH, kBm));
    ASSERT_EQ(MRV_CreateLayer(3, kW, kH), 1);
    MRV_SetLayer(2);
    // The target: transparent, opaque and translucent pixels in runs, with
    // edge values in every channel.
    LayerSlot& t = engine().core.layers[2];
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            uint16_t* p = t.pixels + y * t.stride + x * 4;
            const int32_t run = (x / 5 + y) % 4;
            p[0] = edgy(x, y, 1);
            p[1] = edgy(x, y, 2);
            p[2] = edgy(x, y, 3);
            p[3] = run == 0 ? 0 : run == 1 ? 65535 : edgy(x, y, 4);
        }
    BrushState& b = engine().brush;
    plainBrush(b);
    b.mixMode = (stages & kMultiply) ? kMixMultiply : kMixNormal;
    b.mixAmount = 256;
    b.mixInverse = 0;
    b.densityLimit = 255;
    b.brushSize = size;
    b.dabSize = (stages & (kScaledTable | kRepeatTable | kRepeatCentre)) ? size * 3 / 4 : size;
    for (int32_t i = 0; i < b.dabSize; ++i)
        b.dabScaleTable[i] = (stages & kScaledTable)    ? i * size / b.dabSize
                             : (stages & kRepeatTable)  ? i / 2
                             : (stages & kRepeatCentre) ? size / 4 + i / 2
                                                        : i;
    const double c = size / 2;
    const double r = size * 0.5;
    for (int32_t y = 0; y < kBm; ++y)
        for (int32_t x = 0; x < kBm; ++x) {
            const double d = std::hypot(y - c, x - c);
            uint16_t v = d <= r && y < size && x < size ? 65535 : 0;
            if ((stages & kSoft) && v) v = static_cast<uint16_t>(65535.0 * std::fmin(1.0, (r - d) / (r * 0.6)));
            b.brushShape[y * kBm + x] = v;
        }
    if (stages & kGrit) {
        for (int32_t k = 0; k < kGritTextureCount; ++k)
            for (int32_t i = 0; i < (kBm + kGritMargin) * (kBm + kGritMargin); ++i)
                b.gritTextures[k][i] = static_cast<uint8_t>(hashed(i, k, 5) >> 8);
        b.gritCellSize = 2;
        b.gritInterval = 3;
        b.gritCountdown = 3;
        b.gritCursor = b.gritTextures[19];
        b.densityLimit = 150;
    }
    if (stages & kScale) {
        b.alphaPercent = 60;
        b.alphaScale = 77;
    }
    if (stages & kTexture) {
        MRV_SetLayerOptions(3, 1, 0, 100, "Texturize3");
        uint8_t* map = MRV_CreateTexture(3);
        ASSERT_NE(map, nullptr);
        for (int32_t i = 0; i < kW * kH; ++i) map[i] = static_cast<uint8_t>(i % 7 == 0 ? 255 : hashed(i, 0, 6) >> 8);
    }
    SelectionState& sel = engine().selection;
    sel.maskEnabled = (stages & kSelection) ? 1 : 0;
    if ((stages & kSelection) && sel.maskPlane)
        for (int32_t i = 0; i < kW * kH; ++i) sel.maskPlane[i] = edgy(i, 0, 7);
    // With the shrinking turn, two protected columns in every seven: the
    // covered columns around them that share a sample lie three apart.
    if ((stages & kSelection) && sel.maskPlane && (stages & kAngleShrunk) == kAngleShrunk)
        for (int32_t i = 0; i < kW * kH; ++i) sel.maskPlane[i] = (i % kW) % 7 < 2 ? 0 : 65535;
    if (stages & kSolid) b.solidBrushMode = 1;
    if (stages & kLockColour) b.lockColor = 1;
    if (stages & kLockAlpha) b.lockAlpha = 1;
    if (stages & kAlphaLevel) b.alphaLevel = 30000;
    if (stages & kPaintLayer) MRV_CreatePaintLayer(80, "Normal");
    if (stages & kColourVary) b.colorVary = 60;  // the dab colour and its alpha vary per dab
    if (stages & kRotate) {
        // The brush tool stores single-precision sines of the angle: 90
        // degrees leaves a cosine just off zero, 137.3 one with every bit in use.
        const double degrees = (stages & kAngleZero)    ? 0
                               : (stages & kAngleRight) ? 90
                               : (stages & kAngleOdd)   ? 137.3
                               : (stages & kAngleHalf)  ? 45
                               : (stages & kAngleTiny)  ? 1.5
                                                        : 30;
        b.rotateMode = 1;
        b.rotateSin = static_cast<float>(std::sin(degrees * M_PI / 180));
        b.rotateCos = static_cast<float>(std::cos(degrees * M_PI / 180));
        if ((stages & kAngleShrunk) == kAngleShrunk) b.rotateSin = b.rotateCos = 0.45f;
    }
    if (stages & kPickUp) {
        b.blendStrength = 100;
        b.blendInverse = 156;
        b.blendRemix = 1;
        for (int32_t i = 0; i < kBm * kBm * 4; ++i) b.blendBuffer.pixels[i] = edgy(i, 0, 8);
    }
    if (stages & kImageBrush) b.imageBrushMode = 1;
    if (stages & kPrimary) {
        b.primaryColorStrength = 40;
        b.primaryInverse = 216;
    }
    if (stages & kSoftLight) {
        b.mixMode = kMixSoftLight;
        b.mixAmount = 200;
        b.mixInverse = 56;
    }
    if (stages & kBlobLock) b.lockBlob = 1;
    // Through the exports, which also make the byte arrays the variation
    // draws from (without them it stays off).
    if (stages & kPixelVary) MRV_SetPixColorVary(colourRange(stages));
    if (stages & kLumVary) MRV_SetPixLumVary(lumRange(stages));
    ASSERT_EQ(b.pixelColorBytes.data != nullptr && b.pixelColorVary > 0, (stages & kPixelVary) != 0);
    ASSERT_EQ(b.pixelLumBytes.data != nullptr && b.pixelLumVary > 0, (stages & kLumVary) != 0);
    MRV_SetRandomSeed(11);  // the set-up above may draw from the sequence
}

// A stroke over the whole canvas and past its edges, so that dabs are
// clipped on every side and rows end at every offset.
std::vector<uint16_t> paintAt(SimdLevel level, uint32_t stages, int32_t size) {
    setUp(stages, size);
    setActiveSimdLevel(level);
    for (int32_t i = 0; i < 23; ++i) {
        if (stages & kErase) engine().brush.eraseModeOn = 1;
        MRV_DrawDabGrit(-size / 2 + i * 5, -size / 3 + (i * 13) % (kH + size / 2), 0xC000 + i * 256, 0x4000 + i,
                        0x9000);
        if (stages & kGrit) --engine().brush.gritCountdown;
    }
    // The paper texture stays away unless the case asks for it.
    EXPECT_EQ(engine().core.textureMap != nullptr, (stages & kTexture) != 0);
    std::vector<uint16_t> out;
    const LayerSlot& t = engine().core.layers[2];
    out.insert(out.end(), t.pixels, t.pixels + static_cast<size_t>(t.stride) * kH);
    const LayerSlot& p = engine().core.paintLayer;
    if (p.pixels) out.insert(out.end(), p.pixels, p.pixels + static_cast<size_t>(p.stride) * p.height);
    const uint16_t* bb = engine().brush.blendBuffer.pixels;
    out.insert(out.end(), bb, bb + kBm * kBm * 4);
    out.push_back(static_cast<uint16_t>(nextRandom()));
    return out;
}

TEST(DabSimd, EveryBrushMatchesThePlainPainterAtEveryLevel) {
    if (supportedSimdLevel() == SimdLevel::Plain) GTEST_SKIP() << "no vector level on this processor";
    const uint32_t cases[] = {
        0,
        kSoft,
        kMultiply,
        kSoft | kMultiply,
        kGrit,
        kSoft | kGrit | kScale,
        kSoft | kTexture,
        kSoft | kSelection,
        kSoft | kMultiply | kSelection | kTexture,
        kSolid | kSoft | kTexture,
        kSoft | kLockColour,
        kSoft | kLockAlpha,
        kSoft | kAlphaLevel,
        kSoft | kPaintLayer,
        kSoft | kColourVary,
        kSoft | kMultiply | kColourVary,
        kSoft | kScaledTable | kGrit,
        kSoft | kRotate,
        kRotate | kGrit | kSelection,
        kSoft | kPickUp,
        kSoft | kPickUp | kMultiply,
        kSoft | kPickUp | kScaledTable | kSelection,
        kSoft | kPickUp | kColourVary | kGrit,
        kSoft | kBlobLock,
        kSoft | kBlobLock | kPaintLayer | kColourVary,
        kSoft | kBlobLock | kPickUp,  // picked-up paint can thin a pixel below the blob
        // Rotation at other angles, and with pick-up, where two columns of a
        // row can sample one BlendBuffer pixel (as a table that repeats
        // columns does): the second must see the first one's remix.
        kSoft | kRotate | kAngleZero,
        kSoft | kRotate | kAngleRight | kGrit,
        kSoft | kRotate | kAngleOdd | kMultiply,
        kSoft | kPickUp | kRotate,
        kSoft | kPickUp | kRotate | kAngleZero,
        kSoft | kPickUp | kRotate | kAngleRight | kMultiply,
        kSoft | kPickUp | kRotate | kAngleOdd | kSelection,
        kSoft | kPickUp | kRotate | kScaledTable | kGrit,
        kSoft | kPickUp | kRepeatTable,
        kSoft | kPickUp | kRepeatTable | kRotate | kAngleOdd,
        // The eraser over transparent, translucent and opaque pixels, with
        // the locks it ignores (colour, alpha) and the one it obeys (blob),
        // with pick-up in both families and with rotation.
        kSoft | kErase,
        kErase | kGrit | kTexture,
        kSoft | kErase | kLockAlpha | kLockColour,
        kSoft | kErase | kBlobLock,
        kSoft | kErase | kScale | kSelection | kMultiply,
        kSoft | kErase | kColourVary | kSelection,
        kSoft | kErase | kPickUp,
        kSoft | kErase | kPickUp | kMultiply | kRotate | kAngleOdd,
        kSoft | kErase | kPickUp | kBlobLock,
        // Per-pixel colour and lightness variation: one draw per covered
        // pixel in column order, so grit, selection and clipping decide
        // which pixels draw; the random sequence after the stroke is
        // compared too.
        kSoft | kPixelVary,
        kSoft | kPixelVary | kPixelWide,
        kPixelVary | kPixelWide | kMultiply | kPaintLayer | kTexture,
        kSoft | kLumVary | kMultiply,
        kPixelVary | kLumVary | kGrit | kSelection,
        kSoft | kPixelVary | kLumVary | kLumWide | kRotate | kAngleOdd,
        kSoft | kPixelVary | kColourVary | kBlobLock | kAlphaLevel,
        kSoft | kPixelVary | kErase,
        kSolid | kLumVary | kTexture | kPaintLayer,
        // Left to the plain painter.
        kSoft | kPickUp | kImageBrush,
        kSoft | kPickUp | kPrimary,
        kSoft | kSoftLight,
        // Shared samples followed in registers: chains of one and more
        // links, uncovered columns between columns that share a sample
        // (selection, grit), scaled rows, "Multiply" and the eraser.
        kSoft | kPickUp | kRotate | kAngleHalf,
        kPickUp | kRotate | kAngleHalf | kSelection,
        kSoft | kPickUp | kRotate | kAngleHalf | kScaledTable | kMultiply,
        kSoft | kPickUp | kRotate | kAngleTiny,
        kSoft | kPickUp | kRotate | kAngleTiny | kRepeatCentre,
        kSoft | kPickUp | kRotate | kAngleTiny | kRepeatCentre | kGrit | kTexture,
        kSoft | kErase | kPickUp | kRotate | kAngleHalf,
        kSoft | kPickUp | kRotate | kAngleShrunk,
        kSoft | kPickUp | kRotate | kAngleShrunk | kSelection,
        // Both variations drawn a block at a time: lightness alone and with
        // colour, the eraser (which leaves the varied alpha over transparent
        // pixels), and the ends of the ranges.
        kSoft | kLumVary,
        kSoft | kPixelVary | kLumVary | kScale,
        kSoft | kPixelVary | kLumVary | kErase | kRangeEnds,
        kSoft | kPixelVary | kLumVary | kRangeEnds | kSelection,
        kPixelVary | kLumVary | kRangeEnds | kPixelWide | kGrit,
        kSoft | kPixelVary | kLumVary | kRangeEnds | kLumWide | kPaintLayer,
        kSoft | kPixelVary | kRangeEnds | kPixelWide | kMultiply,
        // The variation of picked-up colours (red, green and blue), remixed
        // into the pick-up buffer, from unscaled and scaled dabs; rotated
        // dabs and tables that repeat a column stay with the plain painter.
        kSoft | kPickUp | kPixelVary,
        kSoft | kPickUp | kLumVary | kMultiply,
        kPickUp | kPixelVary | kPixelWide | kLumVary | kGrit | kSelection,
        kSoft | kPickUp | kPixelVary | kErase,
        kSoft | kPickUp | kPixelVary | kLumVary | kRangeEnds | kLumWide | kBlobLock,
        kSoft | kPickUp | kPixelVary | kScaledTable,
        kPickUp | kPixelVary | kLumVary | kScaledTable | kSelection | kMultiply,
        kSoft | kPickUp | kPixelVary | kRepeatTable,
        kSoft | kPickUp | kPixelVary | kRotate,
    };
    // 45 columns: whole AVX-512 and AVX2 steps and a row end; 27: the AVX2
    // copy only; 9: one AVX2 step and a one-pixel end (and clipped dabs
    // narrow enough for the scalar painter).
    const int32_t sizes[] = {45, 27, 9};
    for (int32_t size : sizes) {
        for (uint32_t stages : cases) {
            const std::vector<uint16_t> plain = paintAt(SimdLevel::Plain, stages, size);
            for (SimdLevel level : {SimdLevel::Avx2, SimdLevel::Avx512}) {
                if (level > supportedSimdLevel()) continue;
                EXPECT_EQ(paintAt(level, stages, size), plain)
                    << "stages " << stages << ", size " << size << ", level " << static_cast<int>(level);
            }
        }
    }
    setActiveSimdLevel(supportedSimdLevel());
    MRV_DeletePaintLayer();
    MRV_DeleteTexture();
    engine().selection.maskEnabled = 0;
}

// The per-pixel variation for every byte value at ranges around the ends
// of the vector painters' arithmetic (u mod range below and past 256, the
// lightness steps held at 128, a colour base held at 131071), with colour
// alone, lightness alone and both, on the dab colour and on picked-up
// colours. The byte arrays count up through
// 0..255, and a 128-pixel dab draws from them long enough to pass every
// value several times.
TEST(DabSimd, VariationMatchesForEveryByteAndRange) {
    if (supportedSimdLevel() == SimdLevel::Plain) GTEST_SKIP() << "no vector level on this processor";
    constexpr int32_t kBig = 128, kSide = 150;
    const int32_t ranges[] = {1, 2, 3, 7, 40, 127, 128, 129, 254, 255, 256, 257, 300, 511, 512, 1000, 1 << 20, 2147483647};
    const auto paint = [&](SimdLevel level, int32_t colour, int32_t lum, bool pickUp) {
        freshBrushCanvas(kSide, kSide, kBig);
        MRV_SetLayer(2);
        LayerSlot& t = engine().core.layers[2];
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide * 4; ++x) t.pixels[y * t.stride + x] = edgy(x, y, 12);
        BrushState& b = engine().brush;
        plainBrush(b);
        b.mixMode = kMixNormal;
        b.densityLimit = 255;
        b.brushSize = b.dabSize = kBig;
        for (int32_t i = 0; i < kBig; ++i) b.dabScaleTable[i] = i;
        for (int32_t i = 0; i < kBig * kBig; ++i) b.brushShape[i] = static_cast<uint16_t>(hashed(i, 0, 13) | 1);
        engine().selection.maskEnabled = 0;
        if (pickUp) {
            b.blendStrength = 100;
            b.blendInverse = 156;
            b.blendRemix = 1;
            for (int32_t i = 0; i < kBig * kBig * 4; ++i) b.blendBuffer.pixels[i] = edgy(i, 1, 14);
        }
        if (colour) MRV_SetPixColorVary(colour);
        if (lum) MRV_SetPixLumVary(lum);
        for (RandArrayByte* a : {&b.pixelColorBytes, &b.pixelLumBytes})
            for (int32_t i = 0; a->data && i < a->length; ++i) a->data[i] = static_cast<uint8_t>(i);
        MRV_SetRandomSeed(5);
        setActiveSimdLevel(level);
        // Whole, then clipped at the top left and at the bottom right.
        MRV_DrawDabGrit(75, 75, 0xC000, 0x0100, 0xFF00);
        MRV_DrawDabGrit(10, 20, 0x8000, 0xFF00, 0x0000);
        MRV_DrawDabGrit(140, 130, 0xFF00, 0x8000, 0x2000);
        std::vector<uint16_t> out(t.pixels, t.pixels + static_cast<size_t>(t.stride) * kSide);
        out.insert(out.end(), b.blendBuffer.pixels, b.blendBuffer.pixels + kBig * kBig * 4);
        out.push_back(static_cast<uint16_t>(nextRandom()));
        return out;
    };
    const int32_t n = static_cast<int32_t>(std::size(ranges));
    for (int32_t r = 0; r < n; ++r) {
        const int32_t pairs[3][2] = {{ranges[r], 0}, {0, ranges[r]}, {ranges[r], ranges[(r + 5) % n]}};
        for (const auto& p : pairs) {
            for (bool pickUp : {false, true}) {
                const std::vector<uint16_t> plain = paint(SimdLevel::Plain, p[0], p[1], pickUp);
                for (SimdLevel level : {SimdLevel::Avx2, SimdLevel::Avx512}) {
                    if (level > supportedSimdLevel()) continue;
                    EXPECT_EQ(paint(level, p[0], p[1], pickUp), plain)
                        << "colour range " << p[0] << ", lightness range " << p[1] << ", pick-up " << pickUp
                        << ", level " << static_cast<int>(level);
                }
            }
        }
    }
    setActiveSimdLevel(supportedSimdLevel());
}

// The vector painters divide by the new alpha through a float estimate and
// one correction step; it must give the integer quotient for every divisor
// and the sums around the points where the quotient changes.
TEST(DabSimd, DivisionByTheNewAlphaIsExact) {
    uint64_t wrong = 0;
    for (uint32_t d = 1; d <= 65535; ++d) {
        const uint32_t sums[] = {0, 1, d / 2, d - 1, d, std::min(2 * d, 65535u), hashed(d, 0, 9) % (d + 1)};
        for (uint32_t x : sums)
            if (dabs::wideDivideBy(x, d) != x * 65535u / d) ++wrong;
        // Every sum just below and at a multiple of the divisor's step.
        for (uint32_t q = 1; q <= 65535u; q += 4099) {
            const uint32_t x = static_cast<uint32_t>((static_cast<uint64_t>(q) * d + 65534) / 65535);
            if (x > d) break;
            if (dabs::wideDivideBy(x, d) != x * 65535u / d) ++wrong;
            if (x > 0 && dabs::wideDivideBy(x - 1, d) != (x - 1) * 65535u / d) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
