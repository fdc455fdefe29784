/*
 * morvane: a layered 16-bit painting engine behind a flat C interface.
 *
 * The engine holds exactly one picture (the canvas, each side at most 10000
 * pixels) of up to 64 layers stored as RGBA64 (four 16-bit channels, red,
 * green, blue, alpha, straight alpha), one current tool, one selection mask,
 * an undo history and image-processing working buffers. There are no
 * handles: every call works on that one state. The engine is single-threaded
 * at this interface and not re-entrant. Inside a call, the view, the merges,
 * flattening and the picture's flips and turns share their rows out to
 * worker threads on the other cores the calling thread may use (at most 8
 * threads in all, living for that call only); the result is the same as on
 * one core.
 *
 * Conventions
 *   - Integers are 32-bit; flags count only in their low byte.
 *   - Pixel buffers are the caller's and are only used during the call.
 *   - 8 to 16 bits is v * 256 (255 becomes 65280); 16 to 8 bits is the high byte.
 *   - Names that select behaviour (blend modes, effects, ...) match byte for
 *     byte; an unknown name selects nothing.
 *   - A call that fails inside stores a fixed text such as "CreateImage Excpt"
 *     in the last-error text (MRV_GetLastError) and returns its failure value.
 *     Bad arguments (layer numbers outside 0..63, null pointers, impossible
 *     sizes) get the documented answer or are refused; they never crash.
 *
 * Linux stand-ins (marked "Linux:" below) answer the calls that a desktop
 * system service would answer elsewhere.
 */
#ifndef MORVANE_MORVANE_H
#define MORVANE_MORVANE_H

#include <stdint.h>

#if defined(__GNUC__)
#define MRV_API __attribute__((visibility("default")))
#else
#define MRV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Canvas lifecycle and services ---------------------------------------- */

/* Creates the canvas: width and height outside 0..10000 become 100; brushMaxSize
   (largest brush diameter, cut to 0..10000) sizes every brush buffer; fifth is
   stored and unused. All 64 layers become empty, the mask all 0xFFFF, the undo
   history empty. A canvas that already exists is released first. */
MRV_API void MRV_CreateImage(void* hostWindow, int32_t width, int32_t height, int32_t brushMaxSize, int32_t fifth);
/* Resizes the canvas and brush maximum; keeps layers, replaces every working buffer,
   clears undo, the TextureMap and the PaintLayer, and resets the view. */
MRV_API void MRV_NewSize(void* hostWindow, int32_t width, int32_t height, int32_t brushMaxSize, int32_t fifth);
/* Frees everything the canvas owns, layers included; random arrays stay. */
MRV_API void MRV_DeleteImage(void);
/* Stores the first 511 characters of text as the last-error text (null: ""). */
MRV_API void MRV_SetLastError(const char* text);
/* The last-error text (engine-owned; never cleared by the engine). */
MRV_API const char* MRV_GetLastError(void);
/* A block of size bytes from the C heap; null on failure or a negative size. */
MRV_API void* MRV_Alloc(int32_t size);
/* Frees a block from MRV_Alloc; null is ignored. */
MRV_API void MRV_Free(void* block);
/* Copies count bytes (no overlap); nothing when a pointer is null or count <= 0. */
MRV_API void MRV_Memcpy(void* destination, const void* source, int32_t count);
/* Returns pointer unchanged (lets hosts without pointer arithmetic take an address). */
MRV_API void* BankAdrs(void* pointer);
/* Renames a file: 1 on success, 0 on failure (an existing target name fails). */
MRV_API int32_t MRV_RenameFile(const char* oldPath, const char* newPath);
/* Sets the start directory when shorter than 1024 characters, else ignores it. */
MRV_API void MRV_SetStartDir(const char* path);
/* Stores the engine seed and restarts the engine's random generator with it. */
MRV_API void MRV_SetRandomSeed(int32_t seed);
/* Linux: the fixed system directory "/usr/share" (engine-owned text). */
MRV_API const char* MRV_GetDirInfo(void);
/* 1 once after the display configuration changed, then 0. Linux: nothing watches the
   display on its own; the engine's host integration raises the flag. */
MRV_API int32_t MRV_IsDisplayChanged(void);
/* Linux: 0 (no desktop composition service is asked). */
MRV_API int32_t MRV_IsCompositionEnabled(void);
/* Linux: 0 (the engine owns no windows to redraw). */
MRV_API int32_t MRV_SetWindowRedraw(void* window, int32_t flag);
/* Linux: 0 (the engine owns no windows to redraw). */
MRV_API int32_t MRV_RedrawWindow(void* window);
/* Linux: button face colour, fixed 0x00F0F0F0 (0x00BBGGRR). */
MRV_API int32_t MRV_GetWindowBackgroundColor(void);
/* Linux: button text colour, fixed 0x00000000. */
MRV_API int32_t MRV_GetWindowTextColor(void);
/* Linux: caption height, fixed 23 pixels. */
MRV_API int32_t MRV_GetWindowCaptionSize(void);
/* Linux: small caption height, fixed 23 pixels. */
MRV_API int32_t MRV_GetWindowSmallCaptionSize(void);
/* Linux: fixed dialog frame height, fixed 3 pixels. */
MRV_API int32_t MRV_GetWindowFixedFrameSize(void);
/* Linux: physical memory (MemTotal) in megabytes. */
MRV_API int32_t MRV_GetTotalPhyMemory(void);
/* Linux: available physical memory (MemAvailable) in megabytes. */
MRV_API int32_t MRV_GetAvailPhyMemory(void);
/* Linux: the kernel's commit limit (CommitLimit) in megabytes. */
MRV_API int32_t MRV_GetTotalPgMemory(void);
/* Linux: commit limit less committed memory (Committed_AS) in megabytes. */
MRV_API int32_t MRV_GetAvailPgMemory(void);
/* Linux: the 128 TiB user address space of x86-64 in megabytes. */
MRV_API int32_t MRV_GetTotalVirMemory(void);
/* Linux: the user address space less this process's mapped size, in megabytes. */
MRV_API int32_t MRV_GetAvailVirMemory(void);
/* Undo budget in megabytes (an automatic budget is recomputed first). */
MRV_API int32_t MRV_GetTotalUndoMemory(void);
/* Undo memory in use (back buffers and records) in megabytes. */
MRV_API int32_t MRV_GetCurrentUndoMemory(void);
/* Accepts and ignores its argument. */
MRV_API void MRV_SetGrid(int32_t value);
/* Accepts and ignores its argument. */
MRV_API void MRV_SetGridSpacing(int32_t value);

/* ---- Layer table ----------------------------------------------------------- */

/* Creates (or clears again) layer n (0..63) at width x height (0..10000 each): layer 1
   opaque white, others transparent black. 1 on success, 0 on failure. */
MRV_API int32_t MRV_CreateLayer(int32_t n, int32_t width, int32_t height);
/* Frees layer n's pixels; its options stay. */
MRV_API void MRV_DeleteLayer(int32_t n);
/* Makes layer n current (when it holds pixels) and refreshes the undo back buffer. */
MRV_API void MRV_SetLayer(int32_t n);
/* The current layer number. */
MRV_API int32_t MRV_GetLayerNum(void);
/* How many of the slots 0..63 hold pixels. */
MRV_API int32_t MRV_GetLayerCount(void);
/* Sets visibility, alpha lock, opacity (percent * 256 / 100, not clamped) and blend
   mode by exact name ("Normal", "Multiply", ... "Luminance Alpha Invert"; others: 0). */
MRV_API void MRV_SetLayerOptions(int32_t n, int32_t visible, int32_t alphaLocked, int32_t opacityPercent, const char* modeName);
/* Exchanges the complete records of slots a and b. */
MRV_API void MRV_SwapLayers(int32_t a, int32_t b);
/* Builds the TextureMap (canvas-sized bytes 4..250) from layer n; null on failure. */
MRV_API uint8_t* MRV_CreateTexture(int32_t n);
/* Frees the TextureMap. */
MRV_API void MRV_DeleteTexture(void);
/* Creates the canvas-sized PaintLayer if needed and sets its opacity and blend mode. */
MRV_API void MRV_CreatePaintLayer(int32_t opacityPercent, const char* modeName);
/* Clears the PaintLayer to transparent black and empties its touched rectangle. */
MRV_API void MRV_ClearPaintLayer(void);
/* The older clear: all 0xFF, then transparent black inside the touched rectangle. */
MRV_API void MRV_ClearPaintLayer_old(void);
/* Frees the PaintLayer pixels. */
MRV_API void MRV_DeletePaintLayer(void);
/* Sets the compositing opacity of alpha layers: percent * 0.01 * 65535, kept in 0..65535. */
MRV_API void MRV_SetAlphaLayerOpacity(int32_t opacityPercent);

/* ---- Pixel transfer -------------------------------------------------------- */

/* Formats: RGBA64 = four uint16 (red, green, blue, alpha, straight alpha); RGBA32 =
   four bytes in the same order; RGB24 = three bytes. Strides are row lengths in
   bytes unless named "pixels". Functions without a size work on canvasWidth x
   canvasHeight (a layer of another size only on the part of it inside the canvas).
   Weighted loads scale what they write by the selection mask (while enabled) and
   the paper texture (while a Texturize3 layer casts one). */

/* Places a w x h RGBA32 block at (x, y) (negative offsets skip source pixels) in
   layer n, clipped to the layer; weighted when useSelection is set. */
MRV_API void MRV_LoadRGBA32Layer(const uint8_t* data, int32_t stride, int32_t n, int32_t x, int32_t y, int32_t w, int32_t h, int32_t useSelection);
/* Loads a layer-sized RGBA32 picture into the current layer at (0, 0). */
MRV_API void MRV_LoadRGBA32(const uint8_t* data, int32_t stride, int32_t useSelection);
/* MRV_LoadRGBA32Layer with useSelection = 1. */
MRV_API void MRV_LoadRGBA32Into(const uint8_t* data, int32_t stride, int32_t n, int32_t x, int32_t y, int32_t w, int32_t h);
/* Inflates a blob from MRV_GetRGBA32LayerCompressed into layer n (unweighted). 1 when
   loaded; 0 when layer n is empty, or when the blob is null, truncated, corrupt or of
   the wrong size (then the layer is unchanged and LastError is set). */
MRV_API int32_t MRV_LoadRGBA32LayerCompressed(const uint8_t* blob, int32_t ignored, int32_t length, int32_t n);
/* The older loader: if adjust, weights data's alpha by the selection and texture (in
   place, over w x h); clears the selection on the current layer to transparent; then
   blends the canvas-sized data over layer n (Normal, full opacity, its alpha lock). */
MRV_API void MRV_LoadRGBA32Layer_BAD(uint8_t* data, int32_t ignored, int32_t n, int32_t w, int32_t h, int32_t adjust);
/* Loads canvas-sized RGB24 into the current layer's colour; alpha untouched. */
MRV_API void MRV_LoadRGB24(const uint8_t* data, int32_t stride, int32_t useSelection);
/* Loads the first byte of each RGB24 pixel into the current layer's alpha where that
   alpha is not 0. */
MRV_API void MRV_LoadRGB24ToAlpha(const uint8_t* data, int32_t stride, int32_t useSelection);
/* Loads blue-green-red bytes into the current layer from (0, 0), alpha 65535;
   min(w, canvasWidth) x min(h, canvasHeight) pixels. */
MRV_API void MRV_Load(const uint8_t* data, int32_t stride, int32_t w, int32_t h);
/* Copies canvas-sized RGBA64 into layer n verbatim; 1, or 0 if layer n is empty. */
MRV_API int32_t MRV_SetRGBA64Layer(const uint16_t* data, int32_t stride, int32_t n);
/* Copies canvasWidth x canvasHeight x 8 packed bytes into layer n (no more than it holds). */
MRV_API void MRV_SetLayerData(const uint16_t* data, int32_t n);
/* Copies layer from's pixels over layer to's (both must hold pixels; the common area). */
MRV_API void MRV_CopyLayerData(int32_t from, int32_t to);

/* Writes layer n as canvas-sized RGBA32; 1, or 0 if layer n is empty. */
MRV_API int32_t MRV_GetRGBA32Layer(uint8_t* data, int32_t stride, int32_t n);
/* Writes the current layer as canvas-sized RGBA32; 1, or 0 without one. */
MRV_API int32_t MRV_GetRGBA32(uint8_t* data, int32_t stride);
/* Writes layer n as canvas-sized RGB24 (alpha dropped). */
MRV_API void MRV_GetRGB24Layer(uint8_t* data, int32_t stride, int32_t n);
/* Writes the current layer as canvas-sized RGB24. */
MRV_API void MRV_GetRGB24(uint8_t* data, int32_t stride);
/* Writes the current layer's alpha (high byte) into all three bytes of RGB24. */
MRV_API void MRV_GetRGB24FromAlpha(uint8_t* data, int32_t stride);
/* Copies layer n verbatim into a canvas-sized RGBA64 buffer. */
MRV_API void MRV_GetRGBA64Layer(uint16_t* data, int32_t stride, int32_t n);
/* Copies the w x h rectangle at (x, y) of layer n into the buffer from its first pixel;
   parts outside the layer are skipped (their host pixels stay untouched). */
MRV_API void MRV_GetRGBA64LayerRect(uint16_t* data, int32_t stride, int32_t n, int32_t x, int32_t y, int32_t w, int32_t h);
/* Copies canvasWidth x canvasHeight x 8 packed bytes out of layer n (no more than it holds). */
MRV_API void MRV_GetLayerData(uint16_t* data, int32_t n);
/* Deflates layer n as canvas-sized RGBA32 (plain zlib stream, no header of ours) into
   output of capacity bytes at zlib level (-1 default, 0..9; others default). Returns
   the compressed length; 0 if the layer is empty or the output is too small. */
MRV_API int32_t MRV_GetRGBA32LayerCompressed(uint8_t* output, int32_t ignored, int32_t capacity, int32_t n, int32_t level);
/* Inclusive bounding box of layer n's pixels with alpha != 0; (canvasWidth,
   canvasHeight, 0, 0) when none; nothing written if layer n is empty. */
MRV_API void MRV_FindDataExtentsLayer(int32_t n, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);

/* Converts w x h RGBA64 to RGBA32 from the first pixel of both buffers (x, y unused). */
MRV_API void MRV_GetRGBA32FromRGBA64Rect(uint8_t* dst, int32_t dstStride, const uint16_t* src, int32_t srcStride, int32_t x, int32_t y, int32_t w, int32_t h);
/* Converts w x h RGBA64 to RGB24 from the first pixel of both buffers (x, y unused). */
MRV_API void MRV_GetRGB24FromRGBA64Rect(uint8_t* dst, int32_t dstStride, const uint16_t* src, int32_t srcStride, int32_t x, int32_t y, int32_t w, int32_t h);
/* Converts w x h RGBA64 to RGBA32; nothing if a pointer is null. */
MRV_API void MRV_GetRGBA32FromRGBA64(uint8_t* dst, int32_t dstStride, int32_t w, int32_t h, const uint16_t* src, int32_t srcStride);
/* Converts canvas-sized RGBA64 to RGB24; nothing if a pointer is null. */
MRV_API void MRV_GetRGB24FromRGBA64(uint8_t* dst, int32_t dstStride, const uint16_t* src, int32_t srcStride);
/* Converts the w x h rectangle at (x, y) of src (row length in pixels) to packed RGBA32;
   a rectangle starting at a negative position or wider than a row is refused. */
MRV_API void MRV_RGBA64RectToRGBA32(const uint16_t* src, int32_t x, int32_t y, int32_t w, int32_t h, int32_t srcStridePixels, int32_t ignored, uint8_t* dst);
/* The same to packed RGB24. */
MRV_API void MRV_RGBA64RectToRGBA24(const uint16_t* src, int32_t x, int32_t y, int32_t w, int32_t h, int32_t srcStridePixels, int32_t ignored, uint8_t* dst);
/* Writes the high bytes of 16-bit r, g, b at (x, y) of an RGB24 buffer inside the canvas. */
MRV_API void MRV_SetPixelRGB24(uint8_t* buffer, int32_t stride, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b);

/* Fills the current layer with (r, g, b, a) bytes widened by 256. */
MRV_API void MRV_Clear(int32_t r, int32_t g, int32_t b, int32_t a);
/* Fills the current layer within the selection (partly selected pixels blend and
   become opaque). */
MRV_API void MRV_ClearMasked(int32_t r, int32_t g, int32_t b, int32_t a);
/* MRV_Clear without the mask; with it, a weighted load of the colour. 1, or 0 without
   a current layer or when the temporary cannot be allocated. */
MRV_API int32_t MRV_ClearMaskedAlpha(int32_t r, int32_t g, int32_t b, int32_t a);
/* Fills a canvas-sized RGBA64 buffer with 16-bit values. */
MRV_API void MRV_ClearRGBA64(uint16_t* buffer, int32_t stride, int32_t r, int32_t g, int32_t b, int32_t a);
/* Fills a canvas-sized RGBA32 buffer. */
MRV_API void MRV_ClearRGBA32(uint8_t* buffer, int32_t stride, int32_t r, int32_t g, int32_t b, int32_t a);
/* Fills a packed w x h RGBA32 buffer. */
MRV_API void MRV_ClearRGBA32Buf(uint8_t* buffer, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b, int32_t a);

/* alpha = 65535 - alpha over layer n. */
MRV_API void MRV_InvertAlpha(int32_t n);
/* alpha = 255 - alpha over a canvas-sized packed RGBA32 buffer. */
MRV_API void MRV_InvertAlpha_RGBA32(uint8_t* buffer);
/* Sets every alpha of layer n to value (low 16 bits). */
MRV_API void MRV_SetLayerAlpha(int32_t n, int32_t value);
/* Bakes layer n's opacity into its alpha ((opacity * alpha) >> 8, at most 65535) and
   sets the opacity to 256. */
MRV_API void MRV_NormalizeLayerAlpha(int32_t n);
/* Softens the PaintLayer's alpha (alpha bytes >= 240 become fully opaque). */
MRV_API void MRV_BlurPaintLayerAlpha(void);
/* Pixels of the current layer with alpha < 256 become (r*257, g*257, b*257, 0). */
MRV_API void MRV_SetColorAlpha(int32_t r, int32_t g, int32_t b);
/* In a packed w x h RGBA32 buffer, pixels with alpha 0 get colour (r, g, b). */
MRV_API void MRV_SetColorAlphaRGBABuf(uint8_t* buffer, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b);
/* Every pixel of a packed w x h RGBA32 buffer gets colour (r, g, b); alpha kept. */
MRV_API void MRV_SetColorRGBABuf(uint8_t* buffer, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b);
/* In a canvas-sized packed RGBA32 buffer, pixels of colour (r, g, b) get alpha 0. */
MRV_API void MRV_SetAlphaFromRGBAImageColor(uint8_t* buffer, int32_t r, int32_t g, int32_t b);

/* The 16-bit red of the current layer at (x, y); 0 outside or without a current layer. */
MRV_API int32_t MRV_GetRed64(int32_t x, int32_t y);
/* The 16-bit green, as MRV_GetRed64. */
MRV_API int32_t MRV_GetGreen64(int32_t x, int32_t y);
/* The 16-bit blue, as MRV_GetRed64. */
MRV_API int32_t MRV_GetBlue64(int32_t x, int32_t y);
/* The 16-bit alpha, as MRV_GetRed64. */
MRV_API int32_t MRV_GetAlpha64(int32_t x, int32_t y);
/* MRV_GetMask64 (the protection level at a pixel) is declared with the selection mask. */
/* Copies the whole mask plane (canvasWidth x canvasHeight uint16) out. */
MRV_API void MRV_GetMaskData16(uint16_t* buffer);
/* Copies the whole mask plane in. */
MRV_API void MRV_SetMaskData16(const uint16_t* buffer);
/* (R8 << 24) | (G8 << 16) | (B8 << 8) | A8 of a canvas-sized RGBA64 buffer, x and y
   clamped into the canvas; 0 for a null buffer. */
MRV_API uint32_t MRV_GetRGBAAt(int32_t x, int32_t y, const uint16_t* buffer);
/* MRV_GetRGBAAt on the current layer (0 without one). */
MRV_API uint32_t MRV_GetRGBAAtSurface(int32_t x, int32_t y);
/* MRV_GetRGBAAt on the undo back buffer (the current layer before the stroke in progress). */
MRV_API uint32_t MRV_GetRGBAAtUnderLayer(int32_t x, int32_t y);
/* MRV_GetRGBAAt on layer n (0 if empty). */
MRV_API uint32_t MRV_GetRGBAAtLayer(int32_t x, int32_t y, int32_t n);
/* MRV_GetRGBAAt on the tracing layer 0 (0 if empty). */
MRV_API uint32_t MRV_GetRGBAAtTrace(int32_t x, int32_t y);
/* (A8 << 24) | (R8 << 16) | (G8 << 8) | B8 of a canvas-sized RGBA64 buffer; 0xFFFFFF
   outside the canvas; 0 for a null buffer. */
MRV_API uint32_t MRV_GetColorAt(int32_t x, int32_t y, const uint16_t* buffer);
/* MRV_GetColorAt on the current layer (0 without one). */
MRV_API uint32_t MRV_GetColorAtSurface(int32_t x, int32_t y);
/* MRV_GetColorAt on the undo back buffer. */
MRV_API uint32_t MRV_GetColorAtUnderLayer(int32_t x, int32_t y);
/* MRV_GetColorAt on layer n (0 if empty). */
MRV_API uint32_t MRV_GetColorAtLayer(int32_t x, int32_t y, int32_t n);
/* MRV_GetColorAt on the tracing layer 0 (0 if empty). */
MRV_API uint32_t MRV_GetColorAtTrace(int32_t x, int32_t y);
/* MRV_GetColorAt on the undo back buffer while the history holds a record at its
   current position; 0 otherwise. */
MRV_API uint32_t MRV_GetColorAtHistory(int32_t x, int32_t y);

/* ---- Run-length codecs ----------------------------------------------------- */

/* Layer lines are 5-byte runs (count 1..255, red, green, blue, alpha high bytes); mask
   lines are 2-byte runs (count, high byte). Decoding widens each byte by 256. Output
   buffers hold 5 x n (layer) or 2 x n (mask) bytes. */

/* Encodes n RGBA64 pixels; returns the bytes written, 0 if a pointer is null or n < 1. */
MRV_API int32_t MRV_RLECompressRGBA64ToRGBA32(const uint16_t* pixels, uint8_t* out, int32_t n);
/* Decodes runs into exactly n RGBA64 pixels (never more); nothing if a pointer is null. */
MRV_API void MRV_RLEUncompressRGBA32ToRGBA64(const uint8_t* in, uint16_t* pixels, int32_t n);
/* Encodes n 16-bit values; returns the bytes written, 0 if a pointer is null or n < 1. */
MRV_API int32_t MRV_RLECompressG16ToG8(const uint16_t* values, uint8_t* out, int32_t n);
/* Decodes runs into exactly n 16-bit values; nothing if a pointer is null. */
MRV_API void MRV_RLEUncompressG8ToG16(const uint8_t* in, uint16_t* values, int32_t n);
/* Encodes row y of layer n (canvasWidth pixels); bytes written, 0 if empty or out of range. */
MRV_API int32_t MRV_GetRGBA32LayerLineRLE(uint8_t* out, int32_t n, int32_t y);
/* Decodes canvasWidth pixels into row y of layer n (nothing if empty or out of range). */
MRV_API void MRV_PutRGBA32LayerLineRLE(const uint8_t* in, int32_t n, int32_t y);
/* Encodes row y of the mask plane; bytes written, 0 without a mask plane. */
MRV_API int32_t MRV_GetMaskLineRLE(uint8_t* out, int32_t y);
/* Decodes canvasWidth values into row y of the mask plane. */
MRV_API void MRV_PutMaskLineRLE(const uint8_t* in, int32_t y);

/* ---- Merges and compositing ------------------------------------------------ */

/* Blends all of layer a into layer b with a's blend mode, opacity and layer mask (the
   visible Layer Mask layer right above a). Nothing happens for a number outside 0..63
   or an empty layer; layers of different sizes merge over the area they share. */
MRV_API void MRV_MergeLayer(int32_t a, int32_t b);
/* Blends the w x h rectangle at (x, y) of layer a (mode, opacity, layer mask) into a
   packed w x h RGBA64 buffer; only the part inside layer a is read. */
MRV_API void MRV_MergeLayerIntoRect(int32_t a, uint16_t* buffer, int32_t x, int32_t y, int32_t w, int32_t h);
/* MRV_MergeLayerIntoRect over the whole canvas (buffer of canvas size). */
MRV_API void MRV_MergeLayerInto(int32_t a, uint16_t* buffer);
/* Blends the PaintLayer's touched rectangle into layer n with the PaintLayer's mode and
   opacity, then clears the PaintLayer. Without a PaintLayer, or when layer n is not a
   layer holding pixels, nothing happens and the stroke is kept. */
MRV_API void MRV_MergePaintLayer(int32_t n);
/* Scales the alpha of a packed w x h RGBA32 buffer covering the canvas from (0, 0) by the
   selection weight (MaskPlane while enabled, paper TextureMap when present). */
MRV_API void MRV_AdjustRGBA32ByMaskAndTexture(uint8_t* data, int32_t w, int32_t h);
/* The same for a packed w x h buffer covering the canvas rectangle at (x, y); pixels
   outside the canvas are left alone. 0 when there is neither mask nor texture, else 1. */
MRV_API int32_t MRV_AdjustRGBA32RectByMaskAndTexture(uint8_t* data, int32_t x, int32_t y, int32_t w, int32_t h);
/* Premultiplies a packed RGBA32 buffer: pixels with 0 < a < 255 get c = trunc(a / 255 * (c + 1)). */
MRV_API void MRV_AdjustRGBA32PreFilter(uint8_t* data, int32_t w, int32_t h);
/* Un-premultiplies it: pixels with 0 < a < 255 get c = min(255, c * 255 / a). */
MRV_API void MRV_AdjustRGBA32PostFilter(uint8_t* data, int32_t w, int32_t h);
/* When flag is not 0: un-premultiplies a canvas-sized RGBA32 buffer, opaque pixels included. */
MRV_API void MRV_AdjustRGBA32ForAlphaComp(int32_t flag, uint8_t* data);
/* Premultiplies a packed RGBA64 buffer: pixels with a != 0 get c = c * a / 65535. */
MRV_API void MRV_AdjustRGBA64PreFilter(uint16_t* data, int32_t w, int32_t h);
/* Un-premultiplies it: pixels with a != 0 get c = min(65535, c * 65535 / a). */
MRV_API void MRV_AdjustRGBA64PostFilter(uint16_t* data, int32_t w, int32_t h);

/* ---- View rendering and flatten -------------------------------------------- */

/* Renders the canvas rectangle (x0, y0, w, h) with every visible layer, the stroke in
   progress, tracing, checkerboard and selection overlay into a 24-bit blue-green-red
   buffer (rows stride bytes apart), at the view's zoom or scale, cut to the view size.
   Draws nothing without a current layer, for a rectangle off the canvas, a view size of
   0, or a zoom/scale pair with no usable mapping (magnifying with zoom < 1, reducing with
   a scale that is not a positive finite number). */
MRV_API void MRV_Render(uint8_t* buffer, int32_t stride, int32_t x0, int32_t y0, int32_t w, int32_t h);
/* Stores the integer magnification and the fractional reduction (canvas pixels per shown
   pixel): equal values mean 1:1, zoom > scale magnifies, zoom < scale reduces. */
MRV_API void MRV_SetScale(int32_t zoom, float scale);
/* Stores the view offset (kept for the host; rendering does not read it). */
MRV_API void MRV_SetOffset(int32_t x, int32_t y);
/* Stores the largest number of displayed columns and rows. */
MRV_API void MRV_SetViewSize(int32_t w, int32_t h);
/* Non-zero low byte: the tracing layer (layer 0) is averaged into the view. */
MRV_API void MRV_SetTracingMode(int32_t flag);
/* Flattens the visible layers of the canvas rectangle (x, y, w, h) into a packed w x h
   RGBA64 buffer: layer 1 copied when its visible flag is exactly 1, layers 2..63 blended
   with their mode, opacity and mask. No PaintLayer, tracing, checkerboard or overlay. */
MRV_API void MRV_MergeRect(uint16_t* buffer, int32_t x, int32_t y, int32_t w, int32_t h);
/* MRV_MergeRect of the whole canvas. */
MRV_API void MRV_Merge(uint16_t* buffer);
/* The flattened colour at (x, y) as (A8 << 24) | (R8 << 16) | (G8 << 8) | B8; 0xFFFFFF
   outside the canvas; 0 on failure. */
MRV_API uint32_t MRV_GetColorAtMerged(int32_t x, int32_t y);

/* ---- Brush tool and grit textures ------------------------------------------ */

/* The tool record of MRV_SetTool, passed by value: sixteen fields in this order.
   Fields marked "low byte" count only their low 8 bits. A path of 0 or 1
   characters (or null) means none. 80 bytes on x86-64. */
typedef struct MRV_ToolRecord {
    float shapeStrength;          /* factor on every brush shape value; 1.0 keeps the shape */
    int32_t gritCellSize;         /* edge of a grit cell in pixels; 0 = no grit */
    int32_t gritCellThreshold;    /* a cell is kept when its random byte (0..254) is below this */
    int32_t gritPixelThreshold;   /* a pixel of a kept cell is set when its byte is below this */
    int32_t shapeSoftness;        /* low byte: width of the round shape's soft rim, 0..255 */
    int32_t colorVary;            /* as MRV_SetColorVary */
    int32_t gritInterval;         /* MRV_DecDrawingLength calls one grit texture stays in use */
    int32_t blendStrength;        /* as MRV_SetBlendStrength */
    int32_t primaryColorStrength; /* as MRV_SetBlendPrimaryColorStrength */
    int32_t blendRemix;           /* low byte: as MRV_SetBlendRemix */
    int32_t reserved10;           /* low byte: stored, no effect */
    int32_t shapeHollow;          /* low byte: non-zero inverts the rim ramp of the round shape */
    int32_t reserved12;           /* low byte: stored, no effect */
    const char* paperPath;        /* image file or effect script cut into the grit textures */
    const char* shapePath;        /* image file or effect script for the brush shape */
    int32_t shapeAngle;           /* rotation of the shape picture in whole degrees */
} MRV_ToolRecord;

/* Brush colour = (low byte of r, g, b) * 256, alpha 65535. */
MRV_API void MRV_SetColor(int32_t r, int32_t g, int32_t b);
/* Brush colour = low 16 bits of r, g, b, alpha 65535. */
MRV_API void MRV_SetColor16(int32_t r, int32_t g, int32_t b);
/* Colour bank k (0..3) = (low byte of rk, gk, bk) * 256, alpha 65535. */
MRV_API void MRV_SetColorBanks(int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1, int32_t b1, int32_t r2,
                               int32_t g2, int32_t b2, int32_t r3, int32_t g3, int32_t b3);
/* Blur applied to a picture shape at its next build (> 0 blurs). */
MRV_API void MRV_SetShapeBlur(int32_t n);
/* Weight 0..256 of picked-up colour; 0 = no pick-up (the inverse is kept then). */
MRV_API void MRV_SetBlendStrength(int32_t n);
/* Weight 0..256 of the brush colour mixed into picked-up colour (inverse kept at 0). */
MRV_API void MRV_SetBlendPrimaryColorStrength(int32_t n);
/* Low byte non-zero: painted pixels are written back into the blend buffer. */
MRV_API void MRV_SetBlendRemix(int32_t flag);
/* Grit bytes up to n - 1 take paint (256: every byte; 0: none while grit is on). */
MRV_API void MRV_SetDensity(int32_t n);
/* Brush opacity in percent; the dab weight is percent * 1.28, truncated. */
MRV_API void MRV_SetAlpha(int32_t percent);
/* Range of the per-dab colour variation (0 = off). */
MRV_API void MRV_SetColorVary(int32_t n);
/* Non-zero: dabs leave the layer's alpha channel alone. */
MRV_API void MRV_SetAlphaLocked(int32_t n);
/* Non-zero: dabs leave the layer's colour channels alone. */
MRV_API void MRV_SetColorLocked(int32_t n);
/* Non-zero: dabs change alpha only where the layer is already more than faintly opaque. */
MRV_API void MRV_SetBlobLocked(int32_t n);
/* Greater than 0: dabs write this fixed alpha. */
MRV_API void MRV_SetAlphaLevel(int32_t n);
/* Non-zero: the alpha of picked-up colour scales the coverage. */
MRV_API void MRV_SetImageBrushMode(int32_t n);
/* Non-zero: every painted pixel gets full coverage. */
MRV_API void MRV_SetSolidBrushMode(int32_t n);
/* mode 1 samples the shape rotated by degrees (pi taken as 3.14159); other modes do not rotate. */
MRV_API void MRV_SetRotateBrushMode(int32_t mode, int32_t degrees);
/* Mix mode of the dab and its weight 0..256 against the brush colour. */
MRV_API void MRV_SetMixMode(int32_t mode, int32_t amount);
/* Lowers the grit countdown by one; below 1 the next dab takes another grit texture. */
MRV_API void MRV_DecDrawingLength(void);
/* The next dab ignores the picked-up colour. */
MRV_API void MRV_TempDisableBlend(void);
/* Dabs paint into the selection mask until the next MRV_SetTool. */
MRV_API void MRV_SetMaskMakerOn(void);
/* The next dab erases. */
MRV_API void MRV_SetEraseModeOn(void);
/* Brush and dab edge = n with an unscaled dab. n is clamped to 1..min(brushMaxSize, 1000)
   (1..1000 before a canvas exists); the shape is not rebuilt. */
MRV_API void MRV_SetSize(int32_t n);
/* Dab edge n (kept within 1..brushSize and 999) sampling the brushSize shape evenly. */
MRV_API void MRV_SetScaleSize(int32_t n);
/* Range of the per-pixel colour variation (0 = off); n > 0 (re)makes its random bytes. */
MRV_API void MRV_SetPixColorVary(int32_t n);
/* Range of the per-pixel lightness variation (0 = off); n > 0 (re)makes its random bytes. */
MRV_API void MRV_SetPixLumVary(int32_t n);
/* Sets the whole tool: reseeds the random generator, rebuilds the grit textures (random
   cells and/or a paper picture), sets the mix mode to 32 and builds the brush shape.
   Failure text "SetTool Excpt" (e.g. grit asked for before a canvas exists). */
MRV_API void MRV_SetTool(MRV_ToolRecord record);


/* ---- Brush shapes ---------------------------------------------------------- */

/* Rebuilds the brush shape at the current size from an effect script or image file
   (rotated by angle degrees, resampled, grey * 256 * shapeStrength, saturated to 16 bits),
   or the round shape when path has 0 or 1 characters or cannot be used. The picture is
   cached per path and angle. Failure text "SetBrushShape Excpt" (no canvas). */
MRV_API void MRV_SetBrushShape(const char* path, int32_t angle);
/* The older builder: image files only, no shape blur; otherwise as MRV_SetBrushShape. */
MRV_API void MRV_SetBrushShape_ORIGINAL(const char* path, int32_t angle);
/* Turns layer n into a blob in place: mode 1 pulls colours half-way toward middle grey,
   other modes make them middle grey; alpha above 8191 becomes lightness * 0.843 + 10239.
   Nothing for a layer number outside 0..63 or an empty slot. */
MRV_API void MRV_CreateBlobFromImage(int32_t n, int32_t mode);


/* ---- Dabs ------------------------------------------------------------------ */

/* Paints one dab of the current tool centred at (x, y) into the PaintLayer when it holds
   pixels, else into the current layer, and widens the undo rectangle (and the PaintLayer's
   touched rectangle). r, g, b are 16-bit values of which only the high byte counts; they
   become the brush colour. Mix modes: 32 "Normal"; 33 and below 32 "Multiply"; 34..48 the
   layer modes "Screen".."Subtract"; 249..262 bank and level modes; 295 posterize; 340 grey
   alpha; every other value paints as 32. With the mask maker on, paints the mask instead.
   Refuses (paints nothing, last error "DrawDabGrit Excpt") a brush size outside
   1..brushMaxSize or a dab size outside 1..min(brush size, 1000); with no PaintLayer and no
   current layer it paints nothing. The one-dab flags (erase, mask maker, blend off) clear. */
MRV_API void MRV_DrawDabGrit(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b);
/* Paints one dab centred at (x, y) into the selection mask with the lightness of the brush
   colour (dark colours select fully); refuses bad brush sizes as MRV_DrawDabGrit does
   ("DrawDabGritMask Excpt"). Keeps the mask maker and erase flags on. */
MRV_API void MRV_DrawDabGritMask(int32_t x, int32_t y);

/* ---- Blend buffer ---------------------------------------------------------- */

/* The blend buffer holds the colour a brush has picked up: brushMaxSize x brushMaxSize
   RGBA64 pixels aligned with the brush (buffer pixel (row, column) feeds the dab pixel
   that samples brush shape (row, column)); only the top-left brushSize square is used.
   Operations with a position (x, y) work on the brushSize square centred there
   (left = x - brushSize / 2), clipped to the canvas. Colour channels written by pick-up
   and tint stop at 65280 (0xFF00); alpha does not. Copy, mix, tint and mask-copy do
   nothing while the blend strength is 0 (MRV_SetBlendStrength), and every operation
   does nothing without a canvas. A brushSize above brushMaxSize is cut to it. Weights
   are 0..256; values outside are taken as the nearer end, except that the alpha the
   copy writes where the source is transparent or off the canvas uses the weight's low
   byte. Sources are canvas-sized RGBA64: a layer or a buffer of another size is ignored
   (source pointers of the Do* calls are trusted to be canvas-sized; null is ignored). */

/* Loads the footprint from source: colour min(65280, ((S * (256 - w) + brush * w) >> 8) + 1),
   alpha (Sa * (256 - w) + brushAlpha * w) >> 8; a transparent source pixel gives the brush
   colour with alpha (w & 0xFF) * 256 (flag: ((256 - w) & 0xFF) * 256). A clipped footprint
   first fills the whole square with the brush colour at that alpha (flag: alpha 65535
   only). With the selection enabled the source alpha is weighted by the mask. */
MRV_API void MRV_DoCopyBlendBuffer(int32_t x, int32_t y, const uint16_t* source, int32_t weight, int32_t flag);
/* MRV_DoCopyBlendBuffer from the current layer. */
MRV_API void MRV_CopyBlendBufferSurface(int32_t x, int32_t y, int32_t weight, int32_t flag);
/* MRV_DoCopyBlendBuffer from layer n (0..63, holding pixels), flag 0. */
MRV_API void MRV_CopyBlendBufferLayer(int32_t n, int32_t x, int32_t y, int32_t weight);
/* MRV_DoCopyBlendBuffer from the undo back buffer (the layer before the stroke), flag 0. */
MRV_API void MRV_CopyBlendBufferHistory(int32_t x, int32_t y, int32_t weight);
/* The same as MRV_CopyBlendBufferHistory. */
MRV_API void MRV_CopyBlendBufferUnderLayer(int32_t x, int32_t y, int32_t weight);
/* MRV_DoCopyBlendBuffer from the tracing layer (layer 0), flag 0; nothing when it is empty. */
MRV_API void MRV_CopyBlendBufferTrace(int32_t x, int32_t y, int32_t weight);
/* Mixes source into the footprint under the tool's mix mode with the source's share
   L = min(w * 256, 65535): a transparent source fades the buffer's alpha, an empty buffer
   pixel takes the source, otherwise colour min(65280, ((F * (65536 - L) >> 8) +
   (S * L >> 8)) >> 8) + 1) with F the mode colour of buffer over source. */
MRV_API void MRV_DoMixBlendBuffer(int32_t x, int32_t y, const uint16_t* source, int32_t weight);
/* MRV_DoMixBlendBuffer from the current layer. */
MRV_API void MRV_MixBlendBufferSurface(int32_t x, int32_t y, int32_t weight);
/* MRV_DoMixBlendBuffer from layer n. */
MRV_API void MRV_MixBlendBufferLayer(int32_t n, int32_t x, int32_t y, int32_t weight);
/* MRV_DoMixBlendBuffer from the undo back buffer. */
MRV_API void MRV_MixBlendBufferHistory(int32_t x, int32_t y, int32_t weight);
/* The same as MRV_MixBlendBufferHistory. */
MRV_API void MRV_MixBlendBufferUnderLayer(int32_t x, int32_t y, int32_t weight);
/* MRV_DoMixBlendBuffer from the tracing layer; nothing when it is empty. */
MRV_API void MRV_MixBlendBufferTrace(int32_t x, int32_t y, int32_t weight);
/* Tints the footprint towards the 8-bit colour (low bytes of r, g, b, times 256) with
   share L = min(w * 256, 65535); transparent buffer pixels take the colour; alpha stays. */
MRV_API void MRV_DoColorBlendBuffer(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t ignored, int32_t weight);
/* Loads the footprint of the selection mask into the buffer as one 16-bit value per pixel
   (row * 4 * brushMaxSize + column): min(65280, ((m * (256 - w) + M0 * w) >> 8) + 1), M0
   the mask value of the brush colour's grey; a clipped footprint is first filled with M0. */
MRV_API void MRV_DoCopyBlendBufferMask(int32_t x, int32_t y, int32_t weight);
/* Zeroes the first 2 * brushMaxSize^2 bytes of the buffer (the mask layout's extent). */
MRV_API void MRV_ClearBlendBuffer(void);
/* Sets the first 2 * brushMaxSize^2 bytes to the low byte of low; the others are ignored. */
MRV_API void MRV_FillBlendBuffer(int32_t ignored1, int32_t ignored2, int32_t high, int32_t low);
/* Filters the brushSize square's colour (alpha untouched), e = trunc(level * 655.35):
   289 grey (R + G + B) / 3; 290 invert; 291 channels below e become 0; 292 channels
   above e become 65280; other kinds change nothing. */
MRV_API void MRV_FilterBlendBuffer(int32_t kind, int32_t levelPercent);

/* ---- Image brushes --------------------------------------------------------- */

/* The image brush is a picture kept as RGBA64 (8-bit pictures widened by 256), at most
   brushMaxSize on each side; it survives tool and canvas changes. Pictures that do not
   fit, and files that cannot be read, leave everything as it was. Mixes work on the
   top-left brushSize square of the blend buffer (cut to brushMaxSize), with
   d = trunc(percent * 2.559) limited to 0..255. */

/* Loads the picture in the file as the image brush. */
MRV_API void MRV_LoadImageBrush(const char* path);
/* Loads a packed RGBA32 picture as the image brush (null or empty pictures are ignored). */
MRV_API void MRV_LoadImageBrushFromRGBA32(const uint8_t* pixels, int32_t width, int32_t height);
/* Loads a strip of H x H cells side by side (H at most brushMaxSize, at least one cell);
   the image brush becomes a transparent H x H square until a cell is picked. */
MRV_API void MRV_LoadImageBrushArray(const char* path);
/* Copies cell trunc(cells * position) of the strip into the image brush; positions
   outside 0 <= position < 1 pick the first or last cell. */
MRV_API void MRV_CopyFromImageBrushArray(float position);
/* Writes the image brush as an RGBA PNG at 2834 pixels per metre (high bytes). */
MRV_API void MRV_SaveImageBrush(const char* path);
/* Image brush = brushSize x brushSize of (r, g, b) * 257, alpha 65535. */
MRV_API void MRV_FillImageBrush(int32_t r, int32_t g, int32_t b);
/* Sets every pixel's colour to (r, g, b) * 257, keeping alpha (a brushSize square of
   65535 is made first when there is no brush). */
MRV_API void MRV_ColorImageBrush(int32_t r, int32_t g, int32_t b);
/* Image brush = the blend buffer's brushSize square, all four channels. */
MRV_API void MRV_CopyToImageBrush(void);
/* Resamples the image brush to brushSize x brushSize (area average when narrower,
   bilinear when wider, rows copied when the width already matches). */
MRV_API void MRV_SizeImageBrush(void);
/* Sizes the brush, then mixes it into the blend buffer: d = 0 copies, otherwise each
   channel = (d * buffer + (255 - d) * brush) >> 8. */
MRV_API void MRV_CopyFromImageBrush(int32_t percent);
/* Turns the sized brush by angle degrees (counter-clockwise on screen) about its centre,
   colour and alpha together; uncovered corners become transparent. */
MRV_API void MRV_RotateImageBrush(int32_t angle);
/* Mixes the turned brush into the blend buffer: d = 0 sets each channel to byte * 256,
   otherwise (byte * 256 * (255 - d) + d * buffer) >> 8. Nothing until a rotation exists
   for the present sizing. */
MRV_API void MRV_CopyFromImageBrushRotate(int32_t percent);

/* ---- Tablet and spline ------------------------------------------------------- */

/* Linux: the tablet is the first pen among the kernel's event devices (/dev/input/event*)
   that reports pressure and that this process may read; its positions are placed on a
   1920 x 1080 screen. Without one, MRV_InitTablet returns 0 and the readers answer 0 (the
   pressure reader its last pressure). A host that receives pen events from its own toolkit
   opens a context with MRV_OpenHostTablet and pushes packets (extra exports, below).
   Packet indices are unsigned: a negative index counts as very large. */

/* Opens the tablet: non-zero when a context was opened, 0 otherwise. */
MRV_API int32_t MRV_InitTablet(void* window);
/* Linux: with an open context, sets the window origin to (0, 0) (no window system is asked;
   see MRV_SetTabletOriginAt). */
MRV_API void MRV_SetTabletOrigin(void);
/* Closes the context and forgets its packets. */
MRV_API void MRV_CloseTablet(void);
/* Last pressure = 10; with an open context, discards up to 1000 queued packets. */
MRV_API void MRV_ResetTabletPressure(void);
/* Moves up to 256 queued packets into the packet table; returns how many (0 without a context). */
MRV_API int32_t MRV_ReadTabletPackets(void);
/* Packet index's pressure in percent, trunc(pressure * 100 / axis range) (0 reads 1), which
   becomes the last pressure; past the packets read, the last pressure, which then rises by
   25 up to 100. Without a context, the last pressure (100 at load). */
MRV_API int32_t MRV_ReadTabletPressure(int32_t index);
/* trunc(pressure * 100 / axis range) of table slot index (0..255, not held to the count). */
MRV_API int32_t MRV_ReadRawTabletPressure(int32_t index);
/* 1 when the packet's status has bit 0x10 (the eraser end), else 0. */
MRV_API int32_t MRV_IsPacketInvert(int32_t index);
/* The packet's status bits (0x01 out of proximity, 0x10 eraser). */
MRV_API int32_t MRV_PacketStatus(int32_t index);
/* The packet's screen x less the origin's. */
MRV_API int32_t MRV_ReadTabletX(int32_t index);
/* The packet's screen y (growing downward) less the origin's. */
MRV_API int32_t MRV_ReadTabletY(int32_t index);
/* Linux extra: opens a context fed by MRV_PushTabletPacket, with the given pressure axis;
   returns 1. Any open context is closed first. */
MRV_API int32_t MRV_OpenHostTablet(int32_t pressureMin, int32_t pressureMax);
/* Linux extra: queues one packet (status bits, screen x and y, pressure in device units) on
   a host context; 1 when queued, 0 without a host context or when 256 packets wait. */
MRV_API int32_t MRV_PushTabletPacket(int32_t status, int32_t x, int32_t y, int32_t pressure);
/* Linux extra: sets the screen position of the window's client origin for MRV_ReadTabletX/Y. */
MRV_API void MRV_SetTabletOriginAt(int32_t x, int32_t y);
/* Computes 100 points on a smooth curve through (x1, y1), (x2, y2), (x3, y3) (each taken as
   unsigned), the first at the first point and the last at the third; returns 1. */
MRV_API int32_t MRV_CalcSpline3(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                                int32_t ignored);
/* 0 before the first MRV_CalcSpline3, then 100. */
MRV_API int32_t MRV_GetSplinePointCount(void);
/* Point index's x truncated toward zero (beyond the points: the last point's). */
MRV_API int32_t MRV_GetSplinePointX(int32_t index);
/* The same for y. */
MRV_API int32_t MRV_GetSplinePointY(int32_t index);

/* ---- Undo ------------------------------------------------------------------ */

/* The history keeps up to 500 records of rectangles of a layer and/or the selection
   mask, held against a back buffer that shows the current layer and the mask as they
   were before the operation in progress. Nothing is recorded until levels are set.
   A record whose layer no longer holds canvas-sized pixels when it is undone or redone
   keeps its place: its layer block is skipped (never copied into another layer), its
   mask block is still exchanged, and the position moves as usual. When the back buffer
   holds another layer than the current one (a layer selected while paused, or
   MRV_SaveUndoBackBuffer of another layer), a save records no layer block but reloads the
   back buffer from the current layer, and undo/redo reload it before exchanging. */

/* Records the area painted since the last save (the whole canvas when nothing was
   painted, or only one column or row) of the current layer (saveLayer) and/or the mask
   (saveMask), dropping redo records and the oldest records as levels and the budget
   demand; the back buffer is brought up to date even when no record could be kept.
   A save that can record neither (no current layer, no canvas) changes no record. */
MRV_API void MRV_SaveUndoBuffer(int32_t saveLayer, int32_t saveMask);
/* Copies layer n's pixels (when it holds any) and the mask into the back buffer. */
MRV_API void MRV_SaveUndoBackBuffer(int32_t n);
/* Undoes one record, first selecting its layer when another one is current. */
MRV_API void MRV_Undo(void);
/* Redoes the last undone record, selecting its layer as MRV_Undo does. */
MRV_API void MRV_Redo(void);
/* Empties the history and unpauses it; refreshes the back buffer from the current layer. */
MRV_API void MRV_ClearUndo(void);
/* Drops redo records, then frees the oldest records (those with layer pixels) until at
   least that many kilobytes are released; 0 frees nothing beyond the redo records. */
MRV_API void MRV_ReduceUndo(int32_t kilobytes);
/* Empties the history, then keeps at most levels records (cut to 0..500). */
MRV_API void MRV_SetUndoLevels(int32_t levels);
/* 0: the budget follows free memory (85 % of it plus what the history holds, less 20
   canvas-sized units, at least 15); otherwise a fixed budget of megabytes (a negative one
   keeps only the newest record). The newest record is kept even when it alone exceeds the
   budget. */
MRV_API void MRV_SetUndoMB(int32_t megabytes);
/* While paused, saving, undo, redo and back-buffer refreshes do nothing. */
MRV_API void MRV_PauseUndo(void);
/* Ends a pause. */
MRV_API void MRV_ResumeUndo(void);
/* 1 when a record is there to undo, else 0. */
MRV_API int32_t MRV_CanUndo(void);
/* 1 when a record is there to redo, else 0. */
MRV_API int32_t MRV_CanRedo(void);
/* How many records are undone (and can be redone). */
MRV_API int32_t MRV_GetRedoCount(void);
/* How many of the 500 slots hold a record, redo records included. */
MRV_API int32_t MRV_GetUndoCount(void);

/* ---- Selection mask -------------------------------------------------------- */

/* The selection mask holds one 16-bit weight per canvas pixel: 0xFFFF lets edits act
   fully, 0 protects the pixel. Hosts and grey mask images see the inverse, the
   protection level (white protects, black opens). A new or resized canvas has every
   weight 0xFFFF and the mask enabled. Unless stated, the calls below walk the whole
   canvas, ignore a null buffer and do nothing while no canvas exists; they work on the
   weights whether or not the mask is enabled. Caller images are canvas-sized with
   packed rows (RGBA32: width * 4 bytes, RGB24: width * 3). A "level" is the 8-bit
   protection level written to selected pixels: weight (255 - level) * 256, so level 0
   writes 0xFF00 and level 255 writes 0. A "tolerance" is a percentage 0..100 whose
   threshold is trunc(tolerance * 2.56) (100 selects everything). Range calls write
   only the pixels they select, so successive calls add up. */

/* Switches the mask's use on (non-zero low byte) or off; while off, edits and the view
   act as though every weight were 0xFFFF. */
MRV_API void MRV_EnableMask(int32_t on);
/* Switches the view's mask overlay on or off (drawn only while the mask is enabled too). */
MRV_API void MRV_DisplayMask(int32_t on);
/* Overlay colours A (odd squares of a 32-pixel checkerboard) and B (even squares), 8-bit
   components; fullStrength 0 draws fully protected pixels at half strength. */
MRV_API void MRV_SetMaskOptions(int32_t redA, int32_t greenA, int32_t blueA, int32_t redB, int32_t greenB,
                                int32_t blueB, int32_t fullStrength);
/* Every weight becomes 0xFFFF minus itself. */
MRV_API void MRV_InvertMask(void);
/* Fills the mask from the grey g = (red + green + blue) / 3 of 16-bit channels:
   g <= 255 opens (0xFFFF), g > 0xFF00 protects (0), otherwise weight 0xFF00 - g. */
MRV_API void MRV_ClearMask(int32_t red, int32_t green, int32_t blue);
/* Writes the mask as a canvas-sized RGB24 grey image (255 - high byte of each weight),
   rows dstStride bytes apart. */
MRV_API void MRV_SaveMask(uint8_t* dst, int32_t dstStride);
/* Reads a width x height RGB24 grey image (rows srcStride bytes apart) into the top-left
   corner of the mask: grey 0 opens, grey k protects to weight (255 - k) * 256. The part
   beyond the canvas is skipped. */
MRV_API void MRV_LoadMask(const uint8_t* src, int32_t srcStride, int32_t width, int32_t height);
/* Protection level 65535 - weight at (x, y); 0 outside the canvas, without a current
   layer, or while the mask is disabled. */
MRV_API int32_t MRV_GetMask64(int32_t x, int32_t y);
/* Current layer becomes an opaque grey picture of the protection level, each channel
   min(65535 - weight, 0xFF00). Nothing without a current layer (as the four below). */
MRV_API void MRV_CreateImageFromMask(void);
/* Mask from the current layer's grey (R + G + B) / 3 by the rule of MRV_ClearMask;
   alpha is ignored. */
MRV_API void MRV_CreateMaskFromImage(void);
/* Current layer's alpha becomes the weight unchanged; colour is untouched. */
MRV_API void MRV_CreateAlphaFromMask(void);
/* Each weight becomes the current layer's alpha unchanged. */
MRV_API void MRV_CreateMaskFromAlpha(void);
/* Where any of the four bytes of two RGBA32 images differ, the weight becomes the low
   16 bits of value. */
MRV_API void MRV_CreateMaskFromDiff_RGBA32(const uint8_t* imageA, const uint8_t* imageB, int32_t value);
/* Selects RGBA32 pixels whose red, green and blue equal the arguments (alpha ignored). */
MRV_API void MRV_CreateMaskFromRGBAImageColor(const uint8_t* image, int32_t red, int32_t green, int32_t blue,
                                              int32_t level);
/* The same over an RGB24 image. */
MRV_API void MRV_CreateMaskFromRGB24ImageColor(const uint8_t* image, int32_t red, int32_t green, int32_t blue,
                                               int32_t level);
/* Selects the pixels whose byte in the canvas-sized region map is 1. */
MRV_API void MRV_CreateMaskFromFloodMask(const uint8_t* regionMap, int32_t level);
/* Selects pixels whose red, green and blue each lie within the threshold of the arguments. */
MRV_API void MRV_CreateMaskFromRGBAImageColorRange(const uint8_t* image, int32_t red, int32_t green, int32_t blue,
                                                   int32_t tolerance, int32_t level);
/* Selects pixels whose alpha lies within the threshold of alpha. */
MRV_API void MRV_CreateMaskFromRGBAImageAlphaRange(const uint8_t* image, int32_t alpha, int32_t tolerance,
                                                   int32_t level);
/* Selects pixels whose (R + G + B) / 3 lies within the threshold of (red + green + blue) / 3. */
MRV_API void MRV_CreateMaskFromRGBAImageLuminanceRange(const uint8_t* image, int32_t red, int32_t green, int32_t blue,
                                                       int32_t tolerance, int32_t level);
/* Selects pixels whose HSV hue lies within trunc(tolerance * 1.8) degrees of the colour's,
   across 0/360; a grey has hue -1. */
MRV_API void MRV_CreateMaskFromRGBAImageHueRange(const uint8_t* image, int32_t red, int32_t green, int32_t blue,
                                                 int32_t tolerance, int32_t level);
/* Selects pixels whose HSL hue lies within hueTolerance * 180 degrees (across 0/360) and
   whose saturation and lightness (0..1) lie within their tolerances (0..1) of the colour's. */
MRV_API void MRV_CreateMaskFromRGBAImageHSLRange(const uint8_t* image, int32_t red, int32_t green, int32_t blue,
                                                 double hueTolerance, double saturationTolerance,
                                                 double lightnessTolerance, int32_t level);
/* Scales the alpha of an RGBA32 image by the mask over canvas pixels x0..x1, y0..y1
   (inclusive); image points at canvas (x0, y0), rows stride bytes apart. With w the high
   byte of the weight: w 0 clears alpha, 255 keeps it, else alpha * (w + 1) / 256. Ignores
   whether the mask is enabled; the part beyond the canvas is skipped. */
MRV_API void MRV_ApplyMaskToAlphaRect_RGBA32(uint8_t* image, int32_t stride, int32_t x0, int32_t y0, int32_t x1,
                                             int32_t y1);
/* The same over a whole canvas-sized RGBA32 image. */
MRV_API void MRV_ApplyMaskToAlpha_RGBA32(uint8_t* image);
/* In a canvas-sized RGBA32 image, every pixel whose alpha lies within the threshold of
   alpha becomes (red, green, blue, newAlpha); the mask is not touched. */
MRV_API void MRV_ReplaceFromRGBAImageAlphaRange(uint8_t* image, int32_t alpha, int32_t tolerance, int32_t red,
                                                int32_t green, int32_t blue, int32_t newAlpha);
/* Grey RGB24 image of an RGBA32 image's alpha (width x height, packed rows). */
MRV_API void MRV_RGBAlphaToRGB(uint8_t* dstRGB24, int32_t width, int32_t height, const uint8_t* srcRGBA32);
/* RGBA32 alpha becomes (R + G + B) / 3 of an RGB24 image; its colour is untouched. */
MRV_API void MRV_RGBToRGBAlpha(uint8_t* dstRGBA32, int32_t width, int32_t height, const uint8_t* srcRGB24);
/* Copies red, green and blue from RGB24 into RGBA32; the alpha is untouched. */
MRV_API void MRV_RGBToRGBA(uint8_t* dstRGBA32, int32_t width, int32_t height, const uint8_t* srcRGB24);
/* Copies red, green and blue from RGBA32 into RGB24, dropping alpha. */
MRV_API void MRV_RGBAToRGB(uint8_t* dstRGB24, int32_t width, int32_t height, const uint8_t* srcRGBA32);

/* Selection tools. A tolerance is on a 0..50000 scale and a level a percentage 0..100
   (values outside are taken as the nearest end); level8 = trunc(level * 2.559). Region
   modes compare colours by the squared distance dr^2 + dg^2 + db^2 against
   trunc(tolerance * 0.00002 * 195075) (50000 takes every colour) and join pixels that
   share an edge; the range modes use tolerance / 500 as their percentage. Seeds outside
   the canvas, unknown mode names and calls without a current layer do nothing. The wand
   and the fill use the RGBA32 source working buffer and leave it freed. */

/* Gives the ellipse inscribed in the box (x0, y0)-(x1, y1) (radii at least 2, edges
   included) protection level8; the rest of the mask keeps only the high byte of each
   weight (0xFFFF where that byte is 255). Level 0 opens the shape (0xFFFF). */
MRV_API void MRV_IPLMaskEllipse(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level);
/* The same for the rectangle with corners (x0, y0) and (x1, y1), both included. */
MRV_API void MRV_IPLMaskRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t level);
/* Magic wand from the current layer's colour at (x, y); selected pixels get weight
   (255 - level8) * 256. Modes: "Non-connected", "Connected", "Color Range",
   "Luminance Range", "Hue Range", "HSL Range" (all three tolerances tolerance * 0.00002),
   "Alpha Connected" and "Alpha Non-connected" (by alpha; the former only above layer 1). */
MRV_API void MRV_IPLMaskWand(int32_t x, int32_t y, int32_t tolerance, int32_t level, const char* mode);
/* Fills the current layer from the seed (x, y) with (red, green, blue), through the mask
   and alphaLocked: "Paint Non-connected", "Erase Non-connected", "Paint Connected",
   "Erase Connected" (erasing makes the region transparent, but paints on layer 1),
   "Paint Alpha Connected" (only above layer 1) and "Paint Alpha Non-Connected". Painted
   pixels of the connected and alpha modes become opaque. */
MRV_API void MRV_IPLFloodFill(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t tolerance,
                              const char* mode);
/* In a canvas-sized RGBA32 image, every pixel whose canvas-sized region-map byte is 1
   becomes (red, green, blue, alpha), low bytes. */
MRV_API void MRV_ColorRGBA32FromFloodMask(uint8_t* image, const uint8_t* regionMap, int32_t red, int32_t green,
                                          int32_t blue, int32_t alpha);

/* ---- Image-processing buffers and transforms --------------------------------- */

/* Four 8-bit working buffers of the canvas size at the time of their Alloc, packed rows:
   source and destination RGBA32 (width * 4 bytes a row) and RGB24 (width * 3). Each is
   absent until its Alloc and again after its Free or after the canvas is created, resized
   or deleted. Without a canvas an Alloc leaves the buffer absent; a refused allocation
   leaves it absent and sets "IPLAlloc...Buffer.. Excpt". Source buffers hold the current
   layer's high bytes (zero where there is no current layer or it is smaller than the
   canvas). Set and Update do nothing while the buffer or the pointer is null. */

/* Linux: nothing to start; returns 1. */
MRV_API int32_t MRV_IPLInit(int32_t ignored);
/* Linux: nothing to stop; returns 1. */
MRV_API int32_t MRV_IPLExit(void);
/* Replaces the RGBA32 source buffer by one filled from the current layer. */
MRV_API void MRV_IPLAllocSrcBuffer32(void);
/* Refills the RGBA32 source buffer from the current layer when the buffer exists. */
MRV_API void MRV_IPLUpdateSrcBuffer32(void);
/* Copies width * height * 4 bytes from hostBuffer into the RGBA32 source buffer. */
MRV_API void MRV_IPLSetSrcBuffer32(const uint8_t* hostBuffer);
/* Frees the RGBA32 source buffer if present. */
MRV_API void MRV_IPLFreeSrcBuffer32(void);
/* Replaces the RGBA32 destination buffer by a new one (Linux: zero-filled). */
MRV_API void MRV_IPLAllocDstBuffer32(void);
/* Copies width * height * 4 bytes from hostBuffer into the RGBA32 destination buffer. */
MRV_API void MRV_IPLSetDstBuffer32(const uint8_t* hostBuffer);
/* Frees the RGBA32 destination buffer if present. */
MRV_API void MRV_IPLFreeDstBuffer32(void);
/* Replaces the RGB24 source buffer by one filled from the current layer. */
MRV_API void MRV_IPLAllocSrcBuffer24(void);
/* Frees the RGB24 source buffer if present. */
MRV_API void MRV_IPLFreeSrcBuffer24(void);
/* Replaces the RGB24 destination buffer by a new one (Linux: zero-filled). */
MRV_API void MRV_IPLAllocDstBuffer24(void);
/* Frees the RGB24 destination buffer if present. */
MRV_API void MRV_IPLFreeDstBuffer24(void);
/* While the mask is enabled, scales the RGBA32 source buffer's alpha by the mask as
   MRV_ApplyMaskToAlpha_RGBA32 does; nothing without the buffer or with the mask off. */
MRV_API void MRV_ApplyMaskToAlpha_IPLSrcRGBA(void);

/* Whole-picture transforms act on every layer 1..63 that holds pixels, each at its own
   size; the tracing layer 0 and the PaintLayer are not touched, nor are the canvas size,
   the mask and the working buffers. Every channel keeps only its high byte afterwards and
   pixels with 8-bit alpha 0 become all zero (as after an 8-bit copy). Alpha moves with the
   colours also on alphaLocked layers, which keep the flag. A layer that cannot take part
   (or whose new pixels cannot be allocated) stays as it was; a refused allocation stops
   the call with the layers done so far transformed and sets the last error. After a turn
   or a crop the host calls MRV_NewSize with the new size. */

/* Mirrors every layer left to right. */
MRV_API void MRV_IPLFlipHorizontal(void);
/* Mirrors every layer top to bottom (failure text "IPLVlipVertical Excpt"). */
MRV_API void MRV_IPLFlipVertical(void);
/* Turns every layer a quarter turn anticlockwise: a w x h layer becomes h x w. */
MRV_API void MRV_IPLRotateLeft(void);
/* Turns every layer a quarter turn clockwise: a w x h layer becomes h x w. */
MRV_API void MRV_IPLRotateRight(void);
/* Cuts every layer to x0 <= x < x1, y0 <= y < y1. Refused (nothing changes) when the
   rectangle is empty or not wholly inside the canvas; a layer too small to hold it stays. */
MRV_API void MRV_IPLCrop(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

/* Size changes of the whole picture rebuild every layer 1..63 that holds pixels through an
   8-bit copy (each channel a multiple of 256, alpha-0 pixels all zero), keeping each layer's
   visibility, opacity, mode, name and alphaLocked flag; layer 0 and the PaintLayer are not
   touched, nor the canvas size: the host calls MRV_NewSize next. A layer whose new block
   cannot be made or allocated stays as it was. Sides outside 1..10000, or no memory for the
   two working blocks, change nothing and set the last error. The new layers are all made
   before the old ones are replaced, so a call stopped through the progress callback or
   MRV_CancelOperation changes nothing ("Operation cancelled"). */

/* Resamples every layer to newW x newH with a method named exactly: "Area Average",
   "Nearest Neighbor", "Bilinear", "Bicubic", "Box", "Triangle", "Hamming", "Gaussian",
   "Bell", "B-Spline", "Cubic 1", "Cubic 2", "Lanczos3", "Mitchell", "Sinc", "Hermite",
   "Hanning", "Catrom"; any other name changes nothing. Fault: "IPLResize Excpt". */
MRV_API void MRV_IPLResize(int32_t newW, int32_t newH, const char* method);
/* Places every layer on a newW x newH page at anchor "TL", "TC", "TR", "ML", "MC", "MR", "BL",
   "BC" or "BR" (vertical, horizontal; centre offsets (new - old) / 2 truncated); an unknown
   anchor places at 0, 0 like "TL". Margins: white on layer 1, transparent on the others.
   Fault: "IPLResizePage Excpt". */
MRV_API void MRV_IPLResizePage(int32_t newW, int32_t newH, const char* anchor);
/* Seam-carves every layer to newW columns (removing or inserting low-energy seams, steered by
   the selection while it is enabled); newH must equal the canvas height, else nothing changes
   and the last error is set. The third argument is ignored. Fault: "IPLResize Excpt". */
MRV_API void MRV_IPLSeamCarvingRGBA(int32_t newW, int32_t newH, int32_t ignored);

/* ---- Effect catalogue, drawing and colour adjustments ----------------------- */

/* Runs the named effect on the current layer through the 32-bit working buffers (allocate
   both first). Sliders are on a 0..1000 scale (P = slider * 0.1 in single precision), flags
   count in their low byte, the colour is red, green, blue 0..255 (low byte counts), path is a
   script for the effects that read one. Names match byte for byte; an unknown or null name
   does nothing. Returns 0 when either 32-bit working buffer is absent, else 1. The 24-bit
   working buffers are freed on return. Fault: "IPLImageProc Excpt". On a canvas of at least
   512 x 512 pixels the call reports progress and can be cancelled (see MRV_CancelOperation):
   a cancelled effect leaves the layer (and the mask) as they were, returns 0 and sets
   "Operation cancelled". */
MRV_API int32_t MRV_IPLImageProcess(int32_t reserved, const char* name, int32_t seed, int32_t slider1,
                                    int32_t slider2, int32_t slider3, int32_t slider4, int32_t slider5,
                                    int32_t slider6, int32_t style1, int32_t style2, int32_t flag1, int32_t flag2,
                                    int32_t flag3, int32_t flag4, int32_t flag5, int32_t flag6, int32_t red,
                                    int32_t green, int32_t blue, const char* path);
/* Blends a filled rectangle onto the current layer at opacity trunc(percent * 2.559), through
   the selection and texture. Columns x1..x2-1 (or x2+1..x1 when x2 <= x1), rows min(y)..max(y).
   Replaces and then frees the destination working buffer. */
MRV_API void MRV_IPLRectangle(int32_t red, int32_t green, int32_t blue, int32_t x1, int32_t y1, int32_t x2,
                              int32_t y2, int32_t opacityPercent);
/* The same with an antialiased filled ellipse inside that rectangle (radii at least 2). */
MRV_API void MRV_IPLEllipse(int32_t red, int32_t green, int32_t blue, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2, int32_t opacityPercent);
/* Blends a gradient over the current layer: count 0 fades colour 1 in from (x1, y1), 1 fades it
   out, 2..4 runs through that many opaque colours. kind "Linear" runs from (x1, y1) to (x2, y2);
   any other kind (null included) is radial around (x1, y1) out to (x2, y2). */
MRV_API void MRV_IPLGradient(int32_t c1a, int32_t c1b, int32_t c1c, int32_t c2a, int32_t c2b, int32_t c2c,
                             int32_t c3a, int32_t c3b, int32_t c3c, int32_t c4a, int32_t c4b, int32_t c4c,
                             int32_t count, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* kind);
/* Linux: no system font dialog. Calls the chooser registered with MRV_SetFontChooser and returns
   its result (non-zero: the record it filled becomes the text font); 0 (cancelled) without one. */
MRV_API int32_t MRV_ChooseFont(void);
/* Linux extra: registers the host's font chooser (null removes it). It receives the host window
   and a copy of the 60-byte font record (height, width, escapement, orientation, weight as int32;
   italic, underline, strike-out, character set and four quality bytes; a 32-byte face name) to
   fill, and returns non-zero when the user chose a font. */
MRV_API void MRV_SetFontChooser(int32_t (*chooser)(void* hostWindow, uint8_t* fontRecord));
/* Linux extra: sets the text font without a dialog: face name (null or "": the default sans face;
   31 bytes kept), pixel height (negative: character height, positive: cell height, 0: 16), weight
   (400 normal, 700 bold) and italic flag. The face is found through fontconfig. */
MRV_API void MRV_SetTextFont(const char* face, int32_t height, int32_t weight, int32_t italic);
/* Draws antialiased text (UTF-8, or Latin-1 where not valid UTF-8; '\n' breaks lines) at (x, y)
   onto the current layer in the colour, through the source working buffer (nothing without it),
   loaded back through the selection. alphaMode non-zero also draws into transparent areas. */
MRV_API void MRV_IPLText(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t ignored1,
                         int32_t ignored2, int32_t ignored3, int32_t ignored4, const char* text, int32_t alphaMode);
/* Shifts hue (degrees), saturation and lightness (percent) of a packed RGBA32 buffer in place;
   greys stay grey. Returns width. */
MRV_API int32_t MRV_ProcessBuffer_HSLAdjust(uint8_t* data, int32_t width, int32_t height, int32_t hueShift,
                                            int32_t saturation, int32_t lightness);
/* The same in HSV (value in place of lightness). Returns width. */
MRV_API int32_t MRV_ProcessBuffer_HSVAdjust(uint8_t* data, int32_t width, int32_t height, int32_t hueShift,
                                            int32_t saturation, int32_t value);
/* Blurs a packed RGB24 buffer in place: box radius radiusValue / 5 (at least 1), mixed with the
   original by strength percent. */
MRV_API void MRV_BlurMoreBufferRGB24(uint8_t* data, int32_t width, int32_t height, int32_t radiusValue,
                                     int32_t strength);
/* Photo pop on the current layer, through the selection: sharpens its colour, strengthens contrast
   ("Hyper Contrast" at contrast, 0..1000, first at full strength when flag is 1), then scales
   saturation by S = (s - 50) * 0.04 + 1 above 50, else s * 0.06 - 2 (s = saturation percent).
   Needs the 32-bit working buffers beyond the sharpening. 0 when the saturation step fails or
   there is nothing to work on, else 1. */
MRV_API int32_t MRV_IPLPhotoPop(int32_t contrast, double saturation, int32_t flag);
/* Extra export of this engine: how many effect names the catalogue knows. */
MRV_API int32_t MRV_EffectCount(void);
/* Extra export of this engine: effect name number index (0..MRV_EffectCount() - 1), in the
   order the catalogue registers them (engine-owned text); null outside that range. */
MRV_API const char* MRV_EffectName(int32_t index);

/* ---- Warps of the current layer ------------------------------------------------ */

/* These read the 32-bit source working buffer as it stands (refresh it first) and do nothing
   without both 32-bit working buffers or a current layer holding pixels. */

/* Shifts the source by (dx, dy) and blends it onto the current layer ("Normal", full opacity,
   alpha lock kept; where it is transparent the layer shows through). edgeMode 0: the uncovered
   area is transparent; 1: wraps round; 2: repeats the edge pixels; other: filled with bytes
   b0..b3 (red, green, blue, alpha). adjust (low byte) non-zero shapes it by the selection and
   texture first. Offsets beyond ten canvas sizes with edgeMode not 0 do nothing.
   Fault: "IPLPan Excpt". */
MRV_API void MRV_IPLPan(int32_t dx, int32_t dy, int32_t edgeMode, int32_t b0, int32_t b1, int32_t b2, int32_t b3,
                        int32_t adjust);
/* Premultiplies the source in place (it stays premultiplied), pushes the picture from (x1, y1)
   to (x2, y2) with a smooth falloff (radius twice the distance, at least a tenth of the shorter
   canvas side) and loads it onto the current layer through the selection. No failure text. */
MRV_API void MRV_WarpPointToPoint(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
/* Displaces the (premultiplied) source by the slopes of the grey picture that the effect script
   at path renders, tiled over the canvas: each pixel moves strength / 10 times the slope in grey
   levels per pixel; fill (red in the low byte) shows where it reaches outside. Unpremultiplies
   and loads the result through the selection. A path that is not a renderable script leaves the
   layer unchanged. Fault: "IPLDisplacementBump Excpt". */
MRV_API void MRV_IPLDisplacementBummp(const char* path, double strength, int32_t fill);

/* ---- Filter scripts ---------------------------------------------------------- */

/* Runs the Lua script file scriptPath over the 32-bit working buffers: the
   destination buffer starts as a copy of the source, the script reads and writes
   them through host functions (docs/filter-scripts.md), and when it ends without
   error the destination is loaded into the current layer under the selection and
   paper texture. Sliders reach the script as value * 0.001, styles as value + 1,
   flags (low byte) as booleans. Does nothing when either buffer is absent. On a
   script that cannot be opened or compiled, raises an error or is stopped, the
   layer is not written and Lua's error text becomes the last-error text (where a
   desktop build would show it in a message box; message_box() texts go there too).
   A run stops by itself after its instruction budget (see below). No result. */
MRV_API void MRV_LuaFilterRun(const char* scriptPath, int32_t slider1, int32_t slider2, int32_t slider3,
                              int32_t slider4, int32_t slider5, int32_t slider6, int32_t style1, int32_t style2,
                              int32_t flag1, int32_t flag2, int32_t flag3, int32_t flag4, int32_t flag5,
                              int32_t flag6);
/* Linux extra: asks the filter script now running to stop; callable from any thread
   while MRV_LuaFilterRun runs on another. The script ends with the error "script
   stopped: cancelled by the host" (layer not written). A request made while no
   script runs is forgotten when the next run starts. No result. */
MRV_API void MRV_LuaFilterCancel(void);
/* Linux extra: instruction budget of later filter-script runs in millions of Lua VM
   instructions (0: the default of 100000 million; negative: no budget). A run that
   exceeds it ends with "script stopped: instruction limit reached". No result. */
MRV_API void MRV_LuaFilterSetInstructionLimit(int32_t millions);

/* ---- Image files and the NewRGBA buffer ------------------------------------ */

/* The NewRGBA buffer holds one incoming picture (from a file, the clipboard, the screen
   or a scanner) as packed RGBA32 until the host copies it out or loads it into a layer.
   Absent (0 x 0) at load; it is independent of the canvas. Readers recognise the format
   by content: PNG, JPEG, GIF, TIFF, BMP, PSD (layered files read flat: the composite
   image only), PCX, TGA, and enhanced metafiles (EMF) holding bitmaps, which are drawn
   at the canvas size (their own size without a canvas) over the brush colour with alpha
   255. Metafiles with vector drawing (lines, shapes, text) and WMF files are refused,
   with the reason in the last-error text ("ReadFromFile: ..."). Pictures above
   16384 x 16384 pixels are refused. A file that cannot be read leaves the buffer as it
   was. */

/* The buffer's width (kept after MRV_DeleteNewRGBA). */
MRV_API int32_t MRV_GetNewRGBAWidth(void);
/* The buffer's height (kept after MRV_DeleteNewRGBA). */
MRV_API int32_t MRV_GetNewRGBAHeight(void);
/* Copies width * height * 4 bytes of RGBA32 into dst; nothing when the buffer is absent. */
MRV_API void MRV_GetNewRGBA32(uint8_t* dst);
/* Writes the buffer as packed RGB24 (alpha dropped); nothing when absent. */
MRV_API void MRV_GetNewRGBA24(uint8_t* dst);
/* Writes the buffer resampled to newWidth x newHeight as packed RGB24: area-average
   decimation when both sides shrink, the bilinear resize otherwise. Nothing when absent;
   an impossible size sets "GetResizedNewRGB24 Excpt". */
MRV_API void MRV_GetResizedNewRGBA24(uint8_t* dst, int32_t newWidth, int32_t newHeight);
/* 1 when any pixel's alpha is below 255; 0 when all are 255 or the buffer is absent. */
MRV_API int32_t MRV_IsNewRGBA32Transparent(void);
/* Loads the buffer into the current layer at (0, 0), clipped to it, weighted by the
   selection and the paper texture, honouring the layer's alpha lock. */
MRV_API void MRV_SetInNewRGBA(void);
/* Releases the buffer's pixels (width and height keep their values). */
MRV_API void MRV_DeleteNewRGBA(void);
/* Decodes the file into a new NewRGBA buffer: 1 on success, 0 otherwise. */
MRV_API int32_t MRV_ReadFromFile(const char* path);
/* Decodes the file into dst as packed RGB24 only when its size is width x height: 1 when
   copied, 0 otherwise (dst untouched). */
MRV_API int32_t MRV_ReadFromFileRGB24(uint8_t* dst, int32_t width, int32_t height, const char* path);
/* The same as packed RGBA32. */
MRV_API int32_t MRV_ReadFromFileRGBA32(uint8_t* dst, int32_t width, int32_t height, const char* path);
/* The file's stored horizontal resolution in dots per inch (BMP, JPEG, PNG, TIFF, PSD),
   snapped: 95..97 -> 96, 149..151 -> 150, 199..201 -> 200, 299..301 -> 300, 449..451 ->
   450, 599..601 -> 600, anything else 72; 72 for unreadable files or no record. */
MRV_API int32_t MRV_GetDPIFromFile(const char* path);

/* Writers choose the format by extension (with its dot, any letter case). A file
   appears at its path only when complete: a failed write leaves no partial file, and an
   unlisted extension or a failure keeps any existing file as it was. */

/* Writes a packed RGB24 image: ".bmp" (24 bits, dpi * 39.3700787 pixels per metre),
   ".png" (colour type 2, the same pixels per metre), ".jpg"/".jpeg" (quality 97, JFIF
   dots per inch), ".gif" (at most 256 colours: exact when the picture has no more,
   otherwise median cut), ".pcx" (24 bits), ".psd" (flat RGB with its dots per inch),
   ".emf"/".wmf" (an enhanced metafile holding the picture as one bitmap). Returns 1 when
   written, 0 otherwise (other extensions, bad arguments, a failed write). */
MRV_API int32_t MRV_WriteToFileRGB24(const uint8_t* image, int32_t width, int32_t height, const char* path,
                                     const char* extension, int32_t dpi);
/* Writes a packed RGBA32 image: ".png" (colour type 6, pixels per metre as above), ".tga"
   (32 bits), ".tif"/".tiff" (32 bits, deflate, dots per inch). 1 when written, else 0. */
MRV_API int32_t MRV_WriteToFileRGBA32(const uint8_t* image, int32_t width, int32_t height, const char* path,
                                      const char* extension, int32_t dpi);
/* Writes the composited canvas (every visible layer, as MRV_MergeRect gives it) one row
   at a time, holding one RGBA64 row and one output row whatever the canvas size:
   ".bmp", ".png", ".jpg"/".jpeg" (quality 97, no chroma subsampling). Returns 0. */
MRV_API int32_t MRV_SavePageToFileRGB24(const char* path, const char* extension, int32_t dpi);
/* The same as RGBA32: ".png", ".tga", ".tif"/".tiff". Returns 0. */
MRV_API int32_t MRV_SavePageToFileRGB32(const char* path, const char* extension, int32_t dpi);
/* Writes a 24-bit BMP thumbnail of a picture file (alpha dropped): the longer side 100,
   the other trunc(100.0 / longer * shorter), at least 1. Returns 0. */
MRV_API int32_t MRV_MakeThumbnail(const char* sourcePath, const char* destinationPath);
/* Writes a JPEG (quality 75) of a picture file scaled to fit maxWidth x maxHeight (kept
   when it fits; the limiting side is chosen by comparing aspect ratios in single
   precision). Returns 0. */
MRV_API int32_t MRV_MakeWebPic(const char* sourcePath, const char* destinationPath, int32_t maxWidth,
                               int32_t maxHeight);

/* ---- Clipboard and screen capture -------------------------------------------- */

/* The clipboard is the X11 system clipboard when DISPLAY names a display the engine can open:
   after a copy the engine owns the CLIPBOARD selection, served from a
   background thread with its own connection, offering image/png and image/bmp (large pictures
   by the INCR protocol); a paste asks the owner for image/png, then image/bmp, then
   image/x-bmp, image/jpeg, image/tiff or image/gif. Without a display an in-process store keeps
   copy and paste working inside the host. Copies weight alpha by the selection while the mask
   is enabled; every copy and paste uses and then frees the RGBA32 working buffers.
   Copies the whole current layer. */
MRV_API void MRV_ToClipboard(void);
/* Copies the |x1 - x0| x |y1 - y0| rectangle of the current layer whose smaller corner is
   (min(x0, x1), min(y0, y1)), cut to the canvas; nothing when that leaves no pixel. */
MRV_API void MRV_ToClipboardRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
/* Copies a host RGBA32 buffer (rows width * 4 bytes) standing for the canvas rectangle at
   (x, y); while the mask is enabled its alpha is first weighted in place, so the buffer comes
   back changed. Nothing for a null image or an empty size. */
MRV_API void MRV_RGBA32ToClipboardRect(uint8_t* image, int32_t x, int32_t y, int32_t width, int32_t height);
/* Reads the clipboard picture into a new NewRGBA buffer: 1 when filled, else 0. */
MRV_API int32_t MRV_FromClipboard(void);
/* Pastes the clipboard picture (or, when the clipboard holds none, the picture already in the
   NewRGBA buffer) into the current layer with its top-left corner at (x, y), or its centre
   there when centred is 1, through the weighted loader (selection, paper texture, alpha lock).
   The NewRGBA pixels are deleted afterwards. 1 when pasted, 0 otherwise. */
MRV_API int32_t MRV_FromClipboardInto(int32_t x, int32_t y, int32_t centred);
/* The same, scaled by scale (each side at least 1 pixel; bicubic when smooth, else nearest)
   and turned by angle whole degrees (counter-clockwise for positive angles), then blended in
   Normal mode with alpha weighted by the selection and texture. Always returns 0. */
MRV_API int32_t MRV_FromClipboardIntoEX(int32_t x, int32_t y, float scale, int32_t angle, int32_t centred,
                                        int32_t smooth);
/* The same with the picture's longer side made size pixels (resampled on premultiplied colour
   when smooth), not turned for angle 0 or 360, cut to the canvas, and blended into the current
   layer at (x, y). Always returns 0. */
MRV_API int32_t MRV_FromClipboardIntoEX2(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t centred,
                                         int32_t smooth);
/* The same as MRV_FromClipboardIntoEX2. */
MRV_API int32_t MRV_FromClipboardIntoEX2_1602(int32_t x, int32_t y, int32_t size, int32_t angle, int32_t centred,
                                              int32_t smooth);
/* Captures the whole screen (the X11 root window, through the shared-memory extension where
   available) into a new NewRGBA buffer with alpha 255: 1 when captured; 0 without a display. */
MRV_API int32_t MRV_ScreenCapture(void);
/* Captures the screen and pastes it into the current layer at (0, 0) as MRV_FromClipboardInto
   does: 1 when pasted; 0 (nothing pasted) when the screen cannot be read. */
MRV_API int32_t MRV_ScreenCaptureInto(void);
/* Extra export of this engine: how long a clipboard transfer waits for the other program
   before giving up (milliseconds; 0 or below restores the default of 3000). Returns 1. */
MRV_API int32_t MRV_SetClipboardTimeout(int32_t milliseconds);

/* ---- Scanner -------------------------------------------------------------- */

/* Scanners and cameras are reached through SANE on Linux; there is no source dialog. */
/* 1 when SANE lists at least one device, else 0. */
MRV_API int32_t MRV_IsTwain(void);
/* 1 when the source to use is there: the device named by MRV_SetScannerDevice, or the first
   device listed when none is named; 0 otherwise. */
MRV_API int32_t MRV_TwainSelectSource(void);
/* Acquires one image from that source into a new NewRGBA buffer (alpha 255): 1 when the
   buffer was filled; 0 (buffer unchanged) when there is no device or the scan fails. */
MRV_API int32_t MRV_TwainAcquire(void);
/* Extra export of this engine (in place of the source dialog): the SANE device name to use,
   such as "test:0"; null or "" for the first device listed. */
MRV_API void MRV_SetScannerDevice(const char* name);

/* ---- Movie ---------------------------------------------------------------- */

/* Movies are AVI files of one video stream, written by the engine itself: every frame a
   key frame, 1000 / frameDuration frames a second, the classic index and OpenDML's
   two-level index (so files past 1 GB stay playable). Headers are kept current after each
   frame, so a movie that is never closed still plays up to its last complete frame.
   Opens (creating or replacing) the movie file, closing a movie still open first: 1 on
   success, 0 when the file cannot be created or frameDuration is not positive. */
MRV_API int32_t MRV_CreateAVI(const char* path, int32_t frameDuration);
/* Appends one frame read from a picture file (any format MRV_ReadFromFile reads); the first
   frame fixes the movie's size and later frames of another size are scaled to it. 0 when no
   movie is open or the file is not a readable picture; 1 otherwise, also when the frame could
   not be written (the movie then ignores later frames until it is closed). */
MRV_API int32_t MRV_WriteAVI(const char* bitmapPath);
/* Writes the indexes and closes the movie; nothing when none is open. */
MRV_API void MRV_CloseAVI(void);
/* Extra export of this engine (no compression dialog exists here): the frame coding of
   movies created afterwards. codec 0: Motion JPEG at quality 1..100 (clamped; the default,
   at 90); codec 1: uncompressed 24-bit bitmaps. 1 when set, 0 for an unknown codec. */
MRV_API int32_t MRV_SetAVICompression(int32_t codec, int32_t quality);

/* ---- Document --------------------------------------------------------------- */

/* PDF documents made from a list of picture files, one page each: the picture at its own
   pixel size shown at 96 dots per inch inside a border of 20 pixels on every side in light
   grey (196, 196, 196). JPEG files are embedded as they are; other pictures are stored
   losslessly. The listed files are DELETED once their page is in a written document (hosts
   list temporary files); files that cannot be read are left out and left alone.
   Empties the list of pictures. */
MRV_API void MRV_I2PDF_Reset(void);
/* Adds a picture file to the list (read only when the document is made): 1, or 0 for a null
   or empty path. */
MRV_API int32_t MRV_I2PDF_AddImage(const char* imagePath);
/* Makes the document from the list, then empties the list: 1 when written, 0 when no page
   could be made or the file cannot be written (nothing is then left at pdfPath). */
MRV_API int32_t MRV_I2PDF_MakePDF(const char* pdfPath);
/* The same as a slideshow: the viewer opens it full screen and turns a page every four
   seconds with a one-second "cover" transition. */
MRV_API int32_t MRV_I2PDF_MakePDFSlideshow(const char* pdfPath);

/* ---- Progress and cancel (extra exports of this engine) ----------------------- */

/* Long operations report progress and can be stopped: catalogue effects and MRV_LuaFilterRun
   on a canvas of at least 512 x 512 pixels (the layer and the selection mask are put back as
   they were; a filter script's percentage is how far its writes have got through the buffer),
   MRV_IPLResize, MRV_IPLResizePage and MRV_IPLSeamCarvingRGBA at any size (no layer changes
   until all are done, so a stopped one leaves every layer as it was), the page writers
   MRV_SavePageToFile* and the image-file readers and writers (no file is left by a stopped
   write; an existing one is kept). A stopped operation sets the last-error text "Operation
   cancelled" and returns its failure value. */

/* Receives the operation's name and a percentage: 0 when it starts, then rising, at most
   one report every 50 ms, 100 when it ends normally; called on the thread that runs the
   operation. Returning non-zero stops the operation. It must call no engine function but
   MRV_CancelOperation. */
typedef int32_t (*MRV_ProgressCallback)(const char* operation, int32_t percent, void* userData);
/* Sets (null: removes) the progress callback and the pointer handed back to it. */
MRV_API void MRV_SetProgressCallback(MRV_ProgressCallback callback, void* userData);
/* Stops the operation now running, from any thread; also stops a running filter script.
   A request made while nothing runs is forgotten when the next operation starts. */
MRV_API void MRV_CancelOperation(void);

#ifdef __cplusplus
}
#endif

#endif /* MORVANE_MORVANE_H */
