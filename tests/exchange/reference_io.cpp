// Reference encoders and decoders for the exchange tests, straight on the
// codec libraries (and ImageMagick's command line).
#include "reference_io.h"

// GCC cannot see that a long jump back into readJpeg skips the close it warns about.
#pragma GCC diagnostic ignored "-Wuse-after-free"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <unistd.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace refio {

// The base is TMPDIR if set, else /dev/shm when it is a directory, else /tmp. The process id in
// the name keeps concurrent test runs apart.
std::string scratchDir(const std::string& name) {
    // Memory-backed when the machine has it: the damaged-file tests write thousands of small files.
    const char* base = std::getenv("TMPDIR");
    if (!base) base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::filesystem::path dir = std::filesystem::path(base) /
                                ("morvane-exchange-" + std::to_string(getpid()) + "-" + name);
    // Any directory left with the same name is wiped first, so the caller always gets an empty
    // one.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Removed when the test program ends.
    static std::vector<std::filesystem::path> made;
    // A function-local static is initialised only once, so the atexit handler is registered a
    // single time however often scratchDir is called.
    static const bool registered = [] {
        std::atexit([] {
            // The error_code overload keeps remove_all from throwing while the program exits.
            std::error_code ignored;
            for (const auto& p : made) std::filesystem::remove_all(p, ignored);
        });
        return true;
    }();
    (void)registered;
    made.push_back(dir);
    return dir.string();
}

std::vector<uint8_t> readBytes(const std::string& path) {
    // A missing or unreadable file yields an empty vector, because the failed stream gives no
    // bytes.
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // std::ofstream truncates an existing file before the bytes are written.
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

bool writePng(const std::string& path, const Image& img, uint32_t ppm) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng long-jumps here on any error. The structs are freed, the file is closed and false is
    // returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    // The output is always 8 bits per sample: RGBA for four channels, RGB otherwise.
    png_set_IHDR(png, info, img.width, img.height, 8, img.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A pHYs chunk is written only for a nonzero ppm, with the same value on both axes in metres.
    if (ppm) png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < img.height; ++y)
        png_write_row(png, const_cast<uint8_t*>(&img.pixels[static_cast<size_t>(y) * img.width * img.channels]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

bool writeJpeg(const std::string& path, const Image& img, int densityUnit, int density) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The default libjpeg error manager is kept, so a codec error ends the process instead of
    // returning false.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = img.width;
    c.image_height = img.height;
    c.input_components = img.channels;
    // in_color_space must be set before jpeg_set_defaults, which picks the JPEG colour space from
    // it. JCS_EXT_RGBA is a libjpeg-turbo extension that drops the alpha byte.
    c.in_color_space = img.channels == 4 ? JCS_EXT_RGBA : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    // The density fields are set after jpeg_set_defaults, because that call resets them.
    c.density_unit = static_cast<UINT8>(densityUnit);
    c.X_density = c.Y_density = static_cast<UINT16>(density);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // next_scanline advances by one with each jpeg_write_scanlines call, so it indexes the
        // next packed row.
        JSAMPROW row = const_cast<uint8_t*>(&img.pixels[static_cast<size_t>(c.next_scanline) * img.width * img.channels]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
    return true;
}

bool writeTiff(const std::string& path, const Image& img, float resolution, int unit) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, img.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, img.height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, img.channels);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Four-channel images mark the fourth sample as unassociated alpha.
    if (img.channels == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // The float is promoted to double through TIFFSetField's variadic arguments, which is the type
    // libtiff reads for resolution tags.
    TIFFSetField(t, TIFFTAG_XRESOLUTION, resolution);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, resolution);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, unit);
    for (int y = 0; y < img.height; ++y)
        TIFFWriteScanline(t, const_cast<uint8_t*>(&img.pixels[static_cast<size_t>(y) * img.width * img.channels]), y, 0);
    TIFFClose(t);
    return true;
}

namespace {
// Kept apart so that the caller owns the file across libpng's long jump.
Image readPngStream(FILE* f, uint32_t* ppm, int* colorType) {
    Image img;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // On a long jump an empty Image with ok false is returned. Closing the file is left to
    // readPng.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Image{};
    }
    png_init_io(png, f);
    png_read_info(png, info);
    const int ct = png_get_color_type(png, info);
    if (colorType) *colorType = ct;
    if (ppm) {
        png_uint_32 x = 0, y = 0;
        int unit = 0;
        *ppm = png_get_pHYs(png, info, &x, &y, &unit) ? x : 0;
    }
    img.width = png_get_image_width(png, info);
    img.height = png_get_image_height(png, info);
    // No transforms are set, so the pixels come back in the file's own layout and channel count.
    img.channels = png_get_channels(png, info);
    img.pixels.resize(static_cast<size_t>(img.width) * img.height * img.channels);
    for (int y = 0; y < img.height; ++y) png_read_row(png, &img.pixels[static_cast<size_t>(y) * img.width * img.channels], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // ok is set only after every row and the end of the stream have been read.
    img.ok = true;
    return img;
}
}  // namespace

Image readPng(const std::string& path, uint32_t* ppm, int* colorType) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Image{};
    Image img = readPngStream(f, ppm, colorType);
    // The file is closed here on both the success and the long-jump path of readPngStream.
    std::fclose(f);
    return img;
}

namespace {
// base comes first, so the jpeg_error_mgr pointer libjpeg holds can be cast back to the struct
// carrying the jump buffer.
struct JpegErr {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};
// Replaces libjpeg's default error exit, which would end the process, with a jump back into
// readJpeg.
void jpegExit(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErr*>(c->err)->jump, 1); }
}  // namespace

Image readJpeg(const std::string& path, int* densityUnit, int* density) {
    Image img;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return img;
    jpeg_decompress_struct d;
    JpegErr err;
    // The error manager is installed and the jump point set before jpeg_create_decompress, so
    // errors from creation onward land in the cleanup branch.
    d.err = jpeg_std_error(&err.base);
    err.base.error_exit = jpegExit;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        std::fclose(f);
        return Image{};
    }
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    if (densityUnit) *densityUnit = d.density_unit;
    // Only X_density is reported; the vertical density is not read.
    if (density) *density = d.X_density;
    // RGB output is forced, so even a greyscale JPEG decodes to three channels.
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    img.width = d.output_width;
    img.height = d.output_height;
    img.channels = 3;
    img.pixels.resize(static_cast<size_t>(img.width) * img.height * 3);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = &img.pixels[static_cast<size_t>(d.output_scanline) * img.width * 3];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    img.ok = true;
    return img;
}

Image readTiff(const std::string& path, float* xres, int* unit, int* compression) {
    Image img;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return img;
    uint32_t w = 0, h = 0;
    uint16_t spp = 0, bps = 0, u = 0, comp = 0;
    float xr = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    // The Defaulted calls fill in libtiff's default where a tag is absent. XResolution has no
    // default, so its return value is checked instead.
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &u);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &comp);
    if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &xr) != 1) xr = 0;
    if (xres) *xres = xr;
    if (unit) *unit = u;
    if (compression) *compression = comp;
    img.width = static_cast<int>(w);
    img.height = static_cast<int>(h);
    img.channels = spp;
    img.pixels.resize(static_cast<size_t>(w) * h * spp);
    // ok requires 8-bit samples and a scanline of exactly width * samples bytes. A 5-wide RGBA
    // file, for example, needs 20 bytes. Reading stops at the first line that fails.
    img.ok = bps == 8 && TIFFScanlineSize(t) == static_cast<tmsize_t>(w) * spp;
    for (uint32_t y = 0; img.ok && y < h; ++y)
        img.ok = TIFFReadScanline(t, &img.pixels[static_cast<size_t>(y) * w * spp], y, 0) == 1;
    TIFFClose(t);
    return img;
}

Image readGif(const std::string& path) {
    Image img;
    int error = 0;
    GifFileType* g = DGifOpenFileName(path.c_str(), &error);
    if (!g) return img;
    // DGifSlurp loads every frame, but only the first is decoded.
    if (DGifSlurp(g) == GIF_OK && g->ImageCount >= 1) {
        const SavedImage& s = g->SavedImages[0];
        // The frame's own colour map is preferred, with the screen's global map as the fallback.
        const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : g->SColorMap;
        img.width = s.ImageDesc.Width;
        img.height = s.ImageDesc.Height;
        img.channels = 3;
        img.pixels.resize(static_cast<size_t>(img.width) * img.height * 3);
        img.ok = map != nullptr;
        for (size_t i = 0; img.ok && i < static_cast<size_t>(img.width) * img.height; ++i) {
            const int k = s.RasterBits[i];
            // A pixel index outside the map's colour count marks the whole image as failed.
            if (k >= map->ColorCount) {
                img.ok = false;
                break;
            }
            img.pixels[i * 3] = map->Colors[k].Red;
            img.pixels[i * 3 + 1] = map->Colors[k].Green;
            img.pixels[i * 3 + 2] = map->Colors[k].Blue;
        }
    }
    DGifCloseFile(g, &error);
    return img;
}

namespace {
std::string run(const std::string& command) {
    std::string out;
    // The command's whole standard output is collected until EOF. If popen fails, an empty string
    // is returned.
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}
}  // namespace

std::string identify(const std::string& path, const std::string& format) {
    // Both the format and the path are placed inside single quotes for the shell, and stderr is
    // discarded, so a failure gives empty output.
    return run("identify -format '" + format + "' '" + path + "' 2>/dev/null");
}

Image readWithMagick(const std::string& path, const std::string& format) {
    Image img;
    const std::string size = identify(path, "%w %h");
    // Empty or unexpected identify output fails the sscanf, leaving ok false.
    if (std::sscanf(size.c_str(), "%d %d", &img.width, &img.height) != 2) return img;
    // The format prefix forces ImageMagick's decoder, [0] takes the first frame, and the raw 8-bit
    // RGBA goes to standard output.
    const std::string raw = run("convert '" + format + ":" + path + "[0]' -depth 8 rgba:- 2>/dev/null");
    img.channels = 4;
    img.pixels.assign(raw.begin(), raw.end());
    // ok holds only when the raw byte count equals width * height * 4.
    img.ok = img.pixels.size() == static_cast<size_t>(img.width) * img.height * 4;
    return img;
}

double psnr(const Image& a, const Image& b) {
    double sum = 0;
    size_t count = 0;
    // Pixels are counted from a, and each image is indexed by its own channel count, so RGB can be
    // compared with RGBA. b must hold at least as many pixels as a.
    for (size_t i = 0; i < static_cast<size_t>(a.width) * a.height; ++i)
        for (int c = 0; c < 3; ++c) {
            const double d = double(a.pixels[i * a.channels + c]) - b.pixels[i * b.channels + c];
            sum += d * d;
            ++count;
        }
    // Identical colour data returns 99 instead of dividing by a zero error.
    if (sum == 0) return 99.0;
    // For example, a mean squared error of 1 gives 10 * log10(65025), about 48.1 dB.
    return 10.0 * std::log10(255.0 * 255.0 / (sum / count));
}

}  // namespace refio
