// The NewRGBA holding buffer: one incoming picture (from a file, the
// clipboard, the screen or a scanner) kept as packed RGBA32 until the host
// copies it out or loads it into a layer. Every producer goes through
// createNewRGBA so that the lifecycle stays in one place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mrv::exchange {

// Largest picture the buffer takes (the readers' limit too).
constexpr int64_t kMaxNewRGBAPixels = 16384ll * 16384ll;

// Releases the previous pixels, stores the new size and allocates
// width * height * 4 bytes, returned for the producer to fill. On a failed
// allocation the pixels stay absent, the new size is kept and LastError reads
// "CreateNewRGBA Excpt"; a size that is not positive or above the limit is
// refused the same way but stores 0 x 0. Returns null on failure.
uint8_t* createNewRGBA(int32_t width, int32_t height);

// The same, then copies width * height * 4 bytes from pixels (packed RGBA32).
bool setNewRGBA(const uint8_t* pixels, int32_t width, int32_t height);

// The pixels (null when absent), their size and byte count (0 when absent).
uint8_t* newRGBAPixels();
int32_t newRGBAWidth();
int32_t newRGBAHeight();
size_t newRGBABytes();

// Releases the pixels; width and height keep their values.
void deleteNewRGBA();

// ---- Copying out (each does nothing while the buffer is absent) ----
void getNewRGBA32(uint8_t* dst);  // width * height * 4 bytes
void getNewRGBA24(uint8_t* dst);  // width * height * 3 bytes, alpha dropped
// Resamples to newWidth x newHeight (area-average decimation when both sides
// shrink, the bilinear resize otherwise) and writes packed RGB24; raises a
// fault for an impossible size or when memory runs out.
void getResizedNewRGBA24(uint8_t* dst, int32_t newWidth, int32_t newHeight);
int32_t isNewRGBA32Transparent();  // 1 when any alpha is below 255
// Loads the buffer into the current layer at (0, 0), clipped, weighted by the
// selection and the paper texture, honouring the alpha lock.
void setInNewRGBA();

}  // namespace mrv::exchange
