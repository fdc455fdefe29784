// The PDF document maker. Pages are drawn with cairo; a slideshow is then
// finished by an incremental update appended to cairo's file, which gives
// the catalogue a full-screen page mode and every page a transition and a
// display time (cairo has no calls for either).
#include "platform/document/pdf_document.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/imaging/codecs.h"
#include "platform/imaging/imaging.h"

namespace mrv::platform {

namespace {

// transition indexes transitionName; both times are seconds and are clamped to at least 0 when
// they are written into each page.
struct Slideshow {
    bool on = false;
    int32_t transition = 0;
    int32_t transitionSeconds = 1;
    int32_t pageSeconds = 4;
};

// Process-wide settings that the pdfAdd and pdfSet calls fill and pdfMake reads; border is left,
// top, right, bottom in pixels, and dpi 96 gives 0.75 points a pixel.
struct DocumentList {
    std::vector<std::string> images;
    int32_t dpi = 96;
    int32_t border[4] = {0, 0, 0, 0};
    uint8_t borderColour[3] = {255, 255, 255};
    bool deleteImages = false;
    Slideshow slideshow;
};

DocumentList& list() {
    static DocumentList l;
    return l;
}

constexpr double kPointsPerInch = 72.0;
constexpr int32_t kMaxDpi = 2400;

// The size and colour components of a JPEG from its first frame header; false
// when the data is not a JPEG we can embed.
bool jpegGeometry(const std::vector<uint8_t>& d, int32_t* width, int32_t* height) {
    // A JPEG must start with the start-of-image marker FF D8.
    if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
    size_t at = 2;
    while (at + 4 <= d.size()) {
        if (d[at] != 0xFF) return false;
        const uint8_t marker = d[at + 1];
        // A run of FF fill bytes before a marker is skipped one byte at a time.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // The big-endian segment length counts its own two bytes but not the marker; for example,
        // length 17 at offset 20 puts the next marker at 20 + 2 + 17 = 39.
        const size_t length = static_cast<size_t>(d[at + 2]) << 8 | d[at + 3];
        if (length < 2 || at + 2 + length > d.size()) return false;
        // Start-of-frame markers, baseline to lossless (not DHT, JPG, DAC).
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            // The frame header holds precision at +4, height at +5..6, width at +7..8 and the
            // component count at +9, so length 8 is needed for +9 to fall inside the segment.
            if (length < 8) return false;
            *height = d[at + 5] << 8 | d[at + 6];
            *width = d[at + 7] << 8 | d[at + 8];
            const int components = d[at + 9];
            return *width > 0 && *height > 0 && (components == 1 || components == 3 || components == 4);
        }
        at += 2 + length;
    }
    return false;
}

// One picture ready for cairo: an image surface, with the JPEG bytes attached
// when the file is a JPEG (cairo then embeds them instead of the pixels).
struct PageImage {
    cairo_surface_t* surface = nullptr;
    // freeJpeg deletes it when cairo releases the mime data.
    std::vector<uint8_t>* jpeg = nullptr;  // owned by the surface once attached
    ~PageImage() {
        if (surface) cairo_surface_destroy(surface);
    }
};

void freeJpeg(void* data) { delete static_cast<std::vector<uint8_t>*>(data); }

// A JPEG within the pixel limit becomes a blank RGB24 surface sized from its header, with the file
// bytes attached. Any other format is decoded and copied into an ARGB32 surface. The function
// returns false on any failure, and the byte buffer is freed on every path that does not hand it
// to cairo.
bool loadPageImage(const std::string& path, PageImage* out) {
    auto* bytes = new std::vector<uint8_t>;
    if (!codecs::readFileBytes(path.c_str(), bytes)) {
        delete bytes;
        return false;
    }
    int32_t w = 0, h = 0;
    if (jpegGeometry(*bytes, &w, &h)) {
        // The product is taken in int64 so that huge header dimensions cannot overflow before the
        // comparison.
        if (static_cast<int64_t>(w) * h > kMaxDecodedPixels) {
            delete bytes;
            return false;
        }
        // The pixels are never read: cairo writes the attached JPEG stream.
        out->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        if (cairo_surface_status(out->surface) != CAIRO_STATUS_SUCCESS) {
            delete bytes;
            return false;
        }
        if (cairo_surface_set_mime_data(out->surface, CAIRO_MIME_TYPE_JPEG, bytes->data(), bytes->size(), freeJpeg,
                                        bytes) != CAIRO_STATUS_SUCCESS) {
            delete bytes;
            return false;
        }
        return true;
    }
    DecodedImage image{nullptr, 0, 0};
    const bool decoded = readImageToRGBAFromMemory(bytes->data(), bytes->size(), &image);
    delete bytes;
    if (!decoded) return false;
    out->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    if (cairo_surface_status(out->surface) != CAIRO_STATUS_SUCCESS) {
        std::free(image.pixels);
        return false;
    }
    // cairo keeps premultiplied 0xAARRGGBB words.
    cairo_surface_flush(out->surface);
    uint8_t* dst = cairo_image_surface_get_data(out->surface);
    const int stride = cairo_image_surface_get_stride(out->surface);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* s = image.pixels + static_cast<size_t>(y) * image.width * 4;
        uint32_t* d = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * stride);
        for (int32_t x = 0; x < image.width; ++x) {
            const uint32_t a = s[x * 4 + 3];
            // Premultiplied with rounding: r 200 at alpha 128 gives (25600 + 127) / 255 = 100.
            const uint32_t r = (s[x * 4 + 0] * a + 127) / 255;
            const uint32_t g = (s[x * 4 + 1] * a + 127) / 255;
            const uint32_t b = (s[x * 4 + 2] * a + 127) / 255;
            // Written as native 32-bit words, so the channel order matches cairo's format on
            // either byte order.
            d[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    cairo_surface_mark_dirty(out->surface);
    std::free(image.pixels);
    return true;
}

// ---- The slideshow update -----------------------------------------------------

struct PdfObject {
    int number;
    std::string body;  // between "obj" and "endobj"
};

// Objects of cairo's file whose dictionary has the given type; cairo writes
// each object as "N 0 obj" ... "endobj" with plain dictionaries.
std::vector<PdfObject> objectsOfType(const std::string& pdf, const char* type) {
    std::vector<PdfObject> found;
    const std::string key = std::string("/Type /") + type;
    size_t at = 0;
    // The digits just before " 0 obj" are the object number; the scan ends at an object without a
    // number or without a closing endobj.
    while ((at = pdf.find(" 0 obj", at)) != std::string::npos) {
        size_t start = at;
        while (start > 0 && pdf[start - 1] >= '0' && pdf[start - 1] <= '9') --start;
        const size_t bodyStart = at + 6;
        const size_t end = pdf.find("endobj", bodyStart);
        if (end == std::string::npos || start == at) break;
        std::string body = pdf.substr(bodyStart, end - bodyStart);
        // Only the dictionary before any "stream" keyword is searched, and objects that carry a
        // stream are never returned.
        const size_t stream = body.find("stream");
        const std::string dict = body.substr(0, stream);
        const size_t k = dict.find(key);
        // "/Type /Page" must not also match "/Type /Pages".
        if (k != std::string::npos && !std::isalpha(static_cast<unsigned char>(dict[k + key.size()])) &&
            stream == std::string::npos)
            found.push_back({std::atoi(pdf.c_str() + start), body});
        // The next search resumes after this object's endobj.
        at = end;
    }
    return found;
}

// The body with keys added right after its opening "<<".
std::string withKeys(const std::string& body, const std::string& keys) {
    const size_t open = body.find("<<");
    if (open == std::string::npos) return body;
    // For example, "<< /Type /Page" becomes "<< /PageMode /FullScreen /Type /Page".
    return body.substr(0, open + 2) + " " + keys + body.substr(open + 2);
}

// Looks only after the last "trailer": the value runs from past the key and its spaces up to the
// next '/', '>' or newline, with trailing spaces trimmed, so "/Root 11 0 R /Info" yields "11 0 R".
// It returns an empty string when the key is absent.
std::string trailerValue(const std::string& pdf, const char* key) {
    const size_t t = pdf.rfind("trailer");
    if (t == std::string::npos) return "";
    const size_t k = pdf.find(key, t);
    if (k == std::string::npos) return "";
    size_t v = k + std::strlen(key);
    while (v < pdf.size() && pdf[v] == ' ') ++v;
    size_t e = v;
    while (e < pdf.size() && pdf[e] != '/' && pdf[e] != '>' && pdf[e] != '\n') ++e;
    std::string value = pdf.substr(v, e - v);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    return value;
}

const char* transitionName(int32_t style) {
    static const char* const kNames[] = {"R",       "Split", "Blinds", "Box",   "Wipe",    "Dissolve",
                                         "Glitter", "Fly",   "Push",   "Cover", "Uncover", "Fade"};
    // Styles 0 to 11 map to PDF transition names; any other value falls back to "R".
    return style >= 0 && style < 12 ? kNames[style] : "R";
}

// Reads cairo's finished file and appends copies of its catalogue and page objects under their old
// numbers with the new keys. It then writes an xref with one subsection per object and a trailer
// whose /Prev points at cairo's xref, so readers take the new objects and cairo's bytes stay
// untouched.
bool appendSlideshowUpdate(const char* path, const Slideshow& show) {
    std::vector<uint8_t> bytes;
    if (!codecs::readFileBytes(path, &bytes)) return false;
    const std::string pdf(bytes.begin(), bytes.end());
    const size_t sx = pdf.rfind("startxref");
    const std::string size = trailerValue(pdf, "/Size"), root = trailerValue(pdf, "/Root"),
                      info = trailerValue(pdf, "/Info");
    if (sx == std::string::npos || size.empty() || root.empty()) return false;
    // The offset of cairo's xref follows the 9 characters of "startxref"; atol skips the newline
    // in between.
    const long previous = std::atol(pdf.c_str() + sx + 9);

    std::vector<PdfObject> changed;
    for (const PdfObject& o : objectsOfType(pdf, "Catalog"))
        changed.push_back({o.number, withKeys(o.body, "/PageMode /FullScreen")});
    char pageKeys[160];
    std::snprintf(pageKeys, sizeof pageKeys, "/Trans << /Type /Trans /S /%s /D %d >> /Dur %d",
                  transitionName(show.transition), std::max(show.transitionSeconds, 0), std::max(show.pageSeconds, 0));
    for (const PdfObject& o : objectsOfType(pdf, "Page")) changed.push_back({o.number, withKeys(o.body, pageKeys)});
    // With fewer than two rewritten objects nothing is appended and the file counts as failed.
    if (changed.size() < 2) return false;  // a catalogue and at least one page

    std::string update = "\n";
    std::vector<std::pair<int, size_t>> offsets;
    for (const PdfObject& o : changed) {
        // Offsets are absolute file positions: the old file length plus the update bytes written
        // so far.
        offsets.push_back({o.number, pdf.size() + update.size()});
        update += std::to_string(o.number) + " 0 obj" + o.body + "endobj\n";
    }
    const size_t xref = pdf.size() + update.size();
    update += "xref\n";
    for (const auto& [number, offset] : offsets) {
        char line[40];
        // Each entry is exactly 20 bytes, so offset 1234 becomes "0000001234 00000 n \n" under a
        // "N 1" subsection header.
        std::snprintf(line, sizeof line, "%d 1\n%010zu 00000 n \n", number, offset);
        update += line;
    }
    // /Size is carried over because the update adds no new object numbers.
    update += "trailer\n<< /Size " + size + " /Root " + root + (info.empty() ? "" : " /Info " + info) +
              " /Prev " + std::to_string(previous) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    FILE* f = std::fopen(path, "ab");
    if (!f) return false;
    const bool ok = std::fwrite(update.data(), 1, update.size(), f) == update.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

void pdfReset() { list() = DocumentList{}; }

bool pdfAddImage(const char* path) {
    if (!path || !*path) return false;
    list().images.emplace_back(path);
    return true;
}

int32_t pdfImageCount() { return static_cast<int32_t>(list().images.size()); }

// The clamp keeps dpi at least 1, so the scale in pdfMake never divides by zero.
void pdfSetDpi(int32_t dpi) { list().dpi = std::clamp(dpi, 1, kMaxDpi); }

void pdfSetBorder(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int32_t* b = list().border;
    b[0] = std::max(left, 0);
    b[1] = std::max(top, 0);
    b[2] = std::max(right, 0);
    b[3] = std::max(bottom, 0);
}

void pdfSetBorderColour(int32_t r, int32_t g, int32_t b) {
    uint8_t* c = list().borderColour;
    c[0] = static_cast<uint8_t>(std::clamp(r, 0, 255));
    c[1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
    c[2] = static_cast<uint8_t>(std::clamp(b, 0, 255));
}

void pdfSetDeleteImagesOnConvert(bool on) { list().deleteImages = on; }

// Turns the slideshow on; only pdfReset turns it off again.
void pdfSetSlideshow(int32_t transition, int32_t transitionSeconds, int32_t pageSeconds) {
    list().slideshow = Slideshow{true, transition, transitionSeconds, pageSeconds};
}

// Makes one page per loadable image, sized to the picture plus its border times 72/dpi; 960x540 at
// 96 dpi without a border gives 720x405 points. Unreadable images are skipped, and the file is
// removed when nothing was drawn or any step failed.
bool pdfMake(const char* pdfPath) {
    if (!pdfPath || !*pdfPath) return false;
    const DocumentList& l = list();
    const double scale = kPointsPerInch / l.dpi;  // points a pixel
    // The 1x1 size is only a placeholder; each page sets its own size before it is drawn.
    cairo_surface_t* pdf = cairo_pdf_surface_create(pdfPath, 1, 1);
    if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pdf);
        std::remove(pdfPath);
        return false;
    }
    cairo_t* cr = cairo_create(pdf);
    std::vector<const std::string*> converted;
    for (const std::string& path : l.images) {
        PageImage image;
        if (!loadPageImage(path, &image)) continue;
        const int32_t w = cairo_image_surface_get_width(image.surface);
        const int32_t h = cairo_image_surface_get_height(image.surface);
        const double pageW = (w + l.border[0] + l.border[2]) * scale;
        const double pageH = (h + l.border[1] + l.border[3]) * scale;
        cairo_pdf_surface_set_size(pdf, pageW, pageH);
        cairo_set_source_rgb(cr, l.borderColour[0] / 255.0, l.borderColour[1] / 255.0, l.borderColour[2] / 255.0);
        // The whole page is first painted in the border colour, and the picture then covers it
        // except for the border strips.
        cairo_paint(cr);
        cairo_save(cr);
        cairo_translate(cr, l.border[0] * scale, l.border[1] * scale);
        // After the translate by the left and top border, one picture pixel spans scale points.
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, image.surface, 0, 0);
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_show_page(cr);
        // These are pointers into l.images, which does not change during pdfMake.
        converted.push_back(&path);
    }
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // Finishing writes cairo's complete file to disk, which appendSlideshowUpdate then reads back.
    cairo_surface_finish(pdf);
    bool ok = drawn && cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS && !converted.empty();
    cairo_surface_destroy(pdf);
    if (ok && l.slideshow.on) ok = appendSlideshowUpdate(pdfPath, l.slideshow);
    if (!ok) {
        std::remove(pdfPath);
        return false;
    }
    // Source images are deleted only after full success, and only the ones that became pages.
    if (l.deleteImages)
        for (const std::string* path : converted) std::remove(path->c_str());
    return true;
}

}  // namespace mrv::platform
