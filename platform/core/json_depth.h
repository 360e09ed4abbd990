// How deeply a JSON text nests its lists and objects, found before the text is parsed, so a
// file of a million brackets is refused without building a million values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace furrow {

// The byte offset of the first bracket that opens level `limit` + 1, or npos when the text
// stays within `limit` levels. Brackets inside strings do not count. Malformed text is left to
// the parser: this only answers for the depth.
inline std::size_t json_too_deep_at(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string_view::npos;
}

// "line N" of a byte offset, for messages.
inline std::string json_line_of(std::string_view text, std::size_t offset) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n') ++line;
    return "line " + std::to_string(line);
}

} // namespace furrow
