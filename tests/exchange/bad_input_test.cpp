// Metafiles built by hand (bitmap-only files as other programs write them,
// and ones that must be refused), and damaged files of every format we
// write: truncated at every length and bit-flipped, they are refused or read,
// never crash, and never replace the holding buffer when refused.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <cstring>
#include <string>
#include <vector>

#include "reference_io.h"

namespace {

struct Bytes {
    std::vector<uint8_t> v;
    Bytes& u8(uint32_t x) { v.push_back(static_cast<uint8_t>(x)); return *this; }
    Bytes& le16(uint32_t x) { return u8(x).u8(x >> 8); }
    Bytes& le32(uint32_t x) { return le16(x & 0xFFFF).le16(x >> 16); }
    Bytes& record(uint32_t type, std::initializer_list<uint32_t> words) {
        le32(type).le32(static_cast<uint32_t>(8 + 4 * words.size()));
        for (uint32_t w : words) le32(w);
        return *this;
    }
};

// Header of a metafile with bounds (0, 0)-(3, 1): a 4 x 2 picture.
Bytes emfHeader() {
    Bytes b;
    b.le32(1).le32(88);
    for (uint32_t x : {0u, 0u, 3u, 1u, 0u, 0u, 105u, 52u}) b.le32(x);
    b.le32(0x464D4520).le32(0x10000).le32(0).le32(0).le16(1).le16(0);
    for (uint32_t x : {0u, 0u, 0u, 1920u, 1080u, 508u, 286u}) b.le32(x);
    return b;
}

// Fixes the header's byte and record counts once the records are in.
std::vector<uint8_t> finish(Bytes b, uint32_t records) {
    b.record(14, {0, 16, 20});
    const uint32_t size = static_cast<uint32_t>(b.v.size());
    std::memcpy(&b.v[48], &size, 4);
    std::memcpy(&b.v[52], &records, 4);
    return b.v;
}

// A 24-bit StretchDIBits of a 1 x 1 bitmap of (r, g, b) onto (x, y, w, h).
void stretchOnePixel(Bytes& b, int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t bl) {
    constexpr uint32_t kFixed = 80, kInfo = 40;
    b.le32(81).le32(kFixed + kInfo + 4);
    for (uint32_t v : {0u, 0u, 3u, 1u}) b.le32(v);
    for (int v : {x, y, 0, 0, 1, 1}) b.le32(static_cast<uint32_t>(v));
    b.le32(kFixed).le32(kInfo).le32(kFixed + kInfo).le32(4).le32(0).le32(0x00CC0020);
    b.le32(static_cast<uint32_t>(w)).le32(static_cast<uint32_t>(h));
    b.le32(40).le32(1).le32(1).le16(1).le16(24).le32(0).le32(4).le32(0).le32(0).le32(0).le32(0);
    b.u8(bl).u8(g).u8(r).u8(0);
}

class Metafiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = refio::scratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        MRV_CreateImage(nullptr, 0, 0, 8, 0);  // no canvas: metafiles read at their own size
        MRV_SetColor(10, 20, 30);
    }
    void TearDown() override {
        MRV_DeleteImage();
        MRV_DeleteNewRGBA();
    }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        refio::writeBytes(dir + "/" + name, bytes);
        return dir + "/" + name;
    }
    std::string dir;
};

TEST_F(Metafiles, BitmapsDrawOverTheBrushColour) {
    Bytes b = emfHeader();
    b.record(17, {1});  // map mode
    b.record(33, {});   // save state
    b.record(21, {4});  // stretch mode
    stretchOnePixel(b, 0, 0, 2, 2, 255, 0, 0);
    // A black fill of the top-right pixel: a BitBlt without a source.
    b.le32(76).le32(100);
    for (uint32_t v : {0u, 0u, 3u, 1u, 3u, 0u, 1u, 1u, 0x00000042u, 0u, 0u}) b.le32(v);
    for (int i = 0; i < 6; ++i) b.le32(0);
    for (int i = 0; i < 6; ++i) b.le32(0);
    b.record(34, {0xFFFFFFFF});  // restore state
    const std::string path = write("bitmaps.emf", finish(b, 8));
    ASSERT_EQ(MRV_ReadFromFile(path.c_str()), 1) << MRV_GetLastError();
    ASSERT_EQ(MRV_GetNewRGBAWidth(), 4);
    ASSERT_EQ(MRV_GetNewRGBAHeight(), 2);
    std::vector<uint8_t> rgb(4 * 2 * 3);
    MRV_GetNewRGBA24(rgb.data());
    const std::vector<uint8_t> want = {255, 0, 0, 255, 0, 0, 10, 20, 30, 0,  0,  0,
                                       255, 0, 0, 255, 0, 0, 10, 20, 30, 10, 20, 30};
    EXPECT_EQ(rgb, want);
    EXPECT_EQ(MRV_IsNewRGBA32Transparent(), 0);
}

TEST_F(Metafiles, VectorMetafilesAreRefusedWithAReason) {
    Bytes b = emfHeader();
    stretchOnePixel(b, 0, 0, 4, 2, 1, 2, 3);
    ASSERT_EQ(MRV_ReadFromFile(write("good.emf", finish(b, 3)).c_str()), 1);
    Bytes drawing = emfHeader();
    drawing.record(43, {0, 0, 3, 1});  // a rectangle
    MRV_SetLastError("");
    EXPECT_EQ(MRV_ReadFromFile(write("shape.emf", finish(drawing, 3)).c_str()), 0);
    EXPECT_STREQ(MRV_GetLastError(), "ReadFromFile: the metafile holds drawings, not only bitmaps");
    Bytes empty = emfHeader();
    EXPECT_EQ(MRV_ReadFromFile(write("empty.emf", finish(empty, 2)).c_str()), 0);
    EXPECT_STREQ(MRV_GetLastError(), "ReadFromFile: the metafile holds no bitmap");
    Bytes wmf;
    wmf.le32(0x9AC6CDD7).le16(0).le16(0).le16(0).le16(100).le16(100).le16(1440).le32(0).le16(0);
    wmf.le16(1).le16(9).le16(0x300).le32(20).le16(0).le32(3).le16(0).le32(3).le16(0);
    EXPECT_EQ(MRV_ReadFromFile(write("old.wmf", wmf.v).c_str()), 0);
    EXPECT_STREQ(MRV_GetLastError(), "ReadFromFile: WMF metafiles are not read; only enhanced metafiles holding bitmaps are");
    std::vector<uint8_t> rgb(4 * 2 * 3);
    std::vector<uint8_t> sized(rgb.size(), 9);
    EXPECT_EQ(MRV_ReadFromFileRGB24(sized.data(), 4, 2, (dir + "/shape.emf").c_str()), 0);
    EXPECT_EQ(sized, std::vector<uint8_t>(rgb.size(), 9));
    // The good picture is still held.
    MRV_GetNewRGBA24(rgb.data());
    EXPECT_EQ((std::vector<uint8_t>(rgb.begin(), rgb.begin() + 3)), (std::vector<uint8_t>{1, 2, 3}));
}

// Every format we write, damaged every way: truncated at every length, and
// each bit of the first 160 bytes flipped (then every 7th bit further on).
TEST(DamagedFiles, AreRefusedOrReadNeverCrash) {
    const std::string dir = refio::scratchDir("damaged");
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 6 * 4; ++i) rgba.insert(rgba.end(), {uint8_t(i * 10), uint8_t(255 - i * 7), uint8_t(i * i), uint8_t(128 + i)});
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    struct Made {
        const char* ext;
        bool fromRgba;
    };
    const uint8_t marker[4] = {1, 2, 3, 4};
    for (const Made m : {Made{".bmp", false}, Made{".png", false}, Made{".jpg", false}, Made{".gif", false},
                         Made{".pcx", false}, Made{".psd", false}, Made{".emf", false}, Made{".tga", true},
                         Made{".tif", true}}) {
        const std::string good = dir + "/good" + m.ext;
        ASSERT_EQ(m.fromRgba ? MRV_WriteToFileRGBA32(rgba.data(), 6, 4, good.c_str(), m.ext, 72)
                             : MRV_WriteToFileRGB24(rgb.data(), 6, 4, good.c_str(), m.ext, 72),
                  1)
            << m.ext;
        const std::vector<uint8_t> bytes = refio::readBytes(good);
        refio::writePng(dir + "/marker.png", refio::Image{1, 1, 4, {marker, marker + 4}, true}, 0);
        const std::string bad = dir + "/bad" + m.ext;
        auto tryRead = [&](const std::vector<uint8_t>& data) {
            refio::writeBytes(bad, data);
            // Hold a 1 x 1 marker picture; a refused read must keep it.
            MRV_DeleteNewRGBA();
            MRV_CreateImage(nullptr, 0, 0, 8, 0);
            std::vector<uint8_t> sized(6 * 4 * 4);
            MRV_ReadFromFileRGBA32(sized.data(), 6, 4, bad.c_str());
            MRV_GetDPIFromFile(bad.c_str());
            ASSERT_EQ(MRV_ReadFromFile((dir + "/marker.png").c_str()), 1);
            if (MRV_ReadFromFile(bad.c_str()) == 0) {
                ASSERT_EQ(MRV_GetNewRGBAWidth(), 1) << m.ext << " " << data.size();
                uint8_t held[4] = {};
                MRV_GetNewRGBA32(held);
                ASSERT_EQ(std::memcmp(held, marker, 4), 0);
            } else {
                std::vector<uint8_t> out(static_cast<size_t>(MRV_GetNewRGBAWidth()) * MRV_GetNewRGBAHeight() * 4);
                MRV_GetNewRGBA32(out.data());
            }
        };
        for (size_t n = 0; n < bytes.size(); ++n) tryRead(std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
        for (size_t bit = 0; bit < bytes.size() * 8; bit += bit < 160 * 8 ? 1 : 7) {
            std::vector<uint8_t> flipped = bytes;
            flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            tryRead(flipped);
        }
    }
    MRV_DeleteNewRGBA();
}

}  // namespace
