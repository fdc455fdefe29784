// Canvas lifecycle, engine services and the random arrays.
#include <gtest/gtest.h>
#include <morvane/morvane.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/engine_state.h"
#include "core/random.h"
#include "core/services.h"

using mrv::engine;

namespace {

// Widths and heights from 0 to 10000 are kept as given, and any other value becomes 100. The
// stride follows the width the engine settles on, four per pixel, so it shows whether the check
// ran before the buffers were sized.
TEST(Canvas, SidesOutsideTheRangeBecome100) {
    struct Case { int32_t w, h, expectW, expectH; };
    // Each case puts one side just inside or just outside the kept range. The ends 0 and 10000
    // stay as they are, while -1, 20000, 10001 and -5 become 100.
    const Case cases[] = {{-1, 20000, 100, 100}, {10000, 0, 10000, 0}, {10001, 7, 100, 7}, {0, -5, 0, 100}};
    for (const Case& c : cases) {
        MRV_CreateImage(nullptr, c.w, c.h, 8, 0);
        EXPECT_EQ(engine().core.canvasWidth, c.expectW) << c.w;
        EXPECT_EQ(engine().core.canvasHeight, c.expectH) << c.h;
        EXPECT_EQ(engine().core.canvasStride, c.expectW * 4);
        // Deleting before the next case means each create starts without an earlier canvas.
        MRV_DeleteImage();
    }
}

// The third argument is the brush size limit (see the NewSize test). With 16, the brush row stride
// and the blend buffer stride are both 16 * 4 = 64.
TEST(Canvas, CreateImageStartsAFreshPicture) {
    MRV_CreateImage(nullptr, 1000, 1000, 16, 7);
    const mrv::EngineState& e = engine();
    // The two back buffers: 1000 * 1000 * 10 / 1024 kilobytes.
    EXPECT_EQ(e.undo.undoMemoryKb, 9765);
    // The getter reports the same total divided by 1024, and 9765 / 1024 truncates to 9.
    EXPECT_EQ(MRV_GetCurrentUndoMemory(), 9);
    EXPECT_EQ(e.view.viewZoom, 1);
    EXPECT_EQ(e.view.viewScale, 1.0f);
    EXPECT_EQ(e.selection.maskEnabled, 1);
    // The selection plane holds one uint16_t per pixel, so a 1000-pixel row is 2000 bytes.
    EXPECT_EQ(e.selection.maskStride, 2000);
    EXPECT_EQ(e.core.traceLayer, &e.core.layers[0]);
    EXPECT_EQ(e.core.brushMaxStride, 64);
    // A fresh selection is fully selected. Every 997th entry and the very last one stand in for
    // the whole plane.
    for (int i = 0; i < 1000 * 1000; i += 997) ASSERT_EQ(e.selection.maskPlane[i], 0xFFFF);
    EXPECT_EQ(e.selection.maskPlane[999999], 0xFFFF);
    EXPECT_EQ(MRV_GetLayerCount(), 0);
    for (const uint8_t* grit : e.brush.gritTextures) EXPECT_NE(grit, nullptr);
    EXPECT_NE(e.brush.brushShape, nullptr);
    EXPECT_EQ(e.brush.blendBuffer.stride, 64);
    // The 16 x 16 blend buffer starts cleared in all four channels.
    for (int i = 0; i < 16 * 16 * 4; ++i) ASSERT_EQ(e.brush.blendBuffer.pixels[i], 0);
    EXPECT_EQ(e.imaging.iplSrcBuffer32, nullptr);
    MRV_DeleteImage();
}

// Layers and the paint layer of the first canvas must be gone after the second create, not carried
// over.
TEST(Canvas, SecondCreateImageReleasesTheFirstCanvas) {
    MRV_CreateImage(nullptr, 8, 8, 8, 0);
    ASSERT_EQ(MRV_CreateLayer(1, 8, 8), 1);
    ASSERT_EQ(MRV_CreateLayer(2, 8, 8), 1);
    MRV_SetLayer(2);
    MRV_CreatePaintLayer(100, "Normal");
    MRV_CreateImage(nullptr, 4, 4, 4, 0);  // no leak: checked by the sanitiser build
    EXPECT_EQ(MRV_GetLayerCount(), 0);
    EXPECT_EQ(engine().core.currentLayer, nullptr);
    EXPECT_EQ(MRV_GetLayerNum(), 2);  // the number is kept, the pointer is not
    EXPECT_EQ(engine().core.paintLayer.pixels, nullptr);
    // 4 * 4 * 10 = 160, and 160 / 1024 truncates to 0 kilobytes.
    EXPECT_EQ(engine().undo.undoMemoryKb, 4 * 4 * 10 / 1024);
    MRV_DeleteImage();
}

// A resize keeps the layer slots as they are but rebuilds the per-canvas working state: view zoom,
// selection, texture map, paint layer and undo sizing.
TEST(Canvas, NewSizeKeepsLayersAndReplacesWorkingBuffers) {
    MRV_NewSize(nullptr, 4, 4, 4, 0);  // before any canvas: just makes one
    MRV_CreateImage(nullptr, 4, 4, 4, 0);
    ASSERT_EQ(MRV_CreateLayer(1, 4, 4), 1);
    ASSERT_EQ(MRV_CreateLayer(2, 4, 4), 1);
    MRV_SetLayerOptions(2, 1, 0, 100, "Texturize3");
    ASSERT_NE(engine().core.textureMap, nullptr);
    MRV_CreatePaintLayer(100, "Normal");
    engine().view.viewZoom = 3;
    engine().selection.maskPlane[0] = 5;
    const uint16_t* layerPixels = engine().core.layers[2].pixels;

    MRV_NewSize(nullptr, 64, 32, 20, 0);
    const mrv::EngineState& e = engine();
    EXPECT_EQ(e.core.canvasWidth, 64);
    EXPECT_EQ(e.core.canvasHeight, 32);
    EXPECT_EQ(e.core.brushMaxSize, 20);
    EXPECT_EQ(e.core.layers[2].pixels, layerPixels);  // layers are the caller's to resize
    EXPECT_EQ(e.core.layers[2].width, 4);
    // The texture map built for the Texturize3 layer is dropped by the resize.
    EXPECT_EQ(e.core.textureMap, nullptr);
    EXPECT_EQ(e.core.paintLayer.pixels, nullptr);
    EXPECT_EQ(e.view.viewZoom, 1);
    // The selection is rebuilt fully selected, so the 5 written before is lost.
    EXPECT_EQ(e.selection.maskPlane[0], 0xFFFF);
    // 64 * 32 * 10 = 20480, and 20480 / 1024 = 20.
    EXPECT_EQ(e.undo.undoMemoryKb, 64 * 32 * 10 / 1024);
    MRV_DeleteImage();
}

// The random arrays depend only on the seed, so they survive a delete and can be reused by the
// next canvas.
TEST(Canvas, DeleteImageFreesEverythingButTheRandomArrays) {
    MRV_CreateImage(nullptr, 10, 6, 8, 0);
    ASSERT_EQ(MRV_CreateLayer(0, 10, 6), 1);
    ASSERT_EQ(MRV_CreateLayer(1, 10, 6), 1);
    MRV_CreatePaintLayer(100, "Normal");
    MRV_DeleteImage();
    const mrv::EngineState& e = engine();
    EXPECT_EQ(MRV_GetLayerCount(), 0);
    EXPECT_EQ(e.selection.maskPlane, nullptr);
    EXPECT_EQ(e.undo.undoBackBuffer, nullptr);
    EXPECT_EQ(e.undo.undoBackMask, nullptr);
    EXPECT_EQ(e.brush.brushShape, nullptr);
    EXPECT_EQ(e.brush.gritTextures[19], nullptr);
    EXPECT_EQ(e.core.paintLayer.pixels, nullptr);
    EXPECT_EQ(e.undo.undoMemoryKb, 0);
    EXPECT_EQ(e.core.canvasWidth, 10);  // the last size stays
    EXPECT_NE(e.core.randomBytes255.data, nullptr);
    MRV_DeleteImage();  // twice is harmless
}

// Every call below must return without a canvas to act on. The last checks show that nothing was
// created along the way.
TEST(Canvas, GettersAnswerBeforeAnyCanvas) {
    // The layer number outlives its canvas, so stand where a fresh engine
    // stands: layer 0 chosen and no canvas.
    MRV_CreateImage(nullptr, 4, 4, 4, 0);
    ASSERT_EQ(MRV_CreateLayer(0, 4, 4), 1);
    MRV_SetLayer(0);
    MRV_DeleteImage();
    EXPECT_EQ(MRV_GetLayerCount(), 0);
    EXPECT_EQ(MRV_GetLayerNum(), 0);
    EXPECT_EQ(MRV_GetCurrentUndoMemory(), 0);
    // There is no canvas to build a texture from, so the result is null.
    EXPECT_EQ(MRV_CreateTexture(1), nullptr);
    MRV_SetLayer(1);
    MRV_SetLayerOptions(1, 1, 0, 100, "Normal");
    MRV_ClearPaintLayer();
    MRV_ClearPaintLayer_old();
    MRV_DeleteImage();
    // Choosing layer 1 with no canvas leaves no current layer pointer.
    EXPECT_EQ(engine().core.currentLayer, nullptr);
}

// A 600-character text is cut to 511 characters. A null text clears the message to empty.
TEST(LastError, KeepsAtMost511Characters) {
    const std::string text(600, 'x');
    MRV_SetLastError(text.c_str());
    EXPECT_EQ(std::strlen(MRV_GetLastError()), 511u);
    MRV_SetLastError(nullptr);
    EXPECT_STREQ(MRV_GetLastError(), "");
    MRV_SetLastError("CreateImage Excpt");
    EXPECT_STREQ(MRV_GetLastError(), "CreateImage Excpt");
}

TEST(LastError, AnImpossibleCanvasReportsAndLeavesNothingBehind) {
    // brushMaxSize is cut to 10000, so grit textures stay allocatable; a
    // huge layer is refused instead of exhausting memory.
    MRV_CreateImage(nullptr, 16, 16, 1 << 30, 0);
    EXPECT_EQ(engine().core.brushMaxSize, 10000);
    // A 2^20 x 2^20 layer (2^40 pixels) and a negative width are both refused with 0, and the slot
    // gets no pixels.
    EXPECT_EQ(MRV_CreateLayer(2, 1 << 20, 1 << 20), 0);
    EXPECT_EQ(MRV_CreateLayer(2, -1, 4), 0);
    EXPECT_EQ(engine().core.layers[2].pixels, nullptr);
    MRV_DeleteImage();
}

// A negative size gets no block, and freeing null is accepted.
TEST(Services, MemoryBlocksAndCopies) {
    EXPECT_EQ(MRV_Alloc(-1), nullptr);
    char* block = static_cast<char*>(MRV_Alloc(8));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "abcdefg", 8);
    MRV_Memcpy(block, nullptr, 8);  // null source: nothing happens
    MRV_Memcpy(nullptr, "zz", 2);
    // A negative length copies nothing, like a null source or destination.
    MRV_Memcpy(block, "zz", -3);
    EXPECT_STREQ(block, "abcdefg");
    MRV_Memcpy(block, "zz", 2);
    EXPECT_STREQ(block, "zzcdefg");
    // BankAdrs hands back the same pointer it is given.
    EXPECT_EQ(BankAdrs(block), block);
    MRV_Free(block);
    MRV_Free(nullptr);
}

// The return value is 1 only when the file was moved.
TEST(Services, RenameNeverReplacesAFile) {
    char dir[] = "/tmp/morvane-rename-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string a = std::string(dir) + "/a", b = std::string(dir) + "/b", c = std::string(dir) + "/c";
    for (const std::string* p : {&a, &b}) {
        FILE* f = std::fopen(p->c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // b already exists, so the rename is refused with 0 and a stays where it is.
    EXPECT_EQ(MRV_RenameFile(a.c_str(), b.c_str()), 0);
    EXPECT_EQ(access(a.c_str(), F_OK), 0);
    // c does not exist, so a is moved there and no longer exists under its old name.
    EXPECT_EQ(MRV_RenameFile(a.c_str(), c.c_str()), 1);
    EXPECT_NE(access(a.c_str(), F_OK), 0);
    EXPECT_EQ(MRV_RenameFile(nullptr, c.c_str()), 0);
    std::remove(b.c_str());
    std::remove(c.c_str());
    rmdir(dir);
}

// A directory of up to 1023 characters is stored. A longer one or a null leaves the previous value
// in place.
TEST(Services, StartDirectoryShorterThan1024) {
    const std::string fits(1023, 'd'), tooLong(1024, 'e');
    MRV_SetStartDir(fits.c_str());
    EXPECT_EQ(std::string(engine().core.startDirectory), fits);
    MRV_SetStartDir(tooLong.c_str());
    EXPECT_EQ(std::string(engine().core.startDirectory), fits);
    MRV_SetStartDir(nullptr);
    EXPECT_EQ(std::string(engine().core.startDirectory), fits);
}

// Reading the flag clears it, so a second read after one signal gives 0. The first check assumes
// no change is pending from earlier tests.
TEST(Services, DisplayChangeIsReportedOnce) {
    EXPECT_EQ(MRV_IsDisplayChanged(), 0);
    mrv::signalDisplayChange();
    EXPECT_EQ(MRV_IsDisplayChanged(), 1);
    EXPECT_EQ(MRV_IsDisplayChanged(), 0);
}

TEST(Services, LinuxStandIns) {
    EXPECT_STREQ(MRV_GetDirInfo(), "/usr/share");
    EXPECT_EQ(MRV_IsCompositionEnabled(), 0);
    EXPECT_EQ(MRV_SetWindowRedraw(nullptr, 1), 0);
    EXPECT_EQ(MRV_RedrawWindow(nullptr), 0);
    EXPECT_EQ(MRV_GetWindowBackgroundColor(), 0x00F0F0F0);
    EXPECT_EQ(MRV_GetWindowTextColor(), 0);
    EXPECT_EQ(MRV_GetWindowCaptionSize(), 23);
    EXPECT_EQ(MRV_GetWindowSmallCaptionSize(), 23);
    EXPECT_EQ(MRV_GetWindowFixedFrameSize(), 3);
    // 2^47 bytes of user address space is 134217728 megabytes.
    EXPECT_EQ(MRV_GetTotalVirMemory(), 134217728);
    EXPECT_GT(MRV_GetTotalPhyMemory(), 0);
    EXPECT_LE(MRV_GetAvailPhyMemory(), MRV_GetTotalPhyMemory());
    EXPECT_LE(MRV_GetAvailPgMemory(), MRV_GetTotalPgMemory());
    // Some virtual memory is always in use by the test itself, so the available amount is strictly
    // below the total.
    EXPECT_LT(MRV_GetAvailVirMemory(), MRV_GetTotalVirMemory());
}

TEST(Random, FollowsTheEngineSequence) {
    // state = state * 214013 + 2531011; result = (state >> 16) & 0x7FFF.
    // From seed 1 the first results are 41, 18467, 6334, 26500.
    mrv::seedRandom(1);
    EXPECT_EQ(mrv::nextRandom(), 41);
    EXPECT_EQ(mrv::nextRandom(), 18467);
    EXPECT_EQ(mrv::nextRandom(), 6334);
    EXPECT_EQ(mrv::nextRandom(), 26500);
    // From seed 0: state 2531011, 2531011 >> 16 = 38.
    mrv::seedRandom(0);
    EXPECT_EQ(mrv::nextRandom(), 38);
}

// Each array is filled with nextRandom() % modulus, starting from the seed, for one million
// entries.
TEST(Random, ArraysComeFromTheSeedAndAreKeptWhenUnchanged) {
    MRV_SetRandomSeed(1);
    MRV_CreateImage(nullptr, 4, 4, 4, 0);
    const mrv::RandArrayByte& a255 = engine().core.randomBytes255;
    const mrv::RandArrayByte& a254 = engine().core.randomBytes254;
    ASSERT_NE(a255.data, nullptr);
    EXPECT_EQ(a255.length, 1000000);
    EXPECT_EQ(a255.modulus, 255);
    EXPECT_EQ(a255.seed, 1);
    // 41 % 255, 18467 % 255 = 107, 6334 % 255 = 214, 26500 % 255 = 235.
    EXPECT_EQ(a255.data[0], 41);
    EXPECT_EQ(a255.data[1], 107);
    EXPECT_EQ(a255.data[2], 214);
    EXPECT_EQ(a255.data[3], 235);
    // The second array restarts from the same seed: 18467 % 254 = 179, 6334 % 254 = 238.
    EXPECT_EQ(a254.data[0], 41);
    EXPECT_EQ(a254.data[1], 179);
    EXPECT_EQ(a254.data[2], 238);
    int max255 = 0, max254 = 0;
    for (int i = 0; i < 1000000; ++i) {
        max255 = std::max<int>(max255, a255.data[i]);
        max254 = std::max<int>(max254, a254.data[i]);
    }
    // A value taken modulo 255 can be 254 at most, and modulo 254 can be 253 at most. Reaching
    // both maxima shows the full range occurs.
    EXPECT_EQ(max255, 254);
    EXPECT_EQ(max254, 253);

    const uint8_t* kept = a255.data;
    MRV_NewSize(nullptr, 4, 4, 4, 0);
    EXPECT_EQ(a255.data, kept);  // same seed: the array is kept

    // A new seed makes the next resize regenerate the array from seed 2.
    MRV_SetRandomSeed(2);
    MRV_NewSize(nullptr, 4, 4, 4, 0);
    EXPECT_EQ(a255.seed, 2);
    // 2 * 214013 + 2531011 = 2959037, >> 16 = 45.
    EXPECT_EQ(a255.data[0], 45);
    MRV_DeleteImage();
}

}  // namespace
