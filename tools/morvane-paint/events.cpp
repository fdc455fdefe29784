// Reading and writing the paint program's event list.
#include "events.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace paint {

namespace {

// Splits a line into words; a word in double quotes may hold blanks, and
// \" and \\ stand for a quote and a backslash inside it. '#' outside quotes
// starts a comment.
bool splitLine(const std::string& line, std::vector<std::string>* words) {
    // Words are appended to *words without clearing it. False is returned only for a quoted word
    // with no closing quote. Skipping '\r' lets files with CRLF line ends read the same.
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            std::string w;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // A backslash takes the next character literally, whatever it is: "a\"b" gives a"b
                // and \n gives n. A backslash as the last character is kept as is, and the word is
                // then unclosed.
                if (line[i] == '\\' && i + 1 < line.size()) {
                    w += line[i + 1];
                    i += 2;
                } else if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    w += line[i++];
                }
            }
            if (!closed) return false;
            // An empty pair of quotes yields an empty word.
            words->push_back(w);
        } else {
            // An unquoted word ends only at a blank, so '#' or '"' inside it are ordinary
            // characters: ab#c is one word.
            const size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            words->push_back(line.substr(start, i - start));
        }
    }
    return true;
}

}  // namespace

// The whole word must parse. "12px", overflow or underflow (errno set), NaN and infinity all give
// the fallback, as does an index past the end.
double Event::number(size_t i, double fallback) const {
    if (i >= words.size()) return fallback;
    const char* s = words[i].c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s, &end);
    if (end == s || *end != 0 || errno != 0 || !std::isfinite(v)) return fallback;
    return v;
}

int Event::integer(size_t i, int fallback) const {
    // The value is truncated toward zero: 2.9 gives 2 and -2.9 gives -2. Values outside the int
    // range give the fallback.
    const double v = number(i, fallback);
    if (v < -2147483647.0 || v > 2147483647.0) return fallback;
    return static_cast<int>(v);
}

const std::string& Event::text(size_t i) const {
    // A static empty string lets a reference be returned for a missing word.
    static const std::string none;
    return i < words.size() ? words[i] : none;
}

bool readEvents(const std::string& path, std::vector<Event>* events, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read the event file " + path;
        return false;
    }
    std::string line;
    int number = 0;
    bool header = false;
    while (std::getline(in, line)) {
        ++number;
        if (!header) {
            if (line.rfind(kEventsHeader, 0) != 0) {
                *error = path + ": the first line must be \"" + std::string(kEventsHeader) + "\"";
                return false;
            }
            header = true;
            continue;
        }
        std::vector<std::string> words;
        if (!splitLine(line, &words)) {
            *error = path + ":" + std::to_string(number) + ": a text in quotes is not closed";
            return false;
        }
        // Blank lines and lines holding only a comment produce no event.
        if (words.empty()) continue;
        Event e;
        e.verb = words.front();
        e.words.assign(words.begin() + 1, words.end());
        e.line = number;
        events->push_back(std::move(e));
    }
    // The header is still unseen only when the file had no lines at all.
    if (!header) {
        *error = path + ": empty event file";
        return false;
    }
    return true;
}

std::string formatNumber(double v) {
    char buf[64];
    // Seventeen significant digits are enough for strtod in Event::number to read back the same
    // double.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string quoted(const std::string& text) {
    // Escapes only the quote and the backslash, which are exactly the two escapes splitLine
    // undoes.
    std::string q = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

EventRecorder::~EventRecorder() {
    if (file_) std::fclose(file_);
}

bool EventRecorder::open(const std::string& path, std::string* error) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        *error = "cannot write the event file " + path + ": " + std::strerror(errno);
        return false;
    }
    // The header is written and flushed at once, so even a file with no events can be read back by
    // readEvents.
    std::fprintf(file_, "%s\n", kEventsHeader);
    std::fflush(file_);
    return true;
}

// Words are joined as given with single blanks, so a caller must pass words with blanks through
// quoted(). This does nothing when no file is open. Flushing after every line keeps every event
// written so far in the file even if the program stops.
void EventRecorder::write(const std::string& verb, const std::vector<std::string>& words) {
    if (!file_) return;
    std::string line = verb;
    for (const std::string& w : words) line += " " + w;
    std::fprintf(file_, "%s\n", line.c_str());
    std::fflush(file_);
}

}  // namespace paint
