/*
 * Converts between the loosely typed FieldValue and the concrete types a reflected field can have,
 * and finds declared fields and operations by name. Each from_value overload checks the shape and
 * range of its input and returns an empty string on success or a message on failure, writing `out`
 * only once the whole value has been accepted. The to_value overloads go the other way, producing
 * forms that from_value accepts, while to_text makes text for people to read. call_operation
 * applies the same kind of checks to an argument before it runs the operation.
 */
#include "platform/core/reflection.h"
#include "platform/core/number_text.h"

#include "platform/core/assets.h"
#include "platform/core/game_object.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace furrow {
namespace {

// Shared by the number overloads. Nothing is coerced: a text such as "3" is refused, and `out` is
// then left alone.
std::string expect_number(const FieldValue& v, double& out) {
    if (const auto* d = v.as<double>()) {
        out = *d;
        return {};
    }
    return "expected a number";
}

// A float field takes what a float can hold; a wider number would not convert.
constexpr const char* too_large = "a number too large for a float";
// NaN fails this comparison and so does infinity, so both are refused along with values such as
// 1e39. Digits a float cannot keep are no reason to refuse: 0.1 passes and is rounded.
bool fits_float(double d) {
    return std::abs(d) <= std::numeric_limits<float>::max();
}

// Accepts from `min_count` to N numbers, with N taken from the caller's array. Elements the list
// does not reach keep the caller's defaults. A bad element midway leaves the earlier ones already
// written, so callers pass a local array and copy it out only on success.
template <std::size_t N>
std::string numbers(const FieldValue& v, float (&out)[N], std::size_t min_count) {
    const auto* list = v.as<FieldValue::List>();
    if (!list || list->size() < min_count || list->size() > N)
        return min_count == N ? "expected a list of " + std::to_string(N) + " numbers"
                              : "expected a list of " + std::to_string(min_count) + " to " +
                                    std::to_string(N) + " numbers";
    for (std::size_t i = 0; i < list->size(); ++i) {
        const auto* d = (*list)[i].as<double>();
        if (!d) return "expected numbers";
        if (!fits_float(*d)) return too_large;
        out[i] = static_cast<float>(*d);
    }
    return {};
}

FieldValue list_of(std::initializer_list<float> values) {
    FieldValue::List list;
    for (float f : values)
        list.emplace_back(static_cast<double>(f));
    return FieldValue(std::move(list));
}

std::string join_floats(std::initializer_list<float> values) {
    std::string out = "(";
    bool first = true;
    for (float f : values) {
        if (!first) out += ", ";
        first = false;
        out += to_text(f);
    }
    return out + ")";
}

} // namespace

std::string from_value(const FieldValue& v, const Resolver&, bool& out) {
    if (const auto* b = v.as<bool>()) {
        out = *b;
        return {};
    }
    return "expected true or false";
}

std::string from_value(const FieldValue& v, const Resolver&, int& out) {
    double d = 0;
    if (auto e = expect_number(v, d); !e.empty()) return e;
    // The range is tested while the value is still a double, because converting one that int
    // cannot hold is undefined behaviour. 2.0 passes and 2.5 does not; NaN is caught by the first
    // test, as it is unequal even to itself.
    if (std::floor(d) != d || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        return "expected a whole number";
    out = static_cast<int>(d);
    return {};
}

std::string from_value(const FieldValue& v, const Resolver&, float& out) {
    double d = 0;
    if (auto e = expect_number(v, d); !e.empty()) return e;
    if (!fits_float(d)) return too_large;
    out = static_cast<float>(d);
    return {};
}

std::string from_value(const FieldValue& v, const Resolver&, double& out) {
    return expect_number(v, out);
}

std::string from_value(const FieldValue& v, const Resolver&, std::string& out) {
    if (const auto* s = v.as<std::string>()) {
        out = *s;
        return {};
    }
    return "expected a text";
}

std::string from_value(const FieldValue& v, const Resolver&, Vec2& out) {
    float f[2];
    if (auto e = numbers(v, f, 2); !e.empty()) return e;
    out = {f[0], f[1]};
    return {};
}

std::string from_value(const FieldValue& v, const Resolver&, Vec3& out) {
    float f[3];
    if (auto e = numbers(v, f, 3); !e.empty()) return e;
    out = {f[0], f[1], f[2]};
    return {};
}

std::string from_value(const FieldValue& v, const Resolver&, Color& out) {
    // Alpha starts at 1, so a list of three numbers gives an opaque colour.
    float f[4] = {0, 0, 0, 1};
    if (auto e = numbers(v, f, 3); !e.empty()) return e;
    out = {f[0], f[1], f[2], f[3]};
    return {};
}

std::string from_value(const FieldValue& v, const Resolver&, Quat& out) {
    // Three numbers are Euler degrees, four a quaternion (x, y, z, w).
    float f[4] = {0, 0, 0, 0};
    const auto* list = v.as<FieldValue::List>();
    // The length alone decides the reading, so it has to be looked at before the four-number
    // check, which would refuse a list of three.
    if (list && list->size() == 3) {
        if (auto e = numbers(v, f, 3); !e.empty()) return e;
        out = Quat::euler({f[0], f[1], f[2]});
        return {};
    }
    // The message from numbers is replaced, since a wrong length here may have been meant as
    // either form.
    if (auto e = numbers(v, f, 4); !e.empty())
        return "expected Euler degrees (3 numbers) or a quaternion (4)";
    // The four numbers need not have unit length: (0, 0, 0, 2) comes out as (0, 0, 0, 1).
    out = Quat{f[0], f[1], f[2], f[3]}.normalized();
    return {};
}

std::string from_value(const FieldValue& v, const Resolver&, Curve& out) {
    const auto* list = v.as<FieldValue::List>();
    if (!list) return "expected a list of [time, value] keys";
    // Keys gather in a local list, so one bad pair leaves the field's old curve whole. An empty
    // list is accepted and gives a curve built from no keys.
    std::vector<CurveKey> keys;
    for (const FieldValue& key : *list) {
        float f[2];
        if (!numbers(key, f, 2).empty()) return "expected a list of [time, value] keys";
        keys.push_back({f[0], f[1]});
    }
    out = Curve(std::move(keys));
    return {};
}

FieldValue to_value(bool v) {
    return FieldValue(v);
}
FieldValue to_value(int v) {
    return FieldValue(v);
}
FieldValue to_value(float v) {
    // Widening a float to double is exact, so from_value gets the same float back.
    return FieldValue(static_cast<double>(v));
}
FieldValue to_value(double v) {
    return FieldValue(v);
}
FieldValue to_value(const std::string& v) {
    return FieldValue(v);
}
FieldValue to_value(Vec2 v) {
    return list_of({v.x, v.y});
}
FieldValue to_value(Vec3 v) {
    return list_of({v.x, v.y, v.z});
}
FieldValue to_value(Color v) {
    return list_of({v.r, v.g, v.b, v.a});
}
// Four numbers are written so that from_value takes them as a quaternion and not as Euler degrees.
FieldValue to_value(Quat v) {
    return list_of({v.x, v.y, v.z, v.w});
}
FieldValue to_value(const Curve& v) {
    FieldValue::List list;
    for (const CurveKey& k : v.keys())
        list.push_back(list_of({k.time, k.value}));
    return FieldValue(std::move(list));
}

std::string to_text(bool v) {
    return v ? "true" : "false";
}
std::string to_text(int v) {
    return std::to_string(v);
}
std::string to_text(float v) {
    char buf[32];
    // The float overload matters here: 0.1f comes out as "0.1", where widening it to double first
    // would print the extra digits of its rounding error. 32 characters hold the longest
    // shortest-form text, so the result is not checked.
    auto r = to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
std::string to_text(double v) {
    char buf[32];
    auto r = to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
std::string to_text(const std::string& v) {
    return v;
}
std::string to_text(Vec2 v) {
    return join_floats({v.x, v.y});
}
std::string to_text(Vec3 v) {
    return join_floats({v.x, v.y, v.z});
}
std::string to_text(Color v) {
    return join_floats({v.r, v.g, v.b, v.a});
}
// Shown as three Euler degrees, unlike to_value, which keeps the four quaternion numbers.
std::string to_text(Quat v) {
    return to_text(v.euler_angles());
}
std::string to_text(const Curve& v) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.keys().size(); ++i) {
        if (i) out += ", ";
        out += join_floats({v.keys()[i].time, v.keys()[i].value});
    }
    return out + "]";
}

// A component is named by the path of the object it sits on, so two components of one object give
// the same text. Whatever is neither an object nor a component falls back to its own name.
std::string object_text(const Object* object) {
    if (!object) return "null";
    if (const auto* o = dynamic_cast<const GameObject*>(object)) return o->path();
    if (const auto* c = dynamic_cast<const Component*>(object)) return c->game_object().path();
    return object->name();
}

// The pointer only selects the overload by its type and is not read, so a null pointer of the
// right type will do.
const char* type_label(const bool*) {
    return "bool";
}
const char* type_label(const int*) {
    return "int";
}
const char* type_label(const float*) {
    return "float";
}
const char* type_label(const double*) {
    return "double";
}
const char* type_label(const std::string*) {
    return "text";
}
const char* type_label(const Vec2*) {
    return "vector2";
}
const char* type_label(const Vec3*) {
    return "vector3";
}
const char* type_label(const Color*) {
    return "colour";
}
const char* type_label(const Quat*) {
    return "rotation";
}
const char* type_label(const Curve*) {
    return "curve";
}

// Returns an empty string once the operation has run, or a message naming it when the argument
// does not fit, in which case it is not called. An operation that takes no argument skips the
// checks, though `argument` is still passed on to it.
std::string call_operation(const Operation& op, const FieldValue& argument) {
    switch (op.arg) {
    case Operation::Arg::none:
        break;
    case Operation::Arg::integer: {
        const auto* d = argument.as<double>();
        if (!d || std::floor(*d) != *d || *d < std::numeric_limits<int>::min() ||
            *d > std::numeric_limits<int>::max())
            return op.name + " takes a whole number";
        break;
    }
    case Operation::Arg::real:
        if (!argument.as<double>() || !fits_float(*argument.as<double>()))
            return op.name + " takes a number";
        break;
    case Operation::Arg::boolean:
        if (!argument.as<bool>()) return op.name + " takes true or false";
        break;
    case Operation::Arg::text:
        if (!argument.as<std::string>()) return op.name + " takes a text";
        break;
    }
    op.call(argument);
    return {};
}

// Gives null both when this value is not a map and when the map lacks the name; with repeated
// names the first wins. The pointer leads into this value, so it must not outlive it.
const FieldValue* FieldValue::member(std::string_view name) const {
    if (const auto* map = as<Map>())
        for (const Member& m : *map)
            if (m.name == name) return &m.value;
    return nullptr;
}

// The Declaration keeps ownership of the returned access object; null means no field has that
// name.
FieldAccess* Declaration::find_field(std::string_view name) const {
    const DeclaredField* f = find_declared(name);
    return f ? f->access.get() : nullptr;
}

const DeclaredField* Declaration::find_declared(std::string_view name) const {
    for (const auto& f : fields_)
        if (f.name == name) return &f;
    return nullptr;
}

const Operation* Declaration::find_operation(std::string_view name) const {
    for (const auto& op : operations_)
        if (op.name == name) return &op;
    return nullptr;
}

} // namespace furrow
