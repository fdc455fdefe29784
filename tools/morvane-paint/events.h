// The event list of --record and --replay: one event a line, words separated
// by blanks, texts in double quotes. The format is described for users in
// docs/paint-events.md; this file reads and writes it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace paint {

struct Event {
    std::string verb;                 // "down", "move", "layer-add", ...
    std::vector<std::string> words;   // the arguments as written (quotes removed)
    int line = 0;                     // where it stood in the file, for messages

    double number(size_t i, double fallback = 0) const;
    int integer(size_t i, int fallback = 0) const;
    const std::string& text(size_t i) const;
};

// The first line of every event file.
constexpr const char* kEventsHeader = "morvane-paint events 1";

// Reads a whole event file. False with a message naming the line for a file
// that cannot be read, lacks the header or has an unterminated text.
bool readEvents(const std::string& path, std::vector<Event>* events, std::string* error);

// Writes events as they happen; flushes every line so that a session that
// ends abruptly keeps what was recorded up to then.
class EventRecorder {
public:
    EventRecorder() = default;
    ~EventRecorder();
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    bool open(const std::string& path, std::string* error);
    bool active() const { return file_ != nullptr; }
    void write(const std::string& verb, const std::vector<std::string>& words = {});

private:
    FILE* file_ = nullptr;
};

// Formats a number the way the recorder writes it (enough digits to replay
// a sub-pixel position exactly).
std::string formatNumber(double v);
// Quotes a text for the format.
std::string quoted(const std::string& text);

}  // namespace paint
