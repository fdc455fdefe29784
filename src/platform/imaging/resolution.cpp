// Reading a picture file's horizontal resolution as stored: the number and
// the unit code of the format's own record, without conversion. The codes
// follow the stored form: BMP pixels per metre (unit 2); JPEG's JFIF units
// (1 inch, 2 centimetre); PNG's pHYs unit (1 metre); TIFF's and PSD's
// (2 inch, 3 centimetre; PSD's own 1 and 2 are mapped onto them).
#include "platform/imaging/codecs.h"

namespace mrv::platform {

namespace {

using codecs::ByteReader;

constexpr int32_t kUnitNone = 0;
constexpr int32_t kBmpUnitMetre = 2;
constexpr int32_t kTiffUnitInch = 2;
constexpr int32_t kTiffUnitCentimetre = 3;
constexpr size_t kBmpXPelsOffset = 38;  // 14-byte file header + 24 bytes into the info header

bool bmpResolution(const uint8_t* d, size_t n, FileResolution* out) {
    ByteReader r(d, n);
    if (!r.seek(14)) return false;
    const uint32_t headerSize = r.le32();
    if (!r.ok() || headerSize < 40 || !r.seek(kBmpXPelsOffset)) return true;  // core header: no record
    out->resolution = r.le32();
    if (r.ok()) out->unit = kBmpUnitMetre;
    return true;
}

// The JFIF segment must come first after the start of image.
bool jpegResolution(const uint8_t* d, size_t n, FileResolution* out) {
    ByteReader r(d, n);
    r.skip(2);
    while (r.ok() && r.left() >= 4) {
        if (r.u8() != 0xFF) return true;
        const uint8_t marker = r.u8();
        if (marker == 0xFF) {  // fill bytes
            r.seek(r.pos() - 1);
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return true;  // image data: no JFIF record found
        const uint16_t length = r.be16();
        if (length < 2 || length - 2u > r.left()) return true;
        if (marker == 0xE0 && length >= 16 && std::memcmp(r.here(), "JFIF\0", 5) == 0) {
            ByteReader seg(r.here(), length - 2u);
            seg.skip(7);  // identifier and version
            const int32_t units = seg.u8();
            const uint16_t xDensity = seg.be16();
            if (seg.ok()) {
                out->unit = units;
                out->resolution = xDensity;
            }
            return true;
        }
        r.skip(length - 2u);
    }
    return true;
}

bool pngResolution(const uint8_t* d, size_t n, FileResolution* out) {
    ByteReader r(d, n);
    r.skip(8);
    while (r.ok() && r.left() >= 12) {
        const uint32_t length = r.be32();
        const uint32_t type = r.be32();
        if (length > r.left()) return true;
        if (type == 0x70485973u /* pHYs */ && length >= 9) {
            ByteReader c(r.here(), length);
            out->resolution = c.be32();
            c.be32();
            out->unit = c.u8();
            return true;
        }
        if (type == 0x49444154u /* IDAT */) return true;  // the record must come before the data
        r.skip(static_cast<uint64_t>(length) + 4);
    }
    return true;
}

// Image resource 0x03ED holds the resolution as 16.16 fixed point and its unit
// (1 pixels per inch, 2 pixels per centimetre).
bool psdResolution(const uint8_t* d, size_t n, FileResolution* out) {
    ByteReader r(d, n);
    r.seek(26);
    r.skip(r.be32());  // colour mode data
    const uint32_t resourcesLength = r.be32();
    if (!r.ok() || resourcesLength > r.left()) return true;
    ByteReader res(r.here(), resourcesLength);
    while (res.ok() && res.left() >= 12) {
        if (res.be32() != 0x3842494Du /* 8BIM */) return true;
        const uint16_t id = res.be16();
        const uint8_t nameLength = res.u8();
        res.skip(nameLength + ((nameLength + 1u) & 1u));  // the Pascal name is padded to even
        const uint32_t size = res.be32();
        if (!res.ok() || size > res.left()) return true;
        if (id == 0x03ED && size >= 8) {
            ByteReader info(res.here(), size);
            const uint32_t fixed = info.be32();
            const uint16_t unit = info.be16();
            out->resolution = fixed >> 16;
            out->unit = unit == 1 ? kTiffUnitInch : unit == 2 ? kTiffUnitCentimetre : kUnitNone;
            return true;
        }
        res.skip(static_cast<uint64_t>(size) + (size & 1u));
    }
    return true;
}

}  // namespace

bool readFileResolution(const char* path, FileResolution* out) {
    if (!out) return false;
    *out = FileResolution{kFileUnknown, 0, kUnitNone};
    std::vector<uint8_t> data;
    if (!codecs::readFileBytes(path, &data)) return false;
    const uint8_t* d = data.data();
    const size_t n = data.size();
    out->type = codecs::typeOf(d, n);
    switch (out->type) {
        case kFileBmp: return bmpResolution(d, n, out);
        case kFileJpeg: return jpegResolution(d, n, out);
        case kFilePng: return pngResolution(d, n, out);
        case kFilePsd: return psdResolution(d, n, out);
        case kFileTiff: {
            uint32_t resolution = 0;
            int32_t unit = 0;
            if (codecs::tiffResolution(d, n, &resolution, &unit)) {
                out->resolution = resolution;
                out->unit = unit;
            }
            return true;
        }
        default: return true;
    }
}

}  // namespace mrv::platform
