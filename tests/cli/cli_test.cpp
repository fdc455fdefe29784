// The command-line host, run as a program on small files: every subcommand's
// output is read back through the engine and compared with values worked out
// by hand, and bad input gives one line on standard error, a non-zero exit
// and no output file.
#include <gtest/gtest.h>
#include <morvane/morvane.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Result of one run of the command-line program: the exit code, or 128 plus the signal number if a
// signal ended it; everything written to standard output; and standard error as read back from a
// file.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Wraps a string in single quotes for the shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s' and spaces or other shell characters pass
// through as one literal argument.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds a shell command from the program path and the quoted arguments, sends standard error to a
// file, and reads standard output through popen until end of stream; if popen fails, the result is
// status -1 with both texts empty.
Outcome run(const std::vector<std::string>& args) {
    // One file a test and process: CTest runs the tests of this program side
    // by side, and other checkouts' suites may run at the same time.
    const fs::path err = fs::path(testing::TempDir()) /
                         ("cli_stderr_" + std::to_string(getpid()) + "_" +
                          std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::string cmd = quote(MORVANE_CLI);
    for (const std::string& a : args) {
        cmd += ' ';
        cmd += quote(a);
    }
    // popen gives only one stream, so standard error goes to the temporary file and is read back
    // after the process ends.
    cmd += " 2>";
    cmd += quote(err.string());
    Outcome r{-1, "", ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // pclose waits for the child and returns its raw wait status, which the next line decodes.
    const int status = pclose(p);
    // This follows the shell's convention, so a crash shows up as 128 or more, for example a
    // segmentation fault (signal 11) as 139, and tests can tell it apart from an ordinary error
    // exit.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.err = slurp(err);
    std::error_code ignored;
    // The error code form of remove keeps a missing file from throwing.
    fs::remove(err, ignored);
    return r;
}

// A 6 x 4 opaque picture with known colours: pixel (x, y) is
// (40 * x, 60 * y, 250 - 40 * x).
constexpr int32_t kW = 6, kH = 4;
// Pixels are RGBA, row-major, four bytes each. The extremes are red 200 and blue 50 at x = 5 and
// green 180 at y = 3, so none of the casts wraps.
std::vector<uint8_t> testPicture() {
    std::vector<uint8_t> p(kW * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* q = &p[(y * kW + x) * 4];
            q[0] = static_cast<uint8_t>(40 * x);
            q[1] = static_cast<uint8_t>(60 * y);
            q[2] = static_cast<uint8_t>(250 - 40 * x);
            q[3] = 255;
        }
    return p;
}

// An empty vector signals that the engine could not read the file, so callers check for emptiness
// before indexing.
std::vector<uint8_t> readBack(const fs::path& p, int32_t w, int32_t h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    if (!MRV_ReadFromFileRGBA32(px.data(), w, h, p.c_str())) px.clear();
    return px;
}

class Cli : public ::testing::Test {
protected:
    fs::path dir;
    fs::path in;
    void SetUp() override {
        dir = fs::path(testing::TempDir()) /
              ("cli_" + std::to_string(getpid()) + "_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears anything left from an earlier run that had the same process id and test name.
        fs::remove_all(dir);
        fs::create_directories(dir);
        in = dir / "in.png";
        const std::vector<uint8_t> p = testPicture();
        // An ASSERT in SetUp stops the test before its body runs if the input cannot be written.
        ASSERT_EQ(MRV_WriteToFileRGBA32(p.data(), kW, kH, in.c_str(), ".png", 150), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

TEST_F(Cli, EffectThresholdsByGrey) {
    // "Basic Threshold" at slider 500: level 0.5 * 255 = 127.5 against the
    // grey (r + g + b) / 3 (integer division); alpha stays.
    const fs::path out = dir / "out.png";
    const Outcome r = run({"effect", "Basic Threshold", in.string(), out.string(), "--slider1", "500"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<uint8_t> got = readBack(out, kW, kH);
    ASSERT_FALSE(got.empty());
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // r + b = 250 whatever x, so the grey is (250 + 60 y) / 3: 83, 103, 123, 143.
            const int grey = (250 + 60 * y) / 3;
            // The greys of rows 0 to 2 (83, 103, 123) fall below 127.5 and give black; row 3 (143)
            // gives white.
            const uint8_t v = grey < 127.5 ? 0 : 255;
            const uint8_t* q = &got[(y * kW + x) * 4];
            EXPECT_EQ(q[0], v) << x << "," << y;
            EXPECT_EQ(q[1], v);
            EXPECT_EQ(q[2], v);
            EXPECT_EQ(q[3], 255);
        }
    EXPECT_EQ(MRV_GetDPIFromFile(out.c_str()), 150) << "the input's resolution is kept";
}

TEST_F(Cli, FilterInvertsTheColours) {
    const fs::path out = dir / "out.tga";
    const Outcome r = run({"filter", std::string(MORVANE_SOURCE_DIR) + "/data/filters/invert.lua", in.string(),
                       out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<uint8_t> got = readBack(out, kW, kH), want = testPicture();
    ASSERT_EQ(got.size(), want.size());
    // Alpha (every fourth byte) stays 255, and every colour byte is flipped; pixel (0, 0) goes
    // from (0, 0, 250) to (255, 255, 5).
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], i % 4 == 3 ? 255 : 255 - want[i]) << i;
}

TEST_F(Cli, ConvertKeepsThePixelsAndSetsTheResolution) {
    const fs::path bmp = dir / "out.bmp", tif = dir / "out.TIF";
    // The second conversion passes no --dpi, so the 300 that the TIF must show can only come from
    // the BMP. The upper-case .TIF also checks that extensions are matched regardless of case.
    ASSERT_EQ(run({"convert", in.string(), bmp.string(), "--dpi", "300"}).status, 0);
    ASSERT_EQ(run({"convert", bmp.string(), tif.string()}).status, 0);
    EXPECT_EQ(readBack(bmp, kW, kH), testPicture());
    EXPECT_EQ(readBack(tif, kW, kH), testPicture());
    EXPECT_EQ(MRV_GetDPIFromFile(bmp.c_str()), 300);
    EXPECT_EQ(MRV_GetDPIFromFile(tif.c_str()), 300) << "the resolution travels with the picture";
}

TEST_F(Cli, InfoNamesSizeTypeAndResolution) {
    const Outcome r = run({"info", in.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each expected line includes its newline, so a longer value such as "size: 6 x 40" cannot
    // match.
    EXPECT_NE(r.out.find("size: 6 x 4\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("type: PNG\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("resolution: 150 dpi\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("transparency: no\n"), std::string::npos) << r.out;
}

TEST_F(Cli, EffectsListsTheCatalogueOneALine) {
    const Outcome r = run({"effects"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string want;
    // The listing must equal the engine's catalogue exactly, in the same order and with nothing
    // extra.
    for (int32_t i = 0; i < MRV_EffectCount(); ++i) want += std::string(MRV_EffectName(i)) + "\n";
    EXPECT_EQ(r.out, want);
    // The leading newline requires Levels to be a whole line that is not the first.
    EXPECT_NE(r.out.find("\nLevels\n"), std::string::npos);
}

TEST_F(Cli, PaintLaysDabsAlongThePolyline) {
    // A white 40 x 20 picture; a hard red brush of size 6 along y = 10 from
    // x = 5 to x = 35 (a dab every 1.5 pixels) and a blue one-dab stroke.
    const fs::path white = dir / "white.png", out = dir / "painted.png", strokes = dir / "strokes.json";
    std::vector<uint8_t> px(40 * 20 * 4, 255);
    ASSERT_EQ(MRV_WriteToFileRGBA32(px.data(), 40, 20, white.c_str(), ".png", 72), 1);
    // The second stroke's own colour and size replace the brush's for that stroke only; it has a
    // single point, so it lays one dab.
    std::ofstream(strokes) << R"({"brush": {"size": 6, "softness": 0, "opacity": 100, "color": [255, 0, 0]},
        "strokes": [{"points": [[5, 10], [20, 10], [35, 10]]},
                    {"points": [[20, 3]], "color": [0, 0, 255], "size": 2}]})";
    const Outcome r = run({"paint", white.string(), out.string(), strokes.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<uint8_t> got = readBack(out, 40, 20);
    ASSERT_FALSE(got.empty());
    auto at = [&](int x, int y) {
        const uint8_t* q = &got[(y * 40 + x) * 4];
        return std::vector<int>{q[0], q[1], q[2]};
    };
    // Under the dabs' centres the brush covers fully: the other channels are
    // gone and the brush's channel is 255, or 254 where the dab's fixed-point
    // mix of 65280 lands a step lower.
    auto isBrush = [](std::vector<int> c, int channel) {
        for (int k = 0; k < 3; ++k)
            if (k == channel ? c[k] < 254 : c[k] != 0) return false;
        return true;
    };
    // These points cover both ends of the polyline, its middle vertex at 20, and points between
    // vertices.
    for (int x : {5, 12, 20, 27, 35}) EXPECT_TRUE(isBrush(at(x, 10), 0)) << x << ": " << at(x, 10)[0];
    EXPECT_TRUE(isBrush(at(20, 3), 2));
    // Beyond the brush's reach (radius 3) nothing changed.
    for (auto [x, y] : {std::pair{20, 16}, {0, 10}, {39, 10}, {20, 0}})
        EXPECT_EQ(at(x, y), (std::vector<int>{255, 255, 255})) << x << "," << y;
}

TEST_F(Cli, ResizeAveragesBlocks) {
    // 2 x 2 blocks of one colour each; halving with "Area Average" gives
    // every output pixel its block's colour exactly.
    const fs::path blocks = dir / "blocks.png", out = dir / "half.png";
    std::vector<uint8_t> px(kW * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* q = &px[(y * kW + x) * 4];
            // Integer halving makes 2 x 2 blocks: x 0–1, 2–3 and 4–5 give red 0, 80 and 160; y 0–1
            // and 2–3 give green 0 and 200.
            q[0] = static_cast<uint8_t>(80 * (x / 2));
            q[1] = static_cast<uint8_t>(200 * (y / 2));
            q[2] = 77;
            q[3] = 255;
        }
    ASSERT_EQ(MRV_WriteToFileRGBA32(px.data(), kW, kH, blocks.c_str(), ".png", 72), 1);
    // The target size is written WIDTHxHEIGHT, so 3x2 halves both sides.
    const Outcome r = run({"resize", blocks.string(), out.string(), "3x2", "--method", "Area Average"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<uint8_t> got = readBack(out, 3, 2);
    ASSERT_EQ(got.size(), 3u * 2 * 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const uint8_t* q = &got[(y * 3 + x) * 4];
            EXPECT_EQ(q[0], 80 * x) << x << "," << y;
            EXPECT_EQ(q[1], 200 * y);
            EXPECT_EQ(q[2], 77);
            EXPECT_EQ(q[3], 255);
        }
}

TEST_F(Cli, EverySubcommandHasHelp) {
    for (const char* c : {"effect", "filter", "resize", "convert", "info", "effects", "paint"}) {
        const Outcome r = run({c, "--help"});
        EXPECT_EQ(r.status, 0) << c;
        // rfind with position 0 returns 0 only when the output starts with the usage line for that
        // subcommand.
        EXPECT_EQ(r.out.rfind(std::string("usage: morvane ") + c, 0), 0u) << c << ": " << r.out;
    }
    const Outcome top = run({"--help"});
    EXPECT_EQ(top.status, 0);
    EXPECT_NE(top.out.find("paint IN OUT STROKES.json"), std::string::npos);
}

TEST_F(Cli, BadInputGivesOneLineAndNoOutput) {
    const fs::path out = dir / "out.png";
    const std::string notPicture = (dir / "text.png").string(), badJson = (dir / "bad.json").string(),
                      typoJson = (dir / "typo.json").string(), colourJson = (dir / "colour.json").string(),
                      failing = (dir / "fails.lua").string();
    std::ofstream(notPicture) << "this is not a picture";
    std::ofstream(badJson) << "{\"strokes\": [{\"points\": [[1, 2], [3 4]]}]}";
    std::ofstream(typoJson) << "{\"strokes\": [{\"pionts\": [[1, 2]]}]}";
    // The colour component 300 lies outside the byte range.
    std::ofstream(colourJson) << "{\"brush\": {\"color\": [300, 0, 0]}, \"strokes\": []}";
    std::ofstream(failing) << "error('no luck')\n";
    const std::string i = in.string(), o = out.string();
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Each case pairs the arguments with a fragment that the single error line must contain.
    const Case cases[] = {
        {{"frobnicate"}, "unknown command"},
        {{"effect", "basic threshold", i, o}, "unknown effect"},
        {{"effect", "Basic Threshold", i, o, "--slider7", "5"}, "unknown option --slider7"},
        {{"effect", "Basic Threshold", i, o, "--slider1", "1001"}, "outside 0..1000"},
        {{"effect", "Basic Threshold", i, o, "--slider1", "-1"}, "outside 0..1000"},
        {{"effect", "Basic Threshold", i, o, "--slider1", "abc"}, "not a whole number"},
        {{"effect", "Basic Threshold", i, o, "--color", "1,2"}, "--color"},
        {{"effect", "Basic Threshold", i}, "missing arguments"},
        {{"effect", "Basic Threshold", (dir / "none.png").string(), o}, "cannot open input"},
        {{"effect", "Basic Threshold", notPicture, o}, "cannot read"},
        {{"convert", i, (dir / "out.xyz").string()}, "unknown extension"},
        {{"convert", i, (dir / "no" / "such" / "dir.png").string()}, "cannot write"},
        {{"convert", i, o, "--dpi", "0"}, "--dpi"},
        {{"filter", failing, i, o}, "no luck"},
        {{"filter", (dir / "none.lua").string(), i, o}, "cannot open script"},
        {{"paint", i, o, badJson}, "line 1"},
        {{"paint", i, o, typoJson}, "unknown key \"pionts\""},
        {{"paint", i, o, colourJson}, "\"color\""},
        {{"paint", i, o, (dir / "none.json").string()}, "cannot open strokes file"},
        {{"info", notPicture}, "cannot read"},
        {{"info"}, "missing"},
        {{"resize", i, o, "3x2", "--method", "bicubic"}, "unknown method"},
        {{"resize", i, o, "3y2"}, "WIDTHxHEIGHT"},
        {{"resize", i, o, "0x2"}, "outside 1..10000"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        const Outcome r = run(c.args);
        EXPECT_NE(r.status, 0) << shown;
        // A status of 128 or more would mean the program was killed by a signal rather than
        // exiting with an error.
        EXPECT_LT(r.status, 128) << shown << "ended by a signal";
        EXPECT_NE(r.err.find(c.says), std::string::npos) << shown << "said: " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << "said: " << r.err;
        // Every case shares this output path, so checking it after each run proves that no case
        // created it.
        EXPECT_FALSE(fs::exists(out)) << shown;
    }
    size_t files = 0;
    for (auto& e : fs::recursive_directory_iterator(dir)) files += e.is_regular_file();
    // Six files are the input picture plus the five inputs written above; any other file would be
    // output left by a failed run.
    EXPECT_EQ(files, 6u) << "no temporary or partial file is left";
}

}  // namespace
