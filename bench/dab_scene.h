// The dab scenes of the benchmarks, shared by bench_dabs and the peers
// program so that both paint exactly the same dabs: a 1024 x 1024 canvas
// (brush maximum 256) and one brush family per kind.
#pragma once

#include <morvane/morvane.h>

#include <cmath>
#include <cstdint>

#include "brush/mix_modes.h"
#include "engine/engine_state.h"

namespace mrv::bench {

constexpr int32_t kCanvas = 1024;
constexpr int32_t kBrushMax = 256;

enum class Kind { Hard, HardPaintLayer, Soft, Grit, PickUp, Rotate, SoftLight, RotatePickUp, Erase, ColourVary };

// A round shape of the given size: full inside, and with a soft rim a linear
// ramp over the outer half of the radius.
inline void makeRoundShape(int32_t size, bool soft) {
    BrushState& b = engine().brush;
    const double r = size * 0.5;
    const int32_t c = size / 2;
    for (int32_t y = 0; y < kBrushMax; ++y) {
        for (int32_t x = 0; x < kBrushMax; ++x) {
            uint16_t v = 0;
            if (y < size && x < size) {
                const double d = std::sqrt(double((x - c) * (x - c) + (y - c) * (y - c)));
                if (d <= r) v = soft ? static_cast<uint16_t>(std::fmin(65535.0, 65535.0 * (r - d) / (r * 0.5))) : 65535;
            }
            b.brushShape[y * kBrushMax + x] = v;
        }
    }
}

inline void setUpDabScene(Kind kind, int32_t size) {
    MRV_SetRandomSeed(7);
    MRV_CreateImage(nullptr, kCanvas, kCanvas, kBrushMax, 0);
    MRV_CreateLayer(1, kCanvas, kCanvas);
    MRV_CreateLayer(2, kCanvas, kCanvas);
    MRV_SetLayer(2);
    BrushState& b = engine().brush;
    // The brush state outlives the canvas, so every option a kind may turn
    // on is turned off first: each kind measures its own brush, whatever
    // ran before it in the same process.
    b.rotateMode = 0;
    b.gritCellSize = 0;
    b.blendStrength = b.blendInverse = b.blendRemix = 0;
    b.colorVary = b.pixelColorVary = b.pixelLumVary = 0;
    b.solidBrushMode = b.imageBrushMode = b.alphaLevel = 0;
    b.lockBlob = b.lockColor = b.lockAlpha = 0;
    b.primaryColorStrength = b.primaryInverse = 0;
    b.tempDisableBlend = b.maskMakerOn = b.eraseModeOn = 0;
    b.brushSize = b.dabSize = size;
    for (int32_t i = 0; i < size; ++i) b.dabScaleTable[i] = i;
    b.alphaPercent = 100;
    b.alphaScale = 128;
    b.mixMode = kMixNormal;
    b.mixAmount = 256;
    b.mixInverse = 0;
    b.densityLimit = 255;
    makeRoundShape(size, kind == Kind::Soft || kind == Kind::Erase || kind == Kind::ColourVary);

    switch (kind) {
        case Kind::HardPaintLayer:
            MRV_CreatePaintLayer(100, "Normal");
            break;
        case Kind::Grit:
            // A paper-like grain: grey values from a smooth pattern with noise.
            for (int32_t t = 0; t < kGritTextureCount; ++t) {
                uint8_t* tex = b.gritTextures[t];
                const int32_t side = kBrushMax + kGritMargin;
                for (int32_t i = 0; i < side * side; ++i)
                    tex[i] = static_cast<uint8_t>((i * 2654435761u >> 24) & 0xFF);
            }
            b.gritCellSize = 4;
            b.gritInterval = 8;
            b.gritCountdown = 8;
            b.gritCursor = b.gritTextures[19];
            b.densityLimit = 160;
            break;
        case Kind::RotatePickUp:
            // A smudge brush with an angled shape: the rotation of Rotate,
            // then the pick-up of PickUp.
            b.rotateMode = 1;
            b.rotateSin = std::sin(30 * (1 / 180.0) * 3.14159);
            b.rotateCos = std::cos(30 * (1 / 180.0) * 3.14159);
            [[fallthrough]];
        case Kind::PickUp:
            b.blendStrength = 128;
            b.blendInverse = 128;
            b.blendRemix = 1;
            for (int32_t i = 0; i < kBrushMax * kBrushMax; ++i) {
                uint16_t* p = b.blendBuffer.pixels + i * 4;
                p[0] = 0x4000;
                p[1] = 0x8000;
                p[2] = 0xC000;
                p[3] = 0xFFFF;
            }
            break;
        case Kind::Rotate:
            b.rotateMode = 1;
            b.rotateSin = std::sin(30 * (1 / 180.0) * 3.14159);
            b.rotateCos = std::cos(30 * (1 / 180.0) * 3.14159);
            break;
        case Kind::SoftLight:
            b.mixMode = kMixSoftLight;
            b.mixAmount = 200;
            b.mixInverse = 56;
            break;
        case Kind::ColourVary:
            // A soft brush whose colour varies from pixel to pixel (the
            // export also makes the bytes the variation draws from).
            MRV_SetPixColorVary(40);
            break;
        case Kind::Erase: {
            // A soft eraser over a layer painted opaque, so that every dab
            // thins real paint (paintDab turns the eraser on for each dab).
            LayerSlot& t = engine().core.layers[2];
            for (int32_t y = 0; y < t.height; ++y) {
                uint16_t* row = t.pixels + static_cast<int64_t>(y) * t.stride;
                for (int32_t x = 0; x < t.width; ++x) {
                    row[4 * x] = 0x6000;
                    row[4 * x + 1] = 0x9000;
                    row[4 * x + 2] = 0x3000;
                    row[4 * x + 3] = 0xFFFF;
                }
            }
            break;
        }
        default:
            break;
    }
}

// The walk of dab i: a step of a quarter of the size, wrapping over the canvas.
inline void dabPosition(int32_t i, int32_t size, int32_t& x, int32_t& y) {
    const int32_t step = size / 4 + 1;
    x = 128 + (i * step) % (kCanvas - 256);
    y = 128 + ((i * step) / (kCanvas - 256) * 37) % (kCanvas - 256);
}

// Dab i of a run: the colour drifts a little so no dab repeats the last.
inline void paintDab(Kind kind, int32_t i, int32_t size) {
    int32_t x, y;
    dabPosition(i, size, x, y);
    if (kind == Kind::Erase) engine().brush.eraseModeOn = 1;
    MRV_DrawDabGrit(x, y, 0xC000 + (i & 0xFF), 0x4000, 0x2000);
    if (kind == Kind::Grit) --engine().brush.gritCountdown;
}

}  // namespace mrv::bench
