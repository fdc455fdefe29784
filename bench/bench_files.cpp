// Image files: writing a 4000 x 3000 picture in every format through the
// public writers, and writing the composited page of an 8-layer canvas row by
// row (MRV_SavePageToFileRGB24 to PNG and JPEG) against its yardstick in the
// same run: MRV_MergeRect of the whole canvas, the 8-bit conversion, and a
// plain libpng (or libjpeg) encode at the same settings.
//
// The page side is 10000 by default as the issue asks (8 layers of 800 MB);
// MORVANE_BENCH_PAGE_SIDE sets a smaller one on a machine without the memory.
// The page writer's extra memory is reported as a counter, PeakExtraKB: the
// growth of the process's peak resident size (VmHWM, reset through
// /proc/self/clear_refs) across one page write, beside RowBandKB, one band of
// 16 RGB24 rows of the page.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <morvane/morvane.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kW = 4000, kH = 3000;
constexpr int32_t kLayers = 8;

std::string tempFile(const char* ext) { return "/tmp/mrv_bench_files_" + std::to_string(getpid()) + ext; }

std::vector<uint8_t> picture(int32_t channels) {
    std::vector<uint8_t> img(static_cast<size_t>(kW) * kH * channels);
    uint32_t s = 7;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            s = s * 214013u + 2531011u;
            const int grain = static_cast<int>((s >> 16) & 7);
            uint8_t* p = &img[(static_cast<size_t>(y) * kW + x) * channels];
            p[0] = static_cast<uint8_t>(x * 255 / kW + grain);
            p[1] = static_cast<uint8_t>(y * 255 / kH + grain);
            p[2] = static_cast<uint8_t>((x + y) * 127 / (kW + kH) + grain);
            if (channels == 4) p[3] = 255;
        }
    return img;
}

void BM_WriteFormat(benchmark::State& state, const char* ext, int32_t channels) {
    const std::vector<uint8_t> img = picture(channels);
    const std::string path = tempFile(ext);
    for (auto _ : state) {
        const int32_t ok = channels == 4 ? MRV_WriteToFileRGBA32(img.data(), kW, kH, path.c_str(), ext, 300)
                                         : MRV_WriteToFileRGB24(img.data(), kW, kH, path.c_str(), ext, 300);
        if (!ok) state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(img.size()));
    std::remove(path.c_str());
}

int32_t pageSide() {
    const char* env = std::getenv("MORVANE_BENCH_PAGE_SIDE");
    const int32_t side = env ? std::atoi(env) : 10000;
    return side > 0 && side <= 10000 ? side : 10000;
}

// An 8-layer canvas: background plus seven half-transparent gradient layers.
void makePage(int32_t side) {
    static int32_t made = 0;
    if (made == side) return;
    MRV_CreateImage(nullptr, side, side, 64, 0);
    for (int32_t n = 1; n <= kLayers; ++n) {
        MRV_CreateLayer(n, side, side);
        if (n == 1) continue;
        MRV_SetLayer(n);
        std::vector<uint16_t> row(static_cast<size_t>(side) * 4);
        std::vector<uint8_t> row8(static_cast<size_t>(side) * 4);
        for (int32_t y = 0; y < side; ++y) {
            for (int32_t x = 0; x < side; ++x) {
                uint8_t* p = &row8[static_cast<size_t>(x) * 4];
                p[0] = static_cast<uint8_t>((x * n) >> 4);
                p[1] = static_cast<uint8_t>((y * n) >> 4);
                p[2] = static_cast<uint8_t>((x + y) >> 5);
                p[3] = static_cast<uint8_t>(40 + n * 10);
            }
            MRV_LoadRGBA32Layer(row8.data(), side * 4, n, 0, y, side, 1, 0);
        }
        MRV_SetLayerOptions(n, 1, 0, 100, "Normal");
    }
    made = side;
}

long peakKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

void resetPeak() {
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}

void BM_SavePage(benchmark::State& state, const char* ext) {
    const int32_t side = pageSide();
    makePage(side);
    const std::string path = tempFile(ext);
    long extra = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = peakKb();
        MRV_SavePageToFileRGB24(path.c_str(), ext, 300);
        extra = std::max(extra, peakKb() - before);
    }
    state.counters["PeakExtraKB"] = static_cast<double>(extra);
    state.counters["RowBandKB"] = static_cast<double>(side) * 3 * 16 / 1024.0;
    state.counters["Side"] = side;
    std::remove(path.c_str());
}

void pngEncode(const std::string& path, const uint8_t* rgb, int32_t w, int32_t h) {
    FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int32_t y = 0; y < h; ++y) png_write_row(png, const_cast<uint8_t*>(rgb + static_cast<size_t>(y) * w * 3));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

void jpegEncode(const std::string& path, const uint8_t* rgb, int32_t w, int32_t h) {
    FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 97, TRUE);
    c.dct_method = JDCT_ISLOW;
    for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(rgb + static_cast<size_t>(c.next_scanline) * w * 3);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// The yardstick: flatten everything at once, narrow it, encode it.
void BM_MergeRectThenEncode(benchmark::State& state, bool png) {
    const int32_t side = pageSide();
    makePage(side);
    const std::string path = tempFile(png ? ".png" : ".jpg");
    std::vector<uint16_t> wide(static_cast<size_t>(side) * side * 4);
    std::vector<uint8_t> rgb(static_cast<size_t>(side) * side * 3);
    for (auto _ : state) {
        MRV_MergeRect(wide.data(), 0, 0, side, side);
        MRV_GetRGB24FromRGBA64Rect(rgb.data(), side * 3, wide.data(), side * 8, 0, 0, side, side);
        if (png)
            pngEncode(path, rgb.data(), side, side);
        else
            jpegEncode(path, rgb.data(), side, side);
    }
    state.counters["Side"] = side;
    std::remove(path.c_str());
}

}  // namespace

// The page writer runs first so its peak is measured before the yardstick's
// full-size buffers raise the process's resident size.
BENCHMARK_CAPTURE(BM_SavePage, png, ".png")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK_CAPTURE(BM_MergeRectThenEncode, png, true)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK_CAPTURE(BM_SavePage, jpg, ".jpg")->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK_CAPTURE(BM_MergeRectThenEncode, jpg, false)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK_CAPTURE(BM_WriteFormat, bmp, ".bmp", 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteFormat, png24, ".png", 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteFormat, jpg, ".jpg", 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteFormat, gif, ".gif", 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteFormat, pcx, ".pcx", 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteFormat, psd, ".psd", 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteFormat, emf, ".emf", 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteFormat, png32, ".png", 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteFormat, tga, ".tga", 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteFormat, tif, ".tif", 4)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
