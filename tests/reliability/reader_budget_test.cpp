// The readers' memory budget: a header that promises a huge picture must not
// make a reader hold memory for it before the data proves it exists. Each
// case is a small file whose header promises 16000 x 16000 pixels (1 GB of
// RGBA) and whose data stops after a few bytes (or a fuzzer's finding of the
// same kind); reading it must fail with the
// process's peak resident memory grown by no more than kBudgetBytes. The
// growth per format is printed (the figure for the report), measured as
// VmHWM after resetting it through /proc/self/clear_refs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/imaging/codecs.h"
#include "platform/imaging/imaging.h"

namespace {

constexpr uint32_t kSide = 16000;
constexpr int64_t kBudgetBytes = 24ll << 20;

using Bytes = std::vector<uint8_t>;

void le16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void le32(Bytes& b, uint32_t v) {
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}
void be16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void be32(Bytes& b, uint32_t v) {
    be16(b, v >> 16);
    be16(b, v & 0xFFFF);
}
void text(Bytes& b, const char* s) { b.insert(b.end(), s, s + std::strlen(s)); }

uint32_t crc32Of(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void pngChunk(Bytes& b, const char* type, const Bytes& body) {
    be32(b, static_cast<uint32_t>(body.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    b.insert(b.end(), typed.begin(), typed.end());
    be32(b, crc32Of(typed.data(), typed.size()));
}

// The 36-byte GIF: screen and image descriptor both 16000 x 16000, a
// two-colour table and the first bytes of the LZW stream.
Bytes gif() {
    Bytes b;
    text(b, "GIF89a");
    le16(b, kSide);
    le16(b, kSide);
    b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    b.push_back(',');
    le16(b, 0);
    le16(b, 0);
    le16(b, kSide);
    le16(b, kSide);
    b.insert(b.end(), {0, 2, 2, 0x4C, 0x01, 0});
    return b;
}

Bytes png() {
    Bytes b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    be32(ihdr, kSide);
    be32(ihdr, kSide);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    pngChunk(b, "IHDR", ihdr);
    pngChunk(b, "IDAT", {0x78, 0x9C, 0x63, 0x60, 0x00, 0x00});
    pngChunk(b, "IEND", {});
    return b;
}

// A real 8 x 8 JPEG from the seed corpus with its frame header changed to
// promise 16000 x 16000: the tables are whole, the scan data far too short.
Bytes jpeg(const char* seed, uint8_t frameMarker) {
    std::ifstream in(std::string(MORVANE_FUZZ_CORPUS) + "/" + seed, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 0; i + 9 < b.size(); ++i) {
        if (b[i] == 0xFF && b[i + 1] == frameMarker) {
            b[i + 5] = kSide >> 8;
            b[i + 6] = kSide & 0xFF;
            b[i + 7] = kSide >> 8;
            b[i + 8] = kSide & 0xFF;
            return b;
        }
    }
    return {};
}

// One strip of 8-bit grey or RGB covering the whole picture, compression 1
// (none) or 8 (deflate), ten bytes of strip data.
Bytes tiff(uint16_t compression, uint16_t samples) {
    Bytes b{'I', 'I', 42, 0};
    le32(b, 8);
    struct Entry {
        uint16_t tag, type;
        uint32_t value;
    };
    const Entry entries[] = {{256, 4, kSide}, {257, 4, kSide},        {258, 3, 8},
                             {259, 3, compression}, {262, 3, samples == 3 ? 2u : 1u}, {273, 4, 0},
                             {277, 3, samples}, {278, 4, kSide},       {279, 4, 10}};
    const uint32_t count = sizeof entries / sizeof entries[0];
    const uint32_t dataOffset = 8 + 2 + count * 12 + 4;
    le16(b, count);
    for (const Entry& e : entries) {
        le16(b, e.tag);
        le16(b, e.type);
        le32(b, 1);
        const uint32_t v = e.tag == 273 ? dataOffset : e.value;
        if (e.type == 3) {
            le16(b, v);
            le16(b, 0);
        } else {
            le32(b, v);
        }
    }
    le32(b, 0);
    b.insert(b.end(), {0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0, 0, 0, 0});
    return b;
}

Bytes bmp(uint16_t bits, uint32_t compression) {
    Bytes b{'B', 'M'};
    const uint32_t palette = bits == 8 ? 256 * 4 : 0;
    le32(b, 14 + 40 + palette + 8);
    le32(b, 0);
    le32(b, 14 + 40 + palette);
    le32(b, 40);
    le32(b, kSide);
    le32(b, kSide);
    le16(b, 1);
    le16(b, bits);
    le32(b, compression);
    for (int i = 0; i < 5; ++i) le32(b, 0);
    b.insert(b.end(), palette, 0x7F);
    b.insert(b.end(), {2, 1, 0, 0, 2, 3, 0, 0});  // a run, an end of line, ...
    return b;
}

Bytes tga() {
    Bytes b{0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    le16(b, kSide);
    le16(b, kSide);
    b.insert(b.end(), {24, 0x20, 0xFF, 1, 2, 3, 0xFF, 4, 5, 6});
    return b;
}

Bytes pcx() {
    Bytes b(128, 0);
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    b[8] = (kSide - 1) & 0xFF;
    b[9] = (kSide - 1) >> 8;
    b[10] = (kSide - 1) & 0xFF;
    b[11] = (kSide - 1) >> 8;
    b[65] = 3;
    b[66] = kSide & 0xFF;
    b[67] = kSide >> 8;
    b.insert(b.end(), {0xFF, 7, 0xFF, 9, 0xC1, 3});
    return b;
}

Bytes psd(uint16_t compression) {
    Bytes b;
    text(b, "8BPS");
    be16(b, 1);
    b.insert(b.end(), 6, 0);
    be16(b, 3);
    be32(b, kSide);
    be32(b, kSide);
    be16(b, 8);
    be16(b, 3);
    for (int i = 0; i < 3; ++i) be32(b, 0);
    be16(b, compression);
    b.insert(b.end(), 64, 0x11);
    return b;
}

// Inputs the fuzzers found, kept beside the corpora.
Bytes fuzzFinding(const char* relative) {
    std::ifstream in(std::string(MORVANE_FUZZ_CORPUS) + "/../crashes/" + relative, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Peak resident memory of this process in bytes (VmHWM), after resetting the
// peak to the present resident size when reset is set.
int64_t peakResident(bool reset) {
    if (reset) {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
    }
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return -1;
}

struct Case {
    const char* name;
    Bytes (*make)();
};

class ReaderBudget : public ::testing::TestWithParam<Case> {};

TEST_P(ReaderBudget, HugePromiseInASmallFileIsRefusedWithoutHoldingIt) {
    const Bytes file = GetParam().make();
    ASSERT_FALSE(file.empty());
    mrv::platform::DecodedImage image{nullptr, 0, 0};
    const int64_t before = peakResident(true);
    ASSERT_GT(before, 0) << "no VmHWM in /proc/self/status";
    const bool read = mrv::platform::readImageToRGBAFromMemory(file.data(), file.size(), &image);
    const int64_t growth = peakResident(false) - before;
    std::printf("%-16s %5zu bytes: peak resident growth %.1f MB\n", GetParam().name, file.size(),
                static_cast<double>(growth) / (1 << 20));
    EXPECT_FALSE(read);
    EXPECT_LE(growth, kBudgetBytes);
    std::free(image.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ReaderBudget,
    ::testing::Values(Case{"gif", gif}, Case{"png", png},
                      Case{"jpeg_baseline", [] { return jpeg("jpeg/baseline.jpg", 0xC0); }},
                      Case{"jpeg_progressive", [] { return jpeg("jpeg/progressive.jpg", 0xC2); }},
                      Case{"tiff_plain", [] { return tiff(1, 1); }}, Case{"tiff_deflate_rgb", [] { return tiff(8, 3); }},
                      Case{"bmp_24", [] { return bmp(24, 0); }}, Case{"bmp_rle8", [] { return bmp(8, 1); }},
                      Case{"tga_rle", tga}, Case{"pcx_rle", pcx}, Case{"psd_raw", [] { return psd(0); }},
                      Case{"psd_rle", [] { return psd(1); }},
                      // 127 bytes whose text chunk claims 1.9 GB: libpng clears
                      // the whole claim before reading it.
                      Case{"png_text_chunk", [] { return fuzzFinding("png/text_chunk_claims_2gb"); }},
                      // 43 bytes: an 8 x 6 frame on a 9992 x 20482 screen.
                      Case{"gif_screen", [] { return fuzzFinding("gif/screen_200m_pixels_frame_8x6"); }}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The budget must not refuse real pictures: every seed of the picture fuzz
// corpora (small files written by another program) still reads.
TEST(ReaderBudget, EverySeedPictureStillReads) {
    namespace fs = std::filesystem;
    int files = 0;
    for (const char* format : {"png", "jpeg", "gif", "tiff", "bmp", "tga", "pcx", "psd"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(MORVANE_FUZZ_CORPUS) / format)) {
            std::ifstream in(entry.path(), std::ios::binary);
            const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            mrv::platform::DecodedImage image{nullptr, 0, 0};
            EXPECT_TRUE(mrv::platform::readImageToRGBAFromMemory(file.data(), file.size(), &image)) << entry.path();
            std::free(image.pixels);
            ++files;
        }
    }
    EXPECT_GE(files, 40);
}

}  // namespace

namespace {

// Metafiles: a header whose bounds promise 16000 x 16000 pixels, followed by
// the end record alone (no bitmap) or by a bitmap record cut short. The
// record chain is checked before the page is allocated, so neither makes the
// reader hold the page.
Bytes metafileHeader(uint32_t records, uint32_t bytes) {
    Bytes b;
    le32(b, 1);
    le32(b, 88);
    for (uint32_t v : {0u, 0u, kSide - 1, kSide - 1, 0u, 0u, 423333u, 423333u}) le32(b, v);
    le32(b, 0x464D4520);
    le32(b, 0x10000);
    le32(b, bytes);
    le32(b, records);
    le16(b, 1);
    le16(b, 0);
    for (uint32_t v : {0u, 0u, 0u, 1920u, 1080u, 508u, 286u}) le32(b, v);
    return b;
}

TEST(ReaderBudget, MetafilePromisingAHugePageWithoutABitmapIsNotHeld) {
    Bytes endOnly = metafileHeader(2, 108);
    for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) le32(endOnly, v);
    Bytes cutShort = metafileHeader(3, 200);
    for (uint32_t v : {81u, 160u, 0u, 0u}) le32(cutShort, v);  // a StretchDIBits that claims more than the file holds
    const uint8_t background[3] = {1, 2, 3};
    for (const Bytes* file : {&endOnly, &cutShort}) {
        mrv::platform::DecodedImage image{nullptr, 0, 0};
        const char* why = nullptr;
        const int64_t before = peakResident(true);
        const bool read = mrv::platform::codecs::decodeEmf(file->data(), file->size(), 0, 0, background, &image, &why);
        const int64_t growth = peakResident(false) - before;
        std::printf("%-16s %5zu bytes: peak resident growth %.1f MB\n", file == &endOnly ? "emf_no_bitmap" : "emf_cut_short",
                    file->size(), static_cast<double>(growth) / (1 << 20));
        EXPECT_FALSE(read);
        EXPECT_EQ(image.pixels, nullptr);
        ASSERT_NE(why, nullptr);
        EXPECT_STRNE(why, "");
        EXPECT_LE(growth, kBudgetBytes);
    }
}

// Every seed of the metafile fuzz corpus (two size bytes, then a metafile
// holding bitmaps) is a real picture and reads at the size it asks for.
TEST(ReaderBudget, EveryMetafileSeedReads) {
    namespace fs = std::filesystem;
    int files = 0;
    const uint8_t background[3] = {1, 2, 3};
    for (const auto& entry : fs::directory_iterator(fs::path(MORVANE_FUZZ_CORPUS) / "metafile")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(file.size(), 2u);
        const int32_t w = file[0] % 65, h = file[1] % 65;
        mrv::platform::DecodedImage image{nullptr, 0, 0};
        const char* why = "";
        EXPECT_TRUE(mrv::platform::codecs::decodeEmf(file.data() + 2, file.size() - 2, w, h, background, &image, &why))
            << entry.path() << ": " << why;
        if (w > 0 && h > 0 && image.pixels) {
            EXPECT_EQ(image.width * 1000 + image.height, w * 1000 + h) << entry.path();
        }
        std::free(image.pixels);
        ++files;
    }
    EXPECT_GE(files, 6);
}

}  // namespace
