// A tiny canvas with the 32-bit working buffers allocated, and helpers to
// write a script file and run it.
#pragma once

#include <gtest/gtest.h>

#include <morvane/morvane.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/memory.h"
#include "core/pixel_transfer.h"
#include "engine/engine_state.h"
#include "scripting/script_runner.h"

namespace scripting_test {

// Each test gets its own directory under the gtest temp dir, named after its suite and test, with
// a scripts subfolder inside. If it cannot be made, the test gets a non-fatal failure but still
// receives the path.
inline std::string scratchDir() {
    std::string dir = ::testing::TempDir();
    if (dir.empty() || dir.back() != '/') dir += '/';
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("morvane_lua_") + info->test_suite_name() + "_" + info->name();
    // Parameterized suite and test names contain '/', which would otherwise nest directories.
    for (char& c : name)
        if (c == '/') c = '_';
    dir += name + "/";
    std::string cmd = "mkdir -p '" + dir + "scripts'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot make " << dir;
    return dir;
}

// Reads the whole file as bytes, and returns an empty string if the file cannot be opened.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ScriptCanvas : public ::testing::Test {
protected:
    static constexpr int32_t kW = 4;
    static constexpr int32_t kH = 4;

    void SetUp() override {
        MRV_CreateImage(nullptr, kW, kH, 16, 0);
        ASSERT_EQ(MRV_CreateLayer(1, kW, kH), 1);
        MRV_SetLayer(1);
        MRV_SetLastError("");
        // The canvas and layer 1 already exist here, so a failed layer creation stops SetUp before
        // any script state is touched.
        mrv::setScriptInstructionLimit(0);
        // The single-buffer switch outlives a run and persists between direct
        // host calls, as within one script: every test starts reading the
        // source buffer.
        const mrv::ScriptValue off{mrv::ScriptValueKind::Boolean, 0, nullptr};
        // Calls the host function with one false Boolean argument and no result slots, and expects
        // status 0.
        ASSERT_EQ(mrv::callHostFunction("single_buffer", &off, 1, nullptr, 0), 0);
        dir = scratchDir();
        MRV_SetStartDir(dir.c_str());
        allocBuffers();
    }

    void TearDown() override {
        // Host-function calls are ended while the image still exists; the image is deleted only
        // after that.
        mrv::endHostFunctionCalls();
        MRV_DeleteImage();
    }

    // Source pixel i is (10 i, 20 + 10 i, 200 - 10 i, 255 - i); the destination
    // holds 0x55 everywhere, so a run that does not copy first shows.
    void allocBuffers() {
        MRV_IPLAllocSrcBuffer32();
        MRV_IPLAllocDstBuffer32();
        ASSERT_TRUE(src() && dst());
        std::vector<uint8_t> pattern(kW * kH * 4);
        for (int i = 0; i < kW * kH; ++i) {
            uint8_t* p = &pattern[i * 4];
            p[0] = static_cast<uint8_t>(10 * i);
            p[1] = static_cast<uint8_t>(20 + 10 * i);
            p[2] = static_cast<uint8_t>(200 - 10 * i);
            p[3] = static_cast<uint8_t>(255 - i);
        }
        // For example, pixel 3 becomes (30, 50, 170, 252).
        MRV_IPLSetSrcBuffer32(pattern.data());
        // The same vector is reused: after it is filled with 0x55, it becomes the destination.
        std::fill(pattern.begin(), pattern.end(), 0x55);
        MRV_IPLSetDstBuffer32(pattern.data());
    }

    uint8_t* src() { return mrv::engine().imaging.iplSrcBuffer32; }
    uint8_t* dst() { return mrv::engine().imaging.iplDstBuffer32; }
    uint8_t* srcPixel(int x, int y) { return src() + (y * kW + x) * 4; }
    uint8_t* dstPixel(int x, int y) { return dst() + (y * kW + x) * 4; }

    std::vector<uint16_t> layerPixels() {
        // Copies the current layer's 16-bit channels, 4 x 4 x 4 = 64 values. Tests compare them
        // with source bytes shifted left by 8.
        const mrv::LayerSlot* s = mrv::engine().core.currentLayer;
        return std::vector<uint16_t>(s->pixels, s->pixels + kW * kH * 4);
    }

    std::string writeScript(const std::string& code, const std::string& name = "filter.lua") {
        const std::string path = dir + name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is run.
        std::ofstream(path, std::ios::binary) << code;
        return path;
    }

    void runFile(const std::string& path, const int32_t sliders[6] = nullptr, const int32_t styles[2] = nullptr,
                 const int32_t flags[6] = nullptr) {
        // A null array stands for all zeros. Six slider values, two style values and six flag
        // values are passed to the runner in that order.
        const int32_t zero[6] = {};
        const int32_t* s = sliders ? sliders : zero;
        const int32_t* st = styles ? styles : zero;
        const int32_t* f = flags ? flags : zero;
        MRV_LuaFilterRun(path.c_str(), s[0], s[1], s[2], s[3], s[4], s[5], st[0], st[1], f[0], f[1], f[2], f[3],
                         f[4], f[5]);
    }

    void run(const std::string& code) { runFile(writeScript(code)); }

    std::string lastError() { return MRV_GetLastError(); }

    std::string dir;
};

}  // namespace scripting_test
