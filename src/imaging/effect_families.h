// The families of catalogue effects. Each returns its table of names and
// handlers, defined in the family's own file; effect_catalogue.cpp lists
// them once to build the name table.
#pragma once

#include "imaging/effect_catalogue.h"

namespace mrv {

EffectFamily builtInFilterEffects();  // built_in_filter_effects.cpp
EffectFamily compositeEffects();      // composite_effects.cpp
EffectFamily adjustmentEffects();     // adjustment_effects.cpp
EffectFamily libraryWarpEffects();    // library_warp_effects.cpp
EffectFamily libraryFilterEffects();  // library_filter_effects.cpp
EffectFamily scriptEffects();         // scripting/lua_filter_effect.cpp
EffectFamily libraryArtisticEffects();  // library_artistic_effects.cpp
EffectFamily scriptLibraryEffects();  // script_library_effects.cpp
EffectFamily generatorEffects();      // generator_effects.cpp
EffectFamily textureEffects();          // texture_effects.cpp

}  // namespace mrv
