#include "platform/core/json_strict.h"

#include <algorithm>
#include <vector>

namespace furrow {

std::string JsonDuplicateKey::message() const {
    return "key \"" + key + "\" given twice in " +
           (where.empty() ? std::string("the top object") : where);
}

namespace {

using json = nlohmann::json;

// Builds the document with the library's own DOM builder and keeps, beside it, the keys of
// every object still open and the position inside every open list, so a repeated key can be
// named with its path.
class StrictBuilder {
public:
    explicit StrictBuilder(json& out) : dom_(out, true) {}

    bool null() { return value(), dom_.null(); }
    bool boolean(bool v) { return value(), dom_.boolean(v); }
    bool number_integer(json::number_integer_t v) { return value(), dom_.number_integer(v); }
    bool number_unsigned(json::number_unsigned_t v) { return value(), dom_.number_unsigned(v); }
    bool number_float(json::number_float_t v, const json::string_t& s) {
        return value(), dom_.number_float(v, s);
    }
    bool string(json::string_t& v) { return value(), dom_.string(v); }
    bool binary(json::binary_t& v) { return value(), dom_.binary(v); }

    bool start_object(std::size_t n) {
        value();
        open_.push_back(Frame{true, {}, 0});
        return dom_.start_object(n);
    }
    bool key(json::string_t& k) {
        Frame& top = open_.back();
        if (std::find(top.keys.begin(), top.keys.end(), k) != top.keys.end())
            throw JsonDuplicateKey{pointer(open_.size() - 1), k};
        top.keys.push_back(k);
        return dom_.key(k);
    }
    bool end_object() {
        open_.pop_back();
        return dom_.end_object();
    }
    bool start_array(std::size_t n) {
        value();
        open_.push_back(Frame{false, {}, 0});
        return dom_.start_array(n);
    }
    bool end_array() {
        open_.pop_back();
        return dom_.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
        return dom_.parse_error(position, token, e);
    }

private:
    struct Frame {
        bool object;
        std::vector<std::string> keys;
        std::size_t next_index; // lists: the index the next element takes
    };

    // A value (or an object or list opening) takes the next place in the list around it.
    void value() {
        if (!open_.empty() && !open_.back().object) ++open_.back().next_index;
    }

    // The JSON pointer of the open object or list at `depth` (0 is the top).
    std::string pointer(std::size_t depth) const {
        std::string out;
        for (std::size_t i = 1; i <= depth; ++i) {
            const Frame& parent = open_[i - 1];
            out += '/';
            if (parent.object) {
                for (char c : parent.keys.back()) {
                    if (c == '~')
                        out += "~0";
                    else if (c == '/')
                        out += "~1";
                    else
                        out += c;
                }
            } else {
                out += std::to_string(parent.next_index - 1);
            }
        }
        return out;
    }

    // The library's own builder (the one json::parse uses), so values come out exactly as
    // a plain parse would make them.
    nlohmann::detail::json_sax_dom_parser<json> dom_;
    std::vector<Frame> open_;
};

} // namespace

json parse_json_strict(std::string_view text) {
    json out;
    StrictBuilder builder(out);
    json::sax_parse(text.begin(), text.end(), &builder);
    return out;
}

} // namespace furrow
