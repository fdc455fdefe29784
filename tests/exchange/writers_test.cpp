// Writers by extension, checked by independent readers (libpng, libjpeg,
// libtiff, giflib, ImageMagick) and read back through the engine's readers;
// the rules for extensions, unwritable paths and failed writes.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/imaging/imaging.h"
#include "reference_io.h"

namespace {

constexpr int kW = 5, kH = 3;  // odd width: BMP and PCX rows need padding

std::vector<uint8_t> pictureRgba() {
    std::vector<uint8_t> px;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            px.insert(px.end(), {uint8_t(x * 60), uint8_t(y * 120), uint8_t(200 - x * 10 - y), uint8_t(255 - x * 50)});
    return px;
}

std::vector<uint8_t> pictureRgb() {
    std::vector<uint8_t> rgba = pictureRgba(), rgb;
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    return rgb;
}

std::vector<uint8_t> opaque(const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < rgb.size(); i += 3) rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    return rgba;
}

std::vector<uint8_t> rgbOf(const refio::Image& img) {
    std::vector<uint8_t> rgb;
    // The stride follows img.channels, so three- and four-channel images both reduce to packed
    // RGB.
    for (size_t i = 0; i < img.pixels.size(); i += img.channels)
        rgb.insert(rgb.end(), {img.pixels[i], img.pixels[i + 1], img.pixels[i + 2]});
    return rgb;
}

// The engine's own reader, as RGB24 of the same size.
std::vector<uint8_t> engineReadRgb(const std::string& path) {
    // EXPECT rather than ASSERT lets a failed read return the zeroed buffer, which then also fails
    // the caller's comparison.
    std::vector<uint8_t> rgb(kW * kH * 3, 0);
    EXPECT_EQ(MRV_ReadFromFileRGB24(rgb.data(), kW, kH, path.c_str()), 1) << path;
    return rgb;
}

class Writers : public ::testing::Test {
protected:
    void SetUp() override { dir = refio::scratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
    std::string at(const std::string& name) const { return dir + "/" + name; }
    std::string dir;
};

TEST_F(Writers, LosslessRgb24FormatsRoundTripExactly) {
    const std::vector<uint8_t> rgb = pictureRgb();
    struct Case {
        const char* ext;
        const char* magick;  // ImageMagick's name for the format, or null for a library reader
    };
    // BMP, PCX and PSD are checked through ImageMagick, PNG through libpng and GIF through giflib.
    // GIF can round-trip exactly because the 15 pixels fit in one palette.
    for (const Case c : {Case{".bmp", "bmp"}, Case{".pcx", "pcx"}, Case{".psd", "psd"}, Case{".png", nullptr},
                         Case{".gif", nullptr}}) {
        const std::string path = at(std::string("pic") + c.ext);
        // For these writers a return of 1 means the file was written.
        ASSERT_EQ(MRV_WriteToFileRGB24(rgb.data(), kW, kH, path.c_str(), c.ext, 300), 1) << c.ext;
        refio::Image img = c.magick ? refio::readWithMagick(path, c.magick)
                                    : std::string(c.ext) == ".png" ? refio::readPng(path) : refio::readGif(path);
        ASSERT_TRUE(img.ok) << c.ext;
        EXPECT_EQ(img.width, kW) << c.ext;
        EXPECT_EQ(img.height, kH) << c.ext;
        EXPECT_EQ(rgbOf(img), rgb) << c.ext;
        // The file must also read back unchanged through the engine's own RGB24 reader.
        EXPECT_EQ(engineReadRgb(path), rgb) << c.ext;
    }
}

TEST_F(Writers, ResolutionRecordsReachTheFiles) {
    const std::vector<uint8_t> rgb = pictureRgb();
    const std::vector<uint8_t> rgba = pictureRgba();
    // 300 dpi: trunc(300 * 39.3700787) = 11811 pixels per metre.
    ASSERT_EQ(MRV_WriteToFileRGB24(rgb.data(), kW, kH, at("r.png").c_str(), ".png", 300), 1);
    uint32_t ppm = 0;
    int colorType = -1;
    ASSERT_TRUE(refio::readPng(at("r.png"), &ppm, &colorType).ok);
    EXPECT_EQ(ppm, 11811u);
    EXPECT_EQ(colorType, 2);
    ASSERT_EQ(MRV_WriteToFileRGB24(rgb.data(), kW, kH, at("r.bmp").c_str(), ".bmp", 300), 1);
    const std::vector<uint8_t> bmp = refio::readBytes(at("r.bmp"));
    ASSERT_GE(bmp.size(), 46u);
    // The little-endian 32-bit field at offset 38 is the BMP horizontal pixels-per-metre value.
    EXPECT_EQ(bmp[38] | bmp[39] << 8 | bmp[40] << 16 | bmp[41] << 24, 11811);
    // ImageMagick shows BMP resolution per centimetre: 118.11.
    EXPECT_EQ(refio::identify(at("r.bmp"), "%[fx:round(resolution.x*100)]"), "11811");
    int unit = -1, density = -1;
    // The upper-case ".JPG" extension is accepted.
    ASSERT_EQ(MRV_WriteToFileRGB24(rgb.data(), kW, kH, at("r.jpg").c_str(), ".JPG", 300), 1);
    ASSERT_TRUE(refio::readJpeg(at("r.jpg"), &unit, &density).ok);
    EXPECT_EQ(unit, 1);
    EXPECT_EQ(density, 300);
    ASSERT_EQ(MRV_WriteToFileRGB24(rgb.data(), kW, kH, at("r.psd").c_str(), ".psd", 150), 1);
    // PSD keeps the resolution in pixels per inch, here 150.
    EXPECT_EQ(refio::identify(at("r.psd"), "%x %U"), "150 PixelsPerInch");
    float xres = 0;
    int compression = 0;
    // TIFF is written only from RGBA32, so the RGBA picture is used for it.
    ASSERT_EQ(MRV_WriteToFileRGBA32(rgba.data(), kW, kH, at("r.tif").c_str(), ".tif", 600), 1);
    ASSERT_TRUE(refio::readTiff(at("r.tif"), &xres, &unit, &compression).ok);
    EXPECT_EQ(xres, 600.f);
    EXPECT_EQ(unit, 2);
    EXPECT_EQ(compression, 8);
    // And back through the engine's resolution query.
    for (const char* name : {"r.png", "r.bmp", "r.jpg", "r.tif", "r.psd"})
        EXPECT_EQ(MRV_GetDPIFromFile(at(name).c_str()), name == std::string("r.tif") ? 600 : name == std::string("r.psd") ? 150 : 300) << name;
}

TEST_F(Writers, Rgba32FormatsKeepAlpha) {
    const std::vector<uint8_t> rgba = pictureRgba();
    ASSERT_EQ(MRV_WriteToFileRGBA32(rgba.data(), kW, kH, at("a.png").c_str(), ".png", 72), 1);
    int colorType = -1;
    refio::Image png = refio::readPng(at("a.png"), nullptr, &colorType);
    EXPECT_EQ(colorType, 6);
    EXPECT_EQ(png.pixels, rgba);
    // The upper-case ".TIF" extension is accepted.
    ASSERT_EQ(MRV_WriteToFileRGBA32(rgba.data(), kW, kH, at("a.tif").c_str(), ".TIF", 72), 1);
    EXPECT_EQ(refio::readTiff(at("a.tif")).pixels, rgba);
    ASSERT_EQ(MRV_WriteToFileRGBA32(rgba.data(), kW, kH, at("a.tga").c_str(), ".tga", 72), 1);
    refio::Image tga = refio::readWithMagick(at("a.tga"), "tga");
    ASSERT_TRUE(tga.ok);
    EXPECT_EQ(tga.pixels, rgba);
    for (const char* name : {"a.png", "a.tif", "a.tga"}) {
        std::vector<uint8_t> back(rgba.size());
        // The engine's RGBA32 reader must return alpha unchanged from PNG, TIFF and TGA alike.
        ASSERT_EQ(MRV_ReadFromFileRGBA32(back.data(), kW, kH, at(name).c_str()), 1) << name;
        EXPECT_EQ(back, rgba) << name;
    }
}

TEST_F(Writers, JpegStaysCloseToThePicture) {
    // A smooth 64 x 64 picture so that quality 97 has something to keep.
    refio::Image src;
    src.width = src.height = 64;
    src.channels = 3;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) src.pixels.insert(src.pixels.end(), {uint8_t(x * 4), uint8_t(y * 4), uint8_t((x + y) * 2)});
    for (const char* ext : {".jpg", ".jpeg"}) {
        const std::string path = at(std::string("j") + ext);
        ASSERT_EQ(MRV_WriteToFileRGB24(src.pixels.data(), 64, 64, path.c_str(), ext, 72), 1);
        refio::Image img = refio::readJpeg(path);
        ASSERT_TRUE(img.ok);
        EXPECT_GT(refio::psnr(src, img), 40.0) << ext;
    }
}

TEST_F(Writers, GifQuantisesManyColoursToAPalette) {
    // 32 x 32 with 1024 distinct colours: more than a palette holds.
    refio::Image src;
    src.width = src.height = 32;
    src.channels = 3;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) src.pixels.insert(src.pixels.end(), {uint8_t(x * 8), uint8_t(y * 8), uint8_t(128)});
    ASSERT_EQ(MRV_WriteToFileRGB24(src.pixels.data(), 32, 32, at("q.gif").c_str(), ".gif", 72), 1);
    refio::Image img = refio::readGif(at("q.gif"));
    ASSERT_TRUE(img.ok);
    EXPECT_EQ(img.width, 32);
    // After quantisation the picture must still stay above 28 dB PSNR.
    EXPECT_GT(refio::psnr(src, img), 28.0);
    EXPECT_EQ(refio::identify(at("q.gif"), "%[colors]") <= "256", true);
}

TEST_F(Writers, MetafileHoldsThePictureAsOneBitmap) {
    const std::vector<uint8_t> rgb = pictureRgb();
    ASSERT_EQ(MRV_WriteToFileRGB24(rgb.data(), kW, kH, at("m.emf").c_str(), ".emf", 72), 1);
    ASSERT_EQ(MRV_WriteToFileRGB24(rgb.data(), kW, kH, at("m.wmf").c_str(), ".WMF", 72), 1);
    // The ".emf" and ".WMF" extensions produce byte-identical files.
    EXPECT_EQ(refio::readBytes(at("m.emf")), refio::readBytes(at("m.wmf")));
    const std::vector<uint8_t> emf = refio::readBytes(at("m.emf"));
    ASSERT_GT(emf.size(), 88u);
    // Header record, " EMF" signature, its byte count equal to the file's.
    EXPECT_EQ(emf[0], 1);
    EXPECT_EQ(std::string(emf.begin() + 40, emf.begin() + 44), " EMF");
    EXPECT_EQ(emf[48] | emf[49] << 8 | emf[50] << 16 | emf[51] << 24, static_cast<int>(emf.size()));
    // Without a canvas it reads at its own size, opaque.
    const uint8_t grey[3] = {7, 7, 7};
    mrv::platform::DecodedImage own{nullptr, 0, 0};
    // With zero target sizes the picture comes back at its own 5 x 3, and every alpha is 255, so
    // the grey passed in shows in no pixel.
    ASSERT_TRUE(mrv::platform::readMetafileToRGBA(at("m.emf").c_str(), 0, 0, grey, &own, nullptr));
    EXPECT_EQ(own.width, kW);
    EXPECT_EQ(own.height, kH);
    EXPECT_EQ(std::vector<uint8_t>(own.pixels, own.pixels + kW * kH * 4), opaque(rgb));
    // The decoded pixels belong to the caller, who releases them with std::free.
    std::free(own.pixels);
    // With a canvas it is drawn at the canvas size: 10 x 6 doubles every pixel.
    MRV_CreateImage(nullptr, 10, 6, 8, 0);
    ASSERT_EQ(MRV_ReadFromFile(at("m.emf").c_str()), 1);
    ASSERT_EQ(MRV_GetNewRGBAWidth(), 10);
    ASSERT_EQ(MRV_GetNewRGBAHeight(), 6);
    EXPECT_EQ(MRV_IsNewRGBA32Transparent(), 0);
    std::vector<uint8_t> back(10 * 6 * 3);
    MRV_GetNewRGBA24(back.data());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(back[(y * 10 + x) * 3 + c], rgb[((y / 2) * kW + x / 2) * 3 + c]) << x << "," << y;
    // Both the canvas and the read-back RGBA buffer are released, so later tests start clean.
    MRV_DeleteImage();
    MRV_DeleteNewRGBA();
}

TEST_F(Writers, ExtensionRules) {
    const std::vector<uint8_t> rgb = pictureRgb();
    const std::vector<uint8_t> rgba = pictureRgba();
    const std::string keep = at("keep.png");
    refio::writeBytes(keep, {'o', 'l', 'd'});
    // TIFF and TGA come only from RGBA32; BMP, JPEG, GIF, PCX, PSD and EMF only from RGB24.
    for (const char* ext : {".tif", ".TIF", ".tga", "png", "", ".pngx", ".png.", ".xyz"})
        EXPECT_EQ(MRV_WriteToFileRGB24(rgb.data(), kW, kH, keep.c_str(), ext, 72), 0) << ext;
    for (const char* ext : {".bmp", ".jpg", ".gif", ".pcx", ".psd", ".emf", "tif", ""})
        EXPECT_EQ(MRV_WriteToFileRGBA32(rgba.data(), kW, kH, keep.c_str(), ext, 72), 0) << ext;
    EXPECT_EQ(MRV_WriteToFileRGB24(rgb.data(), kW, kH, keep.c_str(), nullptr, 72), 0);
    EXPECT_EQ(MRV_WriteToFileRGB24(nullptr, kW, kH, keep.c_str(), ".png", 72), 0);
    // A zero width, a negative height or a null pixel buffer must be refused before any file is
    // touched.
    EXPECT_EQ(MRV_WriteToFileRGB24(rgb.data(), 0, kH, keep.c_str(), ".png", 72), 0);
    EXPECT_EQ(MRV_WriteToFileRGB24(rgb.data(), kW, -1, keep.c_str(), ".png", 72), 0);
    // 70000 * 70000 is 4.9e9 pixels, more than a 32-bit count holds.
    EXPECT_EQ(MRV_WriteToFileRGB24(rgb.data(), 70000, 70000, keep.c_str(), ".png", 72), 0);
    EXPECT_EQ(refio::readBytes(keep), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // Unwritable places: a missing directory, a directory as the path, no path.
    for (const std::string& path : {at("no/such/dir/x.png"), dir, std::string()})
        for (const char* ext : {".png", ".bmp", ".gif", ".pcx", ".psd", ".emf", ".jpg"})
            EXPECT_EQ(MRV_WriteToFileRGB24(rgb.data(), kW, kH, path.c_str(), ext, 72), 0) << path << ext;
    EXPECT_EQ(MRV_WriteToFileRGB24(rgb.data(), kW, kH, nullptr, ".png", 72), 0);
    EXPECT_FALSE(refio::fileExists(at("no")));
    // Nothing but the kept file is left in the directory.
    size_t entries = 0;
    // Any other entry, such as a temporary or half-written file, would make this count nonzero.
    for (auto& e : std::filesystem::directory_iterator(dir)) entries += e.path().filename() == "keep.png" ? 0 : 1;
    EXPECT_EQ(entries, 0u);
}

// A write that runs out of space part-way leaves no file, and an existing one intact.
TEST_F(Writers, FailedWriteLeavesNoPartialFile) {
    // 400 x 400 RGBA is 640000 bytes. The RGB24 writes below read only the first 480000 of them.
    std::vector<uint8_t> big(400 * 400 * 4);
    // Noise that no compressor shrinks below the limit.
    uint32_t state = 2463534242u;
    // Xorshift steps on a 32-bit state, keeping the top byte each time.
    for (uint8_t& b : big) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<uint8_t>(state >> 24);
    }
    const std::string keep = at("keep.bmp");
    refio::writeBytes(keep, {'o', 'l', 'd'});
    // The current file-size limit is saved so it can be restored afterwards.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the test
    // process.
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // A 20000-byte cap is far below the size of any of these 400 x 400 files.
    small.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int rgb24 = MRV_WriteToFileRGB24(big.data(), 400, 400, keep.c_str(), ".bmp", 72);
    const int png = MRV_WriteToFileRGBA32(big.data(), 400, 400, at("new.png").c_str(), ".png", 72);
    const int tif = MRV_WriteToFileRGBA32(big.data(), 400, 400, at("new.tif").c_str(), ".tif", 72);
    const int psd = MRV_WriteToFileRGB24(big.data(), 400, 400, at("new.psd").c_str(), ".psd", 72);
    // The limit and the signal handler are restored before any check, so later writes are not
    // capped.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(rgb24, 0);
    EXPECT_EQ(png, 0);
    EXPECT_EQ(tif, 0);
    EXPECT_EQ(psd, 0);
    // The BMP write over an existing file failed without truncating or replacing the old three
    // bytes.
    EXPECT_EQ(refio::readBytes(keep), (std::vector<uint8_t>{'o', 'l', 'd'}));
    size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) entries += e.path().filename() == "keep.bmp" ? 0 : 1;
    // No partial PNG, TIFF or PSD, and no temporary file, is left behind.
    EXPECT_EQ(entries, 0u);
}

}  // namespace
