// Line art and thresholds: "Line Art Cleaner", "Basic Threshold" and
// "Clamp". The per-pixel ones depend on a pixel alone, so they read through a
// 256-entry table and split rows over the two cores.
#include <algorithm>
#include <cstring>

#include "core/pixel_transfer.h"
#include "engine/engine_state.h"
#include "imaging/filter_access.h"

namespace mrv::filters {

namespace {

constexpr int32_t kUseSelection = 1;

// Black below the level, white from it on, by grey; alpha untouched.
void threshold(const FilterParams& fp, double level) {
    uint8_t byGrey[256];
    for (int g = 0; g < 256; ++g) byGrey[g] = g < level ? 0 : kByteMax;
    forEachPixel(fp, [&](const uint8_t* s, uint8_t* d) {
        const uint8_t v = byGrey[greyOf(s)];
        d[0] = d[1] = d[2] = v;
    });
}

}  // namespace

void basicThreshold(FilterParams& fp) { threshold(fp, fp.slider[0] * kByteMax); }

void lineArtCleaner(FilterParams& fp) {
    const double level = fp.slider[0] * kByteMax;
    threshold(fp, level);

    // The thresholded image reaches the current layer (through the selection)
    // before the specks are cleaned. The load covers the current layer but
    // never more than the image holds.
    EngineState& e = engine();
    if (LayerSlot* layer = e.core.currentLayer) {
        const int32_t w = std::min(layer->width, fp.width);
        const int32_t h = std::min(layer->height, fp.height);
        if (w > 0 && h > 0) loadRGBA32IntoSlot(*layer, fp.destination, fp.stride, 0, 0, w, h, kUseSelection);
    }
    if (fp.source != fp.destination)
        std::memcpy(fp.source, fp.destination, static_cast<size_t>(fp.stride) * static_cast<size_t>(fp.height));

    // A dark pixel in a clearly lighter neighbourhood is a speck: it turns
    // white. Reading from the source, which no longer changes, rows are
    // independent and split; in place each row sees the specks cleared above.
    const double lift = fp.slider[1] * kByteMax;
    const uint8_t* base = readBase(fp);
    const int64_t stride = fp.stride;
    const auto rowsFrom = [&](int32_t begin, int32_t end) {
        for (int32_t y = begin + 1; y < end + 1; ++y) {
            for (int32_t x = 1; x + 1 < fp.width; ++x) {
                const uint8_t* c = base + pixelOffset(fp, x, y);
                const int32_t g = greyOf(c);
                if (!(g < level)) continue;
                int32_t sum = 0;
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx) sum += greyOf(c + dy * stride + dx * 4);
                if (sum / 9 - lift > g) writeColour(fp, x, y, kByteMax, kByteMax, kByteMax);
            }
        }
    };
    const int32_t interiorRows = fp.height - 2;
    if (interiorRows <= 0 || fp.width < 3) return;
    if (fp.inPlace || fp.source == fp.destination) rowsFrom(0, interiorRows);
    else splitRange(interiorRows, static_cast<size_t>(fp.width) * static_cast<size_t>(fp.height), rowsFrom);
}

void clampChannels(FilterParams& fp) {
    const double floorLevel = fp.slider[0] * kByteMax;
    const int32_t floorValue = truncInt(fp.slider[1] * kByteMax);
    const double ceilingLevel = fp.slider[2] * kByteMax;
    const int32_t ceilingValue = truncInt(fp.slider[3] * kByteMax);
    uint8_t map[4][256];
    for (int ch = 0; ch < 4; ++ch) {
        for (int v = 0; v < 256; ++v) {
            int32_t c = v;
            if (fp.flag[ch]) {
                if (c < floorLevel) c = floorValue;
                if (c > ceilingLevel) c = ceilingValue;
            }
            map[ch][v] = clampByte(c);
        }
    }
    forEachPixel(fp, [&](const uint8_t* s, uint8_t* d) {
        d[0] = map[0][s[0]];
        d[1] = map[1][s[1]];
        d[2] = map[2][s[2]];
        d[3] = map[3][s[3]];
    });
}

}  // namespace mrv::filters
