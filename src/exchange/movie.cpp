// Movies. The record of the open movie lives in the engine state; the file
// format is the platform's AVI writer. Hosts that would show a compression
// dialog choose the frame coding beforehand through setAVICompression.
#include "exchange/movie.h"

#include <algorithm>
#include <cstdlib>

#include "engine/engine_state.h"
#include "platform/imaging/imaging.h"
#include "platform/movie/avi_writer.h"

namespace mrv::exchange {

namespace {

platform::AviCodec codecOf(const ExchangeState& x) {
    return x.movieCodec == 1 ? platform::AviCodec::kUncompressed : platform::AviCodec::kMotionJpeg;
}

int32_t qualityOf(const ExchangeState& x) { return x.movieQuality > 0 ? x.movieQuality : kDefaultMovieQuality; }

}  // namespace

int32_t createAVI(const char* path, int32_t frameDuration) {
    ExchangeState& x = engine().exchange;
    closeAVI();
    x.movie = platform::aviCreate(path, frameDuration, codecOf(x), qualityOf(x));
    return x.movie ? 1 : 0;
}

int32_t writeAVI(const char* picturePath) {
    ExchangeState& x = engine().exchange;
    if (!x.movie || !picturePath) return 0;
    platform::DecodedImage frame{nullptr, 0, 0};
    if (!platform::readImageToRGBA(picturePath, &frame)) return 0;
    // A frame that cannot be written fails the movie, which then ignores
    // later frames; the call still reports the picture as taken.
    platform::aviWriteFrame(x.movie, frame.pixels, frame.width, frame.height);
    std::free(frame.pixels);
    return 1;
}

void closeAVI() {
    ExchangeState& x = engine().exchange;
    if (!x.movie) return;
    platform::aviClose(x.movie);
    x.movie = nullptr;
}

int32_t setAVICompression(int32_t codec, int32_t quality) {
    if (codec != 0 && codec != 1) return 0;
    ExchangeState& x = engine().exchange;
    x.movieCodec = codec;
    x.movieQuality = std::clamp(quality, 1, 100);
    return 1;
}

}  // namespace mrv::exchange
