// A small JSON reader for the strokes files of `morvane paint`: objects,
// arrays, numbers, strings, true, false and null, with the line of the first
// fault in the error. Nesting is limited so that a hostile file cannot
// exhaust the stack.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace cli {

struct JsonError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;                            // Array
    std::vector<std::pair<std::string, Json>> members;  // Object, in file order
    int line = 1;                                       // where the value starts

    const Json* find(const std::string& key) const;
};

// Parses a whole document; JsonError "line N: ..." on the first fault.
Json parseJson(const std::string& text);

}  // namespace cli
