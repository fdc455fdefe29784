// Movies: one AVI file at a time, written frame by frame from picture files.
#pragma once

#include <cstdint>

namespace mrv::exchange {

constexpr int32_t kDefaultMovieQuality = 90;

// Opens (creating or replacing) the movie file; a movie still open is closed
// first. 1 on success, 0 when the file cannot be created or the duration is
// not positive (no movie is then current).
int32_t createAVI(const char* path, int32_t frameDuration);

// Appends one key frame read from a picture file. 0 when no movie is open or
// the file cannot be read as a picture; 1 otherwise, also when the frame
// could not be written (the movie is then failed and ignores later frames).
int32_t writeAVI(const char* picturePath);

// Writes the indexes and closes the file; nothing when no movie is open.
void closeAVI();

// Frame coding of the next movie (and of one not yet started): codec 0 Motion
// JPEG at quality 1..100, codec 1 uncompressed 24-bit. 0 for other codecs.
int32_t setAVICompression(int32_t codec, int32_t quality);

}  // namespace mrv::exchange
