// Allocation-failure sweep: every allocating export family runs with its
// Nth allocation refused, for every N up to the number of allocations the
// call makes, in two forms: one refusal (a transient shortage) and every
// allocation from the Nth on refused (memory gone). Each run must end in the
// documented failure (the operation's LastError text and failure value) or in
// a complete success, never in a crash, a half-done silent result or a loss
// of what was stored before; and the same call must succeed once memory is
// back. Leaks show under LeakSanitizer (make test-asan), which checks every
// test process at exit.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/random.h"
#include "engine/engine_state.h"
#include "imaging/working_buffers.h"

namespace {

constexpr int32_t kW = 24, kH = 16, kBrushMax = 16;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

std::string corpusFile(const char* relative) { return std::string(MORVANE_FUZZ_CORPUS) + "/" + relative; }

// A plain round brush of edge n at full opacity. The per-pixel variation
// is not part of the tool record and outlives canvases, so it is turned off
// here too.
void plainBrush(int32_t n) {
    MRV_SetSize(n);
    MRV_ToolRecord t{};
    t.shapeStrength = 1.0f;
    MRV_SetTool(t);
    MRV_SetAlpha(100);
    MRV_SetDensity(256);
    MRV_SetPixColorVary(0);
    MRV_SetPixLumVary(0);
}

void freshCanvas() {
    MRV_DeleteImage();
    MRV_CreateImage(nullptr, kW, kH, kBrushMax, 0);
    ASSERT_EQ(MRV_CreateLayer(1, kW, kH), 1);
    ASSERT_EQ(MRV_CreateLayer(2, kW, kH), 1);
    for (int32_t n = 1; n <= 2; ++n) MRV_SetLayerOptions(n, 1, 0, 100, "Normal");
    MRV_SetLayer(2);
    plainBrush(7);
}

// Something stored before the operation that a failure must not lose.
bool backgroundIntact() { return MRV_GetRGBAAtLayer(kW - 1, kH - 1, 1) == kOpaqueWhite; }

// One family: how to set the stage, the call under test (its result, or 1
// for calls without one), the LastError texts of its failure, how to tell
// that it did all of its work, and, where the documented answer to a refusal
// is a quiet one (a failure value, a dropped record), how that looks.
// `again` is what a host does next once memory is back (by default the same
// call) and `completeAgain` how that must end.
struct Family {
    const char* name;
    std::function<void()> setup;
    std::function<int64_t()> call;
    const char* failText;
    std::function<bool(int64_t)> complete;
    std::function<bool(int64_t)> refusedQuietly = nullptr;
    std::function<int64_t()> again = nullptr;
    std::function<bool(int64_t)> completeAgain = nullptr;
};

struct Arm {
    Arm(uint64_t n, bool persistent) {
        mrv::gAllocFaults.calls = 0;
        mrv::gAllocFaults.refused = 0;
        mrv::gAllocFaults.failAfter = persistent;
        mrv::gAllocFaults.failAt = n;
    }
    ~Arm() { mrv::gAllocFaults.failAt = 0; }
};

// Allocations the call makes when nothing is refused.
uint64_t countAllocations(const Family& f) {
    f.setup();
    uint64_t calls;
    {
        Arm arm(UINT64_MAX, false);
        f.call();
        calls = mrv::gAllocFaults.calls;
    }
    return calls;
}

// Sweeps N = 1 .. count (+1, where nothing is refused any more). Under the
// sanitisers every N is run; the plain build samples at most kPlainPoints.
void sweep(const Family& f) {
#if defined(__SANITIZE_ADDRESS__)
    constexpr uint64_t kPlainPoints = UINT64_MAX;
#else
    constexpr uint64_t kPlainPoints = 150;
#endif
    const uint64_t count = countAllocations(f);
    ASSERT_GT(count, 0u) << f.name << " allocates nothing: nothing to sweep";
    const uint64_t step = count > kPlainPoints ? count / kPlainPoints + 1 : 1;
    std::printf("%s: %llu allocations, every %llu swept\n", f.name, static_cast<unsigned long long>(count),
                static_cast<unsigned long long>(step));
    for (int persistent = 0; persistent < 2; ++persistent) {
        for (uint64_t n = 1; n <= count + 1; n += (n < count ? step : 1)) {
            SCOPED_TRACE(std::string(f.name) + (persistent ? " all from #" : " only #") + std::to_string(n));
            f.setup();
            if (::testing::Test::HasFatalFailure()) return;
            MRV_SetLastError("");
            int64_t result;
            uint64_t refused;
            {
                Arm arm(n, persistent != 0);
                result = f.call();
                refused = mrv::gAllocFaults.refused;
            }
            const std::string error = MRV_GetLastError();
            if (refused == 0) {
                // Past the last allocation: an ordinary, complete call.
                EXPECT_EQ(error, "");
                EXPECT_TRUE(f.complete(result));
            } else if (error.empty()) {
                // The engine got round the refusal (the work must then be
                // whole) or gave its documented quiet answer.
                const bool quiet = f.refusedQuietly && f.refusedQuietly(result);
                EXPECT_TRUE(quiet || f.complete(result)) << "failure reported as success";
            } else {
                // failText lists the accepted texts, separated by '|'.
                // Appended rather than "|" + ...: GCC 12 misreads the insert at
                // the front as an overlapping copy (-Wrestrict).
                const std::string texts = std::string("|").append(f.failText).append("|");
                EXPECT_NE(texts.find(std::string("|").append(error).append("|")), std::string::npos)
                    << "LastError \"" << error << "\"";
            }
            // Memory is back: the next call succeeds on the state left behind.
            MRV_SetLastError("");
            const int64_t again = f.again ? f.again() : f.call();
            EXPECT_EQ(std::string(MRV_GetLastError()), "") << "after recovery";
            EXPECT_TRUE(f.completeAgain ? f.completeAgain(again) : f.complete(again)) << "after recovery";
        }
    }
    MRV_DeleteImage();
}

MRV_ToolRecord toolRecord(const char* paper, const char* shape) {
    MRV_ToolRecord t{};
    t.shapeStrength = 1.0f;
    t.gritCellSize = 4;
    t.gritCellThreshold = 200;
    t.gritPixelThreshold = 180;
    t.shapeSoftness = 40;
    t.gritInterval = 3;
    t.blendStrength = 128;
    t.primaryColorStrength = 64;
    t.paperPath = paper;
    t.shapePath = shape;
    t.shapeAngle = 30;
    return t;
}

// Alpha is the low byte of the packed pixel.
bool paintedAt(int32_t x, int32_t y, int32_t layer) { return (MRV_GetRGBAAtLayer(x, y, layer) & 0xFF) != 0; }

TEST(AllocFailure, CanvasCreate) {
    sweep({"CreateImage", [] { MRV_DeleteImage(); },
           [] {
               MRV_CreateImage(nullptr, kW, kH, kBrushMax, 0);
               return int64_t{1};
           },
           "CreateImage Excpt",
           [](int64_t) {
               // A whole canvas takes its layers and a dab.
               if (MRV_CreateLayer(1, kW, kH) != 1 || MRV_CreateLayer(2, kW, kH) != 1) return false;
               MRV_SetLayer(2);
               plainBrush(5);
               MRV_DrawDabGrit(3, 3, 0xFF00, 0, 0);
               return paintedAt(3, 3, 2) && std::string(MRV_GetLastError()).empty();
           }});
}

TEST(AllocFailure, CanvasResize) {
    sweep({"NewSize", [] { freshCanvas(); },
           [] {
               MRV_NewSize(nullptr, kW + 8, kH + 6, kBrushMax, 0);
               return int64_t{1};
           },
           "NewSize Excpt",
           [](int64_t) {
               if (!backgroundIntact()) return false;
               if (MRV_CreateLayer(3, kW + 8, kH + 6) != 1) return false;
               MRV_SetLayer(3);
               plainBrush(5);
               MRV_DrawDabGrit(kW + 5, kH + 3, 0, 0, 0xFF00);
               return paintedAt(kW + 5, kH + 3, 3);
           }});
}

TEST(AllocFailure, Layers) {
    sweep({"CreateLayer", [] {
               MRV_DeleteImage();
               MRV_CreateImage(nullptr, kW, kH, kBrushMax, 0);
               MRV_CreateLayer(1, kW, kH);
           },
           [] { return int64_t{MRV_CreateLayer(5, kW, kH)}; }, "CreateLayer Excpt",
           [](int64_t r) { return r == 1 && backgroundIntact() && MRV_GetRGBAAtLayer(2, 2, 5) == 0; },
           // Nothing left to release from the undo history: 0, the slot empty.
           [](int64_t r) { return r == 0 && backgroundIntact() && MRV_GetRGBAAtLayer(2, 2, 5) == 0; }});
}

TEST(AllocFailure, PaintLayer) {
    sweep({"CreatePaintLayer", [] { freshCanvas(); },
           [] {
               MRV_CreatePaintLayer(80, "Multiply");
               return int64_t{1};
           },
           "CreatePaintLayer Excpt",
           [](int64_t) {
               MRV_DrawDabGrit(6, 6, 0, 0xFF00, 0);
               MRV_MergePaintLayer(2);
               return paintedAt(6, 6, 2) && backgroundIntact();
           }});
}

TEST(AllocFailure, UndoSave) {
    sweep({"SaveUndoBuffer", [] {
               freshCanvas();
               MRV_SetUndoLevels(4);
               MRV_SetUndoMB(8);
               MRV_DrawDabGrit(8, 8, 0xFF00, 0xFF00, 0);
           },
           [] {
               MRV_SaveUndoBuffer(1, 1);
               return int64_t{1};
           },
           "SaveUndoBuf Excpt",
           [](int64_t) {
               // The record holds the stroke: undoing it clears the dab.
               if (MRV_GetUndoCount() != 1 || !paintedAt(8, 8, 2)) return false;
               MRV_Undo();
               return !paintedAt(8, 8, 2) && backgroundIntact();
           },
           // No room for the record: the history goes without it, the
           // picture keeps the stroke.
           [](int64_t) { return MRV_GetUndoCount() == 0 && paintedAt(8, 8, 2) && backgroundIntact(); },
           // The next stroke and save are recorded from the right "before" state.
           [] {
               MRV_DrawDabGrit(18, 8, 0xFF00, 0, 0);
               MRV_SaveUndoBuffer(1, 1);
               return int64_t{1};
           },
           [](int64_t) {
               if (MRV_GetUndoCount() < 1 || !paintedAt(18, 8, 2)) return false;
               MRV_Undo();
               return !paintedAt(18, 8, 2) && backgroundIntact();
           }});
}

TEST(AllocFailure, BrushSetup) {
    static const std::string shape = std::string(MORVANE_TEST_DATA) + "/brush_soft_round.mfx";
    static const std::string paper = corpusFile("png/rgb.png");
    sweep({"SetTool", [] { freshCanvas(); },
           [] {
               MRV_SetSize(9);
               MRV_SetTool(toolRecord(paper.c_str(), shape.c_str()));
               return int64_t{1};
           },
           "SetTool Excpt",
           [](int64_t) {
               MRV_SetPixColorVary(20);
               MRV_DrawDabGrit(10, 8, 0xC800, 0x6400, 0x3200);
               return std::string(MRV_GetLastError()).empty() && backgroundIntact();
           }});
}

TEST(AllocFailure, RandomArrays) {
    // The arrays outlive canvases and an identical array is kept rather than
    // made again, so each run starts without them; otherwise every run after
    // the first (and a repeated test) would have nothing to refuse.
    sweep({"SetPixColorVary",
           [] {
               freshCanvas();
               mrv::freeRandArrayByte(mrv::engine().brush.pixelColorBytes);
               mrv::freeRandArrayByte(mrv::engine().brush.pixelLumBytes);
           },
           [] {
               MRV_SetPixColorVary(30);
               MRV_SetPixLumVary(30);
               return int64_t{1};
           },
           "MakeRandArrayByte Excpt", [](int64_t) { return std::string(MRV_GetLastError()).empty(); }});
}

// File reading through the brush shape loader, one picture of each format.
TEST(AllocFailure, FileReading) {
    static const char* const kFiles[] = {"png/rgba.png", "jpeg/progressive.jpg", "gif/transparent.gif",
                                         "tiff/lzw_alpha.tif", "bmp/rle8.bmp", "tga/rle.tga",
                                         "pcx/rgb.pcx", "psd/rle.psd"};
    for (const char* file : kFiles) {
        static std::string path;
        path = corpusFile(file);
        sweep({file, [] {
                   freshCanvas();
                   plainBrush(12);
               },
               [] {
                   MRV_SetBrushShape(path.c_str(), 0);
                   return int64_t{1};
               },
               "SetBrushShape Excpt",
               [](int64_t) {
                   MRV_DrawDabGrit(12, 8, 0, 0, 0);
                   return std::string(MRV_GetLastError()).empty() && backgroundIntact();
               }});
    }
}

// The file reader of the NewRGBA buffer, one picture of each format.
TEST(AllocFailure, ReadFromFile) {
    static const char* const kFiles[] = {"png/palette.png", "jpeg/cmyk.jpg",  "gif/interlaced.gif", "tiff/plain.tif",
                                         "bmp/argb32.bmp",  "tga/pal.tga",    "pcx/pal8.pcx",       "psd/rgba.psd"};
    for (const char* file : kFiles) {
        static std::string path;
        path = corpusFile(file);
        sweep({file, [] { MRV_DeleteNewRGBA(); }, [] { return int64_t{MRV_ReadFromFile(path.c_str())}; },
               // The holding buffer has its own text when it cannot be made.
               "ReadFromFile Excpt|CreateNewRGBA Excpt",
               [](int64_t r) { return r == 1 && MRV_GetNewRGBAWidth() > 0 && MRV_GetNewRGBAHeight() > 0; },
               // A refused read is a plain failure: 0, and no picture held.
               [](int64_t r) { return r == 0; }});
    }
}

// The four image-processing working buffers, made from the current layer.
TEST(AllocFailure, WorkingBuffers) {
    using mrv::WorkingBufferId;
    sweep({"IPLAllocSrcBuffer32 .. IPLAllocDstBuffer24",
           [] {
               freshCanvas();
               MRV_IPLFreeSrcBuffer32();
               MRV_IPLFreeDstBuffer32();
               MRV_IPLFreeSrcBuffer24();
               MRV_IPLFreeDstBuffer24();
               MRV_DrawDabGrit(8, 8, 0xFF00, 0, 0);
           },
           [] {
               MRV_IPLAllocSrcBuffer32();
               MRV_IPLAllocDstBuffer32();
               MRV_IPLAllocSrcBuffer24();
               MRV_IPLAllocDstBuffer24();
               return int64_t{1};
           },
           "IPLAllocSrcBuffer32 Excpt|IPLAllocDstBuffer32 Excpt|IPLAllocSrcBuffer24 Excpt|IPLAllocDstBuffer24 Excpt",
           [](int64_t) {
               for (WorkingBufferId id : {WorkingBufferId::kSrc32, WorkingBufferId::kDst32, WorkingBufferId::kSrc24,
                                          WorkingBufferId::kDst24})
                   if (!mrv::workingBuffer(id)) return false;
               // The source holds the layer: the dab's red at (8, 8).
               const mrv::WorkingBuffer src = mrv::workingBuffer(WorkingBufferId::kSrc32);
               return src.pixels[(8 * src.width + 8) * 4] == 0xFF && backgroundIntact();
           }});
}

TEST(AllocFailure, TextureMap) {
    sweep({"CreateTexture", [] { freshCanvas(); }, [] { return int64_t{MRV_CreateTexture(2) != nullptr}; },
           "CreateTexture Excpt", [](int64_t r) { return r == 1 && backgroundIntact(); },
           [](int64_t r) { return r == 0 && backgroundIntact(); }});
}

// Whole-picture turns allocate every layer anew; a refusal stops with the
// layers done so far turned, so each layer is either turned or as it was.
TEST(AllocFailure, Turn) {
    sweep({"IPLRotateLeft",
           [] {
               freshCanvas();
               MRV_DrawDabGrit(kW - 4, 3, 0xFF00, 0, 0);
           },
           [] {
               MRV_IPLRotateLeft();
               return int64_t{1};
           },
           "IPLRotateLeft Excpt",
           [](int64_t) {
               // (x, y) of a w x h layer goes to (y, w - 1 - x) of the h x w one.
               return paintedAt(3, 3, 2) && MRV_GetRGBAAtLayer(kH - 1, kW - 1, 1) == kOpaqueWhite;
           },
           nullptr,
           // Memory back: the host starts again from a fresh picture.
           [] {
               freshCanvas();
               MRV_DrawDabGrit(kW - 4, 3, 0xFF00, 0, 0);
               MRV_IPLRotateLeft();
               return int64_t{1};
           }});
}

TEST(AllocFailure, ReadIntoHostBuffer) {
    static std::vector<uint8_t> dst;
    static const std::string path = corpusFile("png/rgba.png");
    sweep({"ReadFromFileRGBA32", [] { dst.assign(8 * 6 * 4, 0x5A); },
           [] { return int64_t{MRV_ReadFromFileRGBA32(dst.data(), 8, 6, path.c_str())}; }, "ReadFromFileRGBA32 Excpt",
           [](int64_t r) { return r == 1 && dst[0] != 0x5A; },
           // Refused: 0, and the host's buffer untouched.
           [](int64_t r) {
               return r == 0 && std::all_of(dst.begin(), dst.end(), [](uint8_t b) { return b == 0x5A; });
           }});
}

TEST(AllocFailure, LayerBlob) {
    static std::vector<uint8_t> blob;
    static int32_t blobLength = 0;
    sweep({"GetRGBA32LayerCompressed", [] {
               freshCanvas();
               MRV_DrawDabGrit(8, 8, 0xFF00, 0, 0xFF00);
           },
           [] {
               blob.assign(kW * kH * 8 + 1024, 0);
               blobLength = MRV_GetRGBA32LayerCompressed(blob.data(), 0, static_cast<int32_t>(blob.size()), 2, 6);
               return int64_t{blobLength};
           },
           "GetRGBA32Layer Excpt", [](int64_t r) { return r > 0; }});
    sweep({"LoadRGBA32LayerCompressed", [] {
               freshCanvas();
               MRV_DrawDabGrit(8, 8, 0xFF00, 0, 0xFF00);
               blob.assign(kW * kH * 8 + 1024, 0);
               blobLength = MRV_GetRGBA32LayerCompressed(blob.data(), 0, static_cast<int32_t>(blob.size()), 2, 6);
               MRV_Clear(0, 0, 0, 0);
           },
           [] { return int64_t{MRV_LoadRGBA32LayerCompressed(blob.data(), 0, blobLength, 2)}; },
           "LoadRGBA32LayerCompressed Excpt", [](int64_t r) { return r == 1 && paintedAt(8, 8, 2); }});
}

TEST(AllocFailure, Render) {
    static std::vector<uint8_t> view(kW * kH * 3);
    sweep({"Render", [] {
               freshCanvas();
               MRV_SetViewSize(kW, kH);
               MRV_DrawDabGrit(8, 8, 0, 0, 0xFF00);
               std::fill(view.begin(), view.end(), 0x55);
           },
           [] {
               MRV_Render(view.data(), kW * 3, 0, 0, kW, kH);
               return int64_t{1};
           },
           "Render Excpt",
           [](int64_t) {
               // The dab is blue over white; a corner is white.
               const uint8_t* centre = &view[(8 * kW + 8) * 3];
               const uint8_t* corner = &view[((kH - 1) * kW + kW - 1) * 3];
               return centre[0] > centre[2] && corner[0] == 255 && corner[1] == 255 && corner[2] == 255;
           }});
}

}  // namespace
