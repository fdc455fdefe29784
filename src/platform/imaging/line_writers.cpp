// Row-by-row writers. The libraries report errors by long jumps; each entry
// point that calls into one sets its jump target first and keeps no locals
// with destructors across it. Our own BMP and TGA writers need only stdio.
#include "core/progress.h"
#include "platform/imaging/line_writers.h"

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/imaging/imaging.h"
#include "platform/imaging/staged_file.h"

namespace mrv::platform {

namespace {

// ---- Little-endian output for our own formats ----
void putLe16(std::vector<uint8_t>& v, uint32_t x) {
    // Low byte first: putLe16 of 0x1234 appends 0x34 then 0x12, and putLe32 of 0x12345678 appends
    // 78 56 34 12.
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void putLe32(std::vector<uint8_t>& v, uint32_t x) {
    putLe16(v, x & 0xFFFF);
    putLe16(v, x >> 16);
}

// Truncates to a whole number: 2834.6 becomes 2834. Values below 1, at or above 2^32 - 1, or NaN
// become 0, which the PNG and JPEG writers take as no record and BMP stores as it is.
uint32_t resolutionRecord(double r) { return r >= 1.0 && r < 4294967295.0 ? static_cast<uint32_t>(r) : 0; }

// Shared bookkeeping: the staged file and the count of rows still due.
class StagedLineWriter : public LineWriter {
protected:
    // Must run before any row: it copies the options, sets the row count to height and opens the
    // staging file.
    bool start(const char* path, const LineOptions& o) {
        options_ = o;
        rowsLeft_ = o.height;
        return staged_.open(path);
    }
    // Each accepted row uses up one of the height rows. A row after the last, or after any
    // failure, is refused; failed_ is never cleared, so one bad row dooms the writer.
    bool takeRow() {
        if (failed_ || rowsLeft_ <= 0) return false;
        --rowsLeft_;
        return true;
    }
    // finish may commit only when exactly height rows went through without a failure.
    bool complete() const { return !failed_ && rowsLeft_ == 0; }
    StagedFile staged_;
    LineOptions options_;
    int32_t rowsLeft_ = 0;
    bool failed_ = false;
};

// ---- PNG ----

void pngError(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
void pngWarning(png_structp, png_const_charp) {}

class PngLines final : public StagedLineWriter {
public:
    // Runs on every path, including a failed open, so the libpng structures go with the writer.
    ~PngLines() override { png_destroy_write_struct(&png_, &info_); }

    bool open(const char* path, const LineOptions& o) {
        if (o.channels != 3 && o.channels != 4) return false;
        if (!start(path, o)) return false;
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
        if (!png_) return false;
        info_ = png_create_info_struct(png_);
        if (!info_) return false;
        // This jump target covers only the header calls below and is dead once open returns, which
        // is why writeLine and finish each set their own before calling libpng.
        if (setjmp(png_jmpbuf(png_))) return false;
        png_init_io(png_, staged_.file());
        // Compression levels outside 0..9 fall back to 6.
        png_set_compression_level(png_, o.pngLevel >= 0 && o.pngLevel <= 9 ? o.pngLevel : 6);
        png_set_IHDR(png_, info_, static_cast<png_uint_32>(o.width), static_cast<png_uint_32>(o.height), 8,
                     o.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        const uint32_t xr = resolutionRecord(o.xResolution), yr = resolutionRecord(o.yResolution);
        // pHYs is stored in pixels per metre, so the resolutions are taken in that unit; both must
        // be non-zero for a record to be written.
        if (xr > 0 && yr > 0) png_set_pHYs(png_, info_, xr, yr, PNG_RESOLUTION_METER);
        png_write_info(png_, info_);
        return true;
    }
    bool writeLine(const uint8_t* row) override {
        // A null row or one row too many marks the writer failed; the comma expression sets
        // failed_ and yields false.
        if (!row || !takeRow()) return failed_ = true, false;
        if (setjmp(png_jmpbuf(png_))) return failed_ = true, false;
        png_write_row(png_, const_cast<png_bytep>(row));
        return true;
    }
    bool finish() override {
        if (!complete()) return false;
        if (setjmp(png_jmpbuf(png_))) return failed_ = true, false;
        // png_write_end writes the closing chunks, and only after it may the staged file be
        // committed.
        png_write_end(png_, info_);
        return staged_.commit();
    }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

// ---- JPEG ----

struct JpegError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};
// base is the first member of JpegError, so the library's error pointer also points to the whole
// struct and its jump buffer.
void jpegErrorExit(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }
void jpegQuiet(j_common_ptr) {}

// The format's own limit is 65500 a side.
constexpr int32_t kJpegMaxSide = 65500;

class JpegLines final : public StagedLineWriter {
public:
    ~JpegLines() override {
        if (created_) jpeg_destroy_compress(&cinfo_);
    }

    bool open(const char* path, const LineOptions& o) {
        // The 65500 limit is checked before start, so an oversized picture never opens a staging
        // file.
        if ((o.channels != 3 && o.channels != 4) || o.width > kJpegMaxSide || o.height > kJpegMaxSide) return false;
        if (!start(path, o)) return false;
        // The error manager is installed before jpeg_create_compress so an error during creation
        // also jumps back. created_ is set only after creation, so the destructor never destroys
        // an unmade object.
        cinfo_.err = jpeg_std_error(&err_.base);
        err_.base.error_exit = jpegErrorExit;
        err_.base.output_message = jpegQuiet;
        if (setjmp(err_.jump)) return false;
        jpeg_create_compress(&cinfo_);
        created_ = true;
        jpeg_stdio_dest(&cinfo_, staged_.file());
        cinfo_.image_width = static_cast<JDIMENSION>(o.width);
        cinfo_.image_height = static_cast<JDIMENSION>(o.height);
        cinfo_.input_components = o.channels;
        // RGBA rows go in as they are; the library skips the fourth byte.
        cinfo_.in_color_space = o.channels == 4 ? JCS_EXT_RGBX : JCS_RGB;
        jpeg_set_defaults(&cinfo_);
        // Quality is clamped to 1..100: 0 becomes 1 and 150 becomes 100.
        int32_t q = o.jpegQuality < 1 ? 1 : o.jpegQuality > 100 ? 100 : o.jpegQuality;
        jpeg_set_quality(&cinfo_, q, TRUE);
        if (o.jpegFullChroma) {
            // The accurate integer transform, no smoothing and every component
            // at full resolution: the page keeps its colour edges.
            cinfo_.dct_method = JDCT_ISLOW;
            cinfo_.smoothing_factor = 0;
            // This runs after jpeg_set_defaults, which sets the sampling factors this loop
            // overrides.
            for (int i = 0; i < cinfo_.num_components; ++i) {
                cinfo_.comp_info[i].h_samp_factor = 1;
                cinfo_.comp_info[i].v_samp_factor = 1;
            }
        }
        const uint32_t xr = resolutionRecord(o.xResolution), yr = resolutionRecord(o.yResolution);
        // The JFIF density fields are 16 bits, so a density is written only when both axes lie in
        // 1..65535; otherwise the header keeps the library's defaults.
        if (xr > 0 && xr <= 65535 && yr > 0 && yr <= 65535) {
            cinfo_.write_JFIF_header = TRUE;
            cinfo_.density_unit = 1;  // dots per inch
            cinfo_.X_density = static_cast<UINT16>(xr);
            cinfo_.Y_density = static_cast<UINT16>(yr);
        }
        jpeg_start_compress(&cinfo_, TRUE);
        return true;
    }
    bool writeLine(const uint8_t* row) override {
        if (!row || !takeRow()) return failed_ = true, false;
        if (setjmp(err_.jump)) return failed_ = true, false;
        JSAMPROW r = const_cast<JSAMPROW>(row);
        return jpeg_write_scanlines(&cinfo_, &r, 1) == 1 || (failed_ = true, false);
    }
    bool finish() override {
        if (!complete()) return false;
        if (setjmp(err_.jump)) return failed_ = true, false;
        jpeg_finish_compress(&cinfo_);
        return staged_.commit();
    }

private:
    jpeg_compress_struct cinfo_{};
    JpegError err_{};
    bool created_ = false;
};

// ---- TIFF ----

void tiffQuiet(const char*, const char*, va_list) {}

class TiffLines final : public StagedLineWriter {
public:
    ~TiffLines() override {
        if (tif_) TIFFClose(tif_);
    }

    bool open(const char* path, const LineOptions& o) {
        // A function-local static runs the lambda once per process, silencing errors and warnings
        // for all of libtiff, not only this writer.
        static const bool quiet = [] {
            TIFFSetErrorHandler(tiffQuiet);
            TIFFSetWarningHandler(tiffQuiet);
            return true;
        }();
        (void)quiet;
        // Only RGBA input is accepted; the fourth byte is stored as unassociated alpha.
        if (o.channels != 4 || !start(path, o)) return false;
        // libtiff opens by name and manages its own descriptor.
        std::fclose(staged_.file());
        staged_.releaseStream();
        tif_ = TIFFOpen(staged_.stagingPath().c_str(), "w");
        if (!tif_) return false;
        const uint16_t alpha = EXTRASAMPLE_UNASSALPHA;
        bool ok = TIFFSetField(tif_, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(o.width)) &&
                  TIFFSetField(tif_, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(o.height)) &&
                  TIFFSetField(tif_, TIFFTAG_SAMPLESPERPIXEL, 4) && TIFFSetField(tif_, TIFFTAG_BITSPERSAMPLE, 8) &&
                  TIFFSetField(tif_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
                  TIFFSetField(tif_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                  TIFFSetField(tif_, TIFFTAG_EXTRASAMPLES, 1, &alpha) &&
                  TIFFSetField(tif_, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
                  TIFFSetField(tif_, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        if (ok && o.xResolution > 0 && o.yResolution > 0)
            ok = TIFFSetField(tif_, TIFFTAG_XRESOLUTION, static_cast<float>(o.xResolution)) &&
                 TIFFSetField(tif_, TIFFTAG_YRESOLUTION, static_cast<float>(o.yResolution)) &&
                 TIFFSetField(tif_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        // ROWSPERSTRIP is set last, after the size and sample layout its default is computed from.
        return ok && TIFFSetField(tif_, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif_, 0));
    }
    bool writeLine(const uint8_t* row) override {
        if (!row) return failed_ = true, false;
        // The row index is read before takeRow lowers the count. With height 10 the first call
        // sees rowsLeft_ 10 and writes row 0, and the last sees 1 and writes row 9.
        const int32_t y = options_.height - rowsLeft_;
        if (!takeRow()) return failed_ = true, false;
        return TIFFWriteScanline(tif_, const_cast<uint8_t*>(row), static_cast<uint32_t>(y), 0) == 1 ||
               (failed_ = true, false);
    }
    bool finish() override {
        if (!complete()) return false;
        // The handle is closed even when flushing failed, and nulled so the destructor does not
        // close it again.
        const bool flushed = TIFFFlush(tif_) == 1;
        TIFFClose(tif_);
        tif_ = nullptr;
        return flushed && staged_.commit();
    }

private:
    TIFF* tif_ = nullptr;
};

// ---- BMP: 24 bits, bottom-up, rows padded to four bytes ----

constexpr uint32_t kBmpHeaderBytes = 14 + 40;

class BmpLines final : public StagedLineWriter {
public:
    bool open(const char* path, const LineOptions& o) {
        if (o.channels != 3) return false;
        // Rows are padded up to a multiple of four bytes: width 5 gives 15 bytes, rounded up to
        // 16.
        rowBytes_ = (static_cast<uint64_t>(o.width) * 3 + 3) & ~uint64_t{3};
        const uint64_t imageBytes = rowBytes_ * static_cast<uint64_t>(o.height);
        // The header's file-size field is 32 bits, so pictures whose header plus pixels would not
        // fit are refused before any file is opened.
        if (imageBytes + kBmpHeaderBytes > 0xFFFFFFFFu) return false;
        if (!start(path, o)) return false;
        std::vector<uint8_t> h;
        h.push_back('B');
        h.push_back('M');
        putLe32(h, static_cast<uint32_t>(imageBytes + kBmpHeaderBytes));
        putLe32(h, 0);
        putLe32(h, kBmpHeaderBytes);
        putLe32(h, 40);
        putLe32(h, static_cast<uint32_t>(o.width));
        putLe32(h, static_cast<uint32_t>(o.height));  // positive: bottom row first
        putLe16(h, 1);
        putLe16(h, 24);
        putLe32(h, 0);  // uncompressed
        putLe32(h, static_cast<uint32_t>(imageBytes));
        putLe32(h, resolutionRecord(o.xResolution));
        putLe32(h, resolutionRecord(o.yResolution));
        putLe32(h, 0);
        putLe32(h, 0);
        // line_ holds a whole padded row. Only its first width * 3 bytes are ever rewritten, so
        // the padding stays zero in every row.
        line_.assign(rowBytes_, 0);
        return std::fwrite(h.data(), 1, h.size(), staged_.file()) == h.size();
    }
    bool writeLine(const uint8_t* row) override {
        if (!row || !takeRow()) return failed_ = true, false;
        // Input is red-green-blue and BMP stores blue-green-red, so bytes 0 and 2 swap.
        for (int32_t x = 0; x < options_.width; ++x) {
            line_[x * 3] = row[x * 3 + 2];
            line_[x * 3 + 1] = row[x * 3 + 1];
            line_[x * 3 + 2] = row[x * 3];
        }
        return std::fwrite(line_.data(), 1, line_.size(), staged_.file()) == line_.size() || (failed_ = true, false);
    }
    // The caller must already have sent the rows bottom row first, as writeWholeImage does for
    // this format.
    bool finish() override { return complete() && staged_.commit(); }

private:
    uint64_t rowBytes_ = 0;
    std::vector<uint8_t> line_;
};

// ---- TGA: 32 bits, uncompressed, top row first ----

constexpr uint8_t kTgaTrueColour = 2;
constexpr uint8_t kTgaTopLeftWithAlpha = 0x28;  // origin at the top, 8 attribute bits
constexpr int32_t kTgaMaxSide = 65535;

class TgaLines final : public StagedLineWriter {
public:
    bool open(const char* path, const LineOptions& o) {
        if (o.channels != 4 || o.width > kTgaMaxSide || o.height > kTgaMaxSide) return false;
        if (!start(path, o)) return false;
        // Twelve bytes: no image ID, no colour map, type 2, an empty colour-map description and a
        // zero origin. Width, height, depth and descriptor follow to complete the 18-byte header.
        std::vector<uint8_t> h = {0, 0, kTgaTrueColour, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        putLe16(h, static_cast<uint32_t>(o.width));
        putLe16(h, static_cast<uint32_t>(o.height));
        h.push_back(32);
        h.push_back(kTgaTopLeftWithAlpha);
        // Each row goes out as blue, green, red, alpha, four bytes a pixel with no padding.
        line_.assign(static_cast<size_t>(o.width) * 4, 0);
        return std::fwrite(h.data(), 1, h.size(), staged_.file()) == h.size();
    }
    bool writeLine(const uint8_t* row) override {
        if (!row || !takeRow()) return failed_ = true, false;
        for (int32_t x = 0; x < options_.width; ++x) {
            line_[x * 4] = row[x * 4 + 2];
            line_[x * 4 + 1] = row[x * 4 + 1];
            line_[x * 4 + 2] = row[x * 4];
            line_[x * 4 + 3] = row[x * 4 + 3];
        }
        return std::fwrite(line_.data(), 1, line_.size(), staged_.file()) == line_.size() || (failed_ = true, false);
    }
    bool finish() override {
        if (!complete()) return false;
        // The version-2 footer (no extension or developer area) marks the file as a new-style TGA.
        static const char kFooter[26] = {0, 0, 0, 0, 0, 0, 0, 0, 'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O', 'N', '-',
                                         'X', 'F', 'I', 'L', 'E', '.', 0};
        // A failed footer write returns false without committing the staged file.
        if (std::fwrite(kFooter, 1, sizeof kFooter, staged_.file()) != sizeof kFooter) return false;
        return staged_.commit();
    }

private:
    std::vector<uint8_t> line_;
};

// Keeps the writer only when its open succeeds; a failed one is destroyed here, which releases
// whatever open had set up.
template <class W>
std::unique_ptr<LineWriter> openAs(const char* path, const LineOptions& o) {
    auto w = std::make_unique<W>();
    if (!w->open(path, o)) return nullptr;
    return w;
}

}  // namespace

// Refuses null or empty paths, empty sizes and pictures above kMaxDecodedPixels before a format is
// chosen. A format value outside the five cases gives null.
std::unique_ptr<LineWriter> openLineWriter(const char* path, LineFormat format, const LineOptions& o) {
    // Never write what our readers would refuse to read back.
    if (!path || !*path || o.width <= 0 || o.height <= 0 || static_cast<int64_t>(o.width) * o.height > kMaxDecodedPixels)
        return nullptr;
    switch (format) {
        case LineFormat::Png: return openAs<PngLines>(path, o);
        case LineFormat::Jpeg: return openAs<JpegLines>(path, o);
        case LineFormat::Tiff: return openAs<TiffLines>(path, o);
        case LineFormat::Bmp: return openAs<BmpLines>(path, o);
        case LineFormat::Tga: return openAs<TgaLines>(path, o);
    }
    return nullptr;
}

bool writeWholeImage(const char* path, LineFormat format, const LineOptions& o, const uint8_t* pixels) {
    if (!pixels) return false;
    std::unique_ptr<LineWriter> w = openLineWriter(path, format, o);
    if (!w) return false;
    // Source rows are packed, width * channels bytes apart.
    const size_t rowBytes = static_cast<size_t>(o.width) * o.channels;
    // BMP is written bottom row first, so its source rows are fed in reverse: with height 3 the
    // order is rows 2, 1, 0. Every other format goes top down.
    const bool bottomUp = format == LineFormat::Bmp;
    for (int32_t i = 0; i < o.height; ++i) {
        const int32_t y = bottomUp ? o.height - 1 - i : i;
        if (!w->writeLine(pixels + static_cast<size_t>(y) * rowBytes)) return false;
        // A cancelled write abandons the writer, which leaves no file behind.
        if (progressTick(i + 1, o.height)) return false;
    }
    // Any early return above leaves finish uncalled, so the staged file is never committed.
    return w->finish();
}

}  // namespace mrv::platform
