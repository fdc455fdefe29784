// The fresh canvas the dab tests paint on. The engine is process-wide, so a
// PaintLayer or TextureMap left by an earlier test is dropped first.
#pragma once

#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <cstdint>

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
