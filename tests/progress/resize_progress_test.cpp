// Progress and cancel of the whole-picture size changes and of filter
// scripts. A size change rebuilds every layer; a cancel at any report, the
// first, one in the middle or the last before the end, must leave every
// layer (pixels and size) and the canvas exactly as they were, while the
// same call left to run changes them. Percentages rise per layer and per
// row or seam inside it. Filter scripts report how far their writes have
// got through the destination buffer.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/memory.h"
#include "core/progress.h"
#include "engine/engine_state.h"

using mrv::engine;

namespace {

constexpr int32_t kW = 4, kH = 4;

// Every report waits longer than the 50 ms between two reports, so that the
// next tick of the operation reports too and the sequence of percentages is
// the same in every run.
constexpr int32_t kWaitPerReportMs = 60;

struct Calls {
    std::vector<std::string> names;
    std::vector<int32_t> percents;
    int32_t cancelAt = -1;
    bool byCancelOperation = false;  // stop by MRV_CancelOperation instead of returning non-zero
};

int32_t onReport(const char* operation, int32_t percent, void* user) {
    Calls& c = *static_cast<Calls*>(user);
    c.names.emplace_back(operation);
    c.percents.push_back(percent);
    std::this_thread::sleep_for(std::chrono::milliseconds(kWaitPerReportMs));
    if (static_cast<int32_t>(c.percents.size()) - 1 != c.cancelAt) return 0;
    if (!c.byCancelOperation) return 1;
    MRV_CancelOperation();
    return 0;
}

// The picture as the engine holds it: canvas size and every slot's size and
// 16-bit pixels, layer 0 included.
struct Snapshot {
    int32_t canvasWidth = 0, canvasHeight = 0;
    struct Slot {
        int32_t width = 0, height = 0;
        std::vector<uint16_t> pixels;
        bool operator==(const Slot&) const = default;
    };
    std::vector<Slot> slots;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot() {
    const mrv::CoreState& c = engine().core;
    Snapshot s;
    s.canvasWidth = c.canvasWidth;
    s.canvasHeight = c.canvasHeight;
    for (const mrv::LayerSlot& l : c.layers) {
        Snapshot::Slot slot;
        if (l.pixels) {
            slot.width = l.width;
            slot.height = l.height;
            slot.pixels.assign(l.pixels, l.pixels + static_cast<size_t>(l.width) * l.height * 4);
        }
        s.slots.push_back(std::move(slot));
    }
    return s;
}

void fillLayer(int32_t n, uint32_t seed) {
    ASSERT_EQ(MRV_CreateLayer(n, kW, kH), 1);
    MRV_SetLayerOptions(n, 1, 0, 100, "Normal");
    std::vector<uint8_t> p(kW * kH * 4);
    for (size_t i = 0; i < p.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        p[i] = static_cast<uint8_t>((seed >> 24) | (i % 4 == 3 ? 1 : 0));  // no alpha 0
    }
    MRV_LoadRGBA32Layer(p.data(), kW * 4, n, 0, 0, kW, kH, 0);
}

// Layers 1 and 3 with pixels, 2 empty, the tracing layer 0 too: a cancel
// after layer 1 is made must not leave it resized beside an old layer 3.
void makePicture() {
    MRV_CreateImage(nullptr, kW, kH, 16, 0);
    fillLayer(0, 7);
    fillLayer(1, 11);
    fillLayer(3, 13);
    MRV_SetLayer(1);
    MRV_SetLastError("");
}

struct SizeChange {
    const char* operation;  // the name the callback hears
    void (*run)();
    int32_t newWidth, newHeight;
    // Worked by hand: two layers each take half. Resize to 3 x 2 reports
    // after each of its 2 output rows (1/2, 2/2 of the layer) and twice more
    // per layer (block made, pixels made); the carve to 2 columns after each
    // of its 2 seams and the same twice; the page places by one copy, so
    // only the two per layer. Inside the second half 0.5 + 0.5 x share.
    // 100 only at the end, 99 in its place before.
    std::vector<int32_t> percents;
};

const SizeChange kChanges[] = {
    {"Resize", [] { MRV_IPLResize(3, 2, "Bilinear"); }, 3, 2, {0, 25, 50, 50, 50, 75, 99, 99, 99, 100}},
    {"Resize Page", [] { MRV_IPLResizePage(5, 3, "MC"); }, 5, 3, {0, 50, 50, 99, 99, 100}},
    {"Seam Carving", [] { MRV_IPLSeamCarvingRGBA(2, kH, 0); }, 2, kH, {0, 25, 50, 50, 50, 75, 99, 99, 99, 100}},
};

class SizeChangeProgress : public ::testing::TestWithParam<SizeChange> {
protected:
    void TearDown() override {
        MRV_SetProgressCallback(nullptr, nullptr);
        MRV_DeleteImage();
    }
};

TEST_P(SizeChangeProgress, RisesPerLayerAndRowToHundredAtTheEnd) {
    const SizeChange& op = GetParam();
    makePicture();
    const Snapshot before = snapshot();
    Calls calls;
    MRV_SetProgressCallback(onReport, &calls);
    op.run();
    EXPECT_STREQ(MRV_GetLastError(), "");
    EXPECT_EQ(calls.percents, op.percents);
    for (const std::string& n : calls.names) EXPECT_EQ(n, op.operation);

    // Not cancelled, the call changes both layers (and only those).
    const Snapshot after = snapshot();
    EXPECT_EQ(after.canvasWidth, kW);
    EXPECT_EQ(after.canvasHeight, kH);
    EXPECT_TRUE(after.slots[0] == before.slots[0]);
    EXPECT_TRUE(after.slots[2].pixels.empty());
    for (int32_t n : {1, 3}) {
        EXPECT_EQ(after.slots[n].width, op.newWidth) << n;
        EXPECT_EQ(after.slots[n].height, op.newHeight) << n;
    }
}

TEST_P(SizeChangeProgress, ACancelAtAnyReportLeavesThePictureAsItWas) {
    const SizeChange& op = GetParam();
    const int32_t last = static_cast<int32_t>(op.percents.size()) - 2;  // the last report before 100
    const struct {
        int32_t at;
        bool byCancelOperation;
    } cases[] = {{0, false}, {1, true}, {last / 2 + 1, false}, {last, false}, {last, true}};
    for (const auto [at, byCancelOperation] : cases) {
        {
            SCOPED_TRACE(testing::Message() << "cancel at report " << at << (byCancelOperation ? " by call" : ""));
            makePicture();
            const Snapshot before = snapshot();
            Calls calls;
            calls.cancelAt = at;
            calls.byCancelOperation = byCancelOperation;
            MRV_SetProgressCallback(onReport, &calls);
            op.run();
            EXPECT_STREQ(MRV_GetLastError(), "Operation cancelled");
            EXPECT_TRUE(snapshot() == before);
            // It stops at the refused report and never says 100.
            ASSERT_EQ(static_cast<int32_t>(calls.percents.size()), at + 1);
            EXPECT_EQ(calls.percents.back(), op.percents[at]);
            MRV_SetProgressCallback(nullptr, nullptr);
            MRV_DeleteImage();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WholePicture, SizeChangeProgress, ::testing::ValuesIn(kChanges),
                         [](const auto& info) {
                             std::string n = info.param.operation;
                             n.erase(std::remove(n.begin(), n.end(), ' '), n.end());
                             return n;
                         });

// A refused size is refused before anything runs: no reports, the old text.
TEST(SizeChangeRefusal, ABadSizeReportsNothing) {
    makePicture();
    Calls calls;
    MRV_SetProgressCallback(onReport, &calls);
    MRV_IPLResize(0, 2, "Bilinear");
    EXPECT_STREQ(MRV_GetLastError(), "IPLResize Excpt");
    MRV_IPLSeamCarvingRGBA(2, kH + 1, 0);
    EXPECT_STREQ(MRV_GetLastError(), "IPLResize Excpt");
    EXPECT_TRUE(calls.percents.empty());
    MRV_SetProgressCallback(nullptr, nullptr);
    MRV_DeleteImage();
}

// Holding the new layers beside the old ones needs memory. When the last
// layer's new pixels are refused, the layers already made go into place,
// their old pixels are let go, and the refused one is tried again: every
// layer ends resized, none is left behind at its old size.
TEST(SizeChangeMemory, ARefusalWhileHoldingNewLayersStillResizesEveryLayer) {
    // Counts the engine's allocations of one whole resize: the last of them
    // is layer 3's new pixels, allocated after everything else the call needs.
    makePicture();
    mrv::gAllocFaults.calls = 0;
    mrv::gAllocFaults.failAt = UINT64_MAX;
    MRV_IPLResize(3, 2, "Bilinear");
    const uint64_t count = mrv::gAllocFaults.calls;
    mrv::gAllocFaults.failAt = 0;
    MRV_DeleteImage();
    ASSERT_GE(count, 4u);  // two blocks, two layers

    makePicture();
    mrv::gAllocFaults.calls = 0;
    mrv::gAllocFaults.refused = 0;
    mrv::gAllocFaults.failAt = count;
    MRV_IPLResize(3, 2, "Bilinear");
    mrv::gAllocFaults.failAt = 0;
    EXPECT_EQ(mrv::gAllocFaults.refused, 1u);
    EXPECT_STREQ(MRV_GetLastError(), "");
    const Snapshot after = snapshot();
    for (int32_t n : {1, 3}) {
        EXPECT_EQ(after.slots[n].width, 3) << n;
        EXPECT_EQ(after.slots[n].height, 2) << n;
    }
    MRV_DeleteImage();
}

// Stages divide the operation's range, holds keep it still, and the
// percentage never falls: worked from base + span x done / total.
TEST(ProgressStages, MapTicksIntoTheirShareOfTheOperation) {
    Calls calls;
    mrv::setProgressCallback(onReport, &calls);  // each report waits, so every tick below reports
    {
        mrv::ProgressScope scope("stages");      // 0
        mrv::progressTick(1, 4);                 // 1/4 of the whole: 25
        {
            const mrv::ProgressStage second(1, 2);
            mrv::progressTick(1, 2);             // 0.5 + 0.5 x 1/2: 75
        }
        {
            const mrv::ProgressHold hold;
            mrv::progressTick(1, 1);             // held: 75 again
        }
        {
            const mrv::ProgressStage first(0, 2);
            mrv::progressTick(1, 1);             // 0.5 would go back: 75
        }
        mrv::progressTick(1, 1);                 // all done, but 100 waits for the end: 99
    }                                            // 100
    mrv::setProgressCallback(nullptr, nullptr);
    EXPECT_EQ(calls.percents, (std::vector<int32_t>{0, 25, 75, 75, 75, 99, 100}));
}

// ---- Filter scripts -------------------------------------------------------------

// Large enough to report (at least 512 x 512 pixels) and to take several
// instruction-count checks.
constexpr int32_t kScriptW = 640, kScriptH = 480;

struct Sweep {
    const char* name;
    const char* script;
};

const Sweep kSweeps[] = {
    {"rows", "for y = 0, height - 1 do for x = 0, width - 1 do\n"
             "  local r, g, b = get_rgb(x, y); set_rgb(x, y, 1 - r, 1 - g, 1 - b)\nend end\n"},
    {"columns", "for x = 0, width - 1 do for y = 0, height - 1 do\n"
                "  local r, g, b = get_rgb(x, y); set_rgb(x, y, 1 - r, 1 - g, 1 - b)\nend end\n"},
};

class ScriptProgress : public ::testing::TestWithParam<Sweep> {};

TEST_P(ScriptProgress, ASweepingScriptReportsRisingPercentagesBeforeItEnds) {
    MRV_CreateImage(nullptr, kScriptW, kScriptH, 16, 0);
    ASSERT_EQ(MRV_CreateLayer(1, kScriptW, kScriptH), 1);
    MRV_SetLayer(1);
    const std::string path = testing::TempDir() + "/sweep_" + GetParam().name + ".lua";
    std::ofstream(path) << GetParam().script;
    Calls calls;
    MRV_SetProgressCallback(onReport, &calls);
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer32();
    MRV_SetLastError("");
    MRV_LuaFilterRun(path.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    MRV_IPLFreeDstBuffer32();
    MRV_IPLFreeSrcBuffer32();
    MRV_SetProgressCallback(nullptr, nullptr);
    EXPECT_STREQ(MRV_GetLastError(), "");
    // The script ran: white became black.
    std::vector<uint8_t> layer(static_cast<size_t>(kScriptW) * kScriptH * 4);
    MRV_GetRGBA32Layer(layer.data(), kScriptW * 4, 1);
    EXPECT_EQ(layer[0], 0);
    EXPECT_EQ(layer[layer.size() - 4], 0);
    MRV_DeleteImage();

    ASSERT_GE(calls.percents.size(), 3u);
    EXPECT_EQ(calls.percents.front(), 0);
    EXPECT_EQ(calls.percents.back(), 100);
    // Between start and end: some report strictly inside, none falling, the
    // first one not already near the end (a sweep in the other order must
    // not count as almost done after its first row or column).
    const std::vector<int32_t> middle(calls.percents.begin() + 1, calls.percents.end() - 1);
    EXPECT_GT(middle.front(), 0);
    EXPECT_LT(middle.front(), 90);
    for (size_t i = 1; i < calls.percents.size(); ++i) EXPECT_GE(calls.percents[i], calls.percents[i - 1]);
    for (int32_t p : middle) EXPECT_LT(p, 100);
}

INSTANTIATE_TEST_SUITE_P(Orders, ScriptProgress, ::testing::ValuesIn(kSweeps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
