// Class-wide game state that lives for the whole process and can be put back to
// its start value, so every test and every run begins from the same state.
#pragma once

#include <functional>
#include <utility>

namespace furrow {

namespace detail {
void register_shared_reset(std::function<void()> reset);
}

// Puts every Shared value back to the value it was created with.
void reset_shared_state();

// A class-wide (static) field. Use like the value it holds:
//   static inline Shared<int> count{0};
template <class T> class Shared {
public:
    Shared() : Shared(T{}) {}
    Shared(T initial) : value_(initial), initial_(std::move(initial)) {
        detail::register_shared_reset([this] { value_ = initial_; });
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    Shared& operator=(const T& value) {
        value_ = value;
        return *this;
    }
    operator T&() { return value_; }
    operator const T&() const { return value_; }
    T& get() { return value_; }
    const T& get() const { return value_; }
    T* operator->() { return &value_; }

private:
    T value_;
    T initial_;
};

} // namespace furrow
