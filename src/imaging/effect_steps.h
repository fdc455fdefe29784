// The steps every catalogue effect is built from, on the working buffers at
// canvas size: Refresh (the layer into the source), the RGB24 pair,
// Premultiply and Unpremultiply, Load and Load24 (weighted by the selection
// and the paper texture), Blend (through the blend kernel), Filter (a
// built-in filter by name) and the saturation factor S(x). Effect families
// (composites, adjustments, library and script effects) call only these and
// the platform, so each effect reads as its list of steps.
#pragma once

#include <cstdint>

#include "core/core_types.h"

namespace mrv::effects {

// Blend modes the effects use (numbers of the layer table's names).
constexpr int32_t kModeNormal = 0;
constexpr int32_t kModeOverlay = 8;
constexpr int32_t kModeSoftLight = 10;
constexpr int32_t kModeDodge = 11;
constexpr int32_t kModeSubtract = 16;
constexpr int32_t kModeTexturize = 17;
constexpr int32_t kModeTexturize2 = 18;
constexpr int32_t kFullOpacity = 255;
constexpr int32_t kAllChannels = 15;

// The picture an effect works on: canvas size, the two 32-bit working
// buffers and the current layer. valid is false when either buffer is absent
// or the current layer holds no pixels; the entry then runs nothing.
struct Workspace {
    int32_t width;
    int32_t height;
    uint8_t* source;
    uint8_t* destination;
    LayerSlot* layer;
    bool valid;
};
Workspace workspace();

int64_t pixelCount(const Workspace& w);
int32_t rowBytes(const Workspace& w);  // W x 4

// Refresh: the source becomes the current layer as RGBA32 (also "read the
// layer into the source").
void refresh(const Workspace& w);
void premultiply(const Workspace& w, uint8_t* buffer);
void unpremultiply(const Workspace& w, uint8_t* buffer);
// Load: buffer replaces the layer's pixels, weighted by the selection and the
// TextureMap (only the part inside both the canvas and the layer).
void load(const Workspace& w, const uint8_t* buffer);
// Load24: colour only from an RGB24 buffer, alpha untouched, weighted alike.
void load24(const Workspace& w, const uint8_t* buffer);
// Blend: the buffer's alpha weighted by the selection and texture (in place),
// then blended onto the layer with mode and opacity, keeping the layer's
// alpha when it is alpha-locked.
void blend(const Workspace& w, uint8_t* buffer, int32_t mode, int32_t opacity);
// Like blend, without weighting the buffer first (the caller already did).
void blendUnweighted(const Workspace& w, const uint8_t* buffer, int32_t mode, int32_t opacity);

// The RGB24 pair: the 24-bit source filled from the current layer and, when
// withTarget, a 24-bit destination. False (nothing kept) when memory is
// refused. releaseRgb24Pair frees both; the entry also frees them after
// every call.
bool allocRgb24Pair(const Workspace& w, bool withTarget);
uint8_t* rgb24Source();
uint8_t* rgb24Destination();
void releaseRgb24Pair();

// S(x): saturation factor for a percent x: x > 50 gives (x - 50) * 0.02 * 2 + 1,
// otherwise x * 0.02 * 3 - 2 (so -2 at 0, 1 at 50, 2 at 100).
double saturationFactor(double x);

}  // namespace mrv::effects
