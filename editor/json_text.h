// A JSON file kept as its own text: parsed into nodes that remember where each value stands,
// and edited by splicing new text over the values that change. What no edit touches keeps
// its bytes, spacing and number spellings, so loading and saving a scene without an edit
// writes the same file, and an edit shows in a diff as the lines it changed.
#pragma once

#include "platform/core/reflection.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace furrow {

// A document that cannot be read or an edit that cannot be made; the message names the file
// (and the line, or the object and field).
class EditError : public std::runtime_error {
public:
    explicit EditError(const std::string& message) : std::runtime_error(message) {}
};

struct JsonNode {
    enum class Kind : unsigned char { object, array, text, number, boolean, null };
    Kind kind = Kind::null;
    std::size_t begin = 0;     // the value's first character
    std::size_t end = 0;       // one past its last
    std::size_t key_begin = 0; // a member of an object: its key's opening quote
    std::string key;           // a member of an object: its key
    std::string value;         // a text's characters, a number's spelling
    std::vector<int> items;    // an object's members or a list's elements, in order
    int parent = -1;
};

class JsonText {
public:
    JsonText() = default;
    // Throws EditError "LABEL: line N: ..." for text that is not JSON and for a key given twice
    // in one object, as the scene loader refuses both.
    JsonText(std::string text, std::string label);

    const std::string& text() const { return text_; }
    const std::string& label() const { return label_; }
    int root() const { return 0; }
    const JsonNode& node(int index) const { return nodes_[static_cast<std::size_t>(index)]; }
    // The member of an object with this key, or -1.
    int member(int object, std::string_view key) const;
    // The text of a node's value, exactly as the file spells it.
    std::string_view source(int index) const;

    // Edits. Each one splices the text and reads it again, so node numbers taken before an
    // edit are not valid after it.
    void replace(int index, std::string_view value_text);
    // Sets a member of an object to the value text: replaced in place when present, else
    // inserted before the first member whose key `rank` puts later (or last), with the
    // spacing the object's other members use.
    void set_member(int object, std::string_view key, std::string_view value_text,
                    int (*rank)(std::string_view key) = nullptr);
    // Inserts a value into a list at `index` (its size for the end).
    void insert_item(int list, std::size_t index, std::string_view value_text);
    // Removes a member of an object or an element of a list, with its separator.
    void remove_item(int item);

private:
    void splice(std::size_t begin, std::size_t end, std::string_view with);
    std::string separator_in(int container) const;

    std::string text_;
    std::string label_;
    std::vector<JsonNode> nodes_;
};

// A value as the game's files write it on one line: [1, 2.5, 0], {"a": true}, "text".
std::string json_text_of(const FieldValue& value);
std::string json_quoted(std::string_view text);
// The shortest spelling that reads back as the same number.
std::string json_number(double value);

} // namespace furrow
