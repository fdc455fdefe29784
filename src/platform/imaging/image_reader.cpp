// Reading pictures by content: the first bytes pick the format (never the
// file name), one reader decodes it to RGBA32. Each reader refuses damaged
// or oversized input and frees what it allocated on every path.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "core/memory.h"
#include "platform/imaging/codecs.h"

namespace mrv::platform {

namespace codecs {

// Checks the pixel count in 64 bits before allocating. It must be at most kMaxDecodedPixels, so
// four bytes a pixel (1 073 741 824 bytes for 16384 x 16384) cannot wrap. pixels is nulled first
// so a caller may call freeDecoded after any refusal, and width and height are written only on
// success.
bool allocDecoded(int64_t width, int64_t height, DecodedImage* out) {
    out->pixels = nullptr;
    if (width <= 0 || height <= 0 || width * height > kMaxDecodedPixels) return false;
    out->pixels = allocArray<uint8_t>(static_cast<uint64_t>(width * height) * 4);
    if (!out->pixels) return false;
    out->width = static_cast<int32_t>(width);
    out->height = static_cast<int32_t>(height);
    return true;
}

// Same checks and bookkeeping as allocDecoded, but the buffer starts as zero bytes, so any pixel a
// decoder leaves unwritten reads as transparent black.
bool allocDecodedZeroed(int64_t width, int64_t height, DecodedImage* out) {
    out->pixels = nullptr;
    if (width <= 0 || height <= 0 || width * height > kMaxDecodedPixels) return false;
    out->pixels = allocZeroedArray<uint8_t>(static_cast<uint64_t>(width * height) * 4);
    if (!out->pixels) return false;
    out->width = static_cast<int32_t>(width);
    out->height = static_cast<int32_t>(height);
    return true;
}

// Nulling the pointer after freeing lets this run twice on the same image without freeing twice.
void freeDecoded(DecodedImage* image) {
    std::free(image->pixels);
    image->pixels = nullptr;
}

// Only the full eight-byte PNG signature matches; shorter input never does.
bool isPng(const uint8_t* d, size_t n) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return n >= 8 && std::memcmp(d, sig, 8) == 0;
}
bool isJpeg(const uint8_t* d, size_t n) { return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }
bool isTiff(const uint8_t* d, size_t n) {
    return n >= 4 && ((d[0] == 'I' && d[1] == 'I' && d[2] == 42 && d[3] == 0) ||
                      (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && d[3] == 42));
}
bool isGif(const uint8_t* d, size_t n) {
    return n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0);
}
// Only the two letters "BM" are checked, so the 18-byte minimum keeps tiny files that merely start
// with BM from being taken for bitmaps.
bool isBmp(const uint8_t* d, size_t n) { return n >= 18 && d[0] == 'B' && d[1] == 'M'; }
bool isPsd(const uint8_t* d, size_t n) { return n >= 26 && std::memcmp(d, "8BPS", 4) == 0; }
// PCX has no signature, so the 128-byte header is checked instead: first byte 0x0A, second byte 0
// or 2..5, third 0 or 1, and the fourth 1, 2, 4 or 8.
bool isPcx(const uint8_t* d, size_t n) {
    return n >= 128 && d[0] == 0x0A && (d[1] <= 5 && d[1] != 1) && d[2] <= 1 &&
           (d[3] == 1 || d[3] == 2 || d[3] == 4 || d[3] == 8);
}

// Metafiles are recognised so callers can tell them from damaged pictures;
// they are rendered apart (readMetafileToRGBA), never by the plain readers.
bool isEmf(const uint8_t* d, size_t n) {
    // The first record must be of type 1 and carry " EMF" at byte 40.
    return n >= 44 && d[0] == 1 && d[1] == 0 && d[2] == 0 && d[3] == 0 && std::memcmp(d + 40, " EMF", 4) == 0;
}
bool isWmf(const uint8_t* d, size_t n) {
    // The placeable header's key, or a plain header (type 1 or 2, 9 words).
    if (n >= 4 && d[0] == 0xD7 && d[1] == 0xCD && d[2] == 0xC6 && d[3] == 0x9A) return true;
    return n >= 18 && (d[0] == 1 || d[0] == 2) && d[1] == 0 && d[2] == 9 && d[3] == 0 && (d[4] == 0 || d[4] == 1) &&
           d[5] == 3;
}

}  // namespace codecs

namespace {

// Our files are pictures; anything above this is refused before reading.
constexpr long kMaxFileBytes = 2047l * 1024 * 1024;

}  // namespace

using namespace codecs;

// Formats with a signature are tried first and TGA, which has none, last, so TGA is reported only
// when nothing else matched. Metafiles get their own codes here even though
// readImageToRGBAFromMemory decodes neither.
int32_t codecs::typeOf(const uint8_t* d, size_t n) {
    if (isPng(d, n)) return kFilePng;
    if (isJpeg(d, n)) return kFileJpeg;
    if (isGif(d, n)) return kFileGif;
    if (isTiff(d, n)) return kFileTiff;
    if (isBmp(d, n)) return kFileBmp;
    if (isPsd(d, n)) return kFilePsd;
    if (isEmf(d, n)) return kFileEmf;
    if (isWmf(d, n)) return kFileWmf;
    if (isPcx(d, n)) return kFilePcx;
    if (isTga(d, n)) return kFileTga;
    return kFileUnknown;
}


// Refuses empty files, files above kMaxFileBytes and failed seeks, and closes the file on every
// path once opened. data is resized before reading, so after a short read it holds partial bytes
// while the call returns false.
bool codecs::readFileBytes(const char* path, std::vector<uint8_t>* data) {
    if (!path || !*path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size > 0 && size <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        try {
            data->resize(static_cast<size_t>(size));
            ok = std::fread(data->data(), 1, data->size(), f) == data->size();
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    std::fclose(f);
    return ok;
}

int32_t guessFileType(const char* path) {
    if (!path || !*path) return kFileUnknown;
    FILE* f = std::fopen(path, "rb");
    if (!f) return kFileUnknown;
    // TGA has no magic number, so its check needs the header and the file size.
    uint8_t head[128];
    // A file shorter than 128 bytes gives a smaller n, and typeOf sees only the n bytes actually
    // read.
    const size_t n = std::fread(head, 1, sizeof head, f);
    int32_t type = kFileUnknown;
    if (n > 0) {
        type = typeOf(head, n);
        // An unknown result or a TGA guess is settled again from the whole file. The first handle
        // is closed before readFileBytes opens the path anew.
        if (type == kFileUnknown || type == kFileTga) {
            std::vector<uint8_t> all;
            std::fclose(f);
            return readFileBytes(path, &all) ? typeOf(all.data(), all.size()) : kFileUnknown;
        }
    }
    std::fclose(f);
    return type;
}

bool readImageToRGBAFromMemory(const uint8_t* data, size_t size, DecodedImage* out) {
    if (!data || size == 0 || !out) return false;
    // img starts empty so freeDecoded on the failure path frees only what a decoder allocated;
    // *out is written only on success.
    DecodedImage img{nullptr, 0, 0};
    bool ok = false;
    // Our own readers keep scratch in vectors; running out of memory is a refusal like any other.
    try {
    switch (typeOf(data, size)) {
        case kFilePng: ok = decodePng(data, size, &img); break;
        case kFileJpeg: ok = decodeJpeg(data, size, &img); break;
        case kFileGif: ok = decodeGif(data, size, &img); break;
        case kFileTiff: ok = decodeTiff(data, size, &img); break;
        case kFileBmp: ok = decodeBmp(data, size, &img); break;
        case kFilePsd: ok = decodePsd(data, size, &img); break;
        case kFilePcx: ok = decodePcx(data, size, &img); break;
        case kFileTga: ok = decodeTga(data, size, &img); break;
        // Unknown content and both metafile types end here and are refused.
        default: break;
    }
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) {
        freeDecoded(&img);
        return false;
    }
    *out = img;
    return true;
}

bool readImageToRGBA(const char* path, DecodedImage* out) {
    if (!out) return false;
    std::vector<uint8_t> data;
    if (!readFileBytes(path, &data)) return false;
    return readImageToRGBAFromMemory(data.data(), data.size(), out);
}

bool readMetafileToRGBA(const char* path, int32_t width, int32_t height, const uint8_t background[3],
                        DecodedImage* out, const char** why) {
    // A static sink stands in when the caller passes no why, so every later store to *why has a
    // target.
    static const char* unused;
    if (!why) why = &unused;
    *why = "the file cannot be read";
    if (!out || !background) return false;
    std::vector<uint8_t> data;
    if (!readFileBytes(path, &data)) return false;
    if (isWmf(data.data(), data.size())) {
        *why = "WMF metafiles are not read; only enhanced metafiles holding bitmaps are";
        return false;
    }
    DecodedImage img{nullptr, 0, 0};
    // Exceptions from the decoder count as refusals, and img reaches out only after a successful
    // decode.
    try {
        if (!decodeEmf(data.data(), data.size(), width, height, background, &img, why)) return false;
    } catch (const std::exception&) {
        freeDecoded(&img);
        return false;
    }
    *out = img;
    return true;
}

}  // namespace mrv::platform
