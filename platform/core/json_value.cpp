/*
 * Walks a parsed JSON tree recursively and builds the matching tree of field values, with any
 * failure leaving as a JsonValueError.
 */
#include "platform/core/json_value.h"

#include <nlohmann/json.hpp>

namespace furrow {

namespace {

FieldValue convert(const nlohmann::json& j, int max_depth, int depth) {
    using json = nlohmann::json;
    // The outermost value is depth 0. With max_depth 2, [[[1]]] throws because its 1 sits at depth
    // 3, while [[[]]] still passes.
    if (depth > max_depth)
        throw JsonValueError{"a value nested deeper than " + std::to_string(max_depth) + " levels"};
    switch (j.type()) {
    case json::value_t::null:
        return {};
    case json::value_t::boolean:
        return FieldValue(j.get<bool>());
    // All three number kinds become a double, so whole numbers beyond 2^53 may lose their last
    // digits.
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        return FieldValue(j.get<double>());
    case json::value_t::string:
        return FieldValue(j.get<std::string>());
    case json::value_t::array: {
        FieldValue::List list;
        for (const json& e : j)
            list.push_back(convert(e, max_depth, depth + 1));
        return FieldValue(std::move(list));
    }
    case json::value_t::object: {
        FieldValue::Map map;
        for (const auto& [key, value] : j.items())
            map.push_back({key, convert(value, max_depth, depth + 1)});
        return FieldValue(std::move(map));
    }
    default:
        throw JsonValueError{"a field value cannot be binary data"};
    }
}

} // namespace

FieldValue json_to_field_value(const nlohmann::json& j, int max_depth) {
    return convert(j, max_depth, 0);
}

} // namespace furrow
