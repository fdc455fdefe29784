// Copy and paste of pictures, and screen capture. Copies take the current
// layer (through the RGBA32 source working buffer) or a host buffer, with
// alpha weighted by the selection; pastes go through the NewRGBA buffer into
// the current layer, honouring the selection, the paper texture and the
// layer's alpha lock, optionally scaled and turned.
#pragma once

#include <cstdint>

namespace mrv::exchange {

void toClipboard();
void toClipboardRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void rgba32ToClipboardRect(uint8_t* image, int32_t x, int32_t y, int32_t width, int32_t height);

int32_t fromClipboard();
int32_t fromClipboardInto(int32_t x, int32_t y, int32_t centred);
void fromClipboardIntoEX(int32_t x, int32_t y, float scale, int32_t angle, int32_t centred, int32_t smooth);
void fromClipboardIntoEX2(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t centred, int32_t smooth);

int32_t screenCapture();
int32_t screenCaptureInto();

}  // namespace mrv::exchange
