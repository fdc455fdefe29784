// Whole runs of MRV_LuaFilterRun: the globals a script sees, the write-back of
// the destination with and without a selection, flush and merge, the single-
// buffer flag, every error path (layer untouched, LastError holding Lua's
// text) and the stop of scripts that never end.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <gmock/gmock.h>

#include "compositing/blend_kernel.h"
#include "fixture.h"

using namespace scripting_test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

class FilterRun : public ScriptCanvas {
protected:
    // The layer as a fully open selection loads it: every channel byte * 256.
    std::vector<uint16_t> widened(const uint8_t* buffer) {
        std::vector<uint16_t> out(kW * kH * 4);
        for (int i = 0; i < kW * kH * 4; ++i) out[i] = static_cast<uint16_t>(buffer[i] << 8);
        return out;
    }
};

TEST_F(FilterRun, GlobalsAsTheScriptSeesThem) {
    MRV_DeleteImage();
    MRV_CreateImage(nullptr, 5, 3, 16, 0);
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer32();
    const std::string path = writeScript(R"(
        local names = {"MERGE_NORMAL", "MERGE_MULTIPLY", "MERGE_SCREEN", "MERGE_DARKEN", "MERGE_LIGHTEN",
          "MERGE_DIFFERENCE", "MERGE_NEGATION", "MERGE_EXCLUSIO", "MERGE_OVERLAY", "MERGE_HARD_LIGHT",
          "MERGE_SOFT_LIGHT", "MERGE_DODGE", "MERGE_BURN", "MERGE_REFLECT", "MERGE_GLOW", "MERGE_ADD",
          "MERGE_SUBTRACT", "MERGE_TEXTURIZE", "MERGE_TEXTURIZE2", "MERGE_TEXTURIZE3"}
        local modes = ""
        for i, n in ipairs(names) do modes = modes .. tostring(_G[n]) .. "," end
        local t = {}
        for _, n in ipairs({"width", "height", "bound_x0", "bound_y0", "bound_x1", "bound_y1",
                            "sliderVal1", "sliderVal2", "sliderVal3", "sliderVal4", "sliderVal5", "sliderVal6",
                            "styleVal1", "styleVal2"}) do
          t[#t + 1] = string.format("%.17g", _G[n])
        end
        for i = 1, 6 do t[#t + 1] = tostring(_G["flagVal" .. i]) end
        message_box(table.concat(t, " ") .. " | " .. modes .. " | " .. type(flagVal1))
    )");
    const int32_t sliders[6] = {500, 0, 1000, -250, 1, 999};
    const int32_t styles[2] = {0, 2};
    const int32_t flags[6] = {1, 0, 0x100, 0x1FF, 2, 0};
    runFile(path, sliders, styles, flags);
    char want[512];
    std::snprintf(want, sizeof want, "5 3 0 0 4 2 %.17g %.17g %.17g %.17g %.17g %.17g 1 3", 500 * 0.001, 0 * 0.001,
                  1000 * 0.001, -250 * 0.001, 1 * 0.001, 999 * 0.001);
    EXPECT_EQ(lastError(), std::string(want) + " true false false true true false | "
                                               "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19, | boolean");
    EXPECT_THAT(lastError(), StartsWith("5 3 0 0 4 2 0.5 0 1 -0.25 "));
}

TEST_F(FilterRun, EmptyScriptLoadsTheSourceIntoTheLayer) {
    run("");
    EXPECT_EQ(layerPixels(), widened(src())) << "destination starts as a copy of the source";
    EXPECT_EQ(std::vector<uint8_t>(dst(), dst() + kW * kH * 4), std::vector<uint8_t>(src(), src() + kW * kH * 4));
    EXPECT_EQ(lastError(), "");
}

TEST_F(FilterRun, WriteBackHonoursTheSelection) {
    // Protect the left half (mask 0); the right half stays fully open.
    std::vector<uint16_t> mask(kW * kH, 0xFFFF);
    for (int y = 0; y < kH; ++y) mask[y * kW] = mask[y * kW + 1] = 0;
    MRV_SetMaskData16(mask.data());
    MRV_EnableMask(1);
    const std::vector<uint16_t> before = layerPixels();  // opaque white
    run("for y = 0, height - 1 do for x = 0, width - 1 do set_rgba(x, y, 0.2, 0.4, 0.6, 1) end end");
    const std::vector<uint16_t> after = layerPixels();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint16_t* p = &after[(y * kW + x) * 4];
            if (x < 2) {
                EXPECT_EQ(std::vector<uint16_t>(p, p + 4), std::vector<uint16_t>(&before[(y * kW + x) * 4],
                                                                                  &before[(y * kW + x) * 4] + 4));
            } else {
                // trunc(0.2 * 255) = 51, trunc(0.4 * 255) = 102, trunc(0.6 * 255) = 153.
                EXPECT_EQ(std::vector<uint16_t>(p, p + 4), (std::vector<uint16_t>{51 << 8, 102 << 8, 153 << 8, 65280}));
            }
        }
}

TEST_F(FilterRun, ScriptReturningValuesStillWrites) {
    run("set_rgb(0, 0, 1, 1, 1) return 1, 2, 'three'");
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(layerPixels()[0], 65280);
}

TEST_F(FilterRun, FailuresLeaveTheLayerAndReportLuasText) {
    struct Case {
        const char* what;
        const char* code;  // null: a file that does not exist
        const char* wantStart;
        const char* wantPart;
    };
    const Case cases[] = {
        {"missing file", nullptr, "cannot open ", "missing.lua"},
        {"syntax error", "set_rgb(0, 0, 1, 1, 1)\nlocal = 3\n", "", ":2:"},
        {"runtime error", "set_rgb(0, 0, 1, 1, 1)\nno_such_function()\n", "", "no_such_function"},
        {"error with text", "set_rgb(0, 0, 1, 1, 1) error('bad pixel')", "", ":1: bad pixel"},
        {"error with a table", "set_rgb(0, 0, 1, 1, 1) error({})", "(error object is a table value)", ""},
        {"error with nil", "set_rgb(0, 0, 1, 1, 1) error()", "(error object is a nil value)", ""},
        {"error with a boolean", "error(false)", "(error object is a boolean value)", ""},
        {"error with a number", "error(42)", "", ":1: 42"},
        {"yield from the chunk", "set_rgb(0, 0, 1, 1, 1) coroutine.yield(1)", "", "attempt to yield across"},
        {"os.exit", "set_rgb(0, 0, 1, 1, 1) os.exit(3)", "", "os.exit is not available to filter scripts"},
        {"error in a coroutine", "local co = coroutine.wrap(function() error('inner') end) co()", "", "inner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint16_t> before = layerPixels();
        MRV_SetLastError("");
        if (c.code)
            run(c.code);
        else
            runFile(dir + "missing.lua");
        EXPECT_EQ(layerPixels(), before);
        EXPECT_THAT(lastError(), StartsWith(c.wantStart));
        EXPECT_THAT(lastError(), HasSubstr(c.wantPart));
    }
    MRV_SetLastError("");
    MRV_LuaFilterRun(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_THAT(lastError(), StartsWith("cannot open"));
}

TEST_F(FilterRun, AbsentBuffersDoNothing) {
    MRV_SetLastError("kept");
    const std::vector<uint16_t> before = layerPixels();
    MRV_IPLFreeSrcBuffer32();
    run("error('must not run')");
    EXPECT_EQ(lastError(), "kept");
    EXPECT_EQ(layerPixels(), before);
    EXPECT_EQ(dst()[0], 0x55) << "destination not touched";
}

TEST_F(FilterRun, FlushBeforeAnErrorStays) {
    run("set_rgb(0, 0, 1, 0, 0) flush() set_rgb(1, 0, 0, 1, 0) local r = get_rgb(0, 0) "
        "if r ~= 1 then error('flush did not refresh the source') end error('stop')");
    EXPECT_THAT(lastError(), HasSubstr("stop"));
    const std::vector<uint16_t> layer = layerPixels();
    EXPECT_EQ(layer[0], 65280);
    EXPECT_EQ(layer[1], 0) << "flushed red";
    // Pixel 1 was written after the flush: the failed run does not load it, so
    // it holds what the flush loaded, the source (10, 30, 190, 254).
    EXPECT_EQ(std::vector<uint16_t>(layer.begin() + 4, layer.begin() + 8),
              (std::vector<uint16_t>{10 << 8, 30 << 8, 190 << 8, 254 << 8}));
}

TEST_F(FilterRun, MergeBlendsAtTheGivenOpacityAndRefreshesTheSource) {
    // A half-transparent grey over the white layer. Expected: the same
    // blend through the kernel at opacity trunc(0.5 * 255) = 127, worked on a
    // copy of the layer; at opacity 3 the kernel runs at full strength.
    const char* script = "for y = 0, height - 1 do for x = 0, width - 1 do set_rgba(x, y, 0.2, 0.2, 0.2, 0.5) end end "
                         "merge(MERGE_MULTIPLY, %s) error('after merge')";
    for (auto [opacityText, kernelOpacity] : {std::pair{"0.5", 127}, {"3", 765}}) {
        SCOPED_TRACE(opacityText);
        mrv::LayerSlot* layer = mrv::engine().core.currentLayer;
        std::vector<uint16_t> want = layerPixels();
        std::vector<uint8_t> buffer(kW * kH * 4);
        for (int i = 0; i < kW * kH; ++i) {
            buffer[i * 4 + 0] = buffer[i * 4 + 1] = buffer[i * 4 + 2] = 51;
            buffer[i * 4 + 3] = 127;
        }
        mrv::LayerSlot copy = *layer;
        copy.pixels = want.data();
        mrv::applyRGBA32ToLayer(buffer.data(), copy, 1, 0, kernelOpacity, 0);

        char code[512];
        std::snprintf(code, sizeof code, script, opacityText);
        run(code);
        EXPECT_THAT(lastError(), HasSubstr("after merge"));
        EXPECT_EQ(layerPixels(), want);
        for (int i = 0; i < kW * kH * 4; ++i)
            ASSERT_EQ(src()[i], want[i] >> 8) << "source reads the merged layer back, byte " << i;
    }
}

TEST_F(FilterRun, SingleBufferSeesItsWritesAndEndsInTheSource) {
    run("single_buffer(true) set_rgb(2, 2, 1, 0, 0) local r, g = get_rgb(2, 2) "
        "if r ~= 1 or g ~= 0 then error('read the source') end");
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(srcPixel(2, 2)[0], 255);
    EXPECT_EQ(srcPixel(2, 2)[1], 0);
    // Also after a failure.
    run("single_buffer(true) set_rgb(3, 3, 0, 0, 1) error('x')");
    EXPECT_EQ(srcPixel(3, 3)[2], 255);
    // Without the flag the source keeps its pixels.
    MRV_SetLastError("");
    run("set_rgb(1, 1, 0, 0, 0) local r = get_rgb(1, 1) if r == 0 then error('read own write') end");
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(srcPixel(1, 1)[0], 50);
}

// LuaJIT runs loops it compiled to machine code without calling the count
// hook, so there neither the budget nor a cancel reaches a loop that calls
// no host function. That is why Lua 5.1 is the default engine; these tests
// say so instead of hanging when the build uses LuaJIT.
bool compiledLoopsEscapeTheHook() { return std::string(mrv::scriptEngineName()).rfind("LuaJIT", 0) == 0; }

TEST_F(FilterRun, InstructionBudgetStopsAnEndlessLoop) {
    if (compiledLoopsEscapeTheHook()) GTEST_SKIP() << "LuaJIT: compiled loops never reach the count hook";
    MRV_LuaFilterSetInstructionLimit(5);  // five million instructions
    const std::vector<uint16_t> before = layerPixels();
    run("set_rgb(0, 0, 1, 1, 1) while true do end");
    EXPECT_THAT(lastError(), HasSubstr("script stopped: instruction limit reached"));
    EXPECT_EQ(layerPixels(), before);
    // Coroutines the script makes are counted too.
    MRV_SetLastError("");
    run("coroutine.wrap(function() while true do end end)()");
    EXPECT_THAT(lastError(), HasSubstr("script stopped: instruction limit reached"));
    // A script well inside the budget is not stopped.
    MRV_SetLastError("");
    run("local s = 0 for i = 1, 100000 do s = s + i end set_rgb(0, 0, 0, 0, 0)");
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(layerPixels()[0], 0);
}

// Raises the cancel flag from another thread until the run is over (a cancel
// that arrives before the run starts is forgotten, so it repeats).
class Canceller {
public:
    Canceller()
        : thread_([this] {
              while (!done_.load()) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
                  MRV_LuaFilterCancel();
              }
          }) {}
    ~Canceller() {
        done_.store(true);
        thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

TEST_F(FilterRun, CancelFromAnotherThreadStopsAPixelLoop) {
    MRV_LuaFilterSetInstructionLimit(-1);
    const std::vector<uint16_t> before = layerPixels();
    {
        Canceller canceller;
        run("while true do for y = 0, height - 1 do for x = 0, width - 1 do "
        "local r, g, b = get_rgb(x, y) set_rgb(x, y, 1 - r, 1 - g, 1 - b) end end end");
    }
    EXPECT_THAT(lastError(), HasSubstr("script stopped: cancelled by the host"));
    EXPECT_EQ(layerPixels(), before);
}

TEST_F(FilterRun, CancelStopsALoopWithoutHostCalls) {
    if (compiledLoopsEscapeTheHook()) GTEST_SKIP() << "LuaJIT: compiled loops never reach the count hook";
    MRV_LuaFilterSetInstructionLimit(-1);
    {
        Canceller canceller;
        run("local i = 0 while true do i = i + 1 end");
    }
    EXPECT_THAT(lastError(), HasSubstr("script stopped: cancelled by the host"));
}

}  // namespace
