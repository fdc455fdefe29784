// The JSON reader of json.h: recursive descent over the text, one value at
// a time, with a depth limit.
#include "json.h"

#include <cmath>
#include <cstdlib>

namespace cli {

namespace {

// The top-level value is depth 0, and each object member or array item is one deeper. A value at
// depth 65 fails, so 65 nested empty arrays parse and 66 do not.
constexpr int kMaxDepth = 64;

class Parser {
public:
    // The parser holds a reference to the text, so the text must outlive it. parseJson's temporary
    // Parser meets this within one expression.
    explicit Parser(const std::string& t) : t_(t) {}

    // Exactly one value is allowed, followed only by whitespace; "{} {}" fails at the end check.
    Json document() {
        Json v = value(0);
        skipSpace();
        if (p_ != t_.size()) fail("unexpected text after the document");
        return v;
    }

private:
    const std::string& t_;
    size_t p_ = 0;
    // line_ counts every newline passed. Newlines are refused inside strings, and numbers and
    // words cannot hold them, so line_ is always the line at p_.
    int line_ = 1;

    [[noreturn]] void fail(const std::string& what) const {
        throw JsonError("line " + std::to_string(line_) + ": " + what);
    }
    void skipSpace() {
        // Only the four JSON whitespace characters are skipped; comments are not accepted.
        while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\r' || t_[p_] == '\n')) {
            if (t_[p_] == '\n') ++line_;
            ++p_;
        }
    }
    // take skips leading whitespace itself, so expect and the loops need not.
    bool take(char c) {
        skipSpace();
        if (p_ < t_.size() && t_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    void expect(char c, const char* what) {
        if (!take(c)) fail(std::string("expected ") + what);
    }
    // word neither skips whitespace nor checks the next character. value has already skipped the
    // whitespace, and "truex" passes here, leaving the "x" to fail at the following expect or at
    // document's end check.
    bool word(const char* w) {
        const std::string s(w);
        if (t_.compare(p_, s.size(), s) != 0) return false;
        p_ += s.size();
        return true;
    }

    Json value(int depth) {
        if (depth > kMaxDepth) fail("nested too deeply");
        skipSpace();
        if (p_ >= t_.size()) fail("unexpected end of file");
        Json v;
        // The line is recorded before the contents are parsed, so paint.cpp's errors point at
        // where the value starts.
        v.line = line_;
        const char c = t_[p_];
        if (c == '{') {
            ++p_;
            v.kind = Json::Kind::Object;
            if (take('}')) return v;
            do {
                skipSpace();
                // A trailing comma such as {"a": 1,} reaches this test at '}' and fails.
                if (p_ >= t_.size() || t_[p_] != '"') fail("expected a key in quotes");
                std::string key = string();
                expect(':', "':' after a key");
                // Duplicate keys are all kept in file order; find returns the first one.
                v.members.emplace_back(std::move(key), value(depth + 1));
            } while (take(','));
            expect('}', "',' or '}' in an object");
        } else if (c == '[') {
            ++p_;
            v.kind = Json::Kind::Array;
            if (take(']')) return v;
            // A trailing comma such as [1,] makes value meet ']' and fail with "unexpected
            // character".
            do v.items.push_back(value(depth + 1));
            while (take(','));
            expect(']', "',' or ']' in an array");
        } else if (c == '"') {
            v.kind = Json::Kind::String;
            v.text = string();
        } else if (word("true")) {
            v.kind = Json::Kind::Bool;
            v.boolean = true;
        } else if (word("false")) {
            v.kind = Json::Kind::Bool;
        } else if (word("null")) {
            v.kind = Json::Kind::Null;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            v.kind = Json::Kind::Number;
            v.number = number();
        } else {
            fail(std::string("unexpected character '") + c + "'");
        }
        return v;
    }

    double number() {
        const size_t start = p_;
        // The grammar is an optional minus, digits, an optional fraction and an optional exponent.
        // digits() demands at least one digit each time, so "-", "1." and "1e" fail, while leading
        // zeros such as "012" pass. "-12.5e3" gives -12500.
        if (t_[p_] == '-') ++p_;
        auto digits = [&] {
            const size_t from = p_;
            while (p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '9') ++p_;
            if (p_ == from) fail("malformed number");
        };
        digits();
        if (p_ < t_.size() && t_[p_] == '.') {
            ++p_;
            digits();
        }
        if (p_ < t_.size() && (t_[p_] == 'e' || t_[p_] == 'E')) {
            ++p_;
            if (p_ < t_.size() && (t_[p_] == '+' || t_[p_] == '-')) ++p_;
            digits();
        }
        // strtod sees exactly the scanned text. 1e999 overflows to infinity and is refused on the
        // next line.
        const double d = std::strtod(t_.substr(start, p_ - start).c_str(), nullptr);
        if (!std::isfinite(d)) fail("number out of range");
        return d;
    }

    // A string whose opening quote is at p_. Escapes of JSON; \u gives UTF-8.
    std::string string() {
        ++p_;
        std::string s;
        while (true) {
            if (p_ >= t_.size()) fail("unterminated string");
            const char c = t_[p_++];
            if (c == '"') return s;
            // A raw newline is refused. Other control characters, such as a tab, are copied as
            // they are.
            if (c == '\n') fail("line break inside a string");
            if (c != '\\') {
                s += c;
                continue;
            }
            if (p_ >= t_.size()) fail("unterminated string");
            const char e = t_[p_++];
            switch (e) {
                case '"': s += '"'; break;
                case '\\': s += '\\'; break;
                case '/': s += '/'; break;
                case 'b': s += '\b'; break;
                case 'f': s += '\f'; break;
                case 'n': s += '\n'; break;
                case 'r': s += '\r'; break;
                case 't': s += '\t'; break;
                case 'u': {
                    if (p_ + 4 > t_.size()) fail("short \\u escape");
                    char* end = nullptr;
                    const std::string hex = t_.substr(p_, 4);
                    const unsigned long u = std::strtoul(hex.c_str(), &end, 16);
                    // All four characters must be consumed, so "12g4" stops at 'g' and fails.
                    if (*end) fail("malformed \\u escape");
                    p_ += 4;
                    if (u < 0x80) {
                        s += static_cast<char>(u);
                    } else if (u < 0x800) {
                        s += static_cast<char>(0xC0 | (u >> 6));
                        s += static_cast<char>(0x80 | (u & 0x3F));
                    } else {
                        s += static_cast<char>(0xE0 | (u >> 12));
                        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                        s += static_cast<char>(0x80 | (u & 0x3F));
                    }
                    break;
                }
                default: fail(std::string("unknown escape \\") + e);
            }
        }
    }
};

}  // namespace

const Json* Json::find(const std::string& key) const {
    // The search is linear and returns the first member with the key. It gives nullptr when the
    // key is absent or the value is not an object, whose members are then empty.
    for (const auto& m : members)
        if (m.first == key) return &m.second;
    return nullptr;
}

Json parseJson(const std::string& text) { return Parser(text).document(); }

}  // namespace cli
