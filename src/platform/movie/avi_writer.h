// A movie writer of our own: AVI (RIFF) files of one video stream whose
// frames are Motion JPEG pictures or uncompressed 24-bit bitmaps, every frame
// a key frame. The file carries the classic index (idx1) for its first
// gigabyte and OpenDML's two-level index (a super index in the stream header,
// one standard index per RIFF segment) so that files past 1 GB stay playable.
// Headers are brought up to date after every frame, so a movie that is never
// closed still reads up to its last complete frame.
#pragma once

#include <cstdint>

namespace mrv::platform {

enum class AviCodec : int32_t { kMotionJpeg = 0, kUncompressed = 1 };

struct AviMovie;

// Creates (or replaces) the file. The frame rate is 1000 / frameDurationMs
// frames a second (time scale frameDurationMs, rate 1000). Null when the file
// cannot be created or the duration is not positive.
AviMovie* aviCreate(const char* path, int32_t frameDurationMs, AviCodec codec, int32_t jpegQuality);

// Appends one key frame from packed RGBA32 (alpha is dropped). The first frame
// fixes the movie's size; a later frame of another size is scaled to it.
// False when the frame could not be written (the movie is then failed and
// takes no more frames).
bool aviWriteFrame(AviMovie* movie, const uint8_t* rgba, int32_t width, int32_t height);

int32_t aviFrameCount(const AviMovie* movie);

// Writes the indexes, closes the file and frees the record (null is ignored).
// False when the file could not be completed.
bool aviClose(AviMovie* movie);

// Size at which a new RIFF segment begins (1 GB). Tests lower it to exercise
// the OpenDML layout without writing gigabytes; 0 restores the default.
void aviSetSegmentLimitForTesting(uint64_t bytes);

}  // namespace mrv::platform
