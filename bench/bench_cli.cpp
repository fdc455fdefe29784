// What the command-line host adds: `morvane effect NAME in.png out.png` on a
// 4000 x 3000 PNG, beside reading that PNG, running the effect and writing
// the result measured one by one in this process through the same exports.
// The host's figure should stay within 5 % of the sum of the three.
//
// The program is looked for next to this benchmark (build/tools/morvane/
// morvane) or at $MORVANE_CLI. The effect is "Gaussian Blur" when the
// catalogue has it, else "Smart Blur".
#include <benchmark/benchmark.h>
#include <morvane/morvane.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int32_t kW = 4000, kH = 3000;

std::string dir() {
    static const std::string d = [] {
        char tmpl[] = "/tmp/morvane_bench_cli_XXXXXX";
        const char* made = mkdtemp(tmpl);
        return std::string(made ? made : "/tmp");
    }();
    return d;
}
std::string input() { return dir() + "/in.png"; }
std::string output() { return dir() + "/out.png"; }

std::string cliPath() {
    if (const char* env = std::getenv("MORVANE_CLI")) return env;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string p(self, n > 0 ? static_cast<size_t>(n) : 0);
    p = p.substr(0, p.find_last_of('/'));  // build/bench
    return p.substr(0, p.find_last_of('/')) + "/tools/morvane/morvane";
}

const char* effectName() {
    for (int32_t i = 0; i < MRV_EffectCount(); ++i)
        if (std::strcmp(MRV_EffectName(i), "Gaussian Blur") == 0) return "Gaussian Blur";
    return "Smart Blur";
}

// A photograph-like picture: smooth gradients, a few shapes and grain, so
// that the PNG is of a realistic size (neither flat nor pure noise).
std::vector<uint8_t> makePicture() {
    std::vector<uint8_t> p(static_cast<size_t>(kW) * kH * 4);
    uint32_t state = 12345;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            state = state * 214013u + 2531011u;
            const int grain = static_cast<int>((state >> 16) & 15) - 8;
            const double d = std::hypot(x - 2600.0, y - 1200.0);
            uint8_t* q = &p[(static_cast<size_t>(y) * kW + x) * 4];
            const int r = x * 255 / kW + (d < 700 ? 60 : 0) + grain;
            const int g = y * 255 / kH + grain;
            const int b = 128 + static_cast<int>(100 * std::sin(x * 0.003 + y * 0.002)) + grain;
            q[0] = static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
            q[1] = static_cast<uint8_t>(g < 0 ? 0 : g > 255 ? 255 : g);
            q[2] = static_cast<uint8_t>(b < 0 ? 0 : b > 255 ? 255 : b);
            q[3] = 255;
        }
    return p;
}

void ensureInput() {
    static bool done = false;
    if (done) return;
    const std::vector<uint8_t> p = makePicture();
    MRV_WriteToFileRGBA32(p.data(), kW, kH, input().c_str(), ".png", 72);
    done = true;
}

void BM_ReadPng(benchmark::State& state) {
    ensureInput();
    for (auto _ : state) {
        MRV_ReadFromFile(input().c_str());
        MRV_DeleteNewRGBA();
    }
}

void BM_Effect(benchmark::State& state) {
    ensureInput();
    MRV_ReadFromFile(input().c_str());
    MRV_CreateImage(nullptr, kW, kH, 16, 0);
    MRV_CreateLayer(1, kW, kH);
    MRV_SetLayer(1);
    MRV_SetInNewRGBA();
    MRV_DeleteNewRGBA();
    const char* name = effectName();
    state.SetLabel(name);
    for (auto _ : state) {
        MRV_IPLAllocSrcBuffer32();
        MRV_IPLAllocDstBuffer32();
        MRV_IPLImageProcess(0, name, 0, 500, 500, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "");
        MRV_IPLFreeDstBuffer32();
        MRV_IPLFreeSrcBuffer32();
    }
    MRV_DeleteImage();
}

void BM_WritePng(benchmark::State& state) {
    const std::vector<uint8_t> p = makePicture();
    for (auto _ : state) MRV_WriteToFileRGBA32(p.data(), kW, kH, output().c_str(), ".png", 72);
}

void BM_CliEffect(benchmark::State& state) {
    ensureInput();
    const std::string cli = cliPath(), in = input(), out = output();
    const std::string name = effectName();
    state.SetLabel(name);
    for (auto _ : state) {
        const char* argv[] = {cli.c_str(), "effect", name.c_str(), in.c_str(), out.c_str(), nullptr};
        pid_t pid;
        if (posix_spawn(&pid, cli.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError(("cannot start " + cli).c_str());
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the command failed");
            return;
        }
    }
}

}  // namespace

// Wall time: the command runs in another process.
BENCHMARK(BM_ReadPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Effect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WritePng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CliEffect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
