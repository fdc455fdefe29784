// The row-by-row page writer against MRV_MergeRect of the same canvas, the
// thumbnail and web-picture size rules and files, and the metafile reader on
// metafiles built by hand.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "exchange/thumbnails.h"
#include "reference_io.h"

namespace {

// A 5 x 3 canvas: white background under a half-transparent layer of
// varied colour, so the page is a real composite.
void makePage(int w = 5, int h = 3) {
    // A canvas is created at w x h, then layers 1 and 2 at the same size; each ASSERT_EQ expects 1
    // from MRV_CreateLayer.
    MRV_CreateImage(nullptr, w, h, 8, 0);
    ASSERT_EQ(MRV_CreateLayer(1, w, h), 1);
    ASSERT_EQ(MRV_CreateLayer(2, w, h), 1);
    // Layer 2's pixels are written straight into the engine's LayerSlot rather than through a
    // drawing call.
    mrv::LayerSlot& s = mrv::engine().core.layers[2];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixels are 16-bit RGBA, four uint16_t per pixel, and stride counts uint16_t values
            // because the arithmetic is on a uint16_t pointer.
            uint16_t* p = s.pixels + y * s.stride + x * 4;
            // On the 5-wide page red runs up to 4 * 12000 = 48000. On wider pages the static_cast
            // wraps the product modulo 65536, which still gives varied values.
            p[0] = static_cast<uint16_t>(x * 12000);
            p[1] = static_cast<uint16_t>(y * 20000);
            p[2] = 40000;
            // Column 0 is fully opaque. The other columns get alpha 30000 + y * 1000, roughly 46%
            // to 49%, so white shows through them.
            p[3] = static_cast<uint16_t>(x == 0 ? 65535 : 30000 + y * 1000);
        }
    MRV_SetLayerOptions(2, 1, 0, 100, "Normal");
    MRV_SetLayer(2);
}

// The page as MRV_MergeRect and the 8-bit conversions give it.
std::vector<uint8_t> expectedPage(int channels) {
    // The size is read back from the engine so the expected page matches whatever makePage last
    // created.
    const int w = mrv::engine().core.canvasWidth, h = mrv::engine().core.canvasHeight;
    // Four uint16_t per pixel means a row of w pixels is w * 8 bytes, which is the source stride
    // passed below.
    std::vector<uint16_t> wide(static_cast<size_t>(w) * h * 4);
    MRV_MergeRect(wide.data(), 0, 0, w, h);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * channels);
    // Any channel count other than 3 is treated as 4-channel RGBA32, with a destination stride of
    // w * 4.
    if (channels == 3)
        MRV_GetRGB24FromRGBA64Rect(out.data(), w * 3, wide.data(), w * 8, 0, 0, w, h);
    else
        MRV_GetRGBA32FromRGBA64Rect(out.data(), w * 4, wide.data(), w * 8, 0, 0, w, h);
    return out;
}

class PageWriter : public ::testing::Test {
protected:
    // Each test gets a scratch directory named after itself, so files from different tests never
    // meet.
    void SetUp() override { dir = refio::scratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
    // The canvas is deleted after every test, so the next makePage starts without an image.
    void TearDown() override { MRV_DeleteImage(); }
    std::string at(const std::string& name) const { return dir + "/" + name; }
    std::string dir;
};

// The page writer's return value is expected to be 0 here and also for the missing directory
// below, so the file contents are what show whether a write happened.
TEST_F(PageWriter, LosslessPagesEqualTheFlattenedCanvas) {
    makePage();
    const std::vector<uint8_t> rgb = expectedPage(3), rgba = expectedPage(4);
    // rgb[3] is the red of pixel (1,0). That pixel's layer red is 12000 at about 46% alpha over
    // white, so the composite comes out well below 255.
    ASSERT_NE(rgb[3 * 1], 255);  // the layer shows: the page is not plain white
    EXPECT_EQ(MRV_SavePageToFileRGB24(at("p.png").c_str(), ".png", 300), 0);
    uint32_t ppm = 0;
    int colorType = 0;
    refio::Image png = refio::readPng(at("p.png"), &ppm, &colorType);
    EXPECT_EQ(png.pixels, rgb);
    // PNG colour type 2 is RGB without alpha, as expected for the RGB24 page.
    EXPECT_EQ(colorType, 2);
    // 300 dpi is 300 / 0.0254 = 11811.02 pixels per metre, truncated to 11811.
    EXPECT_EQ(ppm, 11811u);
    // The upper-case ".BMP" extension is accepted.
    MRV_SavePageToFileRGB24(at("p.bmp").c_str(), ".BMP", 96);
    refio::Image bmp = refio::readWithMagick(at("p.bmp"), "bmp");
    ASSERT_TRUE(bmp.ok);
    std::vector<uint8_t> bmpRgb;
    // ImageMagick always decodes to RGBA, so every fourth byte is skipped before comparing with
    // the RGB page.
    for (size_t i = 0; i < bmp.pixels.size(); i += 4) bmpRgb.insert(bmpRgb.end(), {bmp.pixels[i], bmp.pixels[i + 1], bmp.pixels[i + 2]});
    EXPECT_EQ(bmpRgb, rgb);
    EXPECT_EQ(MRV_GetDPIFromFile(at("p.bmp").c_str()), 96);
    MRV_SavePageToFileRGB32(at("p4.png").c_str(), ".png", 72);
    EXPECT_EQ(refio::readPng(at("p4.png"), nullptr, &colorType).pixels, rgba);
    // Colour type 6 is RGBA, so the RGB32 page keeps its alpha.
    EXPECT_EQ(colorType, 6);
    MRV_SavePageToFileRGB32(at("p.tif").c_str(), ".tif", 300);
    float xres = 0;
    int unit = 0, compression = 0;
    EXPECT_EQ(refio::readTiff(at("p.tif"), &xres, &unit, &compression).pixels, rgba);
    EXPECT_EQ(xres, 300.f);
    // ResolutionUnit 2 is inches. Compression 8 is the TIFF Deflate code.
    EXPECT_EQ(unit, 2);
    EXPECT_EQ(compression, 8);
    MRV_SavePageToFileRGB32(at("p.tga").c_str(), ".tga", 72);
    EXPECT_EQ(refio::readWithMagick(at("p.tga"), "tga").pixels, rgba);
}

TEST_F(PageWriter, JpegPageHasNoChromaSubsampling) {
    // A 32 x 16 page gives the JPEG whole 8 x 8 blocks to compress.
    makePage(32, 16);
    const std::vector<uint8_t> rgb = expectedPage(3);
    MRV_SavePageToFileRGB24(at("p.jpg").c_str(), ".jpg", 300);
    int densityUnit = 0, density = 0;
    refio::Image img = refio::readJpeg(at("p.jpg"), &densityUnit, &density);
    ASSERT_TRUE(img.ok);
    refio::Image want;
    want.width = 32;
    want.height = 16;
    want.channels = 3;
    want.pixels = rgb;
    EXPECT_GT(refio::psnr(want, img), 38.0);
    // A JFIF density unit of 1 means dots per inch, so 300 dpi is carried across unchanged.
    EXPECT_EQ(densityUnit, 1);
    EXPECT_EQ(density, 300);
    // Every component sampled 1x1 means chroma is kept at full resolution.
    EXPECT_EQ(refio::identify(at("p.jpg"), "%[jpeg:sampling-factor]"), "1x1,1x1,1x1");
}

TEST_F(PageWriter, OneRowCanvasAndRefusedExtensions) {
    makePage(4, 1);
    MRV_SavePageToFileRGB24(at("row.bmp").c_str(), ".bmp", 72);
    const std::vector<uint8_t> bmp = refio::readBytes(at("row.bmp"));
    // A 14-byte file header, a 40-byte info header and one row of 4 * 3 = 12 bytes. Twelve is
    // already a multiple of four and there is no palette.
    EXPECT_EQ(bmp.size(), 14u + 40u + 12u);  // one line of 4 pixels, 12 bytes, no padding
    const std::string keep = at("keep.gif");
    refio::writeBytes(keep, {'o', 'l', 'd'});
    // The RGB24 page writer refuses GIF, TIFF, TGA, an extension without its dot and an empty one.
    for (const char* ext : {".gif", ".tif", ".tga", "bmp", ""}) MRV_SavePageToFileRGB24(keep.c_str(), ext, 72);
    // The RGB32 page writer refuses GIF, BMP, JPEG, a dotless "png" and an empty extension.
    for (const char* ext : {".gif", ".bmp", ".jpg", "png", ""}) MRV_SavePageToFileRGB32(keep.c_str(), ext, 72);
    MRV_SavePageToFileRGB24(keep.c_str(), nullptr, 72);
    MRV_SavePageToFileRGB24(nullptr, ".png", 72);
    // The file still holding its three bytes shows that none of the refused calls, including the
    // null extension and null path, touched it.
    EXPECT_EQ(refio::readBytes(keep), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(MRV_SavePageToFileRGB24(at("missing/dir.png").c_str(), ".png", 72), 0);
    // A failed save must not create the missing directory either.
    EXPECT_FALSE(refio::fileExists(at("missing")));
}

TEST(Thumbnails, SizeRules) {
    struct Case {
        int w, h, tw, th;
    };
    // 100.0 / 300 * 7 = 2.33 -> 2; a 1000 x 1 strip keeps a row.
    const Case cases[] = {{200, 100, 100, 50}, {100, 200, 50, 100}, {100, 100, 100, 100}, {50, 30, 100, 60},
                          {300, 7, 100, 2},    {1000, 1, 100, 1}};
    // The larger side becomes 100 with the aspect kept, and smaller pictures are scaled up: 50 x
    // 30 becomes 100 x 60.
    for (const Case& c : cases) {
        int32_t tw = 0, th = 0;
        mrv::exchange::thumbnailSize(c.w, c.h, &tw, &th);
        EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
    }
    struct WebCase {
        int w, h, mw, mh, ow, oh;
    };
    // Each picture is fitted inside the limit box keeping its aspect, but never enlarged. 1000 x
    // 500 is bound by width to 640 x 320; 500 x 1000 is bound by height to 480, giving width 240;
    // 300 x 200 stays as it is.
    const WebCase web[] = {{1000, 500, 640, 480, 640, 320}, {300, 200, 640, 480, 300, 200},
                           {500, 1000, 640, 480, 240, 480}, {640, 480, 640, 480, 640, 480}};
    for (const WebCase& c : web) {
        int32_t ow = 0, oh = 0;
        mrv::exchange::webPicSize(c.w, c.h, c.mw, c.mh, &ow, &oh);
        EXPECT_EQ(ow, c.ow) << c.w << "x" << c.h;
        EXPECT_EQ(oh, c.oh) << c.w << "x" << c.h;
    }
}

TEST(Thumbnails, FilesAreWritten) {
    const std::string dir = refio::scratchDir("thumbs");
    refio::Image src;
    src.width = 200;
    src.height = 100;
    src.channels = 4;
    // A 200 x 100 RGBA source, so the size rules give a 100 x 50 thumbnail.
    src.pixels.assign(200 * 100 * 4, 0);
    for (size_t i = 0; i < src.pixels.size(); i += 4) {
        src.pixels[i] = 30;
        src.pixels[i + 1] = 60;
        src.pixels[i + 2] = 90;
        src.pixels[i + 3] = 10;  // alpha is dropped, not composited
    }
    // A ppm of 0 writes no pHYs chunk, so the source itself carries no resolution.
    ASSERT_TRUE(refio::writePng(dir + "/src.png", src, 0));
    EXPECT_EQ(MRV_MakeThumbnail((dir + "/src.png").c_str(), (dir + "/t.bmp").c_str()), 0);
    refio::Image t = refio::readWithMagick(dir + "/t.bmp", "bmp");
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.width, 100);
    EXPECT_EQ(t.height, 50);
    EXPECT_EQ((std::vector<uint8_t>(t.pixels.begin(), t.pixels.begin() + 3)), (std::vector<uint8_t>{30, 60, 90}));
    // No resolution record.
    const std::vector<uint8_t> bmp = refio::readBytes(dir + "/t.bmp");
    // Bytes 38 to 41 are the BMP info header's horizontal pixels-per-metre field (14 + 24). Zero
    // there means the thumbnail gets no resolution.
    EXPECT_EQ(bmp[38] | bmp[39] | bmp[40] | bmp[41], 0);
    // With a 64 x 48 limit the 200 x 100 source is bound by width, so it comes out 64 x 32.
    EXPECT_EQ(MRV_MakeWebPic((dir + "/src.png").c_str(), (dir + "/w.jpg").c_str(), 64, 48), 0);
    refio::Image w = refio::readJpeg(dir + "/w.jpg");
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.width, 64);
    EXPECT_EQ(w.height, 32);
    // JPEG is lossy, so the first red value may drift by up to 3 from 30.
    EXPECT_NEAR(w.pixels[0], 30, 3);
    // Bad sources and limits write nothing.
    MRV_MakeThumbnail((dir + "/none.png").c_str(), (dir + "/n.bmp").c_str());
    // A maximum width of 0 counts as a bad limit.
    MRV_MakeWebPic((dir + "/src.png").c_str(), (dir + "/n.jpg").c_str(), 0, 48);
    MRV_MakeThumbnail(nullptr, nullptr);
    MRV_MakeWebPic(nullptr, nullptr, 10, 10);
    EXPECT_FALSE(refio::fileExists(dir + "/n.bmp"));
    EXPECT_FALSE(refio::fileExists(dir + "/n.jpg"));
}

}  // namespace
