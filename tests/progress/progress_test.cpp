// Progress reports and cancellation of long operations through the public
// header: a cancel from another thread or a refusing callback puts the
// layer back byte for byte, page writes leave no file, reads deliver
// nothing, and the percentages a host sees rise from 0 to 100.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Above the 512 x 512 pixels from which operations report and can stop.
constexpr int32_t kW = 640, kH = 480;
// Every run through runEffect uses this name; the percentage test checks that each report carries
// it, and the last test checks that MRV_EffectName lists it.
const char* const kEffect = "Smart Blur";

// Builds a w x h picture of 4 bytes per pixel with the fourth byte 255, each of the other three
// from its own formula, so neighbouring pixels differ. For example, (1, 2) gives 87, 171 and 1 ^ 2
// = 3.
std::vector<uint8_t> picture(int32_t w, int32_t h) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* q = &p[(static_cast<size_t>(y) * w + x) * 4];
            q[0] = static_cast<uint8_t>((x * 53 + y * 17) % 256);
            q[1] = static_cast<uint8_t>((x * 29 + y * 71) % 256);
            q[2] = static_cast<uint8_t>((x ^ y) & 0xFF);
            q[3] = 255;
        }
    return p;
}

// Reads layer 1 back as four 16-bit channels, so a row is w * 8 bytes. The tests compare two of
// these reads to see whether an operation left the layer exactly as it was.
std::vector<uint16_t> layer64(int32_t w, int32_t h) {
    std::vector<uint16_t> p(static_cast<size_t>(w) * h * 4);
    MRV_GetRGBA64Layer(p.data(), w * 8, 1);
    return p;
}

// Allocates the source and destination buffers, runs the effect and frees them in reverse order,
// also after a cancel. It returns the process result, which the tests expect to be 1 on success
// and 0 when cancelled.
int32_t runEffect(const char* name) {
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer32();
    const int32_t r = MRV_IPLImageProcess(0, name, 1, 600, 500, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0, "");
    MRV_IPLFreeDstBuffer32();
    MRV_IPLFreeSrcBuffer32();
    return r;
}

// Shared by the callback, which runs inside the operation, and by a canceller thread. Only started
// and cancelSent are read across threads, so only they are atomic; names and percents are read
// after the operation returned.
struct Reports {
    std::vector<std::string> names;
    std::vector<int32_t> percents;
    // The default of -1 matches no call, because calls are numbered from 0.
    int32_t refuseAtCall = -1;    // call number that returns non-zero
    int32_t sleepAtFirstMs = 0;   // the first call waits this long (the next tick is then due)
    std::atomic<bool> started{false};
    std::atomic<bool> cancelSent{false};
    bool waitForCancel = false;   // the first call waits until the other thread cancelled
};

// Progress callback: it records each report, numbers it by how many came before, and returns 1 to
// refuse. With refuseAtCall 1, call 0 returns 0 and call 1 returns 1.
int32_t record(const char* operation, int32_t percent, void* user) {
    Reports& r = *static_cast<Reports*>(user);
    r.names.emplace_back(operation);
    r.percents.push_back(percent);
    const int32_t call = static_cast<int32_t>(r.percents.size()) - 1;
    if (call == 0) {
        r.started = true;
        // Holding the first report until the cancel is sent makes sure the cancel arrives while
        // the operation is running rather than before or after it.
        if (r.waitForCancel)
            while (!r.cancelSent) std::this_thread::yield();
        if (r.sleepAtFirstMs) std::this_thread::sleep_for(std::chrono::milliseconds(r.sleepAtFirstMs));
    }
    return call == r.refuseAtCall ? 1 : 0;
}

class Progress : public ::testing::Test {
protected:
    // Builds a 640 x 480 image with one normal layer holding the test picture. Clearing the last
    // error means an "Operation cancelled" seen later comes from the test itself.
    void SetUp() override {
        const std::vector<uint8_t> p = picture(kW, kH);
        MRV_CreateImage(nullptr, kW, kH, 16, 0);
        ASSERT_EQ(MRV_CreateLayer(1, kW, kH), 1);
        MRV_SetLayerOptions(1, 1, 0, 100, "Normal");
        MRV_SetLayer(1);
        MRV_LoadRGBA32Layer(p.data(), kW * 4, 1, 0, 0, kW, kH, 0);
        MRV_SetLastError("");
    }
    void TearDown() override {
        // The callback is cleared first so that no later operation calls record with a Reports
        // that has already left scope.
        MRV_SetProgressCallback(nullptr, nullptr);
        MRV_DeleteImage();
    }
};

TEST_F(Progress, CancelFromAnotherThreadLeavesTheLayerAsItWas) {
    const std::vector<uint16_t> before = layer64(kW, kH);
    Reports r;
    r.waitForCancel = true;
    MRV_SetProgressCallback(record, &r);
    // Waits for the first report and cancels; setting cancelSent afterwards releases the first
    // callback call, which is spinning.
    std::thread canceller([&] {
        while (!r.started) std::this_thread::yield();
        MRV_CancelOperation();
        r.cancelSent = true;
    });
    const int32_t result = runEffect(kEffect);
    canceller.join();
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(MRV_GetLastError(), "Operation cancelled");
    EXPECT_TRUE(layer64(kW, kH) == before);
    ASSERT_FALSE(r.percents.empty());
    EXPECT_EQ(r.percents.back() == 100, false) << "a cancelled operation never reports 100";

    // The same effect, not cancelled, does change the layer: the comparison
    // above is not one with an effect that did nothing.
    MRV_SetProgressCallback(nullptr, nullptr);
    EXPECT_EQ(runEffect(kEffect), 1);
    EXPECT_FALSE(layer64(kW, kH) == before);
}

TEST_F(Progress, ACallbackThatRefusesStopsTheEffect) {
    const std::vector<uint16_t> before = layer64(kW, kH);
    // refuseAt 0 stops at the first report. With refuseAt 1, the 80 ms sleep makes a second report
    // due, and that one is refused. In both cases percents holding refuseAt + 1 entries shows no
    // report came after the refusal.
    for (int32_t refuseAt : {0, 1}) {
        Reports r;
        r.refuseAtCall = refuseAt;
        r.sleepAtFirstMs = 80;  // the second call comes at the next tick
        MRV_SetProgressCallback(record, &r);
        EXPECT_EQ(runEffect(kEffect), 0) << refuseAt;
        EXPECT_STREQ(MRV_GetLastError(), "Operation cancelled");
        EXPECT_TRUE(layer64(kW, kH) == before) << refuseAt;
        EXPECT_EQ(static_cast<int32_t>(r.percents.size()), refuseAt + 1);
    }
}

TEST_F(Progress, PercentagesRiseFromZeroToHundredUnderTheEffectsName) {
    Reports r;
    r.sleepAtFirstMs = 80;  // makes at least one report between start and end
    MRV_SetProgressCallback(record, &r);
    EXPECT_EQ(runEffect(kEffect), 1);
    // At least three reports: 0 at the start, one or more in between thanks to the sleep, and 100
    // at the end.
    ASSERT_GE(r.percents.size(), 3u);
    EXPECT_EQ(r.percents.front(), 0);
    EXPECT_EQ(r.percents.back(), 100);
    for (size_t i = 1; i < r.percents.size(); ++i) {
        EXPECT_GE(r.percents[i], r.percents[i - 1]);
        EXPECT_LE(r.percents[i], 100);
        if (i + 1 < r.percents.size()) {
            EXPECT_LT(r.percents[i], 100) << "100 only at the end";
        }
    }
    for (const std::string& n : r.names) EXPECT_EQ(n, kEffect);
    // A later run starts afresh: a cancel of the past does not stop it.
    MRV_CancelOperation();
    Reports again;
    MRV_SetProgressCallback(record, &again);
    EXPECT_EQ(runEffect(kEffect), 1);
    EXPECT_EQ(again.percents.back(), 100);
}

// 64 x 64 is below the reporting size. refuseAtCall 0 would cancel on any report, so a result of 1
// with no reports shows the callback was never called.
TEST_F(Progress, SmallPicturesRunWithoutReports) {
    MRV_CreateImage(nullptr, 64, 64, 16, 0);
    ASSERT_EQ(MRV_CreateLayer(1, 64, 64), 1);
    MRV_SetLayer(1);
    Reports r;
    r.refuseAtCall = 0;
    MRV_SetProgressCallback(record, &r);
    EXPECT_EQ(runEffect(kEffect), 1);
    EXPECT_TRUE(r.percents.empty());
}

// The script loops forever, so only the cancel can end it. waitForCancel is left false, so the
// first report does not block.
TEST_F(Progress, ACancelledScriptThatNeverEndsStopsAndLeavesTheLayer) {
    const std::string script = testing::TempDir() + "/forever.lua";
    std::ofstream(script) << "while true do end\n";
    const std::vector<uint16_t> before = layer64(kW, kH);
    Reports r;
    MRV_SetProgressCallback(record, &r);
    std::thread canceller([&] {
        while (!r.started) std::this_thread::yield();
        MRV_CancelOperation();
    });
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer32();
    MRV_LuaFilterRun(script.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    canceller.join();
    MRV_IPLFreeDstBuffer32();
    MRV_IPLFreeSrcBuffer32();
    EXPECT_STREQ(MRV_GetLastError(), "Operation cancelled");
    EXPECT_TRUE(layer64(kW, kH) == before);
    ASSERT_FALSE(r.names.empty());
    EXPECT_EQ(r.names.front(), "Lua Filter");
}

// Runs once for a path that does not exist yet and once for a file that already exists, each time
// refusing at the second report. Afterwards the directory must hold only the old file with its
// text unchanged.
TEST_F(Progress, ACancelledPageWriteLeavesNoFileAndKeepsAnOldOne) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "progress_page";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string fresh = (dir / "fresh.png").string(), old = (dir / "old.png").string();
    std::ofstream(old) << "old contents";
    for (const std::string& path : {fresh, old}) {
        Reports r;
        r.refuseAtCall = 1;  // the first tick after the first rows
        r.sleepAtFirstMs = 80;
        MRV_SetProgressCallback(record, &r);
        MRV_SavePageToFileRGB24(path.c_str(), ".png", 72);
        EXPECT_STREQ(MRV_GetLastError(), "Operation cancelled") << path;
        // One report at the start and the refused one; only the second is checked for its name.
        ASSERT_EQ(r.percents.size(), 2u);
        EXPECT_EQ(r.names[1], "Save page");
    }
    EXPECT_FALSE(std::filesystem::exists(fresh));
    std::ifstream in(old);
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(contents, "old contents");
    size_t files = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u) << "no temporary file stays behind";

    // Not cancelled, the same write completes and reports 100.
    Reports r;
    MRV_SetProgressCallback(record, &r);
    MRV_SavePageToFileRGB24(fresh.c_str(), ".png", 72);
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EXPECT_EQ(r.percents.back(), 100);
}

// After the 3 x 2 file is read, a read of the 5 x 4 file is refused at its first report. The held
// picture must still be the 3 x 2 one, with its width and bytes unchanged.
TEST_F(Progress, ACancelledReadDeliversNothing) {
    const std::string path = testing::TempDir() + "/progress_read.png";
    const std::vector<uint8_t> small = picture(3, 2);
    ASSERT_EQ(MRV_WriteToFileRGBA32(small.data(), 3, 2, path.c_str(), ".png", 72), 1);
    ASSERT_EQ(MRV_ReadFromFile(path.c_str()), 1);
    const std::vector<uint8_t> big = picture(5, 4);
    const std::string other = testing::TempDir() + "/progress_read_big.png";
    ASSERT_EQ(MRV_WriteToFileRGBA32(big.data(), 5, 4, other.c_str(), ".png", 72), 1);
    Reports r;
    r.refuseAtCall = 0;
    MRV_SetProgressCallback(record, &r);
    EXPECT_EQ(MRV_ReadFromFile(other.c_str()), 0);
    EXPECT_STREQ(MRV_GetLastError(), "Operation cancelled");
    EXPECT_EQ(MRV_GetNewRGBAWidth(), 3);
    std::vector<uint8_t> held(3 * 2 * 4);
    MRV_GetNewRGBA32(held.data());
    EXPECT_TRUE(held == small);
}

// Checks more than 20 effects, with no null name and no name twice (each name is compared with all
// earlier ones). Both names the tests run must be listed, and -1 and n must give null.
TEST(EffectNames, TheListNamesEveryEffectOnceAndRefusesOutsideIt) {
    const int32_t n = MRV_EffectCount();
    ASSERT_GT(n, 20);
    std::vector<std::string> seen;
    for (int32_t i = 0; i < n; ++i) {
        const char* name = MRV_EffectName(i);
        ASSERT_NE(name, nullptr) << i;
        for (const std::string& s : seen) EXPECT_NE(s, name);
        seen.emplace_back(name);
    }
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Smart Blur"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Lua Filter"), seen.end());
    EXPECT_EQ(MRV_EffectName(-1), nullptr);
    EXPECT_EQ(MRV_EffectName(n), nullptr);
}

}  // namespace
