// The desktop bridges: a 4000 x 3000 picture copied and pasted through the
// X11 clipboard (an Xvfb of the benchmark's own when none is given), 100
// frames of 1920 x 1080 written to a movie, and a 20-page PDF made from
// 4000 x 3000 JPEG files (embedded, not re-encoded). Each is reported beside
// memcpy of the picture's bytes measured in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "morvane/morvane.h"
#include "platform/desktop/clipboard.h"
#include "platform/desktop/picture_bytes.h"
#include "platform/imaging/imaging.h"

namespace {

std::vector<uint8_t> picture(int32_t w, int32_t h) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* q = &p[(static_cast<size_t>(y) * w + x) * 4];
            q[0] = static_cast<uint8_t>(x);
            q[1] = static_cast<uint8_t>(y);
            q[2] = static_cast<uint8_t>((x ^ y) * 3);
            q[3] = 255;
        }
    return p;
}

std::string scratchDir() {
    static std::string dir = [] {
        char pattern[] = "/tmp/morvane-bench-desktop-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

// An Xvfb for the clipboard benchmark unless DISPLAY is already set.
struct OwnXServer {
    pid_t pid = -1;
    bool start() {
        if (std::getenv("DISPLAY")) return true;
        int fds[2];
        if (pipe(fds) != 0) return false;
        const std::string fd = std::to_string(fds[1]);
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return false;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }
    ~OwnXServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// One server for every benchmark of the run, stopped when the program ends.
bool haveXServer() {
    static OwnXServer x;
    static const bool started = x.start();
    return started;
}

void BM_Memcpy(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) * state.range(1) * 4;
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Memcpy)->Args({4000, 3000})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// A copy: the picture is encoded as PNG and BMP and the owner thread takes
// the CLIPBOARD selection.
void BM_ClipboardCopy(benchmark::State& state) {
    if (!haveXServer()) {
        state.SkipWithError("no X server");
        return;
    }
    const int32_t w = 4000, h = 3000;
    const auto p = picture(w, h);
    for (auto _ : state) benchmark::DoNotOptimize(mrv::platform::clipboardPutImage(p.data(), w, h));
}
BENCHMARK(BM_ClipboardCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClipboardPasteThroughServer(benchmark::State& state) {
    if (!haveXServer()) {
        state.SkipWithError("no X server");
        return;
    }
    const int32_t w = 4000, h = 3000;
    const auto p = picture(w, h);
    // A paste from another program: xclip owns the selection and serves the
    // PNG, which crosses the X server by INCR and is decoded.
    std::vector<uint8_t> png;
    mrv::platform::encodePngBytes(p.data(), w, h, &png);
    const std::string file = scratchDir() + "/clip.png";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    mrv::platform::clipboardShutdown();
    if (std::system(("xclip -selection clipboard -t image/png -i '" + file + "' >/dev/null 2>&1").c_str()) != 0) {
        state.SkipWithError("xclip is missing");
        return;
    }
    usleep(200000);
    MRV_SetClipboardTimeout(20000);
    for (auto _ : state) {
        if (MRV_FromClipboard() != 1) {
            state.SkipWithError("paste failed");
            break;
        }
    }
    MRV_DeleteNewRGBA();
}
BENCHMARK(BM_ClipboardPasteThroughServer)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 frames of 1920 x 1080 from one BMP file (reading it is part of each frame).
void BM_Movie100Frames(benchmark::State& state) {
    const int32_t w = 1920, h = 1080;
    const auto p = picture(w, h);
    std::vector<uint8_t> bmp;
    mrv::platform::encodeBmpBytes(p.data(), w, h, &bmp);
    const std::string frame = scratchDir() + "/frame.bmp", movie = scratchDir() + "/movie.avi";
    std::ofstream(frame, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
    MRV_SetAVICompression(static_cast<int32_t>(state.range(0)), 90);
    for (auto _ : state) {
        MRV_CreateAVI(movie.c_str(), 40);
        for (int i = 0; i < 100; ++i) MRV_WriteAVI(frame.c_str());
        MRV_CloseAVI();
    }
    state.SetLabel(state.range(0) == 0 ? "Motion JPEG q90" : "uncompressed");
    MRV_SetAVICompression(0, 90);
}
BENCHMARK(BM_Movie100Frames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 20 pages from 4000 x 3000 JPEG files; the files are deleted by the
// conversion, so each round copies them back outside the timing.
void BM_Pdf20JpegPages(benchmark::State& state) {
    const int32_t w = 4000, h = 3000;
    const auto p = picture(w, h);
    const std::string master = scratchDir() + "/master.jpg", pdf = scratchDir() + "/doc.pdf";
    mrv::platform::writeJpeg(master.c_str(), p.data(), w, h, 4, 90, 96);
    for (auto _ : state) {
        state.PauseTiming();
        MRV_I2PDF_Reset();
        for (int i = 0; i < 20; ++i) {
            const std::string page = scratchDir() + "/page" + std::to_string(i) + ".jpg";
            std::filesystem::copy_file(master, page, std::filesystem::copy_options::overwrite_existing);
            MRV_I2PDF_AddImage(page.c_str());
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(MRV_I2PDF_MakePDF(pdf.c_str()));
    }
    state.counters["pdf_MB"] = static_cast<double>(std::filesystem::file_size(pdf)) / 1e6;
    state.counters["jpeg_MB_x20"] = static_cast<double>(std::filesystem::file_size(master)) * 20 / 1e6;
}
BENCHMARK(BM_Pdf20JpegPages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
