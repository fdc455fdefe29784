// Texture commands of the effect-script format (docs/effect-scripts.md): a
// height field of one float per pixel built from periodic noise, cells,
// bricks, weave and bands, turned into colour by a gradient map and shaded by
// a light. Every command wraps around the picture's edges, so textures made
// from them tile without seams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mrv::platform::texture {

// Number of arguments a texture command takes, kVariadicStops for "map"
// (groups of four, at least two), or -1 when the name is not a texture command.
constexpr int kVariadicStops = -2;
int argumentCount(const std::string& name);

// Runs one texture command on the RGBA picture (red first) and the height
// field (w x h floats, kept between commands). False for an unknown name or
// a bad argument count.
bool run(const std::string& name, const std::vector<int32_t>& args, uint8_t* rgba, int32_t w, int32_t h,
         std::vector<float>& height);

}  // namespace mrv::platform::texture
