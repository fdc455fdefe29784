// Allocation failures inside the effect catalogue and filter scripts: every
// registered effect name runs on a small painted layer with the Nth request
// to the engine's allocator refused (once, and from then on), for every N
// the call makes.
// An effect that cannot have its temporaries is skipped or stops with
// "IPLImageProc Excpt" (or the text of the 24-bit working buffer it could
// not have); either way nothing leaks (LeakSanitizer), the
// background layer is untouched, and once memory is back the same effect on
// a fresh picture gives exactly the bytes it gives when nothing is refused.
// Walking the whole table means every family that joins the catalogue is
// swept without a line here.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "core/memory.h"
#include "imaging/effect_catalogue.h"

namespace mrvtest {
extern std::atomic<bool> gRefuseNew;  // new_hook.cpp
}

namespace {

// The effects call OpenCV, which is not exception-safe when one of its own
// `new`s is refused in the middle of an operation: it loses the picture it
// had just made. So this sweep refuses only the engine's own allocator (every
// working block, plane, tile and script image an effect asks for); `new` is
// neither counted nor refused while it runs.
struct EngineAllocatorOnly {
    EngineAllocatorOnly() { mrvtest::gRefuseNew = false; }
    ~EngineAllocatorOnly() { mrvtest::gRefuseNew = true; }
};

constexpr int32_t kW = 12, kH = 10;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

struct Arm {
    Arm(uint64_t n, bool persistent) {
        mrv::gAllocFaults.calls = 0;
        mrv::gAllocFaults.refused = 0;
        mrv::gAllocFaults.failAfter = persistent;
        mrv::gAllocFaults.failAt = n;
    }
    ~Arm() { mrv::gAllocFaults.failAt = 0; }
};

// A canvas with a white background and a painted, partly transparent layer
// 2 selected, and both 32-bit working buffers made from it.
void stage() {
    MRV_DeleteImage();
    MRV_CreateImage(nullptr, kW, kH, 16, 0);
    MRV_CreateLayer(1, kW, kH);
    MRV_CreateLayer(2, kW, kH);
    for (int32_t n = 1; n <= 2; ++n) MRV_SetLayerOptions(n, 1, 0, 100, "Normal");
    std::vector<uint8_t> pic(kW * kH * 4);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            uint8_t* p = &pic[(y * kW + x) * 4];
            p[0] = static_cast<uint8_t>(x * 21);
            p[1] = static_cast<uint8_t>(y * 25);
            p[2] = static_cast<uint8_t>((x * y * 7) & 0xFF);
            p[3] = static_cast<uint8_t>(x < kW - 2 ? 255 : 120);
        }
    MRV_LoadRGBA32Layer(pic.data(), kW * 4, 2, 0, 0, kW, kH, 0);
    MRV_SetLayer(2);
    MRV_ClearMask(0, 0, 0);
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer32();
}

// Effects that read a file: a filter script for the script runner, an
// effect script for the tiles, textures and displacements.
const char* pathFor(const std::string& name) {
    if (name == "Lua Filter") return MORVANE_TEST_DATA "/filters/invert.lua";
    for (const char* prefix : {"Backgrounds", "Texturize", "Displacement", "Pattern Explorer"})
        if (name.rfind(prefix, 0) == 0) return MORVANE_TEST_DATA "/paper_grain.mfx";
    return nullptr;
}

int32_t runEffect(const std::string& name) {
    return MRV_IPLImageProcess(0, name.c_str(), 4321, 300, 600, 400, 700, 550, 250, 1, 2, 1, 0, 1, 0, 0, 0, 200, 90,
                               30, pathFor(name));
}

struct Outcome {
    std::vector<uint8_t> layer;
    std::vector<uint16_t> mask;
    bool operator==(const Outcome&) const = default;
};

Outcome outcome() {
    Outcome o{std::vector<uint8_t>(kW * kH * 4), std::vector<uint16_t>(kW * kH)};
    MRV_GetRGBA32Layer(o.layer.data(), kW * 4, 2);
    MRV_GetMaskData16(o.mask.data());
    return o;
}

bool backgroundIntact() {
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            if (MRV_GetRGBAAtLayer(x, y, 1) != kOpaqueWhite) return false;
    return true;
}

void sweepEffect(const std::string& name) {
    const EngineAllocatorOnly engineOnly;
#if defined(__SANITIZE_ADDRESS__)
    constexpr uint64_t kPoints = UINT64_MAX;
#else
    constexpr uint64_t kPoints = 40;
#endif
    // What the effect gives when nothing is refused, and how often it allocates.
    stage();
    uint64_t count;
    {
        Arm arm(UINT64_MAX, false);
        runEffect(name);
        count = mrv::gAllocFaults.calls;
    }
    const Outcome reference = outcome();
    stage();
    runEffect(name);
    ASSERT_TRUE(outcome() == reference) << "the same call on the same picture must repeat";
    if (count == 0) return;  // nothing to refuse
    const uint64_t step = count > kPoints ? count / kPoints + 1 : 1;
    for (int persistent = 0; persistent < 2; ++persistent) {
        for (uint64_t n = 1; n <= count; n += step) {
            SCOPED_TRACE(name + (persistent ? " all from #" : " only #") + std::to_string(n));
            stage();
            MRV_SetLastError("");
            {
                Arm arm(n, persistent != 0);
                runEffect(name);
            }
            const std::string error = MRV_GetLastError();
            // The entry's own text, or that of the 24-bit working buffer the
            // effect could not have (the effect then skips its RGB24 step).
            EXPECT_TRUE(error.empty() || error == "IPLImageProc Excpt" || error == "IPLAllocSrcBuffer24 Excpt" ||
                        error == "IPLAllocDstBuffer24 Excpt")
                << "LastError \"" << error << "\"";
            EXPECT_TRUE(backgroundIntact());
            // Memory is back: a fresh picture gets the full effect.
            stage();
            MRV_SetLastError("");
            EXPECT_EQ(runEffect(name), 1);
            EXPECT_EQ(std::string(MRV_GetLastError()), "");
            EXPECT_TRUE(outcome() == reference) << "after recovery";
        }
    }
}

TEST(AllocFailure, EveryCatalogueEffect) {
    ASSERT_GT(mrv::effectCount(), 0u);
    for (size_t i = 0; i < mrv::effectCount(); ++i) {
        sweepEffect(mrv::effectName(i));
        if (::testing::Test::HasFatalFailure()) return;
    }
    MRV_DeleteImage();
}

}  // namespace
