// Stroke input: tablet packets from a recorded event stream fed through a
// pipe and from a host, the pressure rules, and the spline's end points and
// straight lines.
#include <gtest/gtest.h>
#include <morvane/morvane.h>

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <cmath>
#include <vector>

#include "brush/stroke_input.h"

namespace {

struct Recorder {
    std::vector<input_event> events;
    void add(uint16_t type, uint16_t code, int32_t value) {
        input_event e{};
        e.type = type;
        e.code = code;
        e.value = value;
        events.push_back(e);
    }
    void report() { add(EV_SYN, SYN_REPORT, 0); }
};

class Tablet : public ::testing::Test {
protected:
    void TearDown() override { MRV_CloseTablet(); }
    // Opens a context on a pipe carrying the recording (0..1023 pressure,
    // device coordinates 0..1920 and 0..1080 so positions map one to one).
    void openPipe(const Recorder& r, bool keepOpen = false) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const auto bytes = static_cast<ssize_t>(r.events.size() * sizeof(input_event));
        ASSERT_EQ(write(fds[1], r.events.data(), static_cast<size_t>(bytes)), bytes);
        if (keepOpen) writer = fds[1]; else close(fds[1]);
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        ASSERT_EQ(mrv::openTabletStream(fds[0], mrv::platform::PenAxes{0, 1023, 0, 1920, 0, 1080}), 1);
    }
    int writer = -1;
};

TEST_F(Tablet, RecordedStreamBecomesPackets) {
    Recorder r;
    r.add(EV_KEY, BTN_TOOL_PEN, 1);
    r.add(EV_ABS, ABS_X, 250);
    r.add(EV_ABS, ABS_Y, 130);
    r.add(EV_ABS, ABS_PRESSURE, 1023);
    r.report();
    r.add(EV_ABS, ABS_PRESSURE, 512);
    r.report();
    r.report();  // an empty report adds nothing
    r.add(EV_KEY, BTN_TOOL_PEN, 0);
    r.add(EV_KEY, BTN_TOOL_RUBBER, 1);
    r.add(EV_ABS, ABS_PRESSURE, 0);
    r.add(EV_MSC, MSC_SCAN, 5);  // not ours: ignored
    r.report();
    openPipe(r);
    MRV_SetTabletOriginAt(200, 100);
    ASSERT_EQ(MRV_ReadTabletPackets(), 3);
    // 100 / 1023 per unit: 1023 reads 100, 512 reads 50, 0 reads 1.
    EXPECT_EQ(MRV_ReadTabletPressure(0), 100);
    EXPECT_EQ(MRV_ReadTabletPressure(1), 50);
    EXPECT_EQ(MRV_ReadTabletPressure(2), 1);
    EXPECT_EQ(MRV_ReadRawTabletPressure(2), 0);
    EXPECT_EQ(MRV_ReadTabletX(0), 50);
    EXPECT_EQ(MRV_ReadTabletY(1), 30);
    EXPECT_EQ(MRV_IsPacketInvert(0), 0);
    EXPECT_EQ(MRV_IsPacketInvert(2), 1);
    EXPECT_EQ(MRV_PacketStatus(2), 0x10);
    EXPECT_EQ(MRV_PacketStatus(3), 0);  // beyond the count
    EXPECT_EQ(MRV_ReadTabletX(-1), 0);  // unsigned: very large
    EXPECT_EQ(MRV_ReadTabletPackets(), 0);
}

TEST_F(Tablet, EventsSplitAcrossReadsAreJoined) {
    Recorder r;
    r.add(EV_KEY, BTN_TOOL_PEN, 1);
    r.add(EV_ABS, ABS_X, 7);
    r.report();
    // Write half of the second report now, the rest after the first read.
    Recorder tail;
    tail.add(EV_ABS, ABS_X, 9);
    tail.report();
    openPipe(r, true);
    MRV_SetTabletOriginAt(0, 0);
    const auto* raw = reinterpret_cast<const uint8_t*>(tail.events.data());
    const size_t half = sizeof(input_event) + 5;
    ASSERT_EQ(write(writer, raw, half), static_cast<ssize_t>(half));
    ASSERT_EQ(MRV_ReadTabletPackets(), 1);
    EXPECT_EQ(MRV_ReadTabletX(0), 7);
    const size_t rest = tail.events.size() * sizeof(input_event) - half;
    ASSERT_EQ(write(writer, raw + half, rest), static_cast<ssize_t>(rest));
    ASSERT_EQ(MRV_ReadTabletPackets(), 1);
    EXPECT_EQ(MRV_ReadTabletX(0), 9);
    close(writer);
}

TEST_F(Tablet, PressureRisesWhenPacketsRunOut) {
    ASSERT_EQ(MRV_OpenHostTablet(0, 1023), 1);
    MRV_SetTabletOriginAt(0, 0);
    MRV_ResetTabletPressure();
    const int32_t expected[] = {10, 35, 60, 85, 100, 100};
    for (int32_t e : expected) EXPECT_EQ(MRV_ReadTabletPressure(0), e);
    // The queue holds 256 packets; the next push is refused.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(MRV_PushTabletPacket(0, i, 0, 100), 1);
    EXPECT_EQ(MRV_PushTabletPacket(0, 0, 0, 100), 0);
    EXPECT_EQ(MRV_ReadTabletPackets(), 256);
    EXPECT_EQ(MRV_ReadTabletX(255), 255);
    MRV_PushTabletPacket(0, 1, 1, 1);
    MRV_ResetTabletPressure();  // discards the queued packet
    EXPECT_EQ(MRV_ReadTabletPackets(), 0);
}

TEST_F(Tablet, WithoutAContextReadersAnswerZero) {
    MRV_CloseTablet();
    EXPECT_EQ(MRV_PushTabletPacket(0, 1, 1, 1), 0);
    EXPECT_EQ(MRV_ReadTabletPackets(), 0);
    EXPECT_EQ(MRV_ReadTabletX(0), 0);
    EXPECT_EQ(MRV_ReadRawTabletPressure(0), 0);
    EXPECT_EQ(MRV_IsPacketInvert(0), 0);
    MRV_ResetTabletPressure();
    EXPECT_EQ(MRV_ReadTabletPressure(0), 10);  // the last pressure, unchanged
    EXPECT_EQ(MRV_ReadTabletPressure(0), 10);
    // No pen device on this machine: opening fails cleanly (skipped where one exists).
    int fd = -1;
    mrv::platform::PenAxes axes{};
    if ((fd = mrv::platform::openFirstPenDevice(&axes)) >= 0) {
        close(fd);
        GTEST_SKIP() << "a pen device is present";
    }
    EXPECT_EQ(MRV_InitTablet(nullptr), 0);
}

TEST(Spline, EndPointsAndStraightLines) {
    ASSERT_EQ(MRV_CalcSpline3(0, 0, 50, 100, 100, 200, 0), 1);
    ASSERT_EQ(MRV_GetSplinePointCount(), 100);
    // Evenly spaced points on a line: point i is at 100 i / 99, truncated.
    for (int i = 1; i < 99; ++i) {
        EXPECT_EQ(MRV_GetSplinePointX(i), static_cast<int>(100.0 * i / 99)) << i;
        EXPECT_EQ(MRV_GetSplinePointY(i), static_cast<int>(200.0 * i / 99)) << i;
    }
    EXPECT_EQ(MRV_GetSplinePointX(0), 0);
    EXPECT_EQ(MRV_GetSplinePointX(99), 100);
    EXPECT_EQ(MRV_GetSplinePointY(500), 200);  // beyond: the last point
    EXPECT_EQ(MRV_GetSplinePointY(-1), 200);
    // A curve passes through its middle point and ends exactly at the ends.
    MRV_CalcSpline3(10, 10, 60, 90, 110, 10, 0);
    EXPECT_EQ(MRV_GetSplinePointX(0), 10);
    EXPECT_EQ(MRV_GetSplinePointY(99), 10);
    int highest = 0;
    for (int i = 0; i < 100; ++i) highest = std::max(highest, MRV_GetSplinePointY(i));
    EXPECT_GE(highest, 89);
    EXPECT_LE(highest, 90);
    // Coinciding points: a straight segment, or one point.
    MRV_CalcSpline3(5, 5, 5, 5, 104, 5, 0);
    EXPECT_EQ(MRV_GetSplinePointX(50), 55);  // 5 + 99 * 50 / 99
    MRV_CalcSpline3(7, 8, 7, 8, 7, 8, 0);
    EXPECT_EQ(MRV_GetSplinePointX(42), 7);
    EXPECT_EQ(MRV_GetSplinePointY(42), 8);
    // -1 is taken as 4294967295: the last point lies beyond int32 and is cut to its range.
    MRV_CalcSpline3(0, 0, 0, 0, -1, 0, 0);
    EXPECT_EQ(MRV_GetSplinePointX(99), 2147483647);
}

}  // namespace
