// Scene-data support for the walker's plain settings records: each record lists its named
// parts once, and that list reads them from scene data, writes them back and prints them.
#pragma once

#include "platform/core/game_object.h"
#include "platform/core/reflection.h"

#include <string>
#include <string_view>
#include <utility>

namespace furrow::record_fields {

// `Record` offers `template <class Self, class Visit> static void parts(Self& self, Visit&& v)`
// calling v("name", self.member) for each part, in declaration order.

// Reads a JSON object of parts; parts left out keep their values, an unknown part is an error
// and leaves the record as it was.
template <class Record>
std::string assign(const FieldValue& value, const Resolver& resolver, Record& out) {
    const auto* map = value.as<FieldValue::Map>();
    if (!map) return "expected an object of named parts";
    Record parsed = out;
    for (const FieldValue::Member& m : *map) {
        bool found = false;
        std::string error;
        Record::parts(parsed, [&](std::string_view name, auto& part) {
            if (found || name != m.name) return;
            found = true;
            error = from_value(m.value, resolver, part);
        });
        if (!found) return "no part \"" + m.name + "\"";
        if (!error.empty()) return m.name + ": " + error;
    }
    out = std::move(parsed);
    return {};
}

template <class Record> FieldValue value(const Record& in) {
    FieldValue::Map map;
    Record::parts(in, [&](std::string_view name, const auto& part) {
        map.push_back({std::string(name), to_value(part)});
    });
    return FieldValue(std::move(map));
}

template <class Record> std::string text(const Record& in) {
    std::string out = "{";
    Record::parts(in, [&](std::string_view name, const auto& part) {
        if (out.size() > 1) out += ", ";
        out += std::string(name) + ": " + to_text(part);
    });
    return out + "}";
}

} // namespace furrow::record_fields

// The four overloads reflection looks for, for one record type.
#define FURROW_RECORD_FIELD(Record)                                                                \
    inline std::string from_value(const FieldValue& v, const Resolver& r, Record& out) {           \
        return record_fields::assign(v, r, out);                                                   \
    }                                                                                              \
    inline FieldValue to_value(const Record& v) {                                                  \
        return record_fields::value(v);                                                            \
    }                                                                                              \
    inline std::string to_text(const Record& v) {                                                  \
        return record_fields::text(v);                                                             \
    }                                                                                              \
    inline const char* type_label(const Record*) {                                                 \
        return #Record;                                                                            \
    }
