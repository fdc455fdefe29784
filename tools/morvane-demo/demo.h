// The demo host's stages. Each stage drives the engine through the public
// header only; main() runs them in order on one canvas.
#pragma once

#include <morvane/morvane.h>

#include <string>

struct DemoContext {
    int32_t width;
    int32_t height;
    int32_t brushMaxSize;
    std::string outDir;
};

// Fills the layers with content: blend modes, an alpha-family layer, a layer mask, a selection.
bool demoBuildLayers(DemoContext& ctx);
// Paints brush strokes: soft round, grit on paper, picture brush, colour variation, eraser, mask.
bool demoPaintStrokes(DemoContext& ctx);
// Records undo steps, undoes and redoes some, paints a smudge stroke.
bool demoUndoAndSmudge(DemoContext& ctx);
// Runs catalogue effects on bands of the current layer, draws shapes and text; writes effects-layer.png.
bool demoApplyEffects(DemoContext& ctx);
// Writes the flattened picture and a rendered view as PNG files; prints their paths.
bool demoWriteOutputs(DemoContext& ctx);
// Image processing: a wand selection, a flood fill through it and a flip, written as PNG files.
bool demoImaging(DemoContext& ctx);
// Paints dabs with an image brush, then writes the picture in every file format and reads each back.
bool demoFiles(DemoContext& ctx);
// Runs the example filter script hue_shift.lua on the current layer; writes filter-hue-shift.png.
bool demoFilterScript(DemoContext& ctx);
// Resizes the picture ("Lanczos3", "Area Average"), seam-carves it, tiles a background, bumps a
// texture into it and runs a generator; writes each as geometry_*.png.
bool demoGeometry(DemoContext& ctx);
