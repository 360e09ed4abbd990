/*
 * Keeps a JSON document as its original text plus a flat list of nodes that record where each
 * value begins and ends. Edits cut and insert at those offsets, so spacing, number spelling and
 * member order outside the edited spot stay as they were. Each edit goes through splice(), which
 * parses the whole new text before accepting it, so the text and the nodes always match and a bad
 * edit changes nothing. Node indices and references taken before an edit are stale after it and
 * must be looked up again. The functions at the end write numbers, texts and field values in the
 * form the parser reads.
 */
#include "editor/json_text.h"

#include "platform/core/number_text.h"
#include "platform/core/scene_loader.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace furrow {

namespace {

// A recursive-descent parser that makes one pass with `at_` as its only position. It holds
// references to the text, the label and the node list, so all three must outlive it. On an error
// it throws with the list partly filled.
class Parser {
public:
    Parser(const std::string& text, const std::string& label, std::vector<JsonNode>& nodes)
        : s_(text), label_(label), nodes_(nodes) {}

    void document() {
        nodes_.clear();
        blanks();
        // The top value is the first node added, so the root has index 0, and its parent is -1.
        value(-1, 0, "");
        blanks();
        if (at_ < s_.size()) fail("text after the end of the document");
    }

private:
    [[noreturn]] void fail(const std::string& message) const {
        // The line is found by counting the line breaks before the current position, which costs
        // nothing until there is an error to report.
        const std::size_t line = 1 + static_cast<std::size_t>(std::count(
                                         s_.begin(), s_.begin() + static_cast<long>(at_), '\n'));
        throw EditError(label_ + ": line " + std::to_string(line) + ": " + message);
    }

    void blanks() {
        while (at_ < s_.size() &&
               (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r'))
            ++at_;
    }

    void expect(char c) {
        if (at_ >= s_.size() || s_[at_] != c) fail(std::string("expected '") + c + "'");
        ++at_;
    }

    // Returns an index and not a reference, because the list grows while the children are parsed
    // and a reference would be left dangling. A container is added before its items, so a parent's
    // index is lower than its children's.
    int add(JsonNode::Kind kind, int parent) {
        JsonNode n;
        n.kind = kind;
        n.begin = at_;
        n.parent = parent;
        nodes_.push_back(std::move(n));
        return static_cast<int>(nodes_.size() - 1);
    }

    // Parses one value at `at_` into a new node and returns it.
    int value(int parent, int depth, const std::string& pointer) {
        // Each level of nesting is one more recursive call, so this limit also bounds the stack a
        // deeply nested text can use. `pointer`, such as "/objects/2/name", is built up only to
        // name the place in an error.
        if (depth > SceneLimits::max_json_depth)
            fail("lists and objects nested deeper than " +
                 std::to_string(SceneLimits::max_json_depth) + " levels");
        if (at_ >= s_.size()) fail("unexpected end of the text");
        const char c = s_[at_];
        int index = -1;
        if (c == '{') {
            index = add(JsonNode::Kind::object, parent);
            ++at_;
            blanks();
            std::vector<std::string> keys;
            if (at_ < s_.size() && s_[at_] == '}') {
                ++at_;
            } else {
                for (;;) {
                    blanks();
                    const std::size_t key_begin = at_;
                    // A comma leads back to this test, so a closing brace straight after a comma
                    // is refused.
                    if (at_ >= s_.size() || s_[at_] != '"') fail("expected a key in quotes");
                    std::string key = string();
                    if (std::find(keys.begin(), keys.end(), key) != keys.end())
                        fail("key \"" + key + "\" given twice in " +
                             (pointer.empty() ? std::string("the top object") : pointer));
                    keys.push_back(key);
                    blanks();
                    expect(':');
                    blanks();
                    const int item = value(index, depth + 1, pointer + "/" + key);
                    // The list is indexed afresh each time, since parsing the item may have moved
                    // its storage. The key is moved away only here, after the call above has used
                    // it for the pointer.
                    nodes_[static_cast<std::size_t>(item)].key = std::move(key);
                    // Marks the key's opening quote. Inserting before a member or removing it has
                    // to start here and not at the value.
                    nodes_[static_cast<std::size_t>(item)].key_begin = key_begin;
                    nodes_[static_cast<std::size_t>(index)].items.push_back(item);
                    blanks();
                    if (at_ < s_.size() && s_[at_] == ',') {
                        ++at_;
                        continue;
                    }
                    expect('}');
                    break;
                }
            }
        } else if (c == '[') {
            index = add(JsonNode::Kind::array, parent);
            ++at_;
            blanks();
            if (at_ < s_.size() && s_[at_] == ']') {
                ++at_;
            } else {
                for (std::size_t i = 0;; ++i) {
                    blanks();
                    const int item = value(index, depth + 1, pointer + "/" + std::to_string(i));
                    nodes_[static_cast<std::size_t>(index)].items.push_back(item);
                    blanks();
                    if (at_ < s_.size() && s_[at_] == ',') {
                        ++at_;
                        continue;
                    }
                    expect(']');
                    break;
                }
            }
        } else if (c == '"') {
            index = add(JsonNode::Kind::text, parent);
            std::string v = string();
            nodes_[static_cast<std::size_t>(index)].value = std::move(v);
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            index = add(JsonNode::Kind::number, parent);
            // The number is checked against JSON's grammar but kept as written, so "1.50" stays
            // "1.50". After a leading 0 no further whole digits are taken: "012" ends the number
            // at 0, and the caller then fails on the "12".
            const std::size_t begin = at_;
            if (s_[at_] == '-') ++at_;
            if (at_ < s_.size() && s_[at_] == '0') {
                ++at_;
            } else if (at_ < s_.size() && s_[at_] >= '1' && s_[at_] <= '9') {
                while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_])))
                    ++at_;
            } else {
                fail("a number needs digits");
            }
            if (at_ < s_.size() && s_[at_] == '.') {
                ++at_;
                if (at_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[at_])))
                    fail("a number needs digits after its point");
                while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_])))
                    ++at_;
            }
            if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
                ++at_;
                if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
                if (at_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[at_])))
                    fail("a number needs digits in its exponent");
                while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_])))
                    ++at_;
            }
            nodes_[static_cast<std::size_t>(index)].value = s_.substr(begin, at_ - begin);
        } else if (s_.compare(at_, 4, "true") == 0 || s_.compare(at_, 5, "false") == 0) {
            index = add(JsonNode::Kind::boolean, parent);
            const bool yes = s_[at_] == 't';
            nodes_[static_cast<std::size_t>(index)].value = yes ? "true" : "false";
            at_ += yes ? 4 : 5;
        } else if (s_.compare(at_, 4, "null") == 0) {
            index = add(JsonNode::Kind::null, parent);
            at_ += 4;
        } else {
            fail(std::string("unexpected character '") + c + "'");
        }
        // `end` is one past the value's last character, and blanks after the value are not part of
        // it.
        nodes_[static_cast<std::size_t>(index)].end = at_;
        return index;
    }

    // Writes a code point as one to four bytes, six bits in each byte after the first: U+00E9
    // becomes c3 a9.
    static void append_utf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xe0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        }
    }

    unsigned hex4() {
        // Checked once for all four digits, so the loop can read without testing for the end each
        // time.
        if (at_ + 4 > s_.size()) fail("a \\u escape needs four hex digits");
        unsigned code = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = s_[at_++];
            code <<= 4;
            if (h >= '0' && h <= '9')
                code |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
                code |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                code |= static_cast<unsigned>(h - 'A' + 10);
            else
                fail("a \\u escape needs four hex digits");
        }
        return code;
    }

    // A quoted text at `at_`, its escapes read.
    std::string string() {
        ++at_; // the opening quote
        std::string out;
        for (;;) {
            if (at_ >= s_.size()) fail("a text is not closed");
            const char c = s_[at_++];
            if (c == '"') return out;
            // The cast matters: bytes of UTF-8 letters are negative where char is signed and would
            // be taken for control characters. With it they are copied through unchanged.
            if (static_cast<unsigned char>(c) < 0x20) fail("a control character inside a text");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= s_.size()) fail("a text is not closed");
            const char e = s_[at_++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned code = hex4();
                if (code >= 0xd800 && code < 0xdc00 && s_.compare(at_, 2, "\\u") == 0) {
                    at_ += 2;
                    const unsigned low = hex4();
                    code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                }
                append_utf8(out, code);
                break;
            }
            default:
                fail(std::string("unknown escape \\") + e);
            }
        }
    }

    const std::string& s_;
    const std::string& label_;
    std::vector<JsonNode>& nodes_;
    std::size_t at_ = 0;
};

// The spaces before `at` on its line, when only spaces stand there; else empty.
std::string line_indent(const std::string& text, std::size_t at) {
    // Walks back to the line's start and gives up at the first character that is neither a space
    // nor a tab. The indent comes back as written, so tabs stay tabs.
    std::size_t start = at;
    while (start > 0 && text[start - 1] != '\n') {
        if (text[start - 1] != ' ' && text[start - 1] != '\t') return {};
        --start;
    }
    return text.substr(start, at - start);
}

} // namespace

// The parser is given the members, not the parameters, which have been moved from by then. Text
// that is not valid JSON throws here, so a JsonText that exists has at least its root node.
JsonText::JsonText(std::string text, std::string label)
    : text_(std::move(text)), label_(std::move(label)) {
    Parser(text_, label_, nodes_).document();
}

// Returns -1 both for a missing key and for a node that is not an object, so callers can ask
// without checking the kind first. Keys are compared with their escapes read.
int JsonText::member(int object, std::string_view key) const {
    const JsonNode& o = node(object);
    if (o.kind != JsonNode::Kind::object) return -1;
    for (int item : o.items)
        if (node(item).key == key) return item;
    return -1;
}

// A view into the document's own text, valid only until the next edit; copy it to keep it longer.
std::string_view JsonText::source(int index) const {
    const JsonNode& n = node(index);
    return std::string_view(text_).substr(n.begin, n.end - n.begin);
}

// The new text and its nodes are built on the side and moved in only after the parse succeeds. If
// `with` makes the text invalid, the error leaves the document untouched, and its line number
// counts in the edited text. `with` may itself be a view into this document, since the old text
// stays whole until the end.
void JsonText::splice(std::size_t begin, std::size_t end, std::string_view with) {
    std::string next = text_.substr(0, begin);
    next += with;
    next += std::string_view(text_).substr(end);
    std::vector<JsonNode> nodes;
    Parser(next, label_, nodes).document();
    text_ = std::move(next);
    nodes_ = std::move(nodes);
}

// Only the value's characters change; in an object the key and the blanks round it stay.
void JsonText::replace(int index, std::string_view value_text) {
    const JsonNode& n = node(index);
    splice(n.begin, n.end, value_text);
}

// What stands between two items of the container: ", " on one line, or a line break and
// the items' indent when they stand on lines of their own.
std::string JsonText::separator_in(int container) const {
    const JsonNode& c = node(container);
    // A member begins at its key, a list item at its value.
    const auto start_of = [&](int item) {
        const JsonNode& n = node(item);
        return c.kind == JsonNode::Kind::object ? n.key_begin : n.begin;
    };
    // The last two items decide for the whole container, so a list with mixed spacing goes on as
    // it ends. On one line the answer is always a comma and one space, even where the items are
    // written as "1,2".
    if (c.items.size() >= 2) {
        // The separator the last two items use, from the comma on.
        const std::size_t prev_end = node(c.items[c.items.size() - 2]).end;
        const std::size_t next = start_of(c.items.back());
        const std::string between = text_.substr(prev_end, next - prev_end);
        const auto comma = between.find(',');
        if (comma != std::string::npos) {
            const std::string rest = between.substr(comma);
            if (rest.find('\n') != std::string::npos) return ",\n" + line_indent(text_, next);
            return ", ";
        }
    }
    // With a single item there is no separator to copy, so the break between the opening bracket
    // and the item tells whether items stand on lines of their own.
    if (!c.items.empty()) {
        const std::size_t first = start_of(c.items.front());
        if (text_.substr(c.begin, first - c.begin).find('\n') != std::string::npos)
            return ",\n" + line_indent(text_, first);
    }
    return ", ";
}

// Replaces the value where the key exists, leaving the member in its place whatever its rank, and
// otherwise adds the member. `rank` gives the wanted order: the new member goes before the first
// one of higher rank, and after those of equal rank. With ranks 0 and 2 present, a 1 goes between
// them. Without `rank` it goes last.
void JsonText::set_member(int object, std::string_view key, std::string_view value_text,
                          int (*rank)(std::string_view key)) {
    if (node(object).kind != JsonNode::Kind::object)
        throw EditError(label_ + ": expected an object to hold \"" + std::string(key) + "\"");
    if (const int existing = member(object, key); existing >= 0) {
        replace(existing, value_text);
        return;
    }
    const std::string entry = json_quoted(key) + ": " + std::string(value_text);
    const JsonNode& o = node(object);
    if (o.items.empty()) {
        // An empty object is rewritten braces and all, so blanks that stood between them are gone.
        // `o` refers to a node the splice replaces, hence the return straight after it.
        splice(o.begin, o.end, "{" + entry + "}");
        return;
    }
    const std::string sep = separator_in(object);
    if (rank) {
        const int mine = rank(key);
        for (int item : o.items)
            if (rank(node(item).key) > mine) {
                // Before it, with the separator after the new member.
                splice(node(item).key_begin, node(item).key_begin, entry + sep);
                return;
            }
    }
    const std::size_t after = node(o.items.back()).end;
    splice(after, after, sep + entry);
}

// An index at or past the end appends, so callers can pass the item count or anything larger to
// add at the end.
void JsonText::insert_item(int list, std::size_t index, std::string_view value_text) {
    const JsonNode& l = node(list);
    if (l.kind != JsonNode::Kind::array) throw EditError(label_ + ": expected a list");
    if (l.items.empty()) {
        splice(l.begin, l.end, "[" + std::string(value_text) + "]");
        return;
    }
    const std::string sep = separator_in(list);
    if (index < l.items.size()) {
        const std::size_t at = node(l.items[index]).begin;
        splice(at, at, std::string(value_text) + sep);
        return;
    }
    const std::size_t after = node(l.items.back()).end;
    splice(after, after, sep + std::string(value_text));
}

// Takes out an item or a whole member together with one separator, so that no comma is left over.
// The node must have a container: the root's parent is -1, so it cannot be removed this way.
void JsonText::remove_item(int item) {
    const JsonNode& n = node(item);
    const JsonNode& c = node(n.parent);
    const bool object = c.kind == JsonNode::Kind::object;
    const auto start_of = [&](int i) { return object ? node(i).key_begin : node(i).begin; };
    const auto at = std::find(c.items.begin(), c.items.end(), item);
    const std::size_t pos = static_cast<std::size_t>(at - c.items.begin());
    if (c.items.size() == 1) {
        // The only item: the container closes round nothing.
        splice(c.begin, c.end, object ? "{}" : "[]");
    } else if (pos > 0) {
        // From the end of the one before, so its separator goes with it.
        splice(node(c.items[pos - 1]).end, n.end, "");
    } else {
        // The first item has no separator before it, so the cut runs up to the start of the
        // second: [1, 2] becomes [2], and the blanks after the bracket stay.
        splice(start_of(item), start_of(c.items[1]), "");
    }
}

// Values within 1e-9 of a whole number are written without a point, so 3.0000000001 gives "3". The
// limit of 1e15 keeps the conversion well inside the range of long long; larger values and
// fractions go through to_chars.
std::string json_number(double value) {
    if (value == 0) return "0"; // and -0
    if (std::abs(value - std::round(value)) < 1e-9 && std::abs(value) < 1e15)
        return std::to_string(static_cast<long long>(std::llround(value)));
    char buffer[64];
    const auto result = furrow::to_chars(buffer, buffer + sizeof buffer, value);
    // The text ends at `result.ptr`; the rest of the buffer is not set.
    return std::string(buffer, result.ptr);
}

std::string json_quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[(c >> 4) & 0xf];
                out += hex[c & 0xf];
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// Tries the types a field value can hold one after another and calls itself for the items of lists
// and maps. The result is on one line, such as [1, 2.5, "a"], whatever the layout of the text it
// goes into. An object reference is written as quoted text, and a value of a type not tried here
// as null.
std::string json_text_of(const FieldValue& value) {
    if (value.is_null()) return "null";
    if (const bool* b = value.as<bool>()) return *b ? "true" : "false";
    if (const double* d = value.as<double>()) return json_number(*d);
    if (const std::string* s = value.as<std::string>()) return json_quoted(*s);
    if (const FieldValue::List* list = value.as<FieldValue::List>()) {
        std::string out = "[";
        for (std::size_t i = 0; i < list->size(); ++i)
            out += (i ? ", " : "") + json_text_of((*list)[i]);
        return out + "]";
    }
    if (const FieldValue::Map* map = value.as<FieldValue::Map>()) {
        std::string out = "{";
        for (std::size_t i = 0; i < map->size(); ++i)
            out += (i ? ", " : "") + json_quoted((*map)[i].name) + ": " +
                   json_text_of((*map)[i].value);
        return out + "}";
    }
    if (const auto* object = value.as<Object*>()) return json_quoted(object_text(*object));
    return "null";
}

} // namespace furrow
