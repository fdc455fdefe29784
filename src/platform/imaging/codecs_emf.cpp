// Reading enhanced metafiles that hold pictures as bitmaps (what our own
// writer makes, and what scanners, screen tools and office programs write
// when they store a picture): the bitmap records are drawn over a background
// colour at a requested size; records that only set state are passed over.
// A metafile with anything else (lines, shapes, text) is refused: there is
// no vector renderer here. Destinations are placed relative to the header's
// bounds, scaled to the output size; mapping modes and world transforms are
// not applied, which is exact for the one-to-one files these are.
#include <algorithm>
#include <vector>

#include "platform/imaging/codecs.h"
#include "platform/imaging/emf_records.h"

namespace mrv::platform::codecs {

namespace {

using namespace emf;

// Records that change drawing state but put nothing on the page.
bool isStateRecord(uint32_t type) {
    switch (type) {
        case 9: case 10: case 11: case 12: case 13:  // window and viewport, brush origin
        case 16: case 17: case 18: case 19: case 20: case 21: case 22:  // mapper, modes, text align
        case 24: case 25: case 26: case 27: case 28: case 29: case 30:  // colours, clipping, move
        case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 40:  // DCs, transforms, objects
        case 48: case 49: case 70: case 75: case 82: case 98: case 115:  // palettes, comments, clip, font, ICM, layout
            return true;
        default:
            return false;
    }
}

constexpr uint32_t kRopWhiteness = 0x00FF0062;
constexpr uint32_t kRopBlackness = 0x00000042;
// Drawing more than this many times the page's area is not a picture.
constexpr int64_t kMaxOverdraw = 16;

struct Page {
    DecodedImage* image;
    int64_t left, top, boundsWidth, boundsHeight;
    int64_t budget;
};

// Maps a destination span in metafile units onto output pixels.
void mapSpan(int64_t start, int64_t length, int64_t origin, int64_t bounds, int32_t out, int64_t* a, int64_t* b) {
    *a = (start - origin) * out / bounds;
    *b = (start + length - origin) * out / bounds;
}

bool fillRect(Page& p, int64_t x, int64_t y, int64_t w, int64_t h, uint8_t value) {
    int64_t x0, x1, y0, y1;
    mapSpan(x, w, p.left, p.boundsWidth, p.image->width, &x0, &x1);
    mapSpan(y, h, p.top, p.boundsHeight, p.image->height, &y0, &y1);
    x0 = std::max<int64_t>(x0, 0), y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, p.image->width), y1 = std::min<int64_t>(y1, p.image->height);
    if (x0 >= x1 || y0 >= y1) return true;
    p.budget -= (x1 - x0) * (y1 - y0);
    if (p.budget < 0) return false;
    for (int64_t yy = y0; yy < y1; ++yy) {
        uint8_t* row = p.image->pixels + (yy * p.image->width + x0) * 4;
        for (int64_t xx = 0; xx < x1 - x0; ++xx) {
            row[xx * 4] = row[xx * 4 + 1] = row[xx * 4 + 2] = value;
            row[xx * 4 + 3] = 255;
        }
    }
    return true;
}

// Decodes a bitmap held in a record (info header and bits apart) by giving
// it the file header the BMP reader expects.
bool decodeRecordBitmap(const uint8_t* rec, uint32_t size, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits,
                        uint32_t cbBits, DecodedImage* out) {
    if (cbBmi < 12 || offBmi > size || cbBmi > size - offBmi || offBits > size || cbBits > size - offBits) return false;
    std::vector<uint8_t> file;
    const uint32_t total = 14 + cbBmi + cbBits;
    file.reserve(total);
    const uint8_t fileHeader[14] = {'B', 'M', uint8_t(total), uint8_t(total >> 8), uint8_t(total >> 16),
                                    uint8_t(total >> 24), 0, 0, 0, 0, uint8_t(14 + cbBmi), uint8_t((14 + cbBmi) >> 8),
                                    uint8_t((14 + cbBmi) >> 16), uint8_t((14 + cbBmi) >> 24)};
    file.insert(file.end(), fileHeader, fileHeader + 14);
    file.insert(file.end(), rec + offBmi, rec + offBmi + cbBmi);
    file.insert(file.end(), rec + offBits, rec + offBits + cbBits);
    // A bitmap the BMP reader gives up on part way may already hold its
    // pixels; they are ours to release.
    if (decodeBmp(file.data(), file.size(), out)) return true;
    freeDecoded(out);
    return false;
}

// Copies the source rectangle of a decoded bitmap (top-down coordinates)
// over the destination, nearest pixel.
bool drawBitmap(Page& p, const DecodedImage& bmp, int64_t xSrc, int64_t ySrc, int64_t cxSrc, int64_t cySrc,
                int64_t xDest, int64_t yDest, int64_t cxDest, int64_t cyDest) {
    if (cxSrc <= 0 || cySrc <= 0 || cxDest <= 0 || cyDest <= 0) return true;
    int64_t x0, x1, y0, y1;
    mapSpan(xDest, cxDest, p.left, p.boundsWidth, p.image->width, &x0, &x1);
    mapSpan(yDest, cyDest, p.top, p.boundsHeight, p.image->height, &y0, &y1);
    const int64_t spanW = x1 - x0, spanH = y1 - y0;
    if (spanW <= 0 || spanH <= 0) return true;
    const int64_t cx0 = std::max<int64_t>(x0, 0), cy0 = std::max<int64_t>(y0, 0);
    const int64_t cx1 = std::min<int64_t>(x1, p.image->width), cy1 = std::min<int64_t>(y1, p.image->height);
    if (cx0 >= cx1 || cy0 >= cy1) return true;
    p.budget -= (cx1 - cx0) * (cy1 - cy0);
    if (p.budget < 0) return false;
    for (int64_t y = cy0; y < cy1; ++y) {
        const int64_t sy = ySrc + (y - y0) * cySrc / spanH;
        if (sy < 0 || sy >= bmp.height) continue;
        uint8_t* row = p.image->pixels + y * p.image->width * 4;
        for (int64_t x = cx0; x < cx1; ++x) {
            const int64_t sx = xSrc + (x - x0) * cxSrc / spanW;
            if (sx < 0 || sx >= bmp.width) continue;
            const uint8_t* s = bmp.pixels + (sy * bmp.width + sx) * 4;
            row[x * 4] = s[0];
            row[x * 4 + 1] = s[1];
            row[x * 4 + 2] = s[2];
            row[x * 4 + 3] = 255;
        }
    }
    return true;
}

int64_t i32(ByteReader& r) { return static_cast<int32_t>(r.le32()); }

// One bitmap record; false (with a reason) when it cannot be drawn.
bool drawRecord(Page& p, uint32_t type, const uint8_t* rec, uint32_t size, const char** why) {
    ByteReader r(rec, size);
    r.seek(24);  // type, size, bounds
    DecodedImage bmp{nullptr, 0, 0};
    bool ok = true;
    if (type == kRecordStretchDibits || type == kRecordSetDibitsToDevice) {
        const int64_t xDest = i32(r), yDest = i32(r), xSrc = i32(r), ySrc = i32(r), cxSrc = i32(r), cySrc = i32(r);
        const uint32_t offBmi = r.le32(), cbBmi = r.le32(), offBits = r.le32(), cbBits = r.le32();
        r.le32();  // colour usage
        int64_t cxDest = cxSrc, cyDest = cySrc;
        if (type == kRecordStretchDibits) {
            r.le32();  // raster operation: the bitmap replaces what is there
            cxDest = i32(r);
            cyDest = i32(r);
        }
        if (!r.ok()) return *why = "a bitmap record is cut short", false;
        if (cxDest < 0 || cyDest < 0) return *why = "mirrored bitmaps are not drawn", false;
        if (!decodeRecordBitmap(rec, size, offBmi, cbBmi, offBits, cbBits, &bmp))
            return *why = "a bitmap in the metafile cannot be read", false;
        ok = drawBitmap(p, bmp, xSrc, ySrc, cxSrc, cySrc, xDest, yDest, cxDest, cyDest);
    } else {  // BitBlt and StretchBlt
        const int64_t xDest = i32(r), yDest = i32(r), cxDest = i32(r), cyDest = i32(r);
        const uint32_t rop = r.le32();
        const int64_t xSrc = i32(r), ySrc = i32(r);
        r.skip(24 + 4 + 4);  // source transform, background colour, usage
        const uint32_t offBmi = r.le32(), cbBmi = r.le32(), offBits = r.le32(), cbBits = r.le32();
        int64_t cxSrc = cxDest, cySrc = cyDest;
        if (type == kRecordStretchBlt) {
            cxSrc = i32(r);
            cySrc = i32(r);
        }
        if (!r.ok()) return *why = "a bitmap record is cut short", false;
        if (cbBmi == 0) {
            // No source: only the plain white and black fills are pictures' business.
            if (rop == kRopWhiteness || rop == kRopBlackness)
                return fillRect(p, xDest, yDest, cxDest, cyDest, rop == kRopWhiteness ? 255 : 0) ||
                       (*why = "the metafile draws too much", false);
            return *why = "the metafile paints with brushes, not only bitmaps", false;
        }
        if (cxDest < 0 || cyDest < 0) return *why = "mirrored bitmaps are not drawn", false;
        if (!decodeRecordBitmap(rec, size, offBmi, cbBmi, offBits, cbBits, &bmp))
            return *why = "a bitmap in the metafile cannot be read", false;
        ok = drawBitmap(p, bmp, xSrc, ySrc, cxSrc, cySrc, xDest, yDest, cxDest, cyDest);
    }
    freeDecoded(&bmp);
    if (!ok) *why = "the metafile draws too much";
    return ok;
}

// Walks the record chain without drawing: every record well formed up to the
// end-of-file record, nothing but state and bitmap records, at least one
// bitmap. Run before the page is allocated, so that a header promising a huge
// page in a file that turns out damaged or empty never makes us hold it.
bool recordsArePicture(const uint8_t* d, size_t n, size_t pos, const char** why) {
    bool bitmap = false;
    while (true) {
        if (n - pos < 8) return false;
        ByteReader r(d + pos, n - pos);
        const uint32_t type = r.le32(), size = r.le32();
        if (size < 8 || size % 4 != 0 || size > n - pos) return false;
        if (type == kRecordEof) break;
        if (type == kRecordStretchDibits || type == kRecordSetDibitsToDevice || type == kRecordBitBlt ||
            type == kRecordStretchBlt) {
            bitmap = true;
        } else if (type == kRecordHeader || !isStateRecord(type)) {
            *why = "the metafile holds drawings, not only bitmaps";
            return false;
        }
        pos += size;
    }
    if (!bitmap) *why = "the metafile holds no bitmap";
    return bitmap;
}

}  // namespace

bool decodeEmf(const uint8_t* d, size_t n, int32_t width, int32_t height, const uint8_t background[3],
               DecodedImage* out, const char** why) {
    static const char* unused;
    if (!why) why = &unused;
    *why = "the metafile is damaged";
    if (!isEmf(d, n) || n < kHeaderSize) return false;
    ByteReader h(d, n);
    h.seek(4);
    const uint32_t headerSize = h.le32();
    const int64_t left = i32(h), top = i32(h), right = i32(h), bottom = i32(h);
    if (headerSize < kHeaderSize || headerSize > n || headerSize % 4 != 0) return false;
    const int64_t bw = right - left + 1, bh = bottom - top + 1;
    if (bw <= 0 || bh <= 0 || bw > kMaxSide || bh > kMaxSide) return *why = "the metafile has no picture area", false;
    if (width <= 0 || height <= 0) {
        width = static_cast<int32_t>(bw);
        height = static_cast<int32_t>(bh);
    }
    if (!recordsArePicture(d, n, headerSize, why)) return false;
    if (!allocDecoded(width, height, out)) return *why = "the metafile picture is too large", false;
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) {
        out->pixels[i * 4] = background[0];
        out->pixels[i * 4 + 1] = background[1];
        out->pixels[i * 4 + 2] = background[2];
        out->pixels[i * 4 + 3] = 255;
    }
    Page page{out, left, top, bw, bh, kMaxOverdraw * static_cast<int64_t>(count)};
    size_t pos = headerSize;
    bool drewBitmap = false;
    while (true) {
        if (n - pos < 8) return freeDecoded(out), false;
        ByteReader r(d + pos, n - pos);
        const uint32_t type = r.le32(), size = r.le32();
        if (size < 8 || size % 4 != 0 || size > n - pos) return freeDecoded(out), false;
        if (type == kRecordEof) break;
        if (type == kRecordStretchDibits || type == kRecordSetDibitsToDevice || type == kRecordBitBlt ||
            type == kRecordStretchBlt) {
            if (!drawRecord(page, type, d + pos, size, why)) return freeDecoded(out), false;
            drewBitmap = true;
        } else if (type == kRecordHeader || !isStateRecord(type)) {
            *why = "the metafile holds drawings, not only bitmaps";
            return freeDecoded(out), false;
        }
        pos += size;
    }
    if (!drewBitmap) {
        *why = "the metafile holds no bitmap";
        return freeDecoded(out), false;
    }
    return true;
}

}  // namespace mrv::platform::codecs
