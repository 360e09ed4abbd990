// How deeply a JSON text nests its lists and objects, found before the text is parsed, so a
// file of a million brackets is refused without building a million values.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace furrow {

// The byte offset of the first bracket that opens level `limit` + 1, or npos when the text
// stays within `limit` levels. Brackets inside strings do not count. Malformed text is left to
// the parser: this only answers for the depth. Every scene file passes through here before it
// is parsed, so the scan looks at a byte once and jumps from quote to quote inside strings.
inline std::size_t json_too_deep_at(std::string_view text, int limit) {
    int depth = 0;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* p = begin; p < end; ++p) {
        const char c = *p;
        if (c == '"') {
            // The string ends at the first quote after an even run of backslashes (each
            // backslash takes the character after it); an unclosed one runs to the end.
            for (;;) {
                const void* quote = std::memchr(p + 1, '"', static_cast<std::size_t>(end - p - 1));
                if (!quote) return std::string_view::npos;
                p = static_cast<const char*>(quote);
                std::size_t backslashes = 0;
                while (p[-1 - static_cast<std::ptrdiff_t>(backslashes)] == '\\')
                    ++backslashes;
                if (backslashes % 2 == 0) break;
            }
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return static_cast<std::size_t>(p - begin);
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
