// Reflection: each component declares its fields and public operations once, and
// that one declaration serves the scene loader, object copying, UI button
// bindings and the play-script runner.
#pragma once

#include "platform/core/curve.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/shared_state.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace furrow {

class Component;
class GameObject;
class AssetRegistry;

// The neutral form of a field's value, between scene data, scripts and copies.
// Numbers are doubles (every int32 fits); names of objects or assets are
// strings until a Resolver turns them into objects.
struct FieldValue {
    using List = std::vector<FieldValue>;
    // A JSON object in scene data: named parts, in the order written.
    struct Member;
    using Map = std::vector<Member>;
    std::variant<std::monostate, bool, double, std::string, List, Object*, Map> data;

    // Defined below, where Member is complete: building the variant needs it (clang).
    FieldValue();
    FieldValue(bool b);
    FieldValue(double d);
    FieldValue(int i);
    FieldValue(std::string s);
    FieldValue(const char* s);
    FieldValue(List l);
    FieldValue(Object* o);
    FieldValue(Map m);

    bool is_null() const { return std::holds_alternative<std::monostate>(data); }
    template <class T> const T* as() const { return std::get_if<T>(&data); }
    // A named part of a Map value, or null.
    const FieldValue* member(std::string_view name) const;
};

struct FieldValue::Member {
    std::string name;
    FieldValue value;
};

inline FieldValue::FieldValue() = default;
inline FieldValue::FieldValue(bool b) : data(b) {}
inline FieldValue::FieldValue(double d) : data(d) {}
inline FieldValue::FieldValue(int i) : data(static_cast<double>(i)) {}
inline FieldValue::FieldValue(std::string s) : data(std::move(s)) {}
inline FieldValue::FieldValue(const char* s) : data(std::string(s)) {}
inline FieldValue::FieldValue(List l) : data(std::move(l)) {}
inline FieldValue::FieldValue(Object* o) : data(o) {}
inline FieldValue::FieldValue(Map m) : data(std::move(m)) {}

// Turns names in values into objects: paths of scene objects ("/Root/Child",
// or relative to the object being loaded) and asset names.
class Resolver {
public:
    virtual ~Resolver() = default;
    virtual GameObject* find_object(std::string_view path) const = 0;
    virtual AssetRegistry* assets() const = 0;
};

// Typed access to one declared field. Errors come back as text, empty when fine.
class FieldAccess {
public:
    virtual ~FieldAccess() = default;
    virtual std::string assign(const FieldValue& value, const Resolver& resolver) = 0;
    virtual FieldValue read() const = 0;
    virtual std::string text() const = 0; // the value as a play script writes it
    virtual std::string type_name() const = 0;
    virtual bool is_array() const { return false; }
    virtual std::size_t size() const { return 0; }
    virtual std::unique_ptr<FieldAccess> element(std::size_t) { return nullptr; }
    virtual void resize(std::size_t) {}
};

// Conversions between a field type and FieldValue. Each supported type has an
// overload of these three; references and arrays are templates below.
std::string from_value(const FieldValue& v, const Resolver& r, bool& out);
std::string from_value(const FieldValue& v, const Resolver& r, int& out);
std::string from_value(const FieldValue& v, const Resolver& r, float& out);
std::string from_value(const FieldValue& v, const Resolver& r, double& out);
std::string from_value(const FieldValue& v, const Resolver& r, std::string& out);
std::string from_value(const FieldValue& v, const Resolver& r, Vec2& out);
std::string from_value(const FieldValue& v, const Resolver& r, Vec3& out);
std::string from_value(const FieldValue& v, const Resolver& r, Color& out);
std::string from_value(const FieldValue& v, const Resolver& r, Quat& out);
std::string from_value(const FieldValue& v, const Resolver& r, Curve& out);
FieldValue to_value(bool v);
FieldValue to_value(int v);
FieldValue to_value(float v);
FieldValue to_value(double v);
FieldValue to_value(const std::string& v);
FieldValue to_value(Vec2 v);
FieldValue to_value(Vec3 v);
FieldValue to_value(Color v);
FieldValue to_value(Quat v);
FieldValue to_value(const Curve& v);
std::string to_text(bool v);
std::string to_text(int v);
std::string to_text(float v);
std::string to_text(double v);
std::string to_text(const std::string& v);
std::string to_text(Vec2 v);
std::string to_text(Vec3 v);
std::string to_text(Color v);
std::string to_text(Quat v);
std::string to_text(const Curve& v);
std::string object_text(const Object* object); // path of an object, name of an asset, "null"
const char* type_label(const bool*);
const char* type_label(const int*);
const char* type_label(const float*);
const char* type_label(const double*);
const char* type_label(const std::string*);
const char* type_label(const Vec2*);
const char* type_label(const Vec3*);
const char* type_label(const Color*);
const char* type_label(const Quat*);
const char* type_label(const Curve*);

template <class E>
requires std::is_enum_v<E> std::string from_value(const FieldValue& v, const Resolver& r, E& out) {
    int i = 0;
    std::string error = from_value(v, r, i);
    if (error.empty()) out = static_cast<E>(i);
    return error;
}
template <class E>
requires std::is_enum_v<E> FieldValue to_value(E v) {
    return to_value(static_cast<int>(v));
}
template <class E>
requires std::is_enum_v<E> std::string to_text(E v) {
    return to_text(static_cast<int>(v));
}
template <class E>
requires std::is_enum_v<E>
const char* type_label(const E*) {
    return "int";
}

// References: defined in platform/reflection_refs.h, which game_object.h
// includes once the object types are complete.
template <class T> std::string from_value(const FieldValue& v, const Resolver& r, Ref<T>& out);
template <class T> FieldValue to_value(const Ref<T>& v) {
    return FieldValue(static_cast<Object*>(v.get()));
}
template <class T> std::string to_text(const Ref<T>& v) {
    return object_text(v.get());
}
template <class T> const char* type_label(const Ref<T>*) {
    return "reference";
}

template <class T> class TypedField : public FieldAccess {
public:
    explicit TypedField(T& value) : value_(value) {}
    std::string assign(const FieldValue& v, const Resolver& r) override {
        T parsed = value_;
        std::string error = from_value(v, r, parsed);
        if (error.empty()) value_ = std::move(parsed);
        return error;
    }
    FieldValue read() const override { return to_value(value_); }
    std::string text() const override { return to_text(value_); }
    std::string type_name() const override { return type_label(static_cast<const T*>(nullptr)); }

private:
    T& value_;
};

template <class T> class TypedField<std::vector<T>> : public FieldAccess {
public:
    explicit TypedField(std::vector<T>& value) : value_(value) {}
    std::string assign(const FieldValue& v, const Resolver& r) override {
        const auto* list = v.as<FieldValue::List>();
        if (!list) return "expected a list";
        std::vector<T> parsed(list->size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            std::string error = from_value((*list)[i], r, parsed[i]);
            if (!error.empty()) return "entry " + std::to_string(i) + ": " + error;
        }
        value_ = std::move(parsed);
        return {};
    }
    FieldValue read() const override {
        FieldValue::List list;
        for (const T& item : value_)
            list.push_back(to_value(item));
        return FieldValue(std::move(list));
    }
    std::string text() const override {
        std::string out = "[";
        for (std::size_t i = 0; i < value_.size(); ++i) {
            if (i) out += ", ";
            out += to_text(value_[i]);
        }
        return out + "]";
    }
    std::string type_name() const override {
        return std::string("list of ") + type_label(static_cast<const T*>(nullptr));
    }
    bool is_array() const override { return true; }
    std::size_t size() const override { return value_.size(); }
    std::unique_ptr<FieldAccess> element(std::size_t i) override {
        if (i >= value_.size()) return nullptr;
        return std::make_unique<TypedField<T>>(value_[i]);
    }
    void resize(std::size_t n) override { value_.resize(n); }

private:
    std::vector<T>& value_;
};

// A public operation: no argument, or one int, float, bool or string.
struct Operation {
    enum class Arg { none, integer, real, boolean, text };
    std::string name;
    Arg arg = Arg::none;
    std::function<void(const FieldValue&)> call;
};

// Converts an argument given as a value into the operation's argument type and
// calls it. Returns an error text when the argument does not fit.
std::string call_operation(const Operation& op, const FieldValue& argument);

struct DeclaredField {
    std::string name;
    std::unique_ptr<FieldAccess> access;
    bool shared = false; // class-wide: one value for the whole process
};

class Declaration {
public:
    explicit Declaration(Component& self) : self_(self) {}

    template <class T> Declaration& field(std::string_view name, T& value) {
        fields_.push_back({std::string(name), std::make_unique<TypedField<T>>(value), false});
        return *this;
    }
    template <class T> Declaration& shared(std::string_view name, Shared<T>& value) {
        fields_.push_back({std::string(name), std::make_unique<TypedField<T>>(value.get()), true});
        return *this;
    }
    template <class C> Declaration& operation(std::string_view name, void (C::*fn)()) {
        C* self = static_cast<C*>(&self_);
        operations_.push_back({std::string(name), Operation::Arg::none,
                               [self, fn](const FieldValue&) { (self->*fn)(); }});
        return *this;
    }
    template <class C, class A> Declaration& operation(std::string_view name, void (C::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        C* self = static_cast<C*>(&self_);
        Operation op{std::string(name), arg_kind<Arg>(), {}};
        op.call = [self, fn](const FieldValue& v) { (self->*fn)(argument<Arg>(v)); };
        operations_.push_back(std::move(op));
        return *this;
    }

    // An operation of a part the component holds, called on that part.
    template <class T> Declaration& operation(std::string_view name, T* part, void (T::*fn)()) {
        operations_.push_back({std::string(name), Operation::Arg::none,
                               [part, fn](const FieldValue&) { (part->*fn)(); }});
        return *this;
    }
    template <class T, class A>
    Declaration& operation(std::string_view name, T* part, void (T::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        Operation op{std::string(name), arg_kind<Arg>(), {}};
        op.call = [part, fn](const FieldValue& v) { (part->*fn)(argument<Arg>(v)); };
        operations_.push_back(std::move(op));
        return *this;
    }

    FieldAccess* find_field(std::string_view name) const;
    const DeclaredField* find_declared(std::string_view name) const;
    const Operation* find_operation(std::string_view name) const;
    const std::vector<DeclaredField>& fields() const { return fields_; }
    const std::vector<Operation>& operations() const { return operations_; }

private:
    template <class A> static constexpr Operation::Arg arg_kind() {
        if constexpr (std::is_same_v<A, int>)
            return Operation::Arg::integer;
        else if constexpr (std::is_same_v<A, float>)
            return Operation::Arg::real;
        else if constexpr (std::is_same_v<A, bool>)
            return Operation::Arg::boolean;
        else {
            static_assert(std::is_same_v<A, std::string>,
                          "operations take int, float, bool or string");
            return Operation::Arg::text;
        }
    }
    template <class A> static A argument(const FieldValue& v) {
        if constexpr (std::is_same_v<A, std::string>) {
            const auto* s = v.as<std::string>();
            return s ? *s : std::string();
        } else if constexpr (std::is_same_v<A, bool>) {
            const auto* b = v.as<bool>();
            return b && *b;
        } else {
            const auto* d = v.as<double>();
            return d ? static_cast<A>(*d) : A{};
        }
    }

    Component& self_;
    std::vector<DeclaredField> fields_;
    std::vector<Operation> operations_;
};

} // namespace furrow
