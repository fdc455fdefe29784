// The built-in filter runner: fills the engine's FilterParams block, prepares
// the destination and dispatches the name to its family (filters_*.cpp).
#include "imaging/builtin_filters.h"

#include <climits>
#include <cstring>

#include "engine/engine_state.h"
#include "imaging/filter_access.h"
#include "imaging/working_buffers.h"

namespace mrv {

namespace {

// Slider integers are multiplied by this value, so 250 becomes 0.25.
constexpr double kSliderScale = 0.001;

// Filters read this through filters::filterThreadLimit. setFilterThreadLimit keeps it at 1 or
// more.
int32_t gFilterThreadLimit = 2;  // this engine targets two-core machines

using FilterFn = void (*)(FilterParams&);

// One row of the name table, pairing an exact name with its runner.
struct NamedFilter {
    const char* name;
    FilterFn run;
};

// In the order names are compared; the comparison is exact (case, spaces and
// length all count).
constexpr NamedFilter kFilters[] = {
    {"Anti Alias", filters::antiAlias},
    {"Adaptive Blur", filters::adaptiveBlur},
    {"Line Art Cleaner", filters::lineArtCleaner},
    {"Basic Threshold", filters::basicThreshold},
    {"Adjust Lab", filters::adjustLab},
    {"Detail Blur", filters::detailBlur},
    {"Value Blur", filters::valueBlur},
    {"Noise Reduction", filters::noiseReduction},
    {"Noise Reduction RGB", filters::noiseReductionRgb},
    {"Hyper Contrast", filters::hyperContrast},
    {"Bas Relief", filters::basRelief},
    {"Grayscale", filters::grayscale},
    {"Invert", filters::invert},
    {"Vignette", filters::vignette},
    {"Channel", filters::channel},
    {"Reflection", filters::reflection},
    {"Fader", filters::fader},
    {"Borderize", filters::borderize},
    {"Clamp", filters::clampChannels},
    {"Mask Detail", filters::maskDetail},
};

// This is a linear search in table order. A null name finds nothing, and the first exact match
// wins.
FilterFn findFilter(const char* name) {
    if (!name) return nullptr;
    for (const NamedFilter& f : kFilters)
        if (std::strcmp(f.name, name) == 0) return f.run;
    return nullptr;
}

void runOn(uint8_t* source, uint8_t* destination, int32_t width, int32_t height, const char* name,
           int32_t inPlace, const FilterSettings& settings) {
    // A null buffer returns before the shared parameter block is touched.
    if (!source || !destination) return;
    // Rows are addressed with 32-bit byte strides.
    if (width <= 0 || height <= 0 || width > INT32_MAX / 4) return;
    // Every run overwrites these fields of the one engine-wide block. A second run started during
    // the first would change the values the first is reading.
    FilterParams& fp = engine().imaging.filterParams;
    fp.source = source;
    fp.destination = destination;
    fp.width = width;
    fp.height = height;
    // The width check above keeps width * 4 inside int32_t.
    fp.stride = width * 4;
    fp.inPlace = inPlace != 0;
    for (int i = 0; i < kFilterSliderCount; ++i) fp.slider[i] = settings.slider[i] * kSliderScale;
    fp.style = settings.style;
    for (int i = 0; i < kFilterFlagCount; ++i) fp.flag[i] = settings.flag[i] != 0;
    // The copy happens before the name is looked up. An unknown name therefore still leaves the
    // destination holding the source. When both pointers are the same buffer, no copy is needed.
    if (!fp.inPlace && source != destination)
        std::memcpy(destination, source, static_cast<size_t>(fp.stride) * static_cast<size_t>(height));
    if (FilterFn run = findFilter(name)) run(fp);
}

}  // namespace

namespace filters {
// This is the limit that the multithreaded passes consult.
int32_t filterThreadLimit() { return gFilterThreadLimit; }
}  // namespace filters

// Zero or negative counts become 1.
void setFilterThreadLimit(int32_t threads) { gFilterThreadLimit = threads < 1 ? 1 : threads; }

// Uses the same exact comparison as dispatch.
bool isBuiltInFilterName(const char* name) { return findFilter(name) != nullptr; }

void runBuiltInFilterOn(uint8_t* source, uint8_t* destination, int32_t width, int32_t height, const char* name,
                        int32_t inPlace, const FilterSettings& settings) {
    runOn(source, destination, width, height, name, inPlace, settings);
}

// This runs on the two RGBA32 working buffers rather than on caller images.
void runBuiltInFilter(const char* name, int32_t inPlace, const FilterSettings& settings) {
    const WorkingBuffer src = workingBuffer(WorkingBufferId::kSrc32);
    const WorkingBuffer dst = workingBuffer(WorkingBufferId::kDst32);
    // Returns when either working buffer is absent.
    if (!src || !dst) return;
    // Both are allocated at canvas size; should the canvas have changed
    // between the two allocations, the filter would read or write past the
    // smaller one, so it does not run.
    if (src.width != dst.width || src.height != dst.height) return;
    runOn(src.pixels, dst.pixels, src.width, src.height, name, inPlace, settings);
}

void RunBuiltInFilter(const char* name, int32_t inPlace, int32_t s1, int32_t s2, int32_t s3, int32_t s4,
                      int32_t s5, int32_t s6, int32_t style, int32_t f1, int32_t f2, int32_t f3, int32_t f4,
                      int32_t f5, int32_t f6) {
    // The positional arguments are gathered in order: six sliders, the style, then six flags.
    runBuiltInFilter(name, inPlace, FilterSettings{{s1, s2, s3, s4, s5, s6}, style, {f1, f2, f3, f4, f5, f6}});
}

void RunBuiltInFilterOn(uint8_t* source, uint8_t* destination, int32_t width, int32_t height, const char* name,
                        int32_t inPlace, int32_t s1, int32_t s2, int32_t s3, int32_t s4, int32_t s5, int32_t s6,
                        int32_t style, int32_t f1, int32_t f2, int32_t f3, int32_t f4, int32_t f5, int32_t f6) {
    // Packs the arguments the same way as RunBuiltInFilter, then runs on the caller's buffers.
    runOn(source, destination, width, height, name, inPlace,
          FilterSettings{{s1, s2, s3, s4, s5, s6}, style, {f1, f2, f3, f4, f5, f6}});
}

}  // namespace mrv
