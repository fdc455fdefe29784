// Independent encoders and decoders for the exchange tests: files are made
// and checked with libpng, libjpeg-turbo, libtiff and giflib directly (and
// ImageMagick for the formats those do not cover), never with the engine's
// own codecs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace refio {

struct Image {
    int width = 0, height = 0, channels = 0;  // channels 3 or 4
    std::vector<uint8_t> pixels;              // packed rows
    bool ok = false;
};

// A fresh scratch directory under the test's temporary directory.
std::string scratchDir(const std::string& name);
std::vector<uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool fileExists(const std::string& path);

// ---- Writers (for input fixtures) ----
// PNG, colour type 2 or 6, pHYs in pixels per metre when ppm > 0.
bool writePng(const std::string& path, const Image& img, uint32_t ppm);
// JPEG quality 100 with a JFIF density record (units 0, 1 or 2).
bool writeJpeg(const std::string& path, const Image& img, int densityUnit, int density);
// TIFF with XResolution and ResolutionUnit (2 inch, 3 cm).
bool writeTiff(const std::string& path, const Image& img, float resolution, int unit);

// ---- Readers (for checking what the engine wrote) ----
Image readPng(const std::string& path, uint32_t* ppm = nullptr, int* colorType = nullptr);
Image readJpeg(const std::string& path, int* densityUnit = nullptr, int* density = nullptr);
Image readTiff(const std::string& path, float* xres = nullptr, int* unit = nullptr, int* compression = nullptr);
Image readGif(const std::string& path);
// ImageMagick's decode to raw RGBA (channels 4) of any format it knows.
Image readWithMagick(const std::string& path, const std::string& format);
// One ImageMagick identify property (e.g. "%x", "%[type]").
std::string identify(const std::string& path, const std::string& format);

double psnr(const Image& a, const Image& b);  // over the colour channels

}  // namespace refio
