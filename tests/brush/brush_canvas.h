// The fresh canvas the dab tests paint on, and the plain tool they start
// from. The engine is process-wide, so a PaintLayer or TextureMap left by an
// earlier test is dropped first, and the tool, which outlives canvases, is
// put back to a plain brush.
#pragma once

#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <cstdint>

#include "core/random.h"
#include "engine/engine_state.h"

// Every option a case may turn on turned off: no variation, modes, locks,
// pick-up, one-dab flags or grit, full opacity. Size, shape, mix and density
// are the caller's.
inline void plainBrush(mrv::BrushState& b) {
    b.colorVary = b.pixelColorVary = b.pixelLumVary = 0;
    b.rotateMode = b.solidBrushMode = b.imageBrushMode = b.alphaLevel = 0;
    b.lockBlob = b.lockColor = b.lockAlpha = 0;
    b.blendStrength = b.blendInverse = b.primaryColorStrength = b.primaryInverse = 0;
    b.blendRemix = b.tempDisableBlend = b.maskMakerOn = b.eraseModeOn = 0;
    b.gritCellSize = 0;
    b.mixShift = 0;
    b.alphaPercent = 100;
    b.alphaScale = 128;
}

// Test-owned bytes lent to one of the brush's variation arrays. The arrays
// outlive canvases, so one the engine made for an earlier test is freed
// rather than overwritten (which would leak it). A loan is taken back before
// anything may remake the array: the engine would free bytes it does not own.
inline void lendVariationBytes(mrv::RandArrayByte& field, uint8_t* bytes, int32_t modulus, int32_t length) {
    mrv::freeRandArrayByte(field);
    field = mrv::RandArrayByte{bytes, modulus, 0, length};
}
inline void takeBackVariationBytes(mrv::RandArrayByte& field) { field = mrv::RandArrayByte{}; }

// A w x h canvas whose brush buffers hold bm x bm, with layers 1 and 2 made
// and neither made current yet; false (with a test failure) when a layer
// could not be made.
inline bool freshBrushCanvas(int32_t w, int32_t h, int32_t bm) {
    MRV_DeletePaintLayer();
    MRV_DeleteTexture();
    MRV_CreateImage(nullptr, w, h, bm, 0);
    const bool made = MRV_CreateLayer(1, w, h) == 1 && MRV_CreateLayer(2, w, h) == 1;
    EXPECT_TRUE(made) << "layers of " << w << " x " << h;
    return made;
}
