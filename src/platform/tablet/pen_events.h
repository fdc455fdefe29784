// The pen-tablet platform: finding a pen among the kernel's event devices
// and turning its event stream into pen packets (status, screen position,
// pressure). The stream is read from a plain file descriptor, so a recorded
// stream fed through a pipe is read exactly as a device would be.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mrv::platform {

// Wintab-style status bits carried by each packet.
constexpr uint32_t kPenOutOfProximity = 0x01;
constexpr uint32_t kPenInvert = 0x10;  // the eraser end is in use

struct PenPacket {
    uint32_t status;
    int32_t x;  // screen pixels
    int32_t y;  // screen pixels, growing downward
    uint32_t pressure;  // device units
};

struct PenAxes {
    int32_t pressureMin, pressureMax;
    int32_t xMin, xMax, yMin, yMax;
};

// Decoder of one event stream: the axes seen so far and any half-read event.
struct PenStream {
    int fd = -1;
    PenAxes axes{};
    int32_t screenWidth = 0, screenHeight = 0;
    int32_t x = 0, y = 0, pressure = 0;
    bool penNear = false, eraserNear = false;
    bool changed = false;
    uint8_t partial[64]{};
    size_t partialBytes = 0;
};

// Opens the first event device that reports pressure and a pen or stylus
// tool and that this process may read (non-blocking); -1 when none.
int openFirstPenDevice(PenAxes* axes);

// Reads what the stream has ready (never blocks) and appends a packet for
// each completed report, at most `room` of them; returns how many. Events
// beyond the room stay unread in the stream.
int32_t readPenPackets(PenStream* stream, PenPacket* out, int32_t room);

void closePenStream(PenStream* stream);

}  // namespace mrv::platform
