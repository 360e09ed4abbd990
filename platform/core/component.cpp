/*
 * Connects components to the engine and keeps the table of component classes by name. The member
 * functions hold almost no logic: they pass the component to its engine, which keeps the sequences
 * and delayed calls. Apart from the destructor and set_enabled, they need engine_ to be set, so a
 * component's constructor cannot use them.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>

namespace furrow {

Component::~Component() {
    // A component that was never attached has no engine to tell. For the others the engine must
    // still be alive here.
    if (engine_) engine_->forget(*this);
}

void Component::set_enabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Changed before the engine is told, so it reads the new value.
    enabled_ = enabled;
    if (engine_) engine_->component_enabled_changed(*this);
}

SequenceHandle Component::start_sequence(Sequence sequence) {
    return engine_->start_sequence(*this, std::move(sequence));
}
void Component::stop_sequence(SequenceHandle handle) {
    engine_->stop_sequence(*this, handle);
}
void Component::stop_all_sequences() {
    engine_->stop_sequences(*this);
}
void Component::invoke(std::string_view operation, double seconds) {
    engine_->invoke(*this, operation, seconds);
}
void Component::cancel_invoke() {
    engine_->cancel_invoke(*this, {});
}
void Component::cancel_invoke(std::string_view operation) {
    // An empty name is what cancel_invoke() passes to the engine, so one given by a caller is
    // dropped here.
    if (!operation.empty()) engine_->cancel_invoke(*this, operation);
}
bool Component::is_invoking(std::string_view operation) const {
    return engine_->is_invoking(*this, operation);
}

namespace {
std::map<std::string, const ComponentType*, std::less<>>& registry() {
    static std::map<std::string, const ComponentType*, std::less<>> types;
    return types;
}
} // namespace

// Turns "furrow::Door" into "Door"; if demangling fails, the mangled name is used. The demangled
// buffer comes from malloc, hence the free.
std::string detail::short_type_name(const char* mangled) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    if (auto pos = name.rfind("::"); pos != std::string::npos) name = name.substr(pos + 2);
    return name;
}

std::uint32_t detail::next_component_type_id() {
    // Records are made during static start-up and on first use, maybe from
    // more than one thread.
    static std::atomic<std::uint32_t> next{0};
    return next++;
}

void detail::register_component_type(const ComponentType& type) {
    // Keeps the address, so the record must be static. Classes with the same short name share one
    // entry, and the last registered wins.
    registry()[type.name] = &type;
}

const ComponentType* find_component_type(std::string_view name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second;
}

std::vector<const ComponentType*> all_component_types() {
    std::vector<const ComponentType*> out;
    for (const auto& [name, type] : registry())
        out.push_back(type);
    return out;
}

} // namespace furrow
