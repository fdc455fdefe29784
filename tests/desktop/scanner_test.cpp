// Scanners through SANE's "test" backend, enabled in a configuration folder
// of the test's own (never the system's), checked against what scanimage
// reads from the same device.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "desktop_fixtures.h"
#include "morvane/morvane.h"

using namespace desktop_test;

namespace {

// SANE's test backend leaks a few kilobytes per start in some modes, from a
// reader thread of its own. Keeping the backend loaded (SANE would unload it
// at every stop) lets LeakSanitizer name it in its reports, and the
// suppression below leaves those reports out; anything the engine leaked
// would still be named by its own functions and reported.
const char* const kSaneTestBackend = "libsane-test.so.1";

void keepTestBackendLoaded() {
    static void* handle = [] {
        for (const char* dir : {"/usr/lib/x86_64-linux-gnu/sane/", "/usr/lib/sane/", "/usr/lib64/sane/"}) {
            if (void* h = dlopen((std::string(dir) + kSaneTestBackend).c_str(), RTLD_NOW | RTLD_NODELETE)) return h;
        }
        return static_cast<void*>(nullptr);
    }();
    (void)handle;
}

class Scanner : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveProgram("scanimage")) GTEST_SKIP() << "sane-utils is not installed";
        const char* old = std::getenv("SANE_CONFIG_DIR");
        saved = old ? old : "";
        hadOld = old != nullptr;
        MRV_SetScannerDevice(nullptr);
        keepTestBackendLoaded();
    }
    void TearDown() override {
        if (hadOld)
            setenv("SANE_CONFIG_DIR", saved.c_str(), 1);
        else
            unsetenv("SANE_CONFIG_DIR");
        MRV_SetScannerDevice(nullptr);
    }
    // Only the backends listed are loaded; no trailing ':' so the system's
    // folders are not searched. testConf configures the test backend.
    void useBackends(const char* dllConf, const std::string& testConf = "") {
        std::ofstream(config().file("dll.conf")) << dllConf;
        std::ofstream(config().file("test.conf"))
            // The backend keeps settings from one start to the next inside a
            // process, so every setting a case varies is written each time.
            << "number_of_devices 2\nresolution 50.0\ntest-picture \"Color pattern\"\n"
               "mode Color\ndepth 8\nthree-pass false\n"
               "tl_x 0.0\ntl_y 0.0\nbr_x 40.0\nbr_y 30.0\n"
            << testConf;
        setenv("SANE_CONFIG_DIR", config().path.c_str(), 1);
    }
    // SANE reads SANE_CONFIG_DIR once per process, so all cases share one
    // configuration folder and rewrite its files.
    static TempDir& config() {
        static TempDir folder;
        return folder;
    }
    TempDir dir;
    std::string saved;
    bool hadOld = false;
};

// scanimage's PNM scan of a device as RGBA32 (P4 line art, P5 grey, P6
// colour; 16-bit samples by their high byte).
std::vector<uint8_t> scanimage(const std::string& configDir, const char* device, int* w, int* h) {
    const std::string out = run("SANE_CONFIG_DIR='" + configDir + "' scanimage -d " + device +
                                " --format=pnm 2>/dev/null");
    // Header: magic, comment lines, width, height and (except P4) maxval.
    size_t at = 0;
    std::vector<std::string> fields;
    const size_t wanted = out.compare(0, 2, "P4") == 0 ? 3 : 4;
    while (fields.size() < wanted && at < out.size()) {
        if (out[at] == '#') {
            at = out.find('\n', at);
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(out[at]))) {
            ++at;
            continue;
        }
        const size_t end = out.find_first_of(" \t\r\n", at);
        fields.push_back(out.substr(at, end - at));
        at = end;
    }
    if (fields.size() < wanted) return {};
    ++at;  // the one white-space byte before the samples
    *w = std::atoi(fields[1].c_str());
    *h = std::atoi(fields[2].c_str());
    const int maxval = wanted == 4 ? std::atoi(fields[3].c_str()) : 1;
    const int channels = fields[0] == "P6" ? 3 : 1;
    const int bytes = maxval > 255 ? 2 : 1;
    const size_t rowBytes = fields[0] == "P4" ? (*w + 7) / 8 : static_cast<size_t>(*w) * channels * bytes;
    if (out.size() < at + rowBytes * *h) return {};
    std::vector<uint8_t> rgba;
    for (int y = 0; y < *h; ++y) {
        const uint8_t* row = reinterpret_cast<const uint8_t*>(out.data()) + at + rowBytes * y;
        for (int x = 0; x < *w; ++x) {
            uint8_t c[3];
            for (int k = 0; k < 3; ++k) {
                const int i = x * channels + (channels == 3 ? k : 0);
                if (fields[0] == "P4")
                    c[k] = (row[x / 8] >> (7 - x % 8) & 1) ? 0 : 255;
                else
                    c[k] = row[i * bytes];  // big-endian: the high byte first
            }
            rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
        }
    }
    return rgba;
}

TEST_F(Scanner, EveryKindOfFrameArrivesAsScanimageSeesIt) {
    const char* kinds[] = {
        "mode Color\ndepth 8\n",
        "mode Color\ndepth 8\nthree-pass true\n",
        "mode Gray\ndepth 8\n",
        "mode Gray\ndepth 16\n",
        "mode Color\ndepth 16\n",
        "mode Gray\ndepth 1\n",  // line art
    };
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        useBackends("test\n", kind);
        EXPECT_EQ(MRV_IsTwain(), 1);
        EXPECT_EQ(MRV_TwainSelectSource(), 1);
        ASSERT_EQ(MRV_TwainAcquire(), 1);
        int w = 0, h = 0;
        const std::vector<uint8_t> expected = scanimage(config().path, "test:0", &w, &h);
        ASSERT_FALSE(expected.empty());
        ASSERT_GT(w, 20);  // 40 mm at 50 dpi
        ASSERT_EQ(MRV_GetNewRGBAWidth(), w);
        ASSERT_EQ(MRV_GetNewRGBAHeight(), h);
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        MRV_GetNewRGBA32(pixels.data());
        EXPECT_EQ(pixels, expected);
        bool varied = false;
        for (size_t i = 0; i < pixels.size(); i += 4) varied = varied || pixels[i] != pixels[0];
        EXPECT_TRUE(varied);  // the backend's test picture, not a blank
    }
}

TEST_F(Scanner, ANamedDeviceIsUsedOnlyWhenListed) {
    useBackends("test\n", "mode Color\n");
    MRV_SetScannerDevice("test:1");
    EXPECT_EQ(MRV_TwainSelectSource(), 1);
    EXPECT_EQ(MRV_TwainAcquire(), 1);
    MRV_SetScannerDevice("nosuch:0");
    EXPECT_EQ(MRV_TwainSelectSource(), 0);
    EXPECT_EQ(MRV_TwainAcquire(), 0);
}

TEST_F(Scanner, WithoutAScannerNothingChanges) {
    // Leave one known picture in the NewRGBA buffer first.
    const std::string png = dir.file("known.png");
    ASSERT_TRUE(writePng(png, pattern(5, 4, 1), 5, 4));
    ASSERT_EQ(MRV_ReadFromFile(png.c_str()), 1);
    useBackends("");
    EXPECT_EQ(MRV_IsTwain(), 0);
    EXPECT_EQ(MRV_TwainSelectSource(), 0);
    EXPECT_EQ(MRV_TwainAcquire(), 0);
    EXPECT_EQ(MRV_GetNewRGBAWidth(), 5);
    EXPECT_EQ(MRV_GetNewRGBAHeight(), 4);
}

}  // namespace

// Read by LeakSanitizer when the tests run under it.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }
