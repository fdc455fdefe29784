// What the command-line host adds: `morvane effect NAME in.png out.png` on a
// 4000 x 3000 PNG, beside reading that PNG into a layer, running the effect
// and writing the layer, measured one by one in this process through the
// same exports the host calls. The host's figure should stay within 5 % of
// the sum of the three.
//
// The machine is shared, so the four are measured in turn inside each
// repetition (same minute, same load) and the repetitions give medians:
// wall time of each phase, the CPU time it used (this process's for the
// phases, the child's for the command; the effect runs on two threads, so
// CPU may exceed wall), and cli_over_sum, the command's wall time over the
// sum of the three phases' wall times (cli_cpu_over_sum the same for CPU
// time, the steadier of the two when other work shares the cores).
//
// The program is looked for next to this benchmark (build/tools/morvane/
// morvane) or at $MORVANE_CLI. The effect is "Gaussian Blur" when the
// catalogue has it, else "Smart Blur".
#include <benchmark/benchmark.h>
#include <morvane/morvane.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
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

struct Times {
    double wallMs = 0;
    double cpuMs = 0;  // user + system
    double sysMs = 0;
    double minorFaults = 0;
};

Times usage(const rusage& u) {
    Times t;
    t.sysMs = u.ru_stime.tv_sec * 1e3 + u.ru_stime.tv_usec / 1e3;
    t.cpuMs = u.ru_utime.tv_sec * 1e3 + u.ru_utime.tv_usec / 1e3 + t.sysMs;
    t.minorFaults = static_cast<double>(u.ru_minflt);
    return t;
}

Times selfUsage() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return usage(u);
}

// Wall and CPU time of work() in this process.
template <class Work>
Times measure(Work&& work) {
    const Times before = selfUsage();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const auto t1 = std::chrono::steady_clock::now();
    Times t = selfUsage();
    t.wallMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    t.cpuMs -= before.cpuMs;
    t.sysMs -= before.sysMs;
    t.minorFaults -= before.minorFaults;
    return t;
}

// The file into layer 1 of a canvas of its size, as the host does it.
bool readIntoLayer() {
    if (!MRV_ReadFromFile(input().c_str())) return false;
    MRV_GetDPIFromFile(input().c_str());
    MRV_CreateImage(nullptr, kW, kH, 16, 0);
    MRV_CreateLayer(1, kW, kH);
    MRV_SetLayerOptions(1, 1, 0, 100, "Normal");
    MRV_SetLayer(1);
    MRV_SetInNewRGBA();
    MRV_DeleteNewRGBA();
    return true;
}

bool runEffect(const char* name) {
    MRV_IPLAllocSrcBuffer32();
    MRV_IPLAllocDstBuffer32();
    const int32_t ran =
        MRV_IPLImageProcess(0, name, 0, 500, 500, 500, 500, 500, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "");
    MRV_IPLFreeDstBuffer32();
    MRV_IPLFreeSrcBuffer32();
    return ran != 0;
}

bool writeLayer() {
    std::vector<uint8_t> rgba(static_cast<size_t>(kW) * kH * 4);
    MRV_GetRGBA32Layer(rgba.data(), kW * 4, 1);
    return MRV_WriteToFileRGBA32(rgba.data(), kW, kH, output().c_str(), ".png", 72) != 0;
}

// The command in a child process; CPU time from the child's own accounting.
bool runCli(const std::string& cli, const std::string& name, Times& t) {
    const std::string in = input(), out = output();
    const char* argv[] = {cli.c_str(), "effect", name.c_str(), in.c_str(), out.c_str(), nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, cli.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
    int status = 0;
    rusage u{};
    wait4(pid, &status, 0, &u);
    const auto t1 = std::chrono::steady_clock::now();
    t = usage(u);
    t.wallMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_CliAgainstItsParts(benchmark::State& state) {
    ensureInput();
    const std::string cli = cliPath();
    const char* name = effectName();
    state.SetLabel(name);
    for (auto _ : state) {
        bool ok = true;
        const Times read = measure([&] { ok = ok && readIntoLayer(); });
        const Times effect = measure([&] { ok = ok && runEffect(name); });
        const Times write = measure([&] { ok = ok && writeLayer(); });
        MRV_DeleteImage();
        Times command;
        if (!ok || !runCli(cli, name, command)) {
            state.SkipWithError(ok ? ("the command failed: " + cli).c_str() : "a phase failed in process");
            return;
        }
        const double sumWall = read.wallMs + effect.wallMs + write.wallMs;
        state.counters["read_ms"] = read.wallMs;
        state.counters["effect_ms"] = effect.wallMs;
        state.counters["write_ms"] = write.wallMs;
        state.counters["sum_ms"] = sumWall;
        state.counters["cli_ms"] = command.wallMs;
        state.counters["sum_cpu_ms"] = read.cpuMs + effect.cpuMs + write.cpuMs;
        state.counters["cli_cpu_ms"] = command.cpuMs;
        state.counters["sum_sys_ms"] = read.sysMs + effect.sysMs + write.sysMs;
        state.counters["cli_sys_ms"] = command.sysMs;
        state.counters["sum_faults"] = read.minorFaults + effect.minorFaults + write.minorFaults;
        state.counters["cli_faults"] = command.minorFaults;
        state.counters["cli_over_sum"] = command.wallMs / sumWall;
        state.counters["cli_cpu_over_sum"] = command.cpuMs / (read.cpuMs + effect.cpuMs + write.cpuMs);
        state.SetIterationTime((sumWall + command.wallMs) / 1e3);
    }
}

}  // namespace

// One iteration is one turn of the four; medians over the repetitions.
BENCHMARK(BM_CliAgainstItsParts)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->DisplayAggregatesOnly(true);

BENCHMARK_MAIN();
