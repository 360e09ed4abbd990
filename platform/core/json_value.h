// Turns parsed JSON into the reflection's field values, shared by the scene loader and the
// asset catalogue so both read a value the same way.
#pragma once

#include "platform/core/reflection.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace furrow {

// Thrown for a value no field can hold: nested deeper than the limit, or binary data.
struct JsonValueError {
    std::string message;
};

// `max_depth` counts the lists and maps inside the value; null becomes an empty value.
FieldValue json_to_field_value(const nlohmann::json& j, int max_depth);

} // namespace furrow
