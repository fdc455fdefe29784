// Documents: a list of picture files made into a PDF document or slideshow.
#pragma once

#include <cstdint>

namespace mrv::exchange {

void documentReset();
int32_t documentAddImage(const char* path);
// 1 when the document was written, 0 otherwise; the list is empty afterwards
// either way.
int32_t documentMake(const char* pdfPath);
int32_t documentMakeSlideshow(const char* pdfPath);

}  // namespace mrv::exchange
