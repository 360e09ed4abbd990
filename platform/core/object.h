// The base of everything a scene can point at, and the weak handle that points.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>

namespace furrow {

// Objects, components and assets. Each carries a liveness token; handles hold a
// weak copy of it, so a handle to an object that is gone reads as empty.
class Object {
public:
    Object() = default;
    explicit Object(std::string name) : name_(std::move(name)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }

    const std::shared_ptr<const char>& liveness() const { return alive_; }

    // A number no other object of this process shares, for names made at run
    // time (a hidden camera named after the objects it serves).
    int instance_id() const { return instance_id_; }

private:
    static inline std::atomic<int> next_instance_id_{0};

    std::string name_;
    int instance_id_ = ++next_instance_id_;
    std::shared_ptr<const char> alive_ = std::make_shared<const char>(0);
};

// Weak handle to an Object (or a subclass). Empty when never set, or when the
// object it names has been removed; it never dangles.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) { reset(object); }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) { reset(other.get()); }

    void reset(T* object = nullptr) {
        ptr_ = object;
        alive_ =
            object ? std::weak_ptr<const char>(object->liveness()) : std::weak_ptr<const char>();
    }

    T* get() const { return ptr_ && !alive_.expired() ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<const char> alive_;
};

} // namespace furrow
