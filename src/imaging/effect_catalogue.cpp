// The catalogue's name table and the MRV_IPLImageProcess entry. Names are
// matched byte for byte (length included), so "charcoal" or "Charcoal "
// select nothing. The table is an open-addressed hash of fixed capacity built
// once from every family's list: a lookup costs one hash of the name and a
// few comparisons instead of a walk through every name.
#include "imaging/effect_catalogue.h"

#include <array>
#include <cstring>
#include <string_view>

#include "core/memory.h"
#include "core/progress.h"
#include "engine/cancellable.h"
#include "imaging/effect_families.h"
#include "imaging/effect_steps.h"
#include "imaging/working_buffers.h"

namespace mrv {

namespace {

// Room for the whole catalogue of 176 names at under half load.
constexpr size_t kTableSlots = 512;
constexpr double kSliderToPercent = 0.1;

// Every family of the catalogue, in the order their names are registered.
constexpr EffectFamily (*kFamilies[])() = {builtInFilterEffects, compositeEffects, adjustmentEffects,
                                                       libraryFilterEffects, scriptEffects,
                                                       libraryArtisticEffects,
                                                       libraryWarpEffects, scriptLibraryEffects,
                                                       generatorEffects, textureEffects};

uint64_t hashName(std::string_view s) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

struct NameTable {
    std::array<const EffectEntry*, kTableSlots> slots{};
    std::array<const char*, kTableSlots> order{};
    size_t count = 0;

    NameTable() {
        for (auto family : kFamilies) {
            const EffectFamily f = family();
            for (size_t i = 0; i < f.count; ++i) insert(&f.entries[i]);
        }
    }
    void insert(const EffectEntry* e) {
        const std::string_view name(e->name);
        if (count * 2 >= kTableSlots) return;  // never reached: the catalogue is far smaller
        for (size_t i = hashName(name) % kTableSlots;; i = (i + 1) % kTableSlots) {
            if (!slots[i]) {
                slots[i] = e;
                order[count++] = e->name;
                return;
            }
            if (name == slots[i]->name) return;  // a name is registered once; the first stays
        }
    }
    EffectRun find(std::string_view name) const {
        for (size_t i = hashName(name) % kTableSlots; slots[i]; i = (i + 1) % kTableSlots)
            if (name == slots[i]->name) return slots[i]->run;
        return nullptr;
    }
};

const NameTable& table() {
    static const NameTable t;
    return t;
}

// Frees the two 24-bit working buffers when the call ends, however it ends.
struct Rgb24Release {
    ~Rgb24Release() { effects::releaseRgb24Pair(); }
};

}  // namespace

EffectCall makeEffectCall(int32_t seed, const int32_t sliders[kEffectSliders], int32_t style1, int32_t style2,
                          const int32_t flags[kEffectFlags], int32_t red, int32_t green, int32_t blue,
                          const char* path) {
    EffectCall c{};
    c.seed = seed;
    for (int k = 0; k < kEffectSliders; ++k) {
        c.slider[k] = sliders[k];
        c.p[k] = static_cast<float>(sliders[k] * kSliderToPercent);
    }
    c.style1 = style1;
    c.style2 = style2;
    for (int k = 0; k < kEffectFlags; ++k) c.flag[k] = static_cast<uint8_t>(flags[k]);
    c.red = red;
    c.green = green;
    c.blue = blue;
    // Each component counts in its low byte, so a value outside 0..255 cannot
    // spill into its neighbour's byte.
    c.packedColour = (static_cast<uint32_t>(red) & 0xFF) | (static_cast<uint32_t>(green) & 0xFF) << 8 |
                     (static_cast<uint32_t>(blue) & 0xFF) << 16;
    c.path = path;
    return c;
}

EffectRun findEffect(const char* name) {
    if (!name) return nullptr;
    return table().find(std::string_view(name));
}

size_t effectCount() { return table().count; }

const char* effectName(size_t index) { return index < table().count ? table().order[index] : nullptr; }

namespace {

// The effects that may change the selection mask besides the layer.
bool writesMask(const char* name) {
    return std::strcmp(name, "Mask Detail") == 0 || std::strcmp(name, "Lua Filter") == 0;
}

}  // namespace

int32_t imageProcess(const char* name, const EffectCall& call) {
    if (!workingBuffer(WorkingBufferId::kSrc32) || !workingBuffer(WorkingBufferId::kDst32)) return 0;
    Rgb24Release release;
    const EffectRun run = findEffect(name);
    if (!run || !effects::workspace().valid) return 1;
    const CancelScope scope = writesMask(name) ? CancelScope::LayerAndMask : CancelScope::Layer;
    const bool finished = runCancellable(name, scope, [&] {
        progressCheckpoint(0, 1);
        run(call);
    });
    return finished ? 1 : 0;
}

}  // namespace mrv
