// GIF writing with giflib: an RGB24 picture is first reduced to at most 256
// colours (exactly, when it has no more than that; otherwise by giflib's
// median-cut quantiser), then stored as one 8-bit frame with its palette.
#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/imaging/imaging.h"
#include "platform/imaging/staged_file.h"

namespace mrv::platform {

namespace {

// GIF stores the screen and image sizes in 16-bit fields, so 65535 is the largest side it can
// describe.
constexpr int32_t kGifMaxSide = 65535;
constexpr int kPaletteSize = 256;

// Indexes the picture by its own colours; false when it has more than 256.
// An open-addressed table of twice the palette size holds the colours seen.
bool exactPalette(const uint8_t* rgb, size_t count, uint8_t* indices, uint8_t* palette, int32_t* colours) {
    constexpr uint32_t kSlots = 2 * kPaletteSize;
    constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    // At most 256 of these 512 slots are ever filled: the 257th distinct colour returns before
    // insertion. The linear probe below therefore always meets an empty slot or the key itself.
    uint32_t keys[kSlots];
    uint8_t values[kSlots];
    std::fill(keys, keys + kSlots, kEmpty);
    int32_t used = 0;
    for (size_t i = 0; i < count; ++i) {
        // The colour is packed as 0x00RRGGBB; its top byte is zero, so a key can never equal
        // kEmpty.
        const uint32_t key = uint32_t{rgb[i * 3]} << 16 | uint32_t{rgb[i * 3 + 1]} << 8 | rgb[i * 3 + 2];
        // Multiplicative hashing keeps the top 9 bits of the 32-bit product. For example, key 0
        // lands in slot 0 and key 1 in slot 2654435761 >> 23 = 316.
        uint32_t slot = (key * 2654435761u) >> 23;  // top 9 bits: 0..511
        while (keys[slot] != kEmpty && keys[slot] != key) slot = (slot + 1) % kSlots;
        if (keys[slot] == kEmpty) {
            // A failed exact pass leaves indices and palette partly written. The quantiser path
            // that follows writes every index again.
            if (used == kPaletteSize) return false;
            keys[slot] = key;
            values[slot] = static_cast<uint8_t>(used);
            std::copy(rgb + i * 3, rgb + i * 3 + 3, palette + used * 3);
            ++used;
        }
        // Each pixel gets the slot's stored palette index, which is the order in which its colour
        // was first seen.
        indices[i] = values[slot];
    }
    *colours = used;
    return true;
}

// giflib output callback: UserData is the FILE* handed to EGifOpen. The byte count returned lets
// giflib detect a short write.
int writeToFile(GifFileType* gif, const GifByteType* data, int length) {
    return static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(length), static_cast<FILE*>(gif->UserData)));
}

}  // namespace

bool quantizeTo8Bit(const uint8_t* rgb, int32_t width, int32_t height, uint8_t* indices, uint8_t* palette,
                    int32_t* colours) {
    if (!rgb || !indices || !palette || !colours || width <= 0 || height <= 0) return false;
    // The pixel count is taken in size_t, so width * height cannot overflow int32_t.
    const size_t count = static_cast<size_t>(width) * height;
    // Palette entries the picture does not use stay black.
    std::fill(palette, palette + kPaletteSize * 3, 0);
    if (exactPalette(rgb, count, indices, palette, colours)) return true;
    // GifQuantizeBuffer takes separate red, green and blue planes. One buffer holds the three
    // planes back to back.
    std::vector<GifByteType> planes(count * 3);
    for (size_t i = 0; i < count; ++i) {
        planes[i] = rgb[i * 3];
        planes[count + i] = rgb[i * 3 + 1];
        planes[2 * count + i] = rgb[i * 3 + 2];
    }
    // size goes in as the largest palette allowed and comes back as the number of colours the
    // quantiser produced.
    int size = kPaletteSize;
    std::vector<GifColorType> map(kPaletteSize);
    if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &size, planes.data(),
                          planes.data() + count, planes.data() + 2 * count, indices, map.data()) != GIF_OK)
        return false;
    for (int i = 0; i < size; ++i) {
        palette[i * 3] = map[i].Red;
        palette[i * 3 + 1] = map[i].Green;
        palette[i * 3 + 2] = map[i].Blue;
    }
    *colours = size;
    return true;
}

bool writeGif8(const char* path, const uint8_t* indices, int32_t width, int32_t height, const uint8_t* palette,
               int32_t colours) {
    if (!indices || !palette || width <= 0 || height <= 0 || width > kGifMaxSide || height > kGifMaxSide ||
        colours < 1 || colours > kPaletteSize)
        return false;
    // The output counts only after commit() on the last line. Every earlier return leaves the
    // staged file uncommitted.
    StagedFile file;
    if (!file.open(path)) return false;
    // The palette is stored padded to 256 entries: every index stays valid.
    ColorMapObject* map = GifMakeMapObject(kPaletteSize, nullptr);
    if (!map) return false;
    for (int i = 0; i < kPaletteSize; ++i) {
        map->Colors[i].Red = i < colours ? palette[i * 3] : 0;
        map->Colors[i].Green = i < colours ? palette[i * 3 + 1] : 0;
        map->Colors[i].Blue = i < colours ? palette[i * 3 + 2] : 0;
    }
    int error = 0;
    GifFileType* gif = EGifOpen(file.file(), writeToFile, &error);
    bool ok = gif != nullptr;
    // Declares an 8-bit colour resolution, background index 0 and the padded global palette. The
    // image descriptor below passes no local map, so pixels index this one.
    ok = ok && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    // Writes rows top to bottom and stops at the first failure.
    for (int32_t y = 0; ok && y < height; ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(indices + static_cast<size_t>(y) * width), width) == GIF_OK;
    // The file is closed even after a failure so giflib frees its state. A failing close also
    // fails the write.
    if (gif && EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    // The map is freed on every path once it exists.
    GifFreeMapObject(map);
    return ok && file.commit();
}

}  // namespace mrv::platform
