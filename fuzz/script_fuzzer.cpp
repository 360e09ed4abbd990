// Play scripts as the runner reads them: lines into words, and every word as a value and as
// a target, the way commands take their arguments.
#include "app/script_language.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace furrow;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptLine> lines;
    try {
        lines = parse_script(text);
    } catch (const ScriptError& e) {
        if (e.line < 1) __builtin_trap(); // an error always names its line
        return 0;
    }
    for (const ScriptLine& line : lines) {
        if (line.words.empty()) __builtin_trap(); // blank lines are left out
        for (const Word& word : line.words) {
            FieldValue value;
            if (parse_value(word, value).empty()) {
                // A value compares equal to itself, as `expect field` relies on.
                if (!value.as<Object*>() && !values_match(value, value, {})) __builtin_trap();
            }
            Target target;
            if (parse_target(word.text, target).empty()) (void)target.text();
        }
    }
    return 0;
}
