// Our own writers of whole RGB24 pictures in the small formats: PCX (three
// 8-bit planes, run-length coded), PSD (flat RGB, raw planes, with a
// resolution resource) and an enhanced metafile holding the picture as one
// bitmap. Each builds its bytes in a staged file that appears only when
// complete.
#include <cstring>
#include <vector>

#include "platform/imaging/emf_records.h"
#include "platform/imaging/imaging.h"
#include "platform/imaging/staged_file.h"

namespace mrv::platform {

namespace {

struct Out {
    std::vector<uint8_t> v;
    void u8(uint32_t x) { v.push_back(static_cast<uint8_t>(x)); }
    void le16(uint32_t x) { u8(x); u8(x >> 8); }
    void le32(uint32_t x) { le16(x & 0xFFFF); le16(x >> 16); }
    void be16(uint32_t x) { u8(x >> 8); u8(x); }
    void be32(uint32_t x) { be16(x >> 16); be16(x & 0xFFFF); }
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        v.insert(v.end(), b, b + n);
    }
};

bool validSize(const uint8_t* rgb, int32_t width, int32_t height, int32_t maxSide) {
    return rgb && width > 0 && height > 0 && width <= maxSide && height <= maxSide &&
           static_cast<int64_t>(width) * height <= kMaxDecodedPixels;
}

// Writes chunks of bytes to a staged file and commits it.
class StagedWriter {
public:
    bool open(const char* path) { return file_.open(path); }
    bool put(const std::vector<uint8_t>& bytes) {
        return ok_ = ok_ && std::fwrite(bytes.data(), 1, bytes.size(), file_.file()) == bytes.size();
    }
    bool commit() { return ok_ && file_.commit(); }

private:
    StagedFile file_;
    bool ok_ = true;
};

// ---- PCX ----

constexpr int32_t kPcxMaxSide = 65535;
constexpr uint8_t kPcxMaxRun = 63;

// One plane row, run-length coded: runs of 2..63 (or a byte that would look
// like a run marker) become a count byte 0xC0 | n and the value.
void pcxEncodeRow(const uint8_t* plane, size_t length, Out* out) {
    size_t i = 0;
    while (i < length) {
        const uint8_t v = plane[i];
        size_t run = 1;
        while (i + run < length && plane[i + run] == v && run < kPcxMaxRun) ++run;
        if (run > 1 || (v & 0xC0) == 0xC0) out->u8(0xC0 | static_cast<uint32_t>(run));
        out->u8(v);
        i += run;
    }
}

}  // namespace

bool writePcx(const char* path, const uint8_t* rgb, int32_t width, int32_t height, int32_t dpi) {
    if (!validSize(rgb, width, height, kPcxMaxSide)) return false;
    StagedWriter w;
    if (!w.open(path)) return false;
    // Each plane row is padded to an even length.
    const size_t bytesPerLine = (static_cast<size_t>(width) + 1) & ~size_t{1};
    Out h;
    h.u8(0x0A);  // manufacturer
    h.u8(5);     // version 3.0 and later: 24-bit as three planes
    h.u8(1);     // run-length coding
    h.u8(8);     // bits per plane pixel
    h.le16(0);
    h.le16(0);
    h.le16(static_cast<uint32_t>(width - 1));
    h.le16(static_cast<uint32_t>(height - 1));
    const uint32_t res = dpi > 0 && dpi <= 65535 ? static_cast<uint32_t>(dpi) : 72;
    h.le16(res);
    h.le16(res);
    for (int i = 0; i < 48; ++i) h.u8(0);  // 16-colour palette, unused
    h.u8(0);
    h.u8(3);  // planes
    h.le16(static_cast<uint32_t>(bytesPerLine));
    h.le16(1);  // colour palette interpretation
    h.le16(0);
    h.le16(0);
    while (h.v.size() < 128) h.u8(0);
    if (!w.put(h.v)) return false;
    std::vector<uint8_t> plane(bytesPerLine, 0);
    Out row;
    for (int32_t y = 0; y < height; ++y) {
        row.v.clear();
        const uint8_t* src = rgb + static_cast<size_t>(y) * width * 3;
        for (int c = 0; c < 3; ++c) {
            for (int32_t x = 0; x < width; ++x) plane[x] = src[x * 3 + c];
            pcxEncodeRow(plane.data(), bytesPerLine, &row);
        }
        if (!w.put(row.v)) return false;
    }
    return w.commit();
}

// ---- PSD ----

namespace {
constexpr int32_t kPsdMaxSide = 30000;
constexpr uint16_t kPsdModeRgb = 3;
constexpr uint16_t kPsdResolutionResource = 0x03ED;
}  // namespace

bool writePsd(const char* path, const uint8_t* rgb, int32_t width, int32_t height, int32_t dpi) {
    if (!validSize(rgb, width, height, kPsdMaxSide)) return false;
    StagedWriter w;
    if (!w.open(path)) return false;
    Out h;
    h.bytes("8BPS", 4);
    h.be16(1);  // version
    for (int i = 0; i < 6; ++i) h.u8(0);
    h.be16(3);  // channels
    h.be32(static_cast<uint32_t>(height));
    h.be32(static_cast<uint32_t>(width));
    h.be16(8);
    h.be16(kPsdModeRgb);
    h.be32(0);  // colour mode data
    // Image resources: the resolution, in pixels per inch as 16.16 fixed point.
    const uint32_t res = (dpi > 0 && dpi <= 65535 ? static_cast<uint32_t>(dpi) : 72) << 16;
    h.be32(28);
    h.bytes("8BIM", 4);
    h.be16(kPsdResolutionResource);
    h.be16(0);  // empty name, padded to even
    h.be32(16);
    h.be32(res);
    h.be16(1);  // horizontal unit: pixels per inch
    h.be16(1);  // width unit: inches
    h.be32(res);
    h.be16(1);
    h.be16(1);
    h.be32(0);  // no layers: the picture is the composite image below
    h.be16(0);  // raw planes
    if (!w.put(h.v)) return false;
    std::vector<uint8_t> row(static_cast<size_t>(width));
    for (int c = 0; c < 3; ++c)
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* src = rgb + static_cast<size_t>(y) * width * 3;
            for (int32_t x = 0; x < width; ++x) row[x] = src[x * 3 + c];
            if (!w.put(row)) return false;
        }
    return w.commit();
}

// ---- Enhanced metafile with one bitmap ----

bool writeEmf(const char* path, const uint8_t* rgb, int32_t width, int32_t height) {
    using namespace emf;
    if (!validSize(rgb, width, height, kMaxSide)) return false;
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3};
    const uint64_t bitsBytes = rowBytes * static_cast<uint64_t>(height);
    const uint64_t stretchBytes = kStretchDibitsFixedSize + kInfoHeaderSize + bitsBytes;
    const uint64_t total = kHeaderSize + stretchBytes + kEofSize;
    if (total > 0xFFFFFFFFu) return false;
    StagedWriter w;
    if (!w.open(path)) return false;
    Out h;
    // Header: bounds in device pixels (inclusive), frame in hundredths of a
    // millimetre at the reference device's resolution.
    h.le32(kRecordHeader);
    h.le32(kHeaderSize);
    h.le32(0);
    h.le32(0);
    h.le32(static_cast<uint32_t>(width - 1));
    h.le32(static_cast<uint32_t>(height - 1));
    h.le32(0);
    h.le32(0);
    h.le32(static_cast<uint32_t>(static_cast<int64_t>(width) * kHundredthsMmPerInch / kReferenceDpi - 1));
    h.le32(static_cast<uint32_t>(static_cast<int64_t>(height) * kHundredthsMmPerInch / kReferenceDpi - 1));
    h.le32(kSignature);
    h.le32(kVersion);
    h.le32(static_cast<uint32_t>(total));
    h.le32(3);  // records
    h.le16(1);  // handles (the table's reserved first entry)
    h.le16(0);
    h.le32(0);  // description
    h.le32(0);
    h.le32(0);  // palette entries
    h.le32(kReferenceDeviceWidth);
    h.le32(kReferenceDeviceHeight);
    h.le32(kReferenceDeviceWidth * 254 / (kReferenceDpi * 10));
    h.le32(kReferenceDeviceHeight * 254 / (kReferenceDpi * 10));
    // The bitmap, stretched one to one over the bounds.
    h.le32(kRecordStretchDibits);
    h.le32(static_cast<uint32_t>(stretchBytes));
    h.le32(0);
    h.le32(0);
    h.le32(static_cast<uint32_t>(width - 1));
    h.le32(static_cast<uint32_t>(height - 1));
    h.le32(0);  // xDest, yDest, xSrc, ySrc
    h.le32(0);
    h.le32(0);
    h.le32(0);
    h.le32(static_cast<uint32_t>(width));  // cxSrc, cySrc
    h.le32(static_cast<uint32_t>(height));
    h.le32(kStretchDibitsFixedSize);  // offBmiSrc, cbBmiSrc
    h.le32(kInfoHeaderSize);
    h.le32(kStretchDibitsFixedSize + kInfoHeaderSize);  // offBitsSrc, cbBitsSrc
    h.le32(static_cast<uint32_t>(bitsBytes));
    h.le32(kDibRgbColours);
    h.le32(kRopSourceCopy);
    h.le32(static_cast<uint32_t>(width));  // cxDest, cyDest
    h.le32(static_cast<uint32_t>(height));
    // Info header of a bottom-up 24-bit bitmap.
    h.le32(kInfoHeaderSize);
    h.le32(static_cast<uint32_t>(width));
    h.le32(static_cast<uint32_t>(height));
    h.le16(1);
    h.le16(24);
    h.le32(0);
    h.le32(static_cast<uint32_t>(bitsBytes));
    h.le32(0);
    h.le32(0);
    h.le32(0);
    h.le32(0);
    if (!w.put(h.v)) return false;
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint8_t* src = rgb + static_cast<size_t>(y) * width * 3;
        for (int32_t x = 0; x < width; ++x) {
            row[x * 3] = src[x * 3 + 2];
            row[x * 3 + 1] = src[x * 3 + 1];
            row[x * 3 + 2] = src[x * 3];
        }
        if (!w.put(row)) return false;
    }
    Out eof;
    eof.le32(kRecordEof);
    eof.le32(kEofSize);
    eof.le32(0);   // palette entries
    eof.le32(16);  // where a palette would start
    eof.le32(kEofSize);
    if (!w.put(eof.v)) return false;
    return w.commit();
}

}  // namespace mrv::platform
