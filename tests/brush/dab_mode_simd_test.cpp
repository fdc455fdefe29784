// The mode-family dabs (mix modes 34..48, the bank and level modes, 295 and
// 340) at every vector level this processor has, against the plain level
// and against a per-pixel reference built on modeColour(). The scenes mix
// opaque, translucent and transparent targets with the edge values 0, 1,
// 65534 and 65535, coverage from 1 to full, rows whose length leaves a
// partial block of lanes, dabs clipped by the canvas edges, pick-up with
// remix, erasing, the locks and the per-pixel variations.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "brush/dab_mode_rows.h"
#include "brush/mix_modes.h"
#include "compositing/simd_isa.h"
#include "core/memory.h"
#include "core/random.h"
#include "engine/engine_state.h"

#include "brush_canvas.h"

using namespace mrv;

namespace {

// A 41-pixel dab row: two blocks of 16 and a tail of 9 (or five of 8 and
// one); rows of up to 32 pixels take the 8-lane copy, so the dabs below
// leave rows on both sides of that limit.
constexpr int32_t kW = 47, kH = 9;
constexpr int32_t kBm = 64;
constexpr int32_t kDab = 41;

const int32_t kModes[] = {34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 249, 250,
                          251, 252, 253, 254, 255, 256, 257, 258, 259, 260, 261, 262, 295, 340};

BrushState& brush() { return engine().brush; }

uint32_t hashOf(uint32_t a, uint32_t b) {
    uint32_t h = a * 2654435761u ^ (b + 0x9E3779B9u) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h;
}

// A channel value that is often one of the edge values.
uint16_t channelValue(uint32_t h) {
    switch (h % 8) {
        case 0: return 0;
        case 1: return 1;
        case 2: return 65534;
        case 3: return 65535;
        case 4: return 32767;
        default: return static_cast<uint16_t>(h >> 12);
    }
}

// An alpha that is opaque, transparent or translucent in about equal parts.
uint16_t alphaValue(uint32_t h) {
    switch (h % 6) {
        case 0: case 1: return 65535;
        case 2: return 0;
        case 3: return 1;
        case 4: return 65534;
        default: return static_cast<uint16_t>(h >> 12);
    }
}

struct Options {
    const char* name;
    bool pickup = false;
    bool remix = false;
    bool imageBrush = false;
    int32_t primary = 0;  // primaryColorStrength with pick-up
    bool erase = false;
    bool lockBlob = false;
    bool lockColor = false;
    int32_t alphaLevel = 0;
    int32_t alphaPercent = 100;
    bool vary = false;  // per-pixel colour and lightness variation
    bool mask = false;
    bool paintLayer = false;
    bool rotate = false;
    bool solid = false;
    int32_t mixAmount = 200;
};

const Options kOptions[] = {
    {"plain"},
    {"full_mix", false, false, false, 0, false, false, false, 0, 100, false, false, false, false, false, 256},
    {"no_mix", false, false, false, 0, false, false, false, 0, 100, false, false, false, false, false, 0},
    {"pickup_remix", true, true, false, 0},
    {"pickup_primary_image", true, true, true, 90},
    {"pickup_no_remix", true, false},
    {"erase_blob", false, false, false, 0, true, true},
    {"erase", false, false, false, 0, true, false},
    {"locks_level", false, false, false, 0, false, true, true, 40000},
    {"blob_write", false, false, false, 0, false, true, false, 0, 60},
    {"vary_opacity", false, false, false, 0, false, false, false, 0, 45, true},
    {"mask_paint_layer", false, false, false, 0, false, false, false, 0, 100, false, true, true},
    {"solid_mask", false, false, false, 0, false, false, false, 0, 100, false, true, false, false, true},
    {"rotate_pickup", true, true, false, 0, false, false, false, 0, 100, false, false, false, true},
    {"rotate_vary", false, false, false, 0, false, false, false, 0, 100, true, false, false, true},
    {"out_of_range_mix", false, false, false, 0, false, false, false, 0, 100, false, false, false, false, false, 300},
};

std::vector<uint8_t> gColourBytes(1000), gLumBytes(1000);

// The canvas, the target layer, the shape and the BlendBuffer of one scene.
void buildScene(const Options& o, int32_t mode, uint32_t seed) {
    ASSERT_TRUE(freshBrushCanvas(kW, kH, kBm));
    for (int32_t n = 0; n < 3; ++n) MRV_SetLayerOptions(n, 1, 0, 100, "Normal");
    MRV_SetLayer(2);
    if (o.paintLayer) MRV_CreatePaintLayer(100, "Normal");
    LayerSlot& target = o.paintLayer ? engine().core.paintLayer : engine().core.layers[2];
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            uint16_t* p = target.pixels + y * target.stride + x * 4;
            for (int q = 0; q < 3; ++q) p[q] = channelValue(hashOf(seed + q, y * kW + x));
            p[3] = alphaValue(hashOf(seed + 7, y * kW + x));
        }

    BrushState& b = brush();
    b.colorVary = 0;
    b.rotateMode = o.rotate ? 1 : 0;
    b.rotateSin = 0.5f;
    b.rotateCos = 0.8660254f;
    b.solidBrushMode = o.solid ? 1 : 0;
    b.imageBrushMode = o.imageBrush ? 1 : 0;
    b.alphaLevel = o.alphaLevel;
    b.lockBlob = o.lockBlob;
    b.lockColor = o.lockColor;
    b.lockAlpha = 0;
    b.blendStrength = o.pickup ? 100 : 0;
    b.blendInverse = 156;
    b.blendRemix = o.remix ? 1 : 0;
    b.primaryColorStrength = o.primary;
    b.primaryInverse = 256 - o.primary;
    b.tempDisableBlend = b.maskMakerOn = b.eraseModeOn = 0;
    b.gritCellSize = 0;
    b.alphaPercent = o.alphaPercent;
    b.alphaScale = o.alphaPercent * 128 / 100;
    b.mixMode = mode;
    b.mixAmount = o.mixAmount;
    b.mixInverse = 256 - o.mixAmount;
    b.mixShift = static_cast<int32_t>(seed % 3) == 0 ? -16 : static_cast<int32_t>(seed % 9);
    b.densityLimit = 255;
    for (int k = 0; k < 4; ++k)
        for (int q = 0; q < 4; ++q) b.colorBanks[k][q] = channelValue(hashOf(seed + 40 + k, q));
    if (o.vary) {
        for (size_t i = 0; i < gColourBytes.size(); ++i) {
            gColourBytes[i] = static_cast<uint8_t>(hashOf(seed + 50, i));
            gLumBytes[i] = static_cast<uint8_t>(hashOf(seed + 51, i));
        }
        b.pixelColorVary = 37;
        b.pixelLumVary = 90;
        lendVariationBytes(b.pixelColorBytes, gColourBytes.data(), 256, static_cast<int32_t>(gColourBytes.size()));
        lendVariationBytes(b.pixelLumBytes, gLumBytes.data(), 256, static_cast<int32_t>(gLumBytes.size()));
    } else {
        b.pixelColorVary = b.pixelLumVary = 0;
        freeRandArrayByte(b.pixelColorBytes);
        freeRandArrayByte(b.pixelLumBytes);
    }

    b.brushSize = b.dabSize = kDab;
    for (int32_t i = 0; i < kDab; ++i) b.dabScaleTable[i] = i;
    for (int32_t r = 0; r < kBm; ++r)
        for (int32_t c = 0; c < kBm; ++c) {
            const uint32_t h = hashOf(seed + 60, r * kBm + c);
            uint16_t v = 0;
            if (r < kDab && c < kDab) v = h % 5 == 0 ? 65535 : h % 5 == 1 ? 1 : h % 5 == 2 ? 65534 : static_cast<uint16_t>(h >> 16);
            if (h % 23 == 0) v = 0;
            b.brushShape[r * kBm + c] = v;
        }
    uint16_t* bb = b.blendBuffer.pixels;
    for (int32_t i = 0; i < kBm * kBm; ++i) {
        for (int q = 0; q < 3; ++q) bb[i * 4 + q] = channelValue(hashOf(seed + 70 + q, i));
        bb[i * 4 + 3] = alphaValue(hashOf(seed + 74, i));
    }
    if (o.mask) {
        engine().selection.maskEnabled = 1;
        for (int32_t i = 0; i < kW * kH; ++i) {
            const uint32_t h = hashOf(seed + 80, i);
            engine().selection.maskPlane[i] = h % 3 == 0 ? 65535 : h % 3 == 1 ? 0 : static_cast<uint16_t>(h >> 16);
        }
    }
}

// Paints dabs in the middle and clipped by each edge; returns the target,
// the BlendBuffer and the random state.
std::vector<uint32_t> paintScene(const Options& o, int32_t mode, uint32_t seed, SimdLevel level) {
    setActiveSimdLevel(level);
    buildScene(o, mode, seed);
    MRV_SetRandomSeed(static_cast<int32_t>(seed));
    // Visible rows of 41, 24, 23, 41, 37 and 35 pixels, then 4, 1 and 6:
    // whole blocks and tails that end in either half of a block, at both
    // widths of the vector copies.
    const int32_t centres[][2] = {{24, 4}, {3, 2}, {44, 7}, {25, 0}, {30, 8}, {14, 5}, {-17, 4}, {66, 5}, {-15, 3}};
    int32_t k = 0;
    for (const auto& c : centres) {
        if (o.erase) brush().eraseModeOn = 1;
        MRV_DrawDabGrit(c[0], c[1], 0x100 * static_cast<int32_t>(hashOf(seed, k) & 0xFF),
                        0x100 * static_cast<int32_t>(hashOf(seed, k + 1) & 0xFF), k == 1 ? 0xFFFF : 0x8000 + k);
        ++k;
    }
    setActiveSimdLevel(supportedSimdLevel());
    if (o.vary) {
        takeBackVariationBytes(brush().pixelColorBytes);
        takeBackVariationBytes(brush().pixelLumBytes);
    }
    LayerSlot& target = o.paintLayer ? engine().core.paintLayer : engine().core.layers[2];
    std::vector<uint32_t> out(target.pixels, target.pixels + static_cast<size_t>(kH) * target.stride);
    out.insert(out.end(), brush().blendBuffer.pixels, brush().blendBuffer.pixels + kBm * kBm * 4);
    out.push_back(randomState());
    return out;
}

std::vector<SimdLevel> wideLevels() {
    std::vector<SimdLevel> levels;
    if (supportedSimdLevel() >= SimdLevel::Avx2) levels.push_back(SimdLevel::Avx2);
    if (supportedSimdLevel() >= SimdLevel::Avx512) levels.push_back(SimdLevel::Avx512);
    return levels;
}

class ModeLevels : public ::testing::TestWithParam<Options> {};

TEST_P(ModeLevels, EveryLevelPaintsThePlainBytes) {
    const Options& o = GetParam();
    for (int32_t mode : kModes) {
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            const std::vector<uint32_t> plain = paintScene(o, mode, seed, SimdLevel::Plain);
            for (SimdLevel level : wideLevels()) {
                const std::vector<uint32_t> wide = paintScene(o, mode, seed, level);
                ASSERT_EQ(plain, wide) << "mode " << mode << " seed " << seed << " level " << static_cast<int>(level);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Options, ModeLevels, ::testing::ValuesIn(kOptions),
                         [](const ::testing::TestParamInfo<Options>& i) { return std::string(i.param.name); });

// The layer dab without pick-up, variation or locks, worked pixel by pixel
// from modeColour(): the adjusted target, the mode colour, the coverage
// mix. Every level must give these bytes.
TEST(ModeReference, EveryLevelMatchesThePerPixelModeColour) {
    const Options o{"reference"};
    for (int32_t mode : kModes) {
        if (mode == 253 || mode == 254) continue;  // their draws are covered by the level comparison
        const uint32_t seed = 11;
        buildScene(o, mode, seed);
        const BrushState& b = brush();
        const MixParams mp{b.mixMode, b.mixAmount, b.mixInverse, b.mixShift, b.colorBanks};
        const int32_t colour[4] = {0xA300, 0x1200, 0xFF00, 65535};
        std::vector<uint16_t> expected(engine().core.layers[2].pixels,
                                       engine().core.layers[2].pixels + kH * engine().core.layers[2].stride);
        // Centre (24, 4): canvas columns 4..44 from shape columns 0..40, rows
        // 0..8 from shape rows 16..24.
        const int32_t x0 = 24 - kDab / 2, y0 = 4 - kDab / 2;
        const int32_t stride = engine().core.layers[2].stride;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = x0; x < x0 + kDab && x < kW; ++x) {
                const uint32_t v = b.brushShape[(y - y0) * kBm + (x - x0)];
                if (v == 0) continue;
                uint16_t* p = &expected[y * stride + x * 4];
                const int32_t da = p[3];
                int32_t dp[3] = {p[0], p[1], p[2]};
                if (da == 0) {
                    for (int q = 0; q < 3; ++q) dp[q] = colour[q];
                } else if (da < 65535) {
                    int64_t k = ((static_cast<int64_t>(65535 - da) * v) >> 16) * 3;
                    if (k > 65535) k = 65535;
                    for (int q = 0; q < 3; ++q)
                        dp[q] = static_cast<int32_t>((((k * colour[q]) >> 8) + (((65535 - k) * p[q]) >> 8)) >> 8);
                }
                const ModeColour mc = modeColour(mp, colour, dp, da);
                if (mc.greyTarget) dp[0] = dp[1] = dp[2] = 32767;
                for (int q = 0; q < 3; ++q) {
                    int64_t n = mc.o[q];
                    if (v < 65535) n = std::min<int64_t>(((((v * int64_t{mc.o[q]}) >> 8) + (((65536 - v) * int64_t{dp[q]}) >> 8)) >> 8) + 1, 65535);
                    p[q] = static_cast<uint16_t>(n);
                }
                int64_t na = mc.alpha;
                if (v < 65535) na = std::min<int64_t>((((v * int64_t{mc.alpha}) >> 8) + (((65536 - v) * int64_t{da}) >> 8)) >> 8, 65535);
                p[3] = static_cast<uint16_t>(na);
            }
        std::vector<SimdLevel> levels = wideLevels();
        levels.insert(levels.begin(), SimdLevel::Plain);
        for (SimdLevel level : levels) {
            buildScene(o, mode, seed);
            setActiveSimdLevel(level);
            MRV_DrawDabGrit(24, 4, colour[0], colour[1], colour[2]);
            setActiveSimdLevel(supportedSimdLevel());
            const LayerSlot& s = engine().core.layers[2];
            const std::vector<uint16_t> got(s.pixels, s.pixels + kH * s.stride);
            ASSERT_EQ(got, expected) << "mode " << mode << " level " << static_cast<int>(level);
        }
    }
}

// A 256 x 256 canvas whose current layer is opaque and whose red, green and
// blue run through every 16-bit value in different orders, under a dab of
// full coverage that covers it all; with pick-up the BlendBuffer runs
// through every value too.
constexpr int32_t kRampSide = 256;

void buildRampScene(int32_t mode, bool pickup, int32_t mixAmount = 256) {
    ASSERT_TRUE(freshBrushCanvas(kRampSide, kRampSide, kRampSide));
    MRV_SetLayer(2);
    LayerSlot& s = engine().core.layers[2];
    for (int32_t i = 0; i < kRampSide * kRampSide; ++i) {
        uint16_t* p = s.pixels + i * 4;
        p[0] = static_cast<uint16_t>(i);
        p[1] = static_cast<uint16_t>(65535 - i);
        p[2] = static_cast<uint16_t>(i * 40503u);  // odd multiplier: a permutation of 0..65535
        p[3] = 65535;
    }
    BrushState& b = brush();
    b.brushSize = b.dabSize = kRampSide;
    for (int32_t i = 0; i < kRampSide; ++i) b.dabScaleTable[i] = i;
    std::fill(b.brushShape, b.brushShape + kRampSide * kRampSide, uint16_t{65535});
    b.rotateMode = b.solidBrushMode = b.imageBrushMode = b.alphaLevel = 0;
    b.lockBlob = b.lockColor = b.lockAlpha = 0;
    b.colorVary = b.pixelColorVary = b.pixelLumVary = 0;
    b.primaryColorStrength = 0;
    b.tempDisableBlend = b.maskMakerOn = b.eraseModeOn = 0;
    b.gritCellSize = 0;
    b.alphaPercent = 100;
    b.alphaScale = 128;
    b.mixMode = mode;
    b.mixAmount = mixAmount;
    b.mixInverse = 256 - mixAmount;
    b.densityLimit = 255;
    b.blendStrength = pickup ? 128 : 0;
    b.blendInverse = 128;
    b.blendRemix = 1;
    for (int32_t i = 0; i < kRampSide * kRampSide; ++i) {
        uint16_t* p = b.blendBuffer.pixels + i * 4;
        p[0] = static_cast<uint16_t>(i * 40503u);
        p[1] = static_cast<uint16_t>(i);
        p[2] = static_cast<uint16_t>(65535 - i);
        p[3] = 65535;
    }
}

// The layer and the BlendBuffer after one dab of colour (r, g, b) centred
// at (x, y) on a fresh ramp scene, painted at the given level.
std::vector<uint16_t> paintRamp(int32_t mode, bool pickup, int32_t r, int32_t g, int32_t b, SimdLevel level,
                                int32_t mixAmount = 256, int32_t x = kRampSide / 2, int32_t y = kRampSide / 2) {
    buildRampScene(mode, pickup, mixAmount);
    setActiveSimdLevel(level);
    MRV_DrawDabGrit(x, y, r, g, b);
    setActiveSimdLevel(supportedSimdLevel());
    const LayerSlot& s = engine().core.layers[2];
    std::vector<uint16_t> out(s.pixels, s.pixels + kRampSide * s.stride);
    out.insert(out.end(), brush().blendBuffer.pixels, brush().blendBuffer.pixels + kRampSide * kRampSide * 4);
    return out;
}

// The floating-point and dividing modes over every 16-bit target value and,
// with pick-up, every 16-bit brush value. Catches any lane whose quotient or
// square root differs from the plain double arithmetic.
TEST(ModeExhaustive, EverySixteenBitValueAtEveryLevel) {
    if (wideLevels().empty()) GTEST_SKIP() << "no vector level on this processor";
    for (int32_t mode : {42, 43, 44, 45, 46}) {
        for (bool pickup : {false, true}) {
            for (int32_t r : {0x0000, 0x4000, 0x7F00, 0x8000, 0xC000, 0xFF00}) {
                if (pickup && r != 0) continue;  // the picked-up colour does not depend on r
                const std::vector<uint16_t> plain = paintRamp(mode, pickup, r, 0xFFFF - r, 0x8000, SimdLevel::Plain);
                for (SimdLevel level : wideLevels())
                    ASSERT_EQ(plain, paintRamp(mode, pickup, r, 0xFFFF - r, 0x8000, level))
                        << "mode " << mode << " pickup " << pickup << " red " << r << " level " << static_cast<int>(level);
            }
        }
    }
}

// "Soft Light" with one brush colour remembers each mode colour it computes,
// per brush channel value and mix weights, across dabs and canvases, once
// the channel value comes back in a second dab. A sequence of dabs on fresh
// ramp canvases, each with every target value in every channel and each
// painted twice at every level, must give the plain bytes whether there is
// no memo yet, the memo is empty (every lane computed), full from an
// earlier dab at the same or the other level (every lane looked up), partly
// filled (blocks that mix both), holding entries of colours it has since
// been handed away from (six memos, more colours and weights than that), or
// shared by channels of equal value.
TEST(SoftLightMemo, EveryDabOfASequenceGivesThePlainBytes) {
    if (wideLevels().empty()) GTEST_SKIP() << "no vector level on this processor";
    dabs::clearSoftLightMemos();
    struct Dab {
        int32_t r, g, b, mixAmount, x, y;
    };
    constexpr int32_t c = kRampSide / 2;
    const Dab sequence[] = {
        {0xC000, 0x4000, 0x2000, 200, c, c},   // empty memos
        {0xC000, 0x4000, 0x2000, 200, c, c},   // all found
        {0xC000, 0x4000, 0x2000, 256, c, c},   // same colour, other weights
        {0x8000, 0x8000, 0x8000, 200, 0, 0},   // one memo for three channels; a quarter of the values
        {0x8000, 0x8000, 0x8000, 200, c, c},   // blocks partly found
        {0x7F00, 0x0100, 0xFF00, 200, c, c},   // the 0.5 edge and both ends
        {0x1000, 0x2000, 0x3000, 128, c, c},
        {0x4000, 0x5000, 0x6000, 128, c, c},   // by now the first colour's memos went to others
        {0xC000, 0x4000, 0x2000, 200, c, c},   // taken over again: the stale entries must not count
        {0x1000, 0x2000, 0x3000, 128, c, c},
    };
    const std::vector<SimdLevel> levels = wideLevels();
    int32_t k = 0;
    for (const Dab& d : sequence) {
        const std::vector<uint16_t> plain = paintRamp(42, false, d.r, d.g, d.b, SimdLevel::Plain, d.mixAmount, d.x, d.y);
        // Alternate the level that meets the memo first.
        for (size_t n = 0; n < 2 * levels.size(); ++n) {
            const SimdLevel level = levels[(k + n) % levels.size()];
            ASSERT_EQ(plain, paintRamp(42, false, d.r, d.g, d.b, level, d.mixAmount, d.x, d.y))
                << "dab " << k << " level " << static_cast<int>(level);
        }
        ++k;
    }
}

// When the stamps of a memo run out it starts them again, and the entries
// written under the first stamps must not pass for new ones.
TEST(SoftLightMemo, StampsStartingOverForgetOldEntries) {
    if (wideLevels().empty()) GTEST_SKIP() << "no vector level on this processor";
    const SimdLevel level = wideLevels().back();
    auto paintGreys = [&](int32_t first) {
        for (int32_t k = 0; k < 6; ++k) {
            const int32_t grey = first + 0x2000 * k;
            const std::vector<uint16_t> plain = paintRamp(42, false, grey, grey, grey, SimdLevel::Plain, 200);
            // The second dab of the grey takes a memo and fills it.
            for (int n = 0; n < 2; ++n)
                ASSERT_EQ(plain, paintRamp(42, false, grey, grey, grey, level, 200))
                    << "grey " << std::hex << grey << " dab " << n;
        }
    };
    dabs::clearSoftLightMemos();
    paintGreys(0x1000);  // six greys fill the six memos under their first stamp
    dabs::ageSoftLightMemos();
    paintGreys(0x2000);  // six other greys take them over and start the stamps again
}

// Without memory for the memos the dab computes every lane, and paints the
// same bytes; the memos come once memory is there again.
TEST(SoftLightMemo, RefusedMemoryStillPaintsThePlainBytes) {
    if (wideLevels().empty()) GTEST_SKIP() << "no vector level on this processor";
    const std::vector<uint16_t> plain = paintRamp(42, false, 0xC000, 0x4000, 0x2000, SimdLevel::Plain, 200);
    buildRampScene(42, false, 200);
    dabs::clearSoftLightMemos();
    gAllocFaults.calls = 0;
    gAllocFaults.refused = 0;
    gAllocFaults.failAfter = true;
    gAllocFaults.failAt = 1;
    setActiveSimdLevel(wideLevels().back());
    MRV_DrawDabGrit(kRampSide / 2, kRampSide / 2, 0xC000, 0x4000, 0x2000);
    setActiveSimdLevel(supportedSimdLevel());
    gAllocFaults.failAt = 0;
    gAllocFaults.failAfter = false;
    EXPECT_EQ(gAllocFaults.refused, 1u);  // the memos, and nothing else the dab needs
    const LayerSlot& s = engine().core.layers[2];
    std::vector<uint16_t> got(s.pixels, s.pixels + kRampSide * s.stride);
    got.insert(got.end(), brush().blendBuffer.pixels, brush().blendBuffer.pixels + kRampSide * kRampSide * 4);
    EXPECT_EQ(plain, got);
    for (int n = 0; n < 2; ++n)  // allocated, then taken and filled
        ASSERT_EQ(plain, paintRamp(42, false, 0xC000, 0x4000, 0x2000, wideLevels().back(), 200)) << n;
}

// Colours that change from dab to dab (per-dab variation) still meet memos
// that earlier dabs of the stroke filled or left, and later dabs land on the
// flat paint of earlier ones, where every lane of a block holds the same
// target value; painted as one stroke on one canvas, every level gives the
// plain stroke.
TEST(SoftLightMemo, StrokeWithVaryingColourGivesThePlainBytes) {
    if (wideLevels().empty()) GTEST_SKIP() << "no vector level on this processor";
    auto stroke = [](SimdLevel level) {
        buildRampScene(42, false, 180);
        brush().dabSize = brush().brushSize = 64;
        brush().colorVary = 12;
        MRV_SetRandomSeed(5);
        setActiveSimdLevel(level);
        for (int32_t i = 0; i < 40; ++i)
            MRV_DrawDabGrit(20 + 5 * i, 30 + 4 * i, i % 3 == 0 ? 0x9000 : 0x3000, 0x6000 + 0x100 * i, 0xA000);
        setActiveSimdLevel(supportedSimdLevel());
        const LayerSlot& s = engine().core.layers[2];
        return std::vector<uint16_t>(s.pixels, s.pixels + kRampSide * s.stride);
    };
    const std::vector<uint16_t> plain = stroke(SimdLevel::Plain);
    for (SimdLevel level : wideLevels()) {
        dabs::clearSoftLightMemos();
        ASSERT_EQ(plain, stroke(level)) << "level " << static_cast<int>(level);
        ASSERT_EQ(plain, stroke(level)) << "memos filled, level " << static_cast<int>(level);
    }
}

// The AVX-512 "Soft Light" takes d / 65535.0 as the product with the
// rounded reciprocal, corrected once by a fused multiply-add. The shortcut
// is sound only because the corrected product equals the quotient for every
// 16-bit d (the bare product misses some of them).
TEST(ModeExhaustive, CorrectedReciprocalEqualsTheQuotientForEverySixteenBitValue) {
    const volatile double divisor = 65535.0;  // keeps the quotient a real division
    const double r = 1.0 / 65535.0;
    int32_t bareMisses = 0;
    for (int32_t d = 0; d < 65536; ++d) {
        const double x = d;
        const double q = x * r;
        const double corrected = std::fma(std::fma(-q, 65535.0, x), r, q);
        ASSERT_EQ(corrected, x / divisor) << d;
        if (q != x / divisor) ++bareMisses;
    }
    EXPECT_GT(bareMisses, 0);  // the correction is not redundant
}

// The vector copies cover the layer-style modes, posterize and the grey
// alpha mode; the random modes keep to the plain loop and its draw order.
TEST(ModeLevels, RandomModesStayPlain) {
    if (wideLevels().empty()) GTEST_SKIP() << "no vector level on this processor";
    EXPECT_TRUE(dabs::modeHasWideRows(42));
    EXPECT_TRUE(dabs::modeHasWideRows(kMixPosterize));
    EXPECT_FALSE(dabs::modeHasWideRows(253));
    EXPECT_FALSE(dabs::modeHasWideRows(254));
}

}  // namespace
