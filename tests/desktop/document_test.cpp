// PDF documents, checked with poppler's tools: page count and sizes from
// pdfinfo, JPEG pictures embedded as JPEG (pdfimages), pages rendered by
// pdftoppm like their pictures, the slideshow's settings, deletion of the
// converted files and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "desktop_fixtures.h"
#include "morvane/morvane.h"

using namespace desktop_test;

namespace {

bool exists(const std::string& p) { return std::filesystem::exists(p); }

std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// "Page    2 size: 123 x 45 pts" lines of pdfinfo -f 1 -l N.
std::vector<std::pair<double, double>> pageSizes(const std::string& pdf, int* pages) {
    const std::string out = run("pdfinfo -f 1 -l 100 '" + pdf + "' 2>/dev/null");
    std::vector<std::pair<double, double>> sizes;
    *pages = -1;
    size_t at = 0;
    while (at < out.size()) {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        if (line.rfind("Pages:", 0) == 0) *pages = std::atoi(line.c_str() + 6);
        const size_t s = line.find(" size: ");
        if (line.rfind("Page ", 0) == 0 && s != std::string::npos) {
            double w = 0, h = 0;
            std::sscanf(line.c_str() + s + 7, "%lf x %lf", &w, &h);
            sizes.push_back({w, h});
        }
    }
    return sizes;
}

// Page n rendered at 96 dots per inch as packed RGB24 (via a PPM).
std::vector<uint8_t> renderPage(const std::string& pdf, int n, int* w, int* h) {
    const std::string out = run("pdftoppm -r 96 -f " + std::to_string(n) + " -l " + std::to_string(n) + " '" + pdf +
                                "' 2>/dev/null");
    int maxval = 0;
    int consumed = 0;
    if (std::sscanf(out.c_str(), "P6 %d %d %d%n", w, h, &maxval, &consumed) != 3) return {};
    return std::vector<uint8_t>(out.begin() + consumed + 1, out.end());
}

class Document : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveProgram("pdfinfo") || !haveProgram("pdftoppm") || !haveProgram("pdfimages"))
            GTEST_SKIP() << "poppler-utils is not installed";
        MRV_I2PDF_Reset();
    }
    TempDir dir;
};

TEST_F(Document, OnePagePerPictureAtNinetySixDotsPerInchInsideTheBorder) {
    const std::string png = dir.file("a.png"), jpg = dir.file("b.jpg");
    ASSERT_TRUE(writePng(png, pattern(96, 48, 1), 96, 48));
    // The JPEG comes from another program, as a host's would.
    if (!haveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    const std::string source = dir.file("b.png");
    ASSERT_TRUE(writePng(source, pattern(192, 96, 2), 192, 96));
    int status = 0;
    run("convert '" + source + "' '" + jpg + "'", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(MRV_I2PDF_AddImage(png.c_str()), 1);
    EXPECT_EQ(MRV_I2PDF_AddImage(jpg.c_str()), 1);
    const std::string pdf = dir.file("doc.pdf");
    ASSERT_EQ(MRV_I2PDF_MakePDF(pdf.c_str()), 1);

    int pages = 0;
    const auto sizes = pageSizes(pdf, &pages);
    ASSERT_EQ(pages, 2);
    ASSERT_EQ(sizes.size(), 2u);
    // (96 + 40) px at 96 dpi = 102 pt; (48 + 40) px = 66 pt; 192 + 40 = 232 px = 174 pt; 136 px = 102 pt.
    EXPECT_NEAR(sizes[0].first, 102, 0.01);
    EXPECT_NEAR(sizes[0].second, 66, 0.01);
    EXPECT_NEAR(sizes[1].first, 174, 0.01);
    EXPECT_NEAR(sizes[1].second, 102, 0.01);

    // The JPEG went in as JPEG, the PNG losslessly.
    const std::string list = run("pdfimages -list '" + pdf + "' 2>/dev/null");
    EXPECT_NE(list.find("jpeg"), std::string::npos) << list;
    EXPECT_NE(list.find("image"), std::string::npos);

    // Rendered at 96 dpi: the border is (196, 196, 196) around the picture.
    int w = 0, h = 0;
    const auto page = renderPage(pdf, 1, &w, &h);
    ASSERT_EQ(w, 136);
    ASSERT_EQ(h, 88);
    // The renderer resamples the picture onto its own pixel grid (poppler
    // lands about half a pixel off and smooths), so each rendered pixel must
    // lie within the colours of its source pixel's 3 x 3 neighbourhood, give
    // or take two levels: no shift by a whole pixel, no change of colour.
    const auto expected = pattern(96, 48, 1);
    int outside = 0;
    for (int y = 1; y < 47; ++y)
        for (int x = 1; x < 95; ++x)
            for (int c = 0; c < 3; ++c) {
                int lo = 255, hi = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int v = expected[((y + dy) * 96 + x + dx) * 4 + c];
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                const int got = page[((y + 20) * w + x + 20) * 3 + c];
                if (got < lo - 2 || got > hi + 2) ++outside;
            }
    EXPECT_EQ(outside, 0);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(page[(5 * w + 5) * 3 + c], 196);

    // The converted files are gone; the list is empty.
    EXPECT_FALSE(exists(png));
    EXPECT_FALSE(exists(jpg));
    EXPECT_EQ(MRV_I2PDF_MakePDF(dir.file("empty.pdf").c_str()), 0);
    EXPECT_FALSE(exists(dir.file("empty.pdf")));
}

TEST_F(Document, SlideshowOpensFullScreenWithTimedTransitions) {
    for (int i = 0; i < 3; ++i) {
        // Appended rather than "s" + ...: GCC 12 misreads the insert at the
        // front as an overlapping copy (-Wrestrict).
        const std::string png = dir.file(std::string("s").append(std::to_string(i)).append(".png"));
        ASSERT_TRUE(writePng(png, pattern(40, 30, i), 40, 30));
        MRV_I2PDF_AddImage(png.c_str());
    }
    const std::string pdf = dir.file("show.pdf");
    ASSERT_EQ(MRV_I2PDF_MakePDFSlideshow(pdf.c_str()), 1);
    int pages = 0;
    pageSizes(pdf, &pages);
    EXPECT_EQ(pages, 3);
    const std::string text = slurp(pdf);
    EXPECT_NE(text.find("/PageMode /FullScreen"), std::string::npos);
    size_t transitions = 0;
    for (size_t at = text.find("/Trans <<"); at != std::string::npos; at = text.find("/Trans <<", at + 1)) ++transitions;
    EXPECT_EQ(transitions, 3u);
    EXPECT_NE(text.find("/S /Cover /D 1 >> /Dur 4"), std::string::npos);
    int w = 0, h = 0;
    EXPECT_FALSE(renderPage(pdf, 3, &w, &h).empty());  // the updated file still renders
    // A plain document made afterwards is no slideshow.
    const std::string png = dir.file("plain.png");
    ASSERT_TRUE(writePng(png, pattern(8, 8, 0), 8, 8));
    MRV_I2PDF_AddImage(png.c_str());
    ASSERT_EQ(MRV_I2PDF_MakePDF(dir.file("plain.pdf").c_str()), 1);
    EXPECT_EQ(slurp(dir.file("plain.pdf")).find("/FullScreen"), std::string::npos);
}

TEST_F(Document, UnreadablePicturesAreLeftOutAndKept) {
    const std::string text = dir.file("note.txt"), good = dir.file("good.png");
    std::ofstream(text) << "no picture";
    ASSERT_TRUE(writePng(good, pattern(10, 10, 3), 10, 10));
    EXPECT_EQ(MRV_I2PDF_AddImage(nullptr), 0);
    EXPECT_EQ(MRV_I2PDF_AddImage(""), 0);
    MRV_I2PDF_AddImage(text.c_str());
    MRV_I2PDF_AddImage(dir.file("missing.png").c_str());
    MRV_I2PDF_AddImage(good.c_str());
    const std::string pdf = dir.file("mixed.pdf");
    ASSERT_EQ(MRV_I2PDF_MakePDF(pdf.c_str()), 1);
    int pages = 0;
    pageSizes(pdf, &pages);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(exists(text));
    EXPECT_FALSE(exists(good));

    // Nothing readable, or nowhere to write: 0, no file, and the list is empty after.
    MRV_I2PDF_AddImage(text.c_str());
    EXPECT_EQ(MRV_I2PDF_MakePDF(dir.file("none.pdf").c_str()), 0);
    EXPECT_FALSE(exists(dir.file("none.pdf")));
    const std::string again = dir.file("again.png");
    ASSERT_TRUE(writePng(again, pattern(10, 10, 4), 10, 10));
    MRV_I2PDF_AddImage(again.c_str());
    EXPECT_EQ(MRV_I2PDF_MakePDF(dir.file("no/such/dir/x.pdf").c_str()), 0);
    EXPECT_TRUE(exists(again));  // not converted, so not deleted
    EXPECT_EQ(MRV_I2PDF_MakePDF(dir.file("after.pdf").c_str()), 0);  // the list was emptied
    EXPECT_EQ(MRV_I2PDF_MakePDF(nullptr), 0);
}

}  // namespace
