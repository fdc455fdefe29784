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

// Filter: the built-in filter `name` on the working buffers. inPlace 0 first
// copies the source into the destination. Unlisted sliders, style and flags
// are 0; filterAll passes the call's own sliders, style 1 and flags.
void filter(const char* name, int32_t inPlace, int32_t s1 = 0, int32_t s2 = 0, int32_t style = 0);
struct FilterArgs {
    int32_t slider[6];
    int32_t style;
    int32_t flag[6];
};
void filterAll(const char* name, const FilterArgs& args);

// The effect-script library's numbered effect on the RGBA32 source (red and
// blue exchanged for it and back); slots hold slot 3 onwards. True when the
// effect ran.
bool scriptEffectOnSource(const Workspace& w, int32_t effect, const int32_t* slots, int32_t count);

// The photo-pop adjustment: sharpen the layer's colour, strengthen its
// contrast with "Hyper Contrast" (first at full strength when extraContrast),
// then change its saturation by S(saturation). 0 when there is no layer to
// work on or the saturation step fails; 1 otherwise. Without the 32-bit
// working buffers only the sharpening happens.
int32_t photoPop(int32_t contrast, double saturation, bool extraContrast);

// trunc toward zero into 32 bits; values beyond that range (sliders far
// outside 0..1000) saturate instead of wrapping, NaN gives 0.
int32_t truncToInt(double v);

// S(x): saturation factor for a percent x: x > 50 gives (x - 50) * 0.02 * 2 + 1,
// otherwise x * 0.02 * 3 - 2 (so -2 at 0, 1 at 50, 2 at 100).
double saturationFactor(double x);

}  // namespace mrv::effects
