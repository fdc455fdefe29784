// Resampling, page size and seam carving of the whole picture through the
// public interface: every method keeps a flat picture flat, interpolating
// methods give the picture back at its own size, anchors place the picture
// where the table puts it, layers are rebuilt through an 8-bit copy with
// their options kept, and bad sizes or names change nothing.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "imaging/resampling.h"

using mrv::engine;

namespace {

using Picture = std::vector<uint8_t>;

// Every method name the resize is tried with in this suite; names must match exactly, as the
// unknown-name test below shows for case and spacing variants.
const char* const kMethods[] = {"Area Average", "Nearest Neighbor", "Bilinear", "Bicubic", "Box", "Triangle",
                                "Hamming",      "Gaussian",         "Bell",     "B-Spline", "Cubic 1", "Cubic 2",
                                "Lanczos3",     "Mitchell",         "Sinc",     "Hermite",  "Hanning", "Catrom"};
// The methods whose kernel passes through every sample unchanged.
const char* const kInterpolating[] = {"Area Average", "Nearest Neighbor", "Bilinear", "Bicubic", "Box",
                                      "Triangle",     "Hamming",          "Cubic 1",  "Cubic 2", "Lanczos3",
                                      "Sinc",         "Hermite",          "Hanning",  "Catrom"};

// Linear congruential sequence: each byte takes the top eight bits of the next state, so one seed
// always yields the same picture and seeds 1, 2, 3 give layers that differ.
Picture noise(int32_t w, int32_t h, uint32_t seed) {
    Picture p(static_cast<size_t>(w) * h * 4);
    for (uint8_t& b : p) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    for (size_t i = 3; i < p.size(); i += 4) p[i] |= 1;  // no alpha 0: the load would clear those
    return p;
}

// Every pixel is the same four bytes; it serves both as input and as the expected picture at the
// new size.
Picture flat(int32_t w, int32_t h, const uint8_t rgba[4]) {
    Picture p(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < p.size(); i += 4) std::memcpy(&p[i], rgba, 4);
    return p;
}

// Each test builds its canvas through this one call, and TearDown or an explicit MRV_DeleteImage
// removes it before the next one is made.
void canvas(int32_t w, int32_t h) { MRV_CreateImage(nullptr, w, h, 16, 0); }

// As a host makes a layer: create, fill, set its options (which also sets
// the top layer number that bounds the rebuilding loop).
void layerFrom(int32_t n, int32_t w, int32_t h, const Picture& p) {
    // ASSERT in a void helper only returns from the helper, so a failed create lets the test go on
    // and fail later at the slot checks.
    ASSERT_EQ(MRV_CreateLayer(n, w, h), 1);
    MRV_SetLayerOptions(n, 1, 0, 100, "Normal");  // options outlive the canvas: unlock alpha first
    // Loads the whole picture at (0, 0) with a row stride of w * 4 bytes.
    MRV_LoadRGBA32Layer(p.data(), w * 4, n, 0, 0, w, h, 0);
}

// Reads the engine's slot directly, so size, pixels and options are seen exactly as stored.
const mrv::LayerSlot& slot(int32_t n) { return engine().core.layers[n]; }

// Keeps only the high byte of each 16-bit channel, and takes the size from the slot, so it reads a
// layer at whatever size the operation left it.
Picture read(int32_t n) {
    const mrv::LayerSlot& s = slot(n);
    Picture p(static_cast<size_t>(s.width) * s.height * 4);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(s.pixels[i] >> 8);
    return p;
}

class Resampling : public ::testing::Test {
protected:
    // Deleting the image keeps one test's layer slots out of the next; the loops below also delete
    // inside each pass before building a fresh canvas.
    void TearDown() override { MRV_DeleteImage(); }
};

TEST_F(Resampling, FlatPictureStaysFlatForEveryMethod) {
    const uint8_t colour[4] = {173, 255, 9, 91};
    const int32_t sizes[][2] = {{23, 17}, {4, 3}, {1, 1}, {9, 30}};
    // 18 methods times 4 sizes, shrinking 9 x 7 to 4 x 3 and 1 x 1, growing to 23 x 17 and mixing
    // to 9 x 30; the exact colour, alpha 91 included, must come back with no rounding drift.
    for (const char* method : kMethods)
        for (const auto& sz : sizes) {
            canvas(9, 7);
            layerFrom(1, 9, 7, flat(9, 7, colour));
            MRV_IPLResize(sz[0], sz[1], method);
            ASSERT_EQ(slot(1).width, sz[0]) << method;
            ASSERT_EQ(slot(1).height, sz[1]) << method;
            EXPECT_EQ(read(1), flat(sz[0], sz[1], colour)) << method << " to " << sz[0] << "x" << sz[1];
            MRV_DeleteImage();
        }
}

TEST_F(Resampling, IdentitySizeGivesThePictureBackForInterpolatingMethods) {
    const Picture p = noise(11, 8, 5);
    for (const char* method : kInterpolating) {
        canvas(11, 8);
        layerFrom(1, 11, 8, p);
        MRV_IPLResize(11, 8, method);
        EXPECT_EQ(read(1), p) << method;
        MRV_DeleteImage();
    }
}

TEST_F(Resampling, LayersAreRebuiltWithTheirOptionsAndLayerZeroIsLeftAlone) {
    canvas(40, 30);
    layerFrom(0, 40, 30, noise(40, 30, 1));
    layerFrom(1, 40, 30, noise(40, 30, 2));
    layerFrom(3, 40, 30, noise(40, 30, 3));
    // Layer 3 becomes hidden (second argument 0), alpha-locked (third 1), opacity 50 in Multiply;
    // each of these must survive the rebuild.
    MRV_SetLayerOptions(3, 0, 1, 50, "Multiply");
    MRV_SetLayer(3);
    // A copy taken before the resize, so opacity and blendMode are compared against the values as
    // the engine stored them.
    const mrv::LayerSlot before3 = slot(3);
    MRV_IPLResize(200, 100, "Bilinear");
    EXPECT_EQ(slot(1).width, 200);
    EXPECT_EQ(slot(1).height, 100);
    EXPECT_EQ(slot(3).width, 200);
    EXPECT_EQ(slot(3).height, 100);
    // Slot 2 was never created, so the rebuilding loop must pass over it without allocating: its
    // pixels stay null.
    EXPECT_EQ(slot(2).pixels, nullptr);
    EXPECT_EQ(slot(0).width, 40);
    EXPECT_EQ(slot(0).height, 30);
    EXPECT_EQ(slot(3).alphaLocked, 1);
    EXPECT_EQ(slot(3).visible, 0);
    EXPECT_EQ(slot(3).opacity, before3.opacity);
    EXPECT_EQ(slot(3).blendMode, before3.blendMode);
    EXPECT_STREQ(slot(3).modeName, "Multiply");
    // Layer 0 keeps 40 x 30 and the canvas width is unchanged; only layers 1 and 3 take the new
    // size.
    EXPECT_EQ(engine().core.canvasWidth, 40);  // the host calls MRV_NewSize next
    EXPECT_EQ(engine().core.currentLayer, &engine().core.layers[3]);
}

TEST_F(Resampling, RebuiltPixelsHoldEightBitsAndAlphaZeroReadsAllZero) {
    // A layer at full 16-bit precision with a column of alpha 0 whose colour
    // is not zero; alpha-locked, which must not keep the old alpha.
    const int32_t w = 8, h = 6;
    std::vector<uint16_t> px(static_cast<size_t>(w) * h * 4);
    // 0x1234 + i * 977, cut to 16 bits, gives mostly nonzero low bytes (i = 0 gives 0x1234, low
    // byte 0x34), so a rebuild that kept full precision would fail the low-byte check.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint16_t>(0x1234 + i * 977);
    for (int32_t y = 0; y < h; ++y) px[(static_cast<size_t>(y) * w + 2) * 4 + 3] = 0x00FF;  // alpha byte 0
    const struct {
        const char* what;
        void (*run)();
    } operations[] = {
        {"resize", [] { MRV_IPLResize(13, 5, "Lanczos3"); }},
        {"nearest", [] { MRV_IPLResize(16, 12, "Nearest Neighbor"); }},
        {"page", [] { MRV_IPLResizePage(10, 9, "MC"); }},
        {"carve", [] { MRV_IPLSeamCarvingRGBA(5, 6, 0); }},
    };
    for (const auto& op : operations) {
        canvas(w, h);
        ASSERT_EQ(MRV_CreateLayer(2, w, h), 1);
        // Copying straight into the slot skips the 8-bit load, so the layer starts at full 16-bit
        // precision; px.size() * 2 is the byte count of the uint16_t channels.
        std::memcpy(engine().core.layers[2].pixels, px.data(), px.size() * 2);
        // Alpha is locked after the copy: the rebuild must still give column 2 a zero alpha rather
        // than keep the old 0x00FF.
        MRV_SetLayerOptions(2, 1, 1, 100, "Normal");
        op.run();
        const mrv::LayerSlot& s = slot(2);
        int32_t zeroAlpha = 0;
        for (size_t i = 0; i < static_cast<size_t>(s.width) * s.height * 4; i += 4) {
            // A zero low byte in every channel is the mark of the 8-bit copy.
            for (int k = 0; k < 4; ++k) ASSERT_EQ(s.pixels[i + k] & 0xFF, 0) << op.what << " channel at " << i;
            if (s.pixels[i + 3] == 0) {
                ++zeroAlpha;
                // Where alpha is zero the colour must be zero too, even though column 2 started
                // with nonzero colour.
                EXPECT_EQ(s.pixels[i] | s.pixels[i + 1] | s.pixels[i + 2], 0) << op.what << " at " << i;
            }
        }
        EXPECT_GT(zeroAlpha, 0) << op.what << ": the transparent column must survive somewhere";
        EXPECT_EQ(s.alphaLocked, 1) << op.what;
        MRV_DeleteImage();
    }
}

TEST_F(Resampling, UnknownMethodsAndBadSizesChangeNothing) {
    const Picture p = noise(6, 5, 9);
    // Wrong case, a missing suffix, a trailing space, the empty string and null must all leave the
    // layer at 6 x 5 and the error text empty.
    const char* const names[] = {"bicubic", "Lanczos", "Bicubic ", "", nullptr, "Area average"};
    for (const char* name : names) {
        canvas(6, 5);
        layerFrom(1, 6, 5, p);
        MRV_SetLastError("");
        MRV_IPLResize(12, 10, name);
        EXPECT_EQ(slot(1).width, 6) << (name ? name : "null");
        EXPECT_EQ(read(1), p) << (name ? name : "null");
        EXPECT_STREQ(MRV_GetLastError(), "") << "an unknown name is no failure";
        MRV_DeleteImage();
    }
    // Zero, negatives, 10001 and the int extremes; resize and page size must both report an error
    // for each.
    const int32_t sizes[][2] = {{0, 10}, {10, 0}, {-5, 10}, {10, -1}, {10001, 10}, {INT_MAX, INT_MAX}, {INT_MIN, 3}};
    for (const auto& sz : sizes) {
        canvas(6, 5);
        layerFrom(1, 6, 5, p);
        MRV_SetLastError("");
        MRV_IPLResize(sz[0], sz[1], "Bicubic");
        EXPECT_STREQ(MRV_GetLastError(), "IPLResize Excpt");
        MRV_SetLastError("");
        MRV_IPLResizePage(sz[0], sz[1], "TL");
        EXPECT_STREQ(MRV_GetLastError(), "IPLResizePage Excpt");
        MRV_SetLastError("");
        MRV_IPLSeamCarvingRGBA(sz[0], 5, 0);
        // The height 5 matches the canvas, so only the width decides: widths 1 through 10000 go
        // ahead without error, anything else is refused and the picture stays.
        if (sz[0] >= 1 && sz[0] <= 10000) {
            EXPECT_STREQ(MRV_GetLastError(), "");  // width alone is fine
        } else {
            EXPECT_STREQ(MRV_GetLastError(), "IPLResize Excpt");
            EXPECT_EQ(read(1), p);
        }
        MRV_DeleteImage();
    }
}

// One row of the anchor table: the anchor code, the new page size and where the old page's
// top-left corner lands.
struct AnchorCase {
    const char* anchor;
    int32_t newW, newH, dx, dy;
};

TEST(ResamplingAnchors, OffsetsFollowTheTable) {
    // Old page 100 x 100; (new - old) / 2 truncates toward zero.
    const AnchorCase cases[] = {
        {"TL", 201, 51, 0, 0},     {"TC", 201, 51, 50, 0},   {"TR", 201, 51, 101, 0},
        {"ML", 201, 51, 0, -24},   {"MC", 201, 51, 50, -24}, {"MR", 201, 51, 101, -24},
        {"BL", 201, 51, 0, -49},   {"BC", 201, 51, 50, -49}, {"BR", 201, 51, 101, -49},
        {"MC", 99, 97, 0, -1},     {"BR", 40, 130, -60, 30},
    };
    for (const AnchorCase& c : cases) {
        // Starting at 7, an offset the call never writes fails the check.
        int32_t dx = 7, dy = 7;
        // "MC" at 201 x 51: dx = (201 - 100) / 2 = 50, dy = (51 - 100) / 2 = -24 after truncation;
        // "BR" at 40 x 130: dx = -60, dy = 30.
        EXPECT_TRUE(mrv::pageAnchorOffsets(c.anchor, 100, 100, c.newW, c.newH, &dx, &dy)) << c.anchor;
        EXPECT_EQ(dx, c.dx) << c.anchor << " " << c.newW;
        EXPECT_EQ(dy, c.dy) << c.anchor << " " << c.newH;
    }
    // Lowercase, reversed, one-letter, three-letter and empty codes are refused, and both offsets
    // are then set to 0.
    for (const char* unknown : {"tl", "CM", "M", "MCX", "", "LT"}) {
        int32_t dx = 7, dy = 7;
        EXPECT_FALSE(mrv::pageAnchorOffsets(unknown, 100, 100, 300, 300, &dx, &dy)) << unknown;
        EXPECT_EQ(dx, 0);
        EXPECT_EQ(dy, 0);
    }
    int32_t dx = 7, dy = 7;
    // For a null anchor only the false result is checked, not the offsets.
    EXPECT_FALSE(mrv::pageAnchorOffsets(nullptr, 100, 100, 300, 300, &dx, &dy));
}

TEST_F(Resampling, PageCentredOnAWiderShorterPage) {
    // 100 x 100 on a 201 x 51 page at "MC": the picture sits at (50, -24), so
    // 50 margin columns on the left, 51 on the right, and old rows 24..74.
    canvas(100, 100);
    const Picture p1 = noise(100, 100, 11), p2 = noise(100, 100, 12);
    layerFrom(1, 100, 100, p1);
    layerFrom(2, 100, 100, p2);
    MRV_IPLResizePage(201, 51, "MC");
    for (int32_t n : {1, 2}) {
        ASSERT_EQ(slot(n).width, 201);
        ASSERT_EQ(slot(n).height, 51);
        const Picture out = read(n);
        const Picture& old = n == 1 ? p1 : p2;
        // Layer 1's margin must be 255 in every channel and layer 2's 0 in every channel.
        const uint8_t margin = n == 1 ? 255 : 0;
        for (int32_t y = 0; y < 51; ++y)
            for (int32_t x = 0; x < 201; ++x) {
                const uint8_t* got = &out[(static_cast<size_t>(y) * 201 + x) * 4];
                // Margin columns are 0..49 and 150..200: 50 on the left, 201 - 150 = 51 on the
                // right.
                if (x < 50 || x >= 150) {
                    for (int k = 0; k < 4; ++k) ASSERT_EQ(got[k], margin) << n << " " << x << "," << y;
                } else {
                    // Page pixel (x, y) comes from old (x - 50, y + 24); for example page (50, 0)
                    // is old (0, 24).
                    ASSERT_EQ(std::memcmp(got, &old[(static_cast<size_t>(y + 24) * 100 + x - 50) * 4], 4), 0)
                        << n << " " << x << "," << y << " got " << int(got[0]) << " " << int(got[1]) << " "
                        << int(got[2]) << " " << int(got[3]);
                }
            }
    }
}

TEST_F(Resampling, PageTopLeftAndUnknownAnchorKeepTheCorner) {
    // "XX" is unknown and is expected to keep the picture at the corner just as "TL" does, in line
    // with the zero offsets an unknown anchor yields.
    for (const char* anchor : {"TL", "XX"}) {
        canvas(4, 3);
        const Picture p = noise(4, 3, 4);
        layerFrom(1, 4, 3, p);
        MRV_IPLResizePage(6, 5, anchor);
        const Picture out = read(1);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                const uint8_t* got = &out[(static_cast<size_t>(y) * 6 + x) * 4];
                if (x < 4 && y < 3)
                    EXPECT_EQ(std::memcmp(got, &p[(static_cast<size_t>(y) * 4 + x) * 4], 4), 0) << anchor;
                else
                    EXPECT_EQ(got[0] & got[1] & got[2] & got[3], 255) << anchor << " white margin " << x << "," << y;
            }
        MRV_DeleteImage();
    }
}

TEST_F(Resampling, SeamCarvingNarrowsAndWidensEveryLayerAndRefusesOtherHeights) {
    const Picture p = noise(12, 5, 21);
    canvas(12, 5);
    layerFrom(1, 12, 5, p);
    layerFrom(2, 12, 5, noise(12, 5, 22));
    MRV_SetLastError("");
    // Height 6 against a 5-row canvas sets the error and leaves the picture unchanged.
    MRV_IPLSeamCarvingRGBA(10, 6, 0);  // another height: refused
    EXPECT_STREQ(MRV_GetLastError(), "IPLResize Excpt");
    EXPECT_EQ(read(1), p);
    MRV_IPLSeamCarvingRGBA(1, 5, 0);
    EXPECT_EQ(slot(1).width, 1);
    EXPECT_EQ(slot(2).width, 1);
    MRV_DeleteImage();
    canvas(12, 5);
    layerFrom(1, 12, 5, p);
    // 40 is more than three times 12.
    MRV_IPLSeamCarvingRGBA(40, 5, 0);  // more than three times as wide: seams inserted in rounds
    EXPECT_EQ(slot(1).width, 40);
    EXPECT_EQ(slot(1).height, 5);
    // Each row still holds its own pixels, in their order.
    const Picture out = read(1);
    // Looks for each original pixel in order along its output row; at only moves forward, so a
    // pixel that is missing or out of order pushes at to 40 and fails.
    for (int32_t y = 0; y < 5; ++y) {
        int32_t at = 0;
        for (int32_t x = 0; x < 12; ++x) {
            while (at < 40 && std::memcmp(&out[(static_cast<size_t>(y) * 40 + at) * 4],
                                          &p[(static_cast<size_t>(y) * 12 + x) * 4], 4) != 0)
                ++at;
            EXPECT_LT(at, 40) << "pixel " << x << " of row " << y;
            ++at;
        }
    }
}

TEST_F(Resampling, SelectionSteersTheSeams) {
    // Every column alike except for the selection: the protected (mask 0)
    // half must survive whole when the picture loses a quarter of its width.
    const int32_t w = 16, h = 4;
    Picture p(static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* q = &p[(static_cast<size_t>(y) * w + x) * 4];
            q[0] = static_cast<uint8_t>(x * 16);
            q[1] = static_cast<uint8_t>(y * 40);
            q[2] = 0;
            q[3] = 255;
        }
    canvas(w, h);
    layerFrom(1, w, h, p);
    MRV_SetLayer(1);
    mrv::SelectionState& sel = engine().selection;
    ASSERT_NE(sel.maskPlane, nullptr);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) sel.maskPlane[static_cast<size_t>(y) * w + x] = x < 8 ? 0 : 65535;
    sel.maskEnabled = 1;
    MRV_IPLSeamCarvingRGBA(12, h, 0);
    const Picture out = read(1);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(out[(static_cast<size_t>(y) * 12 + x) * 4], x * 16) << x << "," << y;
    // The mask lives in shared engine state, so it is switched off before the test ends.
    sel.maskEnabled = 0;
}

}  // namespace
