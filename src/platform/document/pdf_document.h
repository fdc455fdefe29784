// A small PDF document maker on cairo's PDF surface: a list of picture files
// becomes one page each, the picture at its own pixel size shown at a set
// resolution inside a coloured border. JPEG files are embedded as they are
// (never decoded and encoded again); other pictures are read by the engine's
// readers and stored losslessly. A slideshow document also asks the viewer
// to open in full-screen presentation, turning pages after a set time with a
// page transition.
#pragma once

#include <cstdint>

namespace mrv::platform {

// Empties the list of pictures and forgets the slideshow settings.
void pdfReset();
// Adds a picture file to the list (it is read only when the document is made).
// False for a null or empty path.
bool pdfAddImage(const char* path);
int32_t pdfImageCount();

// Settings kept until pdfReset.
void pdfSetDpi(int32_t dpi);                                             // 1..2400; default 96
void pdfSetBorder(int32_t left, int32_t top, int32_t right, int32_t bottom);  // pixels at that resolution
void pdfSetBorderColour(int32_t r, int32_t g, int32_t b);
// Delete each listed file once its page is in a document that was written.
void pdfSetDeleteImagesOnConvert(bool on);
// transition: the page-transition style (0 replace, 1 split, 2 blinds, 3 box,
// 4 wipe, 5 dissolve, 6 glitter, 7 fly, 8 push, 9 cover, 10 uncover, 11 fade;
// others: replace), transitionSeconds its length, pageSeconds how long each
// page shows before the viewer turns it.
void pdfSetSlideshow(int32_t transition, int32_t transitionSeconds, int32_t pageSeconds);

// Makes the document from the listed pictures; pictures that cannot be read
// are left out. False (and no file left behind) when no page could be made or
// the file cannot be written.
bool pdfMake(const char* pdfPath);

}  // namespace mrv::platform
