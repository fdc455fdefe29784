// Antialiased text through FreeType, with fontconfig turning the host's
// 60-byte font record into a font file. The last face opened is kept open
// (with its size) because hosts draw many strings in one font; nothing else
// is cached, and the engine calls in from one thread at a time. The engine
// keeps a fontconfig configuration of its own rather than the process-wide
// one, so that it can release everything when the library is unloaded
// without pulling the configuration from under a host that uses fontconfig
// itself.
#include <algorithm>
#include <cstring>
#include <string>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/imaging/effects.h"
#include "platform/imaging/pixel_rows.h"

namespace mrv::platform {

namespace {

constexpr int32_t kDefaultPixelHeight = 16;
constexpr int32_t kMaxPixelHeight = 2000;
constexpr int32_t kNormalWeight = 400;
constexpr const char* kDefaultFamily = "sans-serif";

struct FaceCache {
    FcConfig* config = nullptr;
    bool configTried = false;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string file;
    int32_t index = -1;
    int32_t height = 0;  // the record's height the size was set from

    ~FaceCache() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
        if (config) FcConfigDestroy(config);
    }
};
FaceCache gCache;

FcConfig* fontConfig() {
    if (!gCache.configTried) {
        gCache.configTried = true;
        gCache.config = FcInitLoadConfigAndFonts();
    }
    return gCache.config;
}

// Face name of the record, never reading past its 32 bytes.
std::string faceNameOf(const FontRecord& font) {
    return std::string(font.faceName, strnlen(font.faceName, sizeof(font.faceName)));
}

bool resolve(const FontRecord& font, std::string& file, int32_t& index) {
    FcConfig* config = fontConfig();
    if (!config) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    const std::string face = faceNameOf(font);
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(face.empty() ? kDefaultFamily : face.c_str()));
    const int32_t px = font.height == 0 ? kDefaultPixelHeight : std::min(std::abs(font.height), kMaxPixelHeight);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, px);
    const int32_t weight = font.weight <= 0 ? kNormalWeight : std::min(font.weight, 1000);
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* path = nullptr;
    int idx = 0;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (found) {
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &idx) != FcResultMatch) idx = 0;
        index = idx;
    }
    FcPatternDestroy(match);
    return found;
}

FT_Face openFace(const FontRecord& font) {
    std::string file;
    int32_t index = 0;
    if (!resolve(font, file, index)) return nullptr;
    if (!gCache.library && FT_Init_FreeType(&gCache.library) != 0) {
        gCache.library = nullptr;
        return nullptr;
    }
    if (!gCache.face || gCache.file != file || gCache.index != index) {
        if (gCache.face) FT_Done_Face(gCache.face);
        gCache.face = nullptr;
        gCache.file.clear();
        FT_Face face = nullptr;
        if (FT_New_Face(gCache.library, file.c_str(), index, &face) != 0) return nullptr;
        gCache.face = face;
        gCache.file = file;
        gCache.index = index;
        gCache.height = 0;
    }
    if (gCache.height != font.height || font.height == 0) {
        // A negative height is the character height; a positive one the cell
        // (ascender to descender), as font records have always meant.
        FT_Size_RequestRec req{};
        const int32_t px = font.height == 0 ? kDefaultPixelHeight : std::min(std::abs(font.height), kMaxPixelHeight);
        req.type = font.height > 0 ? FT_SIZE_REQUEST_TYPE_REAL_DIM : FT_SIZE_REQUEST_TYPE_NOMINAL;
        req.height = static_cast<FT_Long>(px) << 6;
        if (FT_Request_Size(gCache.face, &req) != 0 && FT_Set_Pixel_Sizes(gCache.face, 0, px) != 0) return nullptr;
        gCache.height = font.height;
    }
    return gCache.face;
}

bool validUtf8(const unsigned char* s) {
    while (*s) {
        int n = *s < 0x80 ? 0 : (*s >> 5) == 6 ? 1 : (*s >> 4) == 14 ? 2 : (*s >> 3) == 30 ? 3 : -1;
        if (n < 0) return false;
        if (n == 1 && *s < 0xC2) return false;  // overlong
        ++s;
        for (int i = 0; i < n; ++i, ++s)
            if ((*s & 0xC0) != 0x80) return false;
    }
    return true;
}

// Next code point; advances s. Only called on text validUtf8 accepted, or in
// Latin-1 mode where each byte is its own code point.
uint32_t nextCodePoint(const unsigned char*& s, bool utf8) {
    uint32_t c = *s++;
    if (!utf8 || c < 0x80) return c;
    const int n = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : 3;
    c &= n == 1 ? 0x1F : n == 2 ? 0x0F : 0x07;
    for (int i = 0; i < n; ++i) c = (c << 6) | (*s++ & 0x3F);
    return c;
}

}  // namespace

bool resolveFontFile(const FontRecord& font, char* path, size_t pathCapacity, int32_t* faceIndex) {
    std::string file;
    int32_t index = 0;
    if (!path || pathCapacity == 0 || !resolve(font, file, index) || file.size() >= pathCapacity) return false;
    std::memcpy(path, file.c_str(), file.size() + 1);
    if (faceIndex) *faceIndex = index;
    return true;
}

bool drawSmoothText(uint8_t* image, int32_t width, int32_t height, int32_t stride, const char* text,
                    const FontRecord& font, int32_t mode, int32_t left, int32_t top, int32_t right, int32_t bottom,
                    uint32_t colour) {
    if (!image || !text || !validImage(width, height, 4, stride)) return false;
    FT_Face face = openFace(font);
    if (!face) return false;
    const int32_t clipX0 = std::max(left, 0);
    const int32_t clipY0 = std::max(top, 0);
    const int32_t clipX1 = std::min(right, width);  // exclusive
    const int32_t clipY1 = std::min(bottom, height);
    const uint8_t c[3] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                          static_cast<uint8_t>(colour >> 16)};
    const bool premultiplied = mode == kTextModePremultiplied;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const bool utf8 = validUtf8(s);
    const int64_t ascender = face->size->metrics.ascender >> 6;
    const int64_t lineHeight = std::max<int64_t>(1, face->size->metrics.height >> 6);
    int64_t penX = left;
    int64_t baseline = static_cast<int64_t>(top) + ascender;
    while (*s) {
        const uint32_t cp = nextCodePoint(s, utf8);
        if (cp == '\n') {
            penX = left;
            baseline += lineHeight;
            if (baseline - ascender >= clipY1) break;  // every further line is below the rectangle
            continue;
        }
        if (penX >= clipX1) continue;  // the rest of this line is clipped away
        const FT_UInt glyph = FT_Get_Char_Index(face, cp);
        if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const int64_t gx = penX + slot->bitmap_left;
            const int64_t gy = baseline - slot->bitmap_top;
            for (int64_t row = 0; row < bm.rows; ++row) {
                const int64_t y = gy + row;
                if (y < clipY0 || y >= clipY1) continue;
                const uint8_t* cov = bm.buffer + row * bm.pitch;
                uint8_t* line = image + static_cast<size_t>(y) * stride;
                for (int64_t col = 0; col < bm.width; ++col) {
                    const int64_t x = gx + col;
                    if (x < clipX0 || x >= clipX1 || cov[col] == 0) continue;
                    uint8_t* p = line + x * 4;
                    const int32_t a = cov[col];
                    for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((c[k] * a + p[k] * (255 - a) + 127) / 255);
                    if (premultiplied) p[3] = static_cast<uint8_t>((255 * a + p[3] * (255 - a) + 127) / 255);
                }
            }
        }
        penX += slot->advance.x >> 6;
    }
    return true;
}

}  // namespace mrv::platform
