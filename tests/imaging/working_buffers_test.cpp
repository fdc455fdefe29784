// The image-processing working buffers: their lifecycle, what fills them and
// the selection applied to the source buffer's alpha.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/engine_state.h"
#include "imaging/working_buffers.h"

using mrv::engine;
using mrv::WorkingBufferId;
using mrv::workingBuffer;

namespace {

// The canvas is 4 x 3, so 12 pixels; a 16-bit RGBA row is kW * 8 bytes and an 8-bit row is kW * 4
// (or kW * 3 for the 24-bit buffers).
constexpr int kW = 4, kH = 3;

// A 4 x 3 canvas whose layer 2 is current and holds pixel i = (i * 0x1111 +
// channel * 0x0301) in 16 bits: every low byte non-zero.
class WorkingBuffers : public ::testing::Test {
protected:
    // Layer 2 is filled before it is made current, so every test starts from the shift-0 pattern;
    // tests that need other content refill layer 2 themselves.
    void SetUp() override {
        MRV_CreateImage(nullptr, kW, kH, 8, 0);
        ASSERT_EQ(MRV_CreateLayer(1, kW, kH), 1);
        ASSERT_EQ(MRV_CreateLayer(2, kW, kH), 1);
        fillLayer(2, 0);
        MRV_SetLayer(2);
    }
    void TearDown() override { MRV_DeleteImage(); }

    // Example: pixel 1, channel 3, shift 0 gives 0x1111 + 0x0903 + 0x0101 = 0x1B15, high byte 0x1B
    // (27). Sums above 0xFFFF wrap modulo 65536 through the cast, but filling and checking both
    // call this function, so they agree. Each shift step adds 0x20 to the high byte, which tells
    // old content from refilled content.
    static uint16_t value(int pixel, int channel, int shift) {
        return static_cast<uint16_t>(pixel * 0x1111 + channel * 0x0301 + shift * 0x2000 + 0x0101);
    }
    static void fillLayer(int n, int shift) {
        std::vector<uint16_t> px(kW * kH * 4);
        for (int i = 0; i < kW * kH; ++i)
            for (int c = 0; c < 4; ++c) px[i * 4 + c] = value(i, c, shift);
        // kW * 8 is the row stride in bytes: four channels of two bytes each.
        ASSERT_EQ(MRV_SetRGBA64Layer(px.data(), kW * 8, n), 1);
    }
    // Channel c of the buffer is compared with channel c of the layer, so with bpp 3 only red,
    // green and blue are checked. The 24-bit buffer carries no alpha.
    static void expectHighBytes(const uint8_t* buf, int bpp, int shift) {
        for (int i = 0; i < kW * kH; ++i)
            for (int c = 0; c < bpp; ++c) ASSERT_EQ(buf[i * bpp + c], value(i, c, shift) >> 8) << i << "," << c;
    }
};

// No Alloc call has run yet, so Update and Set must not create a buffer as a side effect.
TEST_F(WorkingBuffers, AllBuffersStartAbsentAndSetOrUpdateBeforeAllocDoNothing) {
    std::vector<uint8_t> host(kW * kH * 4, 7);
    MRV_IPLUpdateSrcBuffer32();
    MRV_IPLSetSrcBuffer32(host.data());
    MRV_IPLSetDstBuffer32(host.data());
    for (auto id : {WorkingBufferId::kSrc32, WorkingBufferId::kDst32, WorkingBufferId::kSrc24, WorkingBufferId::kDst24})
        EXPECT_FALSE(workingBuffer(id));
}

// The buffers are 8-bit: each byte is the high byte of the matching 16-bit layer channel.
TEST_F(WorkingBuffers, SourceBuffersHoldTheHighBytesOfTheCurrentLayer) {
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocSrcBuffer24();
    const auto s32 = workingBuffer(WorkingBufferId::kSrc32);
    const auto s24 = workingBuffer(WorkingBufferId::kSrc24);
    ASSERT_TRUE(s32);
    ASSERT_TRUE(s24);
    EXPECT_EQ(s32.pixels, engine().imaging.iplSrcBuffer32);
    EXPECT_EQ(s32.width, kW);
    EXPECT_EQ(s32.height, kH);
    EXPECT_EQ(s32.stride, kW * 4);
    EXPECT_EQ(s32.bytes, size_t{kW * kH * 4});
    EXPECT_EQ(s24.stride, kW * 3);
    EXPECT_EQ(s24.bytes, size_t{kW * kH * 3});
    expectHighBytes(s32.pixels, 4, 0);
    expectHighBytes(s24.pixels, 3, 0);
}

// The second Alloc reads the layer again (shift 1). A later layer change reaches the buffer only
// through Update.
TEST_F(WorkingBuffers, AllocTwiceLeavesOneFreshBufferAndUpdateRefills) {
    MRV_IPLAllocSrcBuffer32();
    fillLayer(2, 1);
    MRV_IPLAllocSrcBuffer32();  // the first block is freed (the sanitiser build sees a leak otherwise)
    expectHighBytes(workingBuffer(WorkingBufferId::kSrc32).pixels, 4, 1);
    fillLayer(2, 2);
    expectHighBytes(workingBuffer(WorkingBufferId::kSrc32).pixels, 4, 1);
    MRV_IPLUpdateSrcBuffer32();
    expectHighBytes(workingBuffer(WorkingBufferId::kSrc32).pixels, 4, 2);
}

// Set copies kW * kH * 4 bytes from the host pointer into the buffer; a null pointer leaves the
// earlier copy in place.
TEST_F(WorkingBuffers, SetCopiesTheWholeBufferAndIgnoresNull) {
    std::vector<uint8_t> host(kW * kH * 4);
    for (size_t i = 0; i < host.size(); ++i) host[i] = static_cast<uint8_t>(i * 5 + 1);
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer32();
    // A new destination is defined: zero-filled.
    const auto dst = workingBuffer(WorkingBufferId::kDst32);
    // dst still points at the same block after the Set calls below, so it is reused for the
    // comparison.
    for (size_t i = 0; i < dst.bytes; ++i) ASSERT_EQ(dst.pixels[i], 0);
    MRV_IPLSetSrcBuffer32(host.data());
    MRV_IPLSetDstBuffer32(host.data());
    EXPECT_EQ(std::memcmp(workingBuffer(WorkingBufferId::kSrc32).pixels, host.data(), host.size()), 0);
    EXPECT_EQ(std::memcmp(dst.pixels, host.data(), host.size()), 0);
    MRV_IPLSetSrcBuffer32(nullptr);
    EXPECT_EQ(std::memcmp(workingBuffer(WorkingBufferId::kSrc32).pixels, host.data(), host.size()), 0);
}

TEST_F(WorkingBuffers, FreeReleasesEachBufferOnItsOwn) {
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer32();
    MRV_IPLAllocSrcBuffer24();
    MRV_IPLAllocDstBuffer24();
    MRV_IPLFreeDstBuffer32();
    EXPECT_TRUE(workingBuffer(WorkingBufferId::kSrc32));
    EXPECT_FALSE(workingBuffer(WorkingBufferId::kDst32));
    MRV_IPLFreeSrcBuffer32();
    MRV_IPLFreeSrcBuffer24();
    MRV_IPLFreeDstBuffer24();
    // The buffer is already absent here, so the second Free must be a no-op.
    MRV_IPLFreeDstBuffer24();  // a second free is harmless
    for (auto id : {WorkingBufferId::kSrc32, WorkingBufferId::kDst32, WorkingBufferId::kSrc24, WorkingBufferId::kDst24})
        EXPECT_FALSE(workingBuffer(id));
}

TEST_F(WorkingBuffers, CanvasCreateResizeAndDeleteFreeAllFour) {
    const auto allocAll = [] {
        MRV_IPLAllocSrcBuffer32();
        MRV_IPLAllocDstBuffer32();
        MRV_IPLAllocSrcBuffer24();
        MRV_IPLAllocDstBuffer24();
    };
    const auto expectNone = [](const char* what) {
        for (auto id :
             {WorkingBufferId::kSrc32, WorkingBufferId::kDst32, WorkingBufferId::kSrc24, WorkingBufferId::kDst24})
            EXPECT_FALSE(workingBuffer(id)) << what;
    };
    allocAll();
    // A resize drops every buffer; a fresh Alloc then takes the new canvas size, hence width 6.
    MRV_NewSize(nullptr, 6, 5, 8, 0);
    expectNone("resize");
    allocAll();
    EXPECT_EQ(workingBuffer(WorkingBufferId::kDst24).width, 6);
    MRV_CreateImage(nullptr, 4, 4, 8, 0);
    expectNone("create");
    allocAll();
    MRV_DeleteImage();
    expectNone("delete");
}

// With no canvas there is nothing to size a buffer from, so Alloc leaves every buffer absent.
TEST_F(WorkingBuffers, WithoutCanvasAllocLeavesTheBufferAbsent) {
    MRV_DeleteImage();
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer24();
    EXPECT_FALSE(workingBuffer(WorkingBufferId::kSrc32));
    EXPECT_FALSE(workingBuffer(WorkingBufferId::kDst24));
}

// The 2 x 2 layer's stride is 2 * 8 = 16 bytes; its 0xABCD channels give high byte 0xAB in the
// top-left 2 x 2, and every other byte stays zero.
TEST_F(WorkingBuffers, NoCurrentLayerOrASmallerLayerLeavesZeros) {
    // A layer smaller than the canvas fills only the part it holds.
    ASSERT_EQ(MRV_CreateLayer(3, 2, 2), 1);
    std::vector<uint16_t> px(2 * 2 * 4, 0xABCD);
    ASSERT_EQ(MRV_SetRGBA64Layer(px.data(), 16, 3), 1);
    MRV_SetLayer(3);
    MRV_IPLAllocSrcBuffer32();
    const auto b = workingBuffer(WorkingBufferId::kSrc32);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(b.pixels[(y * kW + x) * 4 + c], (x < 2 && y < 2) ? 0xAB : 0) << x << "," << y;
    // Recreating the image leaves no layers at all, so the 24-bit source is allocated but all
    // zero.
    MRV_CreateImage(nullptr, kW, kH, 8, 0);  // no layer, none current
    MRV_IPLAllocSrcBuffer24();
    const auto b24 = workingBuffer(WorkingBufferId::kSrc24);
    ASSERT_TRUE(b24);
    for (size_t i = 0; i < b24.bytes; ++i) ASSERT_EQ(b24.pixels[i], 0);
}

// For pixel 1: alpha1 = 27, and 27 * 129 / 256 = 13 after integer division. Pixel 0's weight is
// the one the check below expects to be 0xFFFF.
TEST_F(WorkingBuffers, MaskToAlphaOnlyWhileTheMaskIsEnabled) {
    // Weight 0x8000 at pixel 1: alpha * (0x80 + 1) / 256. Weight 0 at pixel 2 clears it.
    engine().selection.maskPlane[1] = 0x8000;
    engine().selection.maskPlane[2] = 0;
    // No source buffer exists yet; the call must simply return.
    MRV_ApplyMaskToAlpha_IPLSrcRGBA();  // no buffer: nothing
    MRV_IPLAllocSrcBuffer32();
    uint8_t* p = workingBuffer(WorkingBufferId::kSrc32).pixels;
    std::vector<uint8_t> before(p, p + kW * kH * 4);
    MRV_EnableMask(0);
    MRV_ApplyMaskToAlpha_IPLSrcRGBA();
    EXPECT_EQ(std::memcmp(p, before.data(), before.size()), 0);
    MRV_EnableMask(1);
    MRV_ApplyMaskToAlpha_IPLSrcRGBA();
    const int alpha1 = value(1, 3, 0) >> 8;
    EXPECT_EQ(p[4 + 3], alpha1 * 129 / 256);
    EXPECT_EQ(p[8 + 3], 0);
    EXPECT_EQ(p[3], before[3]);             // weight 0xFFFF keeps alpha
    EXPECT_EQ(p[4 + 0], before[4 + 0]);     // colour untouched
}

// iplStarted follows the calls: Init sets it to 1 and Exit sets it back to 0.
TEST(ImagingPlatform, InitAndExitSucceed) {
    EXPECT_EQ(MRV_IPLInit(0), 1);
    EXPECT_EQ(engine().imaging.iplStarted, 1);
    EXPECT_EQ(MRV_IPLExit(), 1);
    EXPECT_EQ(engine().imaging.iplStarted, 0);
}

}  // namespace
