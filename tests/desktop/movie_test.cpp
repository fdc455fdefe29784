// Movies, checked with ffprobe and ffmpeg: frame counts, sizes, rates, every
// frame decodable, uncompressed frames bit-exact, the OpenDML layout past the
// segment limit, and a movie that was never closed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "desktop_fixtures.h"
#include "morvane/morvane.h"
#include "platform/movie/avi_writer.h"

using namespace desktop_test;

namespace {

// Filled from ffprobe's output. `frames` starts at -1 and the sizes at 0, so a key that ffprobe
// never printed fails any count or size check instead of passing by chance.
struct Probe {
    std::string codec;
    int width = 0;
    int height = 0;
    std::string rate;
    int frames = -1;
};

Probe probe(const std::string& path) {
    // `-count_frames` makes ffprobe decode the stream and count the frames it read
    // (`nb_read_frames`), rather than trust the frame count in the header. The output is one
    // `key=value` line per field.
    const std::string out = run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of "
                                "default=noprint_wrappers=1 '" + path + "' 2>/dev/null");
    Probe p;
    size_t at = 0;
    // Splits the output on newlines. A last line without a newline is still read, because `end`
    // being npos takes the rest of the string and then ends the loop.
    while (at < out.size()) {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        const size_t eq = line.find('=');
        // Blank lines and lines without '=' are skipped, and unknown keys are ignored. `atoi`
        // turns a non-numeric value into 0.
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "codec_name") p.codec = value;
        if (key == "width") p.width = std::atoi(value.c_str());
        if (key == "height") p.height = std::atoi(value.c_str());
        // Kept as ffprobe's fraction text, such as "10/1", so the tests compare it as a string.
        if (key == "r_frame_rate") p.rate = value;
        if (key == "nb_read_frames") p.frames = std::atoi(value.c_str());
    }
    return p;
}

// Every frame decodes without a single error message.
bool decodesCleanly(const std::string& path) {
    int status = 0;
    // The `null` muxer decodes every frame and discards it. `2>&1` sends the error log into the
    // returned text, so any single error line or a non-zero exit counts as a failure.
    const std::string errors = run("ffmpeg -v error -i '" + path + "' -f null - 2>&1", &status);
    return status == 0 && errors.empty();
}

// Frame n decoded to packed RGB24.
std::vector<uint8_t> decodeFrame(const std::string& path, int n) {
    // The select filter keeps only frame n. Its comma is escaped so it is not taken as a filter
    // separator. The result is packed rgb24, 3 bytes per pixel with no row padding, and is empty
    // if ffmpeg fails.
    const std::string out = run("ffmpeg -v error -i '" + path + "' -vf 'select=eq(n\\," + std::to_string(n) +
                                ")' -vframes 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
    return std::vector<uint8_t>(out.begin(), out.end());
}

std::vector<uint8_t> rgbOf(const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> rgb;
    // Drops every fourth (alpha) byte so a source pattern compares directly with ffmpeg's rgb24
    // output.
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    return rgb;
}

class Movie : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveProgram("ffprobe") || !haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
        // Compression mode 0 at quality 90 is what produces the "mjpeg" streams the rate test
        // expects. It is set before every case because a test may change it.
        MRV_SetAVICompression(0, 90);
    }
    void TearDown() override {
        // Closes any movie a test left open, as the never-closed test does, before the temporary
        // folder goes away. It then restores the compression and the segment limit so the next
        // test does not inherit them.
        MRV_CloseAVI();
        MRV_SetAVICompression(0, 90);
        mrv::platform::aviSetSegmentLimitForTesting(0);
    }
    // Writes frames 0..count-1 of w x h as PNG files and returns their paths.
    std::vector<std::string> frames(int count, int w, int h) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(dir.file("frame" + std::to_string(i) + ".png"));
            // EXPECT rather than ASSERT: a failed PNG write is reported, but the path is still
            // returned.
            EXPECT_TRUE(writePng(paths.back(), pattern(w, h, i), w, h));
        }
        return paths;
    }
    TempDir dir;
};

// The frame duration maps to 1000 / duration frames per second: 100 gives "10/1" and 40 gives
// "25/1".
TEST_F(Movie, RateFollowsTheFrameDurationAndEveryFrameDecodes) {
    const auto paths = frames(3, 32, 24);
    struct Case {
        int duration;
        const char* rate;
    } cases[] = {{100, "10/1"}, {40, "25/1"}};
    for (const Case& c : cases) {
        // One file per case, so the second case cannot read frames left by the first.
        const std::string movie = dir.file("rate" + std::to_string(c.duration) + ".avi");
        ASSERT_EQ(MRV_CreateAVI(movie.c_str(), c.duration), 1);
        for (const auto& p : paths) EXPECT_EQ(MRV_WriteAVI(p.c_str()), 1);
        // Closed before probing so the headers and index are complete.
        MRV_CloseAVI();
        const Probe p = probe(movie);
        EXPECT_EQ(p.codec, "mjpeg");
        EXPECT_EQ(p.width, 32);
        EXPECT_EQ(p.height, 24);
        EXPECT_EQ(p.rate, c.rate);
        EXPECT_EQ(p.frames, 3);
        EXPECT_TRUE(decodesCleanly(movie));
    }
}

TEST_F(Movie, UncompressedFramesComeBackExactly) {
    // 17 pixels × 3 bytes = 51 bytes, padded to 52. Any padding byte read back as a pixel would
    // shift every later pixel and break the exact comparison.
    const auto paths = frames(4, 17, 9);  // odd width: rows are padded to four bytes
    // Mode 1 with quality 0 stores frames uncompressed, which ffprobe reports as "rawvideo".
    ASSERT_EQ(MRV_SetAVICompression(1, 0), 1);
    const std::string movie = dir.file("raw.avi");
    ASSERT_EQ(MRV_CreateAVI(movie.c_str(), 100), 1);
    for (const auto& p : paths) ASSERT_EQ(MRV_WriteAVI(p.c_str()), 1);
    MRV_CloseAVI();
    const Probe p = probe(movie);
    EXPECT_EQ(p.frames, 4);
    EXPECT_EQ(p.codec, "rawvideo");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(decodeFrame(movie, i), rgbOf(pattern(17, 9, i))) << "frame " << i;
}

TEST_F(Movie, PastTheSegmentLimitTheOpenDmlIndexKeepsEveryFrame) {
    // 64 x 64 uncompressed frames are 12 KB; a 40 KB limit makes a RIFF
    // segment every three frames.
    mrv::platform::aviSetSegmentLimitForTesting(40 * 1024);
    // 64 × 64 × 3 = 12288 bytes per frame. Three frames (36864 bytes) fit under 40960, and a
    // fourth would not.
    ASSERT_EQ(MRV_SetAVICompression(1, 0), 1);
    const auto paths = frames(10, 64, 64);
    const std::string movie = dir.file("long.avi");
    ASSERT_EQ(MRV_CreateAVI(movie.c_str(), 40), 1);
    for (const auto& p : paths) ASSERT_EQ(MRV_WriteAVI(p.c_str()), 1);
    MRV_CloseAVI();
    std::ifstream in(movie, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t segments = 0;
    // Counts every "AVIX" tag in the file. Ten frames in groups of three give segments of 3, 3, 3
    // and 1, that is the first RIFF AVI plus 3 AVIX segments, hence at least 3.
    for (size_t at = bytes.find("AVIX"); at != std::string::npos; at = bytes.find("AVIX", at + 1)) ++segments;
    EXPECT_GE(segments, 3u);
    EXPECT_EQ(probe(movie).frames, 10);
    EXPECT_TRUE(decodesCleanly(movie));
    // Frame 9 lies in the last segment and frame 4 in a middle one, so the index must reach past
    // the first segment for these to decode right.
    EXPECT_EQ(decodeFrame(movie, 9), rgbOf(pattern(64, 64, 9)));
    EXPECT_EQ(decodeFrame(movie, 4), rgbOf(pattern(64, 64, 4)));
}

TEST_F(Movie, AMovieNeverClosedPlaysUpToItsLastFrame) {
    const auto paths = frames(3, 32, 24);
    const std::string movie = dir.file("open.avi");
    ASSERT_EQ(MRV_CreateAVI(movie.c_str(), 100), 1);
    for (const auto& p : paths) ASSERT_EQ(MRV_WriteAVI(p.c_str()), 1);
    // Read a copy while the movie is still open, as after a crash.
    const std::string copy = dir.file("copy.avi");
    // No `MRV_CloseAVI` here: the copy must play from whatever the writer has put on disk after
    // each frame. TearDown closes the original afterwards.
    std::filesystem::copy_file(movie, copy);
    EXPECT_EQ(probe(copy).frames, 3);
    EXPECT_TRUE(decodesCleanly(copy));
}

// The first frame written (32 × 24) fixes the movie's size, so the later 80 × 50 frame must come
// out at 32 × 24.
TEST_F(Movie, FramesOfAnotherSizeAreScaledToTheFirst) {
    const std::string big = dir.file("big.png"), small = dir.file("small.png");
    ASSERT_TRUE(writePng(small, pattern(32, 24, 1), 32, 24));
    ASSERT_TRUE(writePng(big, pattern(80, 50, 2), 80, 50));
    const std::string movie = dir.file("sizes.avi");
    ASSERT_EQ(MRV_CreateAVI(movie.c_str(), 100), 1);
    EXPECT_EQ(MRV_WriteAVI(small.c_str()), 1);
    EXPECT_EQ(MRV_WriteAVI(big.c_str()), 1);
    MRV_CloseAVI();
    const Probe p = probe(movie);
    EXPECT_EQ(p.width, 32);
    EXPECT_EQ(p.height, 24);
    EXPECT_EQ(p.frames, 2);
    EXPECT_TRUE(decodesCleanly(movie));
}

TEST_F(Movie, RefusalsLeaveNothingBehind) {
    const auto paths = frames(1, 8, 8);
    // Writing with no movie open is refused. Closing twice afterwards has no effect.
    EXPECT_EQ(MRV_WriteAVI(paths[0].c_str()), 0);  // no movie open
    MRV_CloseAVI();
    MRV_CloseAVI();  // twice: nothing happens
    EXPECT_EQ(MRV_CreateAVI(dir.file("no/such/folder/x.avi").c_str(), 100), 0);
    // A zero frame duration is refused, as are a missing folder, a null path and an unknown
    // compression mode 7.
    EXPECT_EQ(MRV_CreateAVI(dir.file("zero.avi").c_str(), 0), 0);
    EXPECT_EQ(MRV_CreateAVI(nullptr, 100), 0);
    EXPECT_EQ(MRV_WriteAVI(paths[0].c_str()), 0);  // still none open
    EXPECT_EQ(MRV_SetAVICompression(7, 50), 0);

    const std::string movie = dir.file("some.avi");
    ASSERT_EQ(MRV_CreateAVI(movie.c_str(), 100), 1);
    const std::string text = dir.file("note.txt");
    std::ofstream(text) << "not a picture";
    // A refused frame does not close the movie: a valid frame still goes in afterwards.
    EXPECT_EQ(MRV_WriteAVI(text.c_str()), 0);
    EXPECT_EQ(MRV_WriteAVI(dir.file("missing.png").c_str()), 0);
    EXPECT_EQ(MRV_WriteAVI(nullptr), 0);
    EXPECT_EQ(MRV_WriteAVI(paths[0].c_str()), 1);
    // A second movie closes the first, which keeps its one frame.
    ASSERT_EQ(MRV_CreateAVI(dir.file("other.avi").c_str(), 100), 1);
    // The first movie was closed by the second `CreateAVI`, so it can be probed now. The second
    // stays open until TearDown.
    EXPECT_EQ(probe(movie).frames, 1);
}

}  // namespace
