// The core's part of the engine record: canvas size, the layer table, the
// PaintLayer and TextureMap, LastError, the start directory and the random
// state. The core reaches it through coreState(); the record that holds it
// (and every subsystem's part beside it) lives in the composition root,
// src/engine/, so that the core never needs to know what sits above it.
#pragma once

#include "core/core_types.h"

namespace mrv {

constexpr int kLastErrorSize = 512;      // 511 characters and the terminator
constexpr int kStartDirectorySize = 1024;
constexpr int kDirInfoSize = 261;        // a directory path of at most 260 characters
constexpr int kRandomArrayLength = 1000000;

// Canvas, layers and the small services of the core.
struct CoreState {
    int32_t canvasWidth;
    int32_t canvasHeight;
    int32_t canvasStride;  // canvasWidth * 4, in 16-bit units
    void* hostWindow;
    int32_t brushMaxSize;
    int32_t brushMaxStride;  // brushMaxSize * 4
    int32_t fifthArgument;   // stored by MRV_CreateImage / MRV_NewSize, never read

    LayerSlot layers[kLayerCount];
    int32_t currentLayerNum;
    LayerSlot* currentLayer;  // null until MRV_SetLayer
    int32_t topLayerNum;
    LayerSlot paintLayer;
    LayerSlot* traceLayer;  // always layer 0 once a canvas exists
    uint8_t tracingMode;
    uint16_t alphaLayerOpacity = 65535;
    uint8_t* textureMap;  // canvasWidth * canvasHeight bytes 4..250, or null

    char lastError[kLastErrorSize];
    char startDirectory[kStartDirectorySize];
    char dirInfo[kDirInfoSize];
    uint32_t randomSeed;
    RandArrayByte randomBytes255;
    RandArrayByte randomBytes254;
    uint8_t displayChanged;
};

// The core's part of the one engine record (defined by the composition root).
CoreState& coreState();

// True when n names one of the 64 layer slots.
inline bool isLayerNumber(int32_t n) { return n >= 0 && n < kLayerCount; }

// The selection mask as layer edits see it: the plane while it is allocated
// and enabled (null otherwise), and the enabled flag on its own, which some
// loaders test even when no plane exists. The selection owns the mask; the
// composition root answers this for the core.
struct EditMask {
    const uint16_t* plane;
    bool enabled;
};
EditMask editMask();

}  // namespace mrv
