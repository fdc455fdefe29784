// The AVI writer. The file is written through pwrite at known offsets: frames
// are appended, and the fixed-size header block at the start (main header,
// stream header and format, OpenDML super index and extended header) is
// rewritten from the record after every frame, so that its counts and sizes
// always describe the frames already on disk.
//
// Layout:
//   RIFF 'AVI '  LIST 'hdrl' (avih, LIST 'strl' (strh, strf, indx), LIST 'odml' (dmlh))
//                LIST 'movi' (00dc|00db frames..., ix00)  idx1
//   RIFF 'AVIX'  LIST 'movi' (frames..., ix00)             (only past the segment limit)
#include "platform/movie/avi_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "platform/imaging/imaging.h"

namespace mrv::platform {

namespace {

constexpr uint64_t kDefaultSegmentLimit = 1ull << 30;  // 1 GB a RIFF segment
uint64_t gSegmentLimit = kDefaultSegmentLimit;

constexpr int kSuperIndexEntries = 256;  // segments a movie may have (256 GB)
constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAviifKeyframe = 0x10;
constexpr int kDmlhSize = 248;

// Offsets of the fixed header block.
constexpr uint32_t kAvihData = 32;
constexpr uint32_t kStrlList = 88;
constexpr uint32_t kStrhData = 108;
constexpr uint32_t kStrfData = 172;
constexpr uint32_t kIndxChunk = 212;
constexpr uint32_t kIndxSize = 24 + 16 * kSuperIndexEntries;
constexpr uint32_t kOdmlList = kIndxChunk + 8 + kIndxSize;
constexpr uint32_t kDmlhData = kOdmlList + 12 + 8;
constexpr uint32_t kFirstMoviList = kDmlhData + kDmlhSize;
constexpr uint32_t kHeaderBlockSize = kFirstMoviList + 12;

uint32_t fourcc(const char* s) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

// Little-endian byte builder.
struct Bytes {
    std::vector<uint8_t> b;
    void u8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(uint32_t v) {
        u16(v);
        u16(v >> 16);
    }
    void u64(uint64_t v) {
        u32(static_cast<uint32_t>(v));
        u32(static_cast<uint32_t>(v >> 32));
    }
    void tag(const char* s) { u32(fourcc(s)); }
    void zeros(size_t n) { b.insert(b.end(), n, 0); }
    void put32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
};

struct FrameEntry {
    uint64_t offset;  // of the chunk header
    uint32_t size;    // of the chunk data
};

struct Segment {
    uint64_t riffStart;       // offset of 'RIFF'
    uint64_t moviStart;       // offset of the movi 'LIST'
    std::vector<FrameEntry> frames;
    uint64_t end = 0;         // once closed: the end of the segment
    uint64_t indexOffset = 0; // its ix00 chunk
    uint32_t indexSize = 0;   // ix00 chunk size, header included
};

struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};
void jpegErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1); }
void jpegSilence(j_common_ptr) {}

// Packed RGBA32 to a baseline JPEG in memory (alpha dropped).
bool encodeJpeg(const uint8_t* rgba, int32_t width, int32_t height, int32_t quality, std::vector<uint8_t>* out) {
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = jpegErrorExit;
    err.base.output_message = jpegSilence;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_RGBX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgba + static_cast<size_t>(cinfo.next_scanline) * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    out->assign(buffer, buffer + size);
    std::free(buffer);
    return true;
}

size_t dibRowBytes(int32_t width) { return (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3); }

// Packed RGBA32 to the pixel bits of a bottom-up 24-bit bitmap.
void encodeDibBits(const uint8_t* rgba, int32_t width, int32_t height, std::vector<uint8_t>* out) {
    const size_t row = dibRowBytes(width);
    out->assign(row * height, 0);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = rgba + static_cast<size_t>(height - 1 - y) * width * 4;
        uint8_t* d = out->data() + static_cast<size_t>(y) * row;
        for (int32_t x = 0; x < width; ++x) {
            d[x * 3 + 0] = s[x * 4 + 2];
            d[x * 3 + 1] = s[x * 4 + 1];
            d[x * 3 + 2] = s[x * 4 + 0];
        }
    }
}

}  // namespace

struct AviMovie {
    int fd = -1;
    int32_t frameDuration = 0;
    AviCodec codec = AviCodec::kMotionJpeg;
    int32_t quality = 90;
    int32_t width = 0;  // 0 until the first frame
    int32_t height = 0;
    uint32_t maxChunk = 0;
    uint64_t pos = 0;  // where the next chunk goes
    bool failed = false;
    std::vector<Segment> segments;
    std::vector<uint8_t> scratch;

    uint32_t chunkId() const { return fourcc(codec == AviCodec::kMotionJpeg ? "00dc" : "00db"); }
    uint32_t totalFrames() const {
        size_t n = 0;
        for (const Segment& s : segments) n += s.frames.size();
        return static_cast<uint32_t>(n);
    }

    bool writeAt(uint64_t offset, const void* data, size_t size) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        while (size > 0) {
            const ssize_t n = ::pwrite(fd, p, size, static_cast<off_t>(offset));
            if (n <= 0) return false;
            p += n;
            size -= static_cast<size_t>(n);
            offset += static_cast<uint64_t>(n);
        }
        return true;
    }

    // The end of segment i as the header must state it: final once closed,
    // else what has been appended so far.
    uint64_t segmentEnd(size_t i) const { return segments[i].end ? segments[i].end : pos; }

    bool writeHeaderBlock() {
        const uint32_t frames0 = segments.empty() ? 0 : static_cast<uint32_t>(segments[0].frames.size());
        const uint32_t imageSize = static_cast<uint32_t>(dibRowBytes(width) * height);
        Bytes h;
        h.tag("RIFF");
        h.u32(static_cast<uint32_t>(segmentEnd(0) - 8));
        h.tag("AVI ");
        h.tag("LIST");
        h.u32(kFirstMoviList - 20);
        h.tag("hdrl");
        h.tag("avih");
        h.u32(56);
        h.u32(static_cast<uint32_t>(frameDuration) * 1000u);  // microseconds a frame
        h.u32(static_cast<uint32_t>(static_cast<uint64_t>(maxChunk) * 1000u / static_cast<uint32_t>(frameDuration)));
        h.u32(0);
        h.u32(kAvifHasIndex);
        h.u32(frames0);
        h.u32(0);
        h.u32(1);
        h.u32(maxChunk);
        h.u32(static_cast<uint32_t>(width));
        h.u32(static_cast<uint32_t>(height));
        h.zeros(16);
        h.tag("LIST");
        h.u32(kOdmlList - kStrlList - 8);
        h.tag("strl");
        h.tag("strh");
        h.u32(56);
        h.tag("vids");
        h.u32(codec == AviCodec::kMotionJpeg ? fourcc("MJPG") : 0);
        h.u32(0);  // flags
        h.u16(0);  // priority
        h.u16(0);  // language
        h.u32(0);  // initial frames
        h.u32(static_cast<uint32_t>(frameDuration));  // scale
        h.u32(1000);                                   // rate: 1000 / duration frames a second
        h.u32(0);                                      // start
        h.u32(totalFrames());                          // length
        h.u32(imageSize);                              // suggested buffer size
        h.u32(0);                                      // quality
        h.u32(0);                                      // sample size
        h.u16(0);
        h.u16(0);
        h.u16(static_cast<uint32_t>(width));
        h.u16(static_cast<uint32_t>(height));
        h.tag("strf");
        h.u32(40);
        h.u32(40);
        h.u32(static_cast<uint32_t>(width));
        h.u32(static_cast<uint32_t>(height));
        h.u16(1);
        h.u16(24);
        h.u32(codec == AviCodec::kMotionJpeg ? fourcc("MJPG") : 0);
        h.u32(imageSize);
        h.zeros(16);
        // OpenDML super index: one entry per closed segment.
        h.tag("indx");
        h.u32(kIndxSize);
        h.u16(4);  // longs per entry
        h.u8(0);   // sub type
        h.u8(0);   // AVI_INDEX_OF_INDEXES
        uint32_t closed = 0;
        for (const Segment& s : segments)
            if (s.end) ++closed;
        h.u32(closed);
        h.u32(chunkId());
        h.zeros(12);
        for (const Segment& s : segments) {
            if (!s.end) continue;
            h.u64(s.indexOffset);
            h.u32(s.indexSize);
            h.u32(static_cast<uint32_t>(s.frames.size()));
        }
        h.zeros(16 * (kSuperIndexEntries - closed));
        h.tag("LIST");
        h.u32(4 + 8 + kDmlhSize);
        h.tag("odml");
        h.tag("dmlh");
        h.u32(kDmlhSize);
        h.u32(totalFrames());
        h.zeros(kDmlhSize - 4);
        h.tag("LIST");
        h.u32(segments.empty() ? 4 : static_cast<uint32_t>(moviListEnd(0) - kFirstMoviList - 8));
        h.tag("movi");
        if (!writeAt(0, h.b.data(), h.b.size())) return false;
        // Later segments: their RIFF and movi sizes.
        for (size_t i = 1; i < segments.size(); ++i) {
            const Segment& s = segments[i];
            uint8_t v[4];
            const uint32_t riffSize = static_cast<uint32_t>(segmentEnd(i) - s.riffStart - 8);
            const uint32_t moviSize = static_cast<uint32_t>(moviListEnd(i) - s.moviStart - 8);
            std::memcpy(v, &riffSize, 4);
            if (!writeAt(s.riffStart + 4, v, 4)) return false;
            std::memcpy(v, &moviSize, 4);
            if (!writeAt(s.moviStart + 4, v, 4)) return false;
        }
        return true;
    }

    // The movi list ends where its ix00 ends once closed, else at the append point.
    uint64_t moviListEnd(size_t i) const {
        const Segment& s = segments[i];
        if (s.end) return s.indexOffset + s.indexSize;
        return pos;
    }

    // Closes the open segment: its standard index, and for the first
    // segment the classic idx1 after the movi list.
    bool closeSegment() {
        Segment& s = segments.back();
        Bytes ix;
        ix.tag("ix00");
        ix.u32(0);
        ix.u16(2);  // longs per entry
        ix.u8(0);
        ix.u8(1);   // AVI_INDEX_OF_CHUNKS
        ix.u32(static_cast<uint32_t>(s.frames.size()));
        ix.u32(chunkId());
        ix.u64(s.moviStart);  // base offset
        ix.u32(0);
        for (const FrameEntry& f : s.frames) {
            ix.u32(static_cast<uint32_t>(f.offset + 8 - s.moviStart));  // to the data
            ix.u32(f.size);                                             // key frames: bit 31 clear
        }
        ix.put32(4, static_cast<uint32_t>(ix.b.size() - 8));
        s.indexOffset = pos;
        s.indexSize = static_cast<uint32_t>(ix.b.size());
        if (!writeAt(pos, ix.b.data(), ix.b.size())) return false;
        pos += ix.b.size();
        if (segments.size() == 1) {
            Bytes idx;
            idx.tag("idx1");
            idx.u32(static_cast<uint32_t>(s.frames.size() * 16));
            const uint64_t moviTag = s.moviStart + 8;  // offsets count from the 'movi' tag
            for (const FrameEntry& f : s.frames) {
                idx.u32(chunkId());
                idx.u32(kAviifKeyframe);
                idx.u32(static_cast<uint32_t>(f.offset - moviTag));
                idx.u32(f.size);
            }
            if (!writeAt(pos, idx.b.data(), idx.b.size())) return false;
            pos += idx.b.size();
        }
        s.end = pos;
        return true;
    }

    bool openSegment() {
        if (segments.size() >= static_cast<size_t>(kSuperIndexEntries)) return false;
        Segment s;
        if (segments.empty()) {
            s.riffStart = 0;
            s.moviStart = kFirstMoviList;
            pos = kHeaderBlockSize;
        } else {
            s.riffStart = pos;
            s.moviStart = pos + 12;
            Bytes b;
            b.tag("RIFF");
            b.u32(0);
            b.tag("AVIX");
            b.tag("LIST");
            b.u32(4);
            b.tag("movi");
            if (!writeAt(pos, b.b.data(), b.b.size())) return false;
            pos += b.b.size();
        }
        segments.push_back(std::move(s));
        return true;
    }

    bool appendChunk(const std::vector<uint8_t>& data) {
        const uint32_t size = static_cast<uint32_t>(data.size());
        const uint64_t padded = 8 + size + (size & 1);
        // Room for the chunk, its index entries and (first segment) idx1.
        Segment* s = &segments.back();
        const uint64_t indexes = 32 + 8 * (s->frames.size() + 1) + (segments.size() == 1 ? 8 + 16 * (s->frames.size() + 1) : 0);
        if (!s->frames.empty() && pos + padded + indexes - s->riffStart > gSegmentLimit) {
            if (!closeSegment() || !openSegment()) return false;
            s = &segments.back();
        }
        Bytes head;
        head.u32(chunkId());
        head.u32(size);
        if (!writeAt(pos, head.b.data(), 8) || !writeAt(pos + 8, data.data(), data.size())) return false;
        if (size & 1) {
            const uint8_t zero = 0;
            if (!writeAt(pos + 8 + size, &zero, 1)) return false;
        }
        s->frames.push_back({pos, size});
        pos += padded;
        maxChunk = std::max(maxChunk, size);
        return true;
    }
};

void aviSetSegmentLimitForTesting(uint64_t bytes) { gSegmentLimit = bytes ? bytes : kDefaultSegmentLimit; }

AviMovie* aviCreate(const char* path, int32_t frameDurationMs, AviCodec codec, int32_t jpegQuality) {
    if (!path || !*path || frameDurationMs <= 0) return nullptr;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    AviMovie* m = new (std::nothrow) AviMovie;
    if (!m) {
        ::close(fd);
        return nullptr;
    }
    m->fd = fd;
    m->frameDuration = frameDurationMs;
    m->codec = codec;
    m->quality = std::clamp(jpegQuality, 1, 100);
    if (!m->openSegment() || !m->writeHeaderBlock()) {
        ::close(fd);
        delete m;
        return nullptr;
    }
    return m;
}

bool aviWriteFrame(AviMovie* m, const uint8_t* rgba, int32_t width, int32_t height) {
    if (!m || m->failed || !rgba || width <= 0 || height <= 0) return false;
    // A 24-bit bitmap row of width pixels must stay addressable in 32 bits.
    constexpr int32_t kMaxSide = 32768;
    if (m->width == 0) {
        if (width > kMaxSide || height > kMaxSide) return false;
        m->width = width;
        m->height = height;
    }
    std::vector<uint8_t> scaled;
    if (width != m->width || height != m->height) {
        scaled.resize(static_cast<size_t>(m->width) * m->height * 4);
        if (!resizeImage(rgba, width, height, width * 4, scaled.data(), m->width, m->height, m->width * 4, 4)) {
            m->failed = true;
            return false;
        }
        rgba = scaled.data();
    }
    bool ok = m->codec == AviCodec::kMotionJpeg ? encodeJpeg(rgba, m->width, m->height, m->quality, &m->scratch)
                                                : (encodeDibBits(rgba, m->width, m->height, &m->scratch), true);
    ok = ok && m->appendChunk(m->scratch) && m->writeHeaderBlock();
    if (!ok) m->failed = true;
    return ok;
}

int32_t aviFrameCount(const AviMovie* m) { return m ? static_cast<int32_t>(m->totalFrames()) : 0; }

bool aviClose(AviMovie* m) {
    if (!m) return true;
    bool ok = m->closeSegment() && m->writeHeaderBlock();
    if (::close(m->fd) != 0) ok = false;
    delete m;
    return ok;
}

}  // namespace mrv::platform
