// Documents. The fixed settings: pages at 96 dots per inch, a border of 20
// pixels on every side in light grey (196, 196, 196), and the listed files
// deleted once converted, since hosts list temporary files they wrote for
// the purpose. A slideshow opens full screen and turns a page every four
// seconds with a one-second "cover" transition.
#include "exchange/document.h"

#include "platform/document/pdf_document.h"

namespace mrv::exchange {

namespace {
constexpr int32_t kDocumentDpi = 96;
constexpr int32_t kBorder = 20;
constexpr int32_t kBorderGrey = 196;
constexpr int32_t kSlideTransition = 9;  // cover
constexpr int32_t kSlideTransitionSeconds = 1;
constexpr int32_t kSlideSeconds = 4;
}  // namespace

void documentReset() { platform::pdfReset(); }

int32_t documentAddImage(const char* path) { return platform::pdfAddImage(path) ? 1 : 0; }

int32_t documentMake(const char* pdfPath) {
    platform::pdfSetDpi(kDocumentDpi);
    platform::pdfSetDeleteImagesOnConvert(true);
    platform::pdfSetBorder(kBorder, kBorder, kBorder, kBorder);
    platform::pdfSetBorderColour(kBorderGrey, kBorderGrey, kBorderGrey);
    const bool made = platform::pdfMake(pdfPath);
    platform::pdfReset();
    return made ? 1 : 0;
}

int32_t documentMakeSlideshow(const char* pdfPath) {
    platform::pdfSetSlideshow(kSlideTransition, kSlideTransitionSeconds, kSlideSeconds);
    return documentMake(pdfPath);
}

}  // namespace mrv::exchange
