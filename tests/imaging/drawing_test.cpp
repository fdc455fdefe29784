// Drawing onto the current layer: rectangle and ellipse geometry, opacity,
// gradients, text, the font record and the RGB24 blur.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <cstring>

#include "effects_fixture.h"
#include "engine/engine_state.h"
#include "imaging/drawing.h"
#include "platform/imaging/effects.h"

using namespace effectstest;

namespace {

// Every byte is 255, so the picture is opaque white; the size is computed in size_t rather than
// int.
Picture white(int w, int h) { return Picture(static_cast<size_t>(w) * h * 4, 255); }

// Points at the RGBA bytes of pixel (x, y) in a picture w pixels wide.
const uint8_t* px(const Picture& p, int w, int x, int y) { return &p[(static_cast<size_t>(y) * w + x) * 4]; }

bool isColour(const uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return p[0] == r && p[1] == g && p[2] == b && p[3] == a;
}

}  // namespace

TEST(DrawingGeometry, CornersLeaveOutTheEndColumnOnly) {
    // First case: the end column x2 = 20 is left out, so right is 19 while bottom keeps 20.
    // Second: with the corners swapped, the left end drops out instead (left 11, right 20). Third:
    // equal x gives left 6 past right 5, an empty width, while y 9 and 2 are simply ordered.
    struct Case { int x1, y1, x2, y2, l, t, r, b; } cases[] = {
        {10, 10, 20, 20, 10, 10, 19, 20}, {20, 20, 10, 10, 11, 10, 20, 20}, {5, 9, 5, 2, 6, 2, 5, 9}};
    for (const Case& c : cases) {
        const mrv::ShapeRect r = mrv::shapeRect(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(r.left, c.l);
        EXPECT_EQ(r.top, c.t);
        EXPECT_EQ(r.right, c.r);
        EXPECT_EQ(r.bottom, c.b);
    }
    // A percent maps to 0..255 with truncation: 50 gives 127.5, kept as 127; 40 gives 102.
    EXPECT_EQ(mrv::shapeOpacity(100), 255);
    EXPECT_EQ(mrv::shapeOpacity(50), 127);
    EXPECT_EQ(mrv::shapeOpacity(40), 102);
}

TEST(DrawingShapes, RectangleFillsItsCellsAndFreesTheDestination) {
    const int w = 6, h = 4;
    makeCanvas(w, h, white(w, h));
    MRV_IPLRectangle(255, 0, 0, 1, 1, 3, 2, 100);  // columns 1..2, rows 1..2
    const Picture out = layer(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            EXPECT_TRUE(inside ? isColour(px(out, w, x, y), 255, 0, 0, 255) : isColour(px(out, w, x, y), 255, 255, 255, 255))
                << x << "," << y;
        }
    // The destination buffer used for drawing is gone once the call returns.
    EXPECT_EQ(mrv::engine().imaging.iplDstBuffer32, nullptr);
    // 40 percent: blended at 102 of 255, part way from white to blue.
    MRV_IPLRectangle(0, 0, 255, 0, 0, 1, 0, 40);
    const Picture after = layer(w, h);
    const uint8_t* p = px(after, w, 0, 0);
    EXPECT_GT(p[0], 100);
    EXPECT_LT(p[0], 200);
    EXPECT_EQ(p[2], 255);
}

TEST(DrawingShapes, RectangleHonoursTheSelectionAndOneByNCanvases) {
    const int w = 4, h = 1;
    makeCanvas(w, h, white(w, h));
    std::vector<uint16_t> mask(w * h, 0xFFFF);
    // Mask 0 protects pixel 2, inside the rectangle's columns 0..3.
    mask[2] = 0;
    MRV_SetMaskData16(mask.data());
    MRV_IPLRectangle(0, 255, 0, 0, 0, 4, 0, 100);
    const Picture out = layer(w, h);
    EXPECT_TRUE(isColour(px(out, w, 0, 0), 0, 255, 0, 255));
    EXPECT_TRUE(isColour(px(out, w, 2, 0), 255, 255, 255, 255));
    // These calls have no expected pixels; they only have to return.
    MRV_IPLRectangle(0, 0, 0, 100000, -5, -100000, 5, 100);  // huge and inverted: clipped, no crash
    MRV_IPLEllipse(0, 0, 0, 2147483647, 0, -2147483647, 0, 100);
}

TEST(DrawingShapes, EllipseWithEqualCornersUsesTheMinimumRadii) {
    // Corners (10, 10) twice: left 11, right 10, radii raised to 2, centre (13, 12).
    const int w = 20, h = 20;
    makeCanvas(w, h, white(w, h));
    MRV_IPLEllipse(0, 0, 255, 10, 10, 10, 10, 100);
    const Picture out = layer(w, h);
    EXPECT_TRUE(isColour(px(out, w, 13, 12), 0, 0, 255, 255));
    EXPECT_TRUE(isColour(px(out, w, 10, 10), 255, 255, 255, 255));
    // The centre 13 plus radius 2 ends at column 15, so column 17 stays white.
    EXPECT_TRUE(isColour(px(out, w, 17, 12), 255, 255, 255, 255));
    // Antialiased: some pixel on the rim lies strictly between white and blue.
    bool rim = false;
    for (int y = 8; y <= 16; ++y)
        for (int x = 9; x <= 17; ++x) {
            const uint8_t* p = px(out, w, x, y);
            rim |= p[0] > 0 && p[0] < 255;
        }
    EXPECT_TRUE(rim);
}

TEST(DrawingGradient, StopsFollowTheCount) {
    const int32_t c[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    mrv::GradientStops g = mrv::gradientStops(c, 4);
    ASSERT_EQ(g.count, 4);
    // Four stops step by 33 and the last sits at 99; three stops step by 50 and end at 100.
    EXPECT_EQ(g.positions[1], 33);
    EXPECT_EQ(g.positions[3], 99);
    EXPECT_EQ(g.words[1], 0x00040506u);  // third value, second, first, 255 - alpha
    g = mrv::gradientStops(c, 3);
    EXPECT_EQ(g.positions[2], 100);
    // Count 0 yields two stops of the first colour: transparent first (top byte 0xFF, alpha 0),
    // then opaque. Count 1 swaps them.
    g = mrv::gradientStops(c, 0);
    ASSERT_EQ(g.count, 2);
    EXPECT_EQ(g.words[0], 0xFF010203u);
    EXPECT_EQ(g.words[1], 0x00010203u);
    g = mrv::gradientStops(c, 1);
    EXPECT_EQ(g.words[0], 0x00010203u);
    EXPECT_EQ(g.words[1], 0xFF010203u);
    // Counts above 4 stop at 4, and negative counts fall back to two stops.
    EXPECT_EQ(mrv::gradientStops(c, 9).count, 4);
    EXPECT_EQ(mrv::gradientStops(c, -3).count, 2);
}

TEST(DrawingGradient, LinearAndRadialReachTheLayer) {
    const int w = 8, h = 2;
    makeCanvas(w, h, white(w, h));
    // Two stops, black then white, from x 0 to 8 across an 8-pixel row, so red must rise strictly
    // from column to column.
    MRV_IPLGradient(0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 2, 0, 0, 8, 0, "Linear");
    Picture out = layer(w, h);
    for (int x = 1; x < w; ++x) EXPECT_GT(px(out, w, x, 0)[0], px(out, w, x - 1, 0)[0]);
    EXPECT_EQ(px(out, w, 0, 0)[3], 255);
    EXPECT_EQ(mrv::engine().imaging.iplDstBuffer32, nullptr);
    // Count 0 fades red in from the start: transparent there, opaque at the end.
    makeCanvas(w, h, white(w, h));
    MRV_IPLGradient(255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, "Linear");
    out = layer(w, h);
    EXPECT_GT(px(out, w, 0, 0)[1], 200);  // mostly white still
    EXPECT_LT(px(out, w, 7, 0)[1], 40);   // mostly red
    // Any other kind is radial around (x1, y1); a null kind too.
    makeCanvas(w, h, white(w, h));
    MRV_IPLGradient(0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 2, 0, 0, 6, 0, "");
    out = layer(w, h);
    // Centred on (0, 0) with radius 6 and black as the start colour, the corner is darker than (3,
    // 1).
    EXPECT_LT(px(out, w, 0, 0)[0], px(out, w, 3, 1)[0]);
    MRV_IPLGradient(0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 2, 0, 0, 6, 0, nullptr);
}

TEST(DrawingText, DrawsInTheGivenColourThroughTheSource) {
    const int w = 48, h = 24;
    makeCanvas(w, h, white(w, h));
    MRV_SetTextFont("DejaVu Sans", -16, 700, 0);
    MRV_IPLText(0, 0, 255, 2, 2, 9, 9, 9, 9, "Hi", 0);
    Picture out = layer(w, h);
    int blue = 0;
    for (int i = 0; i < w * h; ++i) blue += isColour(&out[i * 4], 0, 0, 255, 255);
    // More than 20 exactly blue pixels show that the glyphs were drawn; (40, 20) lies well past
    // the two letters.
    EXPECT_GT(blue, 20);
    EXPECT_TRUE(isColour(px(out, w, 40, 20), 255, 255, 255, 255));
    // Without the source buffer nothing happens.
    makeCanvas(w, h, white(w, h));
    MRV_IPLFreeSrcBuffer32();
    MRV_IPLText(0, 0, 0, 0, 0, 0, 0, 0, 0, "Hi", 0);
    EXPECT_EQ(layer(w, h), white(w, h));
    // Alpha mode draws into a transparent layer; bad, empty and very long text survive.
    makeCanvas(w, h, Picture(w * h * 4, 0));
    MRV_SetTextFont(nullptr, 0, 0, 0);
    MRV_IPLText(255, 0, 0, 0, 0, 0, 0, 0, 0, "W", 1);
    out = layer(w, h);
    int opaque = 0;
    // Counts pixels with red and alpha both above 200, where the red W landed in the transparent
    // layer.
    for (int i = 0; i < w * h; ++i) opaque += out[i * 4 + 3] > 200 && out[i * 4] > 200;
    EXPECT_GT(opaque, 0);
    std::string longText(100000, 'x');
    // Off-canvas, very long, ill-formed, empty and null text carry no expectations; each call only
    // has to return.
    MRV_IPLText(0, 0, 0, -50, -50, 0, 0, 0, 0, longText.c_str(), 0);
    MRV_IPLText(0, 0, 0, 1, 1, 0, 0, 0, 0, "\xFF\xFE\xC3(\xE2\x82", 1);
    MRV_IPLText(0, 0, 0, 1, 1, 0, 0, 0, 0, "", 0);
    MRV_IPLText(0, 0, 0, 1, 1, 0, 0, 0, 0, nullptr, 0);
}

namespace {
int32_t gChooserCalls = 0;
// Accepts: fills a zeroed FontRecord with height -20, weight 700 and a serif face, copies the
// whole record out and returns 1.
int32_t chooseBold(void*, uint8_t* record) {
    ++gChooserCalls;
    mrv::platform::FontRecord f{};
    f.height = -20;
    f.weight = 700;
    std::strcpy(f.faceName, "DejaVu Serif");
    std::memcpy(record, &f, sizeof f);
    return 1;
}
// Returning 0 cancels; the test then checks that the engine's textFont and last error are
// unchanged despite these bytes.
int32_t cancel(void*, uint8_t* record) {
    std::memset(record, 0x55, 60);  // scribbles on its copy, then cancels
    return 0;
}
}  // namespace

TEST(DrawingText, ChooseFontNeedsARegisteredChooser) {
    gChooserCalls = 0;  // counted from this test on, also when the test is repeated
    MRV_SetTextFont("DejaVu Sans", -12, 400, 1);
    uint8_t before[60];
    // The font record is compared as 60 raw bytes.
    std::memcpy(before, mrv::engine().imaging.textFont, 60);
    // Neither a missing chooser nor a cancel may overwrite this message.
    MRV_SetLastError("kept");
    MRV_SetFontChooser(nullptr);
    EXPECT_EQ(MRV_ChooseFont(), 0);
    MRV_SetFontChooser(cancel);
    EXPECT_EQ(MRV_ChooseFont(), 0);
    EXPECT_EQ(0, std::memcmp(before, mrv::engine().imaging.textFont, 60));
    EXPECT_STREQ(MRV_GetLastError(), "kept");
    MRV_SetFontChooser(chooseBold);
    EXPECT_EQ(MRV_ChooseFont(), 1);
    // The accepted choice must come from exactly one chooser call; the missing chooser and the
    // cancel do not count here.
    EXPECT_EQ(gChooserCalls, 1);
    mrv::platform::FontRecord f;
    std::memcpy(&f, mrv::engine().imaging.textFont, 60);
    EXPECT_EQ(f.height, -20);
    EXPECT_STREQ(f.faceName, "DejaVu Serif");
    MRV_SetFontChooser(nullptr);
    // A face name longer than the record keeps 31 bytes and its terminator.
    MRV_SetTextFont("A face name that is much longer than thirty-one bytes", 10, 400, 0);
    std::memcpy(&f, mrv::engine().imaging.textFont, 60);
    EXPECT_EQ(std::strlen(f.faceName), 31u);
    MRV_SetTextFont(nullptr, 0, 0, 0);
}

TEST(DrawingAdjust, BlurMoreBufferRGB24) {
    // Box radius 5 / 5 = 1 around a lone 90: 10 at full strength, 50 at half.
    uint8_t img[27] = {};
    // Byte 12 is the red of the centre pixel (1, 1): row 1 starts at byte 9 in a 3-pixel RGB24
    // row.
    img[12] = 90;
    MRV_BlurMoreBufferRGB24(img, 3, 3, 5, 100);
    EXPECT_EQ(img[12], 10);
    uint8_t img2[27] = {};
    img2[12] = 90;
    MRV_BlurMoreBufferRGB24(img2, 3, 3, 7, 50);
    // 7 / 5 also truncates to radius 1; half strength mixes 90 and 10 into 50.
    EXPECT_EQ(img2[12], 50);
    // A null buffer and a negative width must just return.
    MRV_BlurMoreBufferRGB24(nullptr, 3, 3, 5, 100);
    MRV_BlurMoreBufferRGB24(img2, -3, 3, 5, 100);
}
