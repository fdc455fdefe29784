// The parts of the paint program that need no window: where dabs go along a
// path of samples, the dab size for a pressure, and reading the event format.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "events.h"
#include "stroke_path.h"
#include "window_harness.h"

namespace {

// One dab as the spacer reported it, kept so the tests can check where dabs landed and with what
// pressure after the stroke is done.
struct Dab {
    int32_t x, y;
    double p;
};

TEST(DabSpacer, CarriesTheSpacingAcrossSamples) {
    // Spacing 10 along the x axis, samples at 0, 25, 40, 40 (a sample that
    // does not move adds nothing): dabs every 10 pixels of path.
    std::vector<Dab> dabs;
    auto add = [&](const paint::DabPoint& d) { dabs.push_back({d.x, d.y, d.pressure}); };
    paint::DabSpacer s(10.0);
    // begin places a dab at the start point itself, which is why four samples give five dabs, the
    // first at x = 0.
    s.begin(0, 0, 1, add);
    // From 0 to 25 the dabs fall at 10 and 20, and the 5 pixels left over carry on, so the next
    // segment's dabs come at 30 and 40.
    EXPECT_EQ(s.moveTo(25, 0, 1, add), 2);
    EXPECT_EQ(s.moveTo(40, 0, 1, add), 2);
    // A sample at the same place adds no path, so moveTo returns 0 and the callback is not called.
    EXPECT_EQ(s.moveTo(40, 0, 1, add), 0);
    ASSERT_EQ(dabs.size(), 5u);
    for (size_t i = 0; i < dabs.size(); ++i) {
        EXPECT_EQ(dabs[i].x, static_cast<int32_t>(10 * i));
        EXPECT_EQ(dabs[i].y, 0);
    }
}

TEST(DabSpacer, InterpolatesPressureAndRoundsPositions) {
    // A 3-4-5 segment of length 20 with spacing 10: dabs at t = 0.5 and 1,
    // at (6, 8) and (12, 16), pressure 0.5 and 1 from 0 to 1.
    std::vector<Dab> dabs;
    auto add = [&](const paint::DabPoint& d) { dabs.push_back({d.x, d.y, d.pressure}); };
    paint::DabSpacer s(10.0);
    // The .4 offsets check that positions come out as whole pixels: (6.4, 8.4) lands on (6, 8) and
    // (12.4, 16.4) on (12, 16).
    s.begin(0.4, 0.4, 0.0, add);
    s.moveTo(12.4, 16.4, 1.0, add);
    ASSERT_EQ(dabs.size(), 3u);
    EXPECT_EQ(dabs[0].x, 0);
    EXPECT_EQ(dabs[1].x, 6);
    EXPECT_EQ(dabs[1].y, 8);
    EXPECT_DOUBLE_EQ(dabs[1].p, 0.5);
    EXPECT_EQ(dabs[2].x, 12);
    EXPECT_EQ(dabs[2].y, 16);
    EXPECT_DOUBLE_EQ(dabs[2].p, 1.0);
}

TEST(DabSpacer, SizesAndSpacingStayUsable) {
    const struct {
        int32_t size;
        double pressure;
        int32_t expected;
    } sizes[] = {{64, 0.5, 32}, {64, 1.0, 64}, {64, 0.0, 1}, {64, 7.5, 64}, {64, -2.0, 1},
                 {64, std::numeric_limits<double>::quiet_NaN(), 1}, {1, 0.2, 1}, {3, 0.5, 2}};
    // Size scales with pressure, 64 × 0.5 = 32; pressure above 1 gives the full size (7.5 gives
    // 64), while zero, negative or NaN pressure gives 1, and 3 × 0.5 = 1.5 becomes 2.
    for (const auto& c : sizes) EXPECT_EQ(paint::dabSizeFor(c.size, c.pressure), c.expected) << c.size << " " << c.pressure;
    // Spacing is size times fraction, 64 × 0.15 = 9.6, but never below 1, so sizes 3 and 0 both
    // give 1.
    EXPECT_DOUBLE_EQ(paint::dabSpacingFor(64, 0.15), 9.6);
    EXPECT_DOUBLE_EQ(paint::dabSpacingFor(3, 0.15), 1.0);  // 0.45 would pile dabs up
    EXPECT_DOUBLE_EQ(paint::dabSpacingFor(0, 0.15), 1.0);
}

TEST(PaintEvents, ReadsWordsTextsAndComments) {
    painttest::TempDir dir;
    painttest::writeText(dir.file("a.events"),
                         "morvane-paint events 1\n"
                         "# a comment line\n"
                         "\n"
                         "layer-add \"Soft Light\" 70   # after a comment mark\n"
                         "save \"/tmp/a \\\"b\\\" \\\\c.png\"\n"
                         "move 1.5 nan 1e999\n"
                         "move abc 2x -3\n");
    std::vector<paint::Event> events;
    std::string error;
    ASSERT_TRUE(paint::readEvents(dir.file("a.events"), &events, &error)) << error;
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].verb, "layer-add");
    EXPECT_EQ(events[0].text(0), "Soft Light");
    EXPECT_EQ(events[0].integer(1), 70);
    EXPECT_EQ(events[0].line, 4);
    EXPECT_EQ(events[1].text(0), "/tmp/a \"b\" \\c.png");
    // Asking for a text past the last word gives an empty string.
    EXPECT_EQ(events[1].text(5), "");
    // Numbers that are not numbers, or not finite, take the fallback.
    EXPECT_DOUBLE_EQ(events[2].number(0, -1), 1.5);
    EXPECT_DOUBLE_EQ(events[2].number(1, -1), -1);
    // nan and 1e999 (infinite) are refused like the missing fourth word, so all three give the
    // fallback.
    EXPECT_DOUBLE_EQ(events[2].number(2, -1), -1);
    EXPECT_DOUBLE_EQ(events[2].number(3, -1), -1);
    EXPECT_EQ(events[3].integer(0, 9), 9);
    // A word that is only partly a number, such as 2x, is not read as 2 but takes the fallback.
    EXPECT_EQ(events[3].integer(1, 9), 9);
    EXPECT_EQ(events[3].integer(2, 9), -3);
}

TEST(PaintEvents, RefusesFilesItCannotTrust) {
    painttest::TempDir dir;
    const struct {
        const char* text;
        const char* message;
    } cases[] = {{"", "empty event file"},
                 {"new 10 10\n", "the first line must be"},
                 {"morvane-paint events 1\nsave \"/tmp/x.png\n", ":2: a text in quotes is not closed"}};
    for (const auto& c : cases) {
        painttest::writeText(dir.file("b.events"), c.text);
        std::vector<paint::Event> events;
        std::string error;
        EXPECT_FALSE(paint::readEvents(dir.file("b.events"), &events, &error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::vector<paint::Event> events;
    std::string error;
    // A file that does not exist is refused as well.
    EXPECT_FALSE(paint::readEvents(dir.file("none.events"), &events, &error));
}

TEST(PaintEvents, RecordedNumbersAndTextsReadBackExactly) {
    painttest::TempDir dir;
    const double x = 123.456789012345678, y = 0.1 + 0.2;
    {
        paint::EventRecorder r;
        std::string error;
        ASSERT_TRUE(r.open(dir.file("c.events"), &error)) << error;
        r.write("move", {paint::formatNumber(x), paint::formatNumber(y)});
        r.write("save", {paint::quoted("/tmp/with \"quotes\" and \\")});
    }
    std::vector<paint::Event> events;
    std::string error;
    ASSERT_TRUE(paint::readEvents(dir.file("c.events"), &events, &error)) << error;
    ASSERT_EQ(events.size(), 2u);
    // formatNumber writes enough digits for the value to read back exactly, hence EXPECT_EQ rather
    // than EXPECT_DOUBLE_EQ; 0.1 + 0.2 is not 0.3 and must survive as it is.
    EXPECT_EQ(events[0].number(0), x);
    EXPECT_EQ(events[0].number(1), y);
    EXPECT_EQ(events[1].text(0), "/tmp/with \"quotes\" and \\");
}

}  // namespace
