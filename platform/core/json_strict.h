// JSON as the game's data files are read: a key given twice in one object is an error, where
// the plain parser keeps the last one silently (a copy-pasted "step" once made one button start
// the wrong level with no message).
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace furrow {

// Thrown for a key that appears twice in one object. `where` is the object's JSON pointer
// ("" for the top), `key` the repeated key.
struct JsonDuplicateKey {
    std::string where;
    std::string key;
    // "key \"step\" given twice in /objects/3/components/0"
    std::string message() const;
};

// Parses like nlohmann::json::parse (and throws its parse_error for malformed text), and
// throws JsonDuplicateKey for a repeated key.
nlohmann::json parse_json_strict(std::string_view text);

} // namespace furrow
