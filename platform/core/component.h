// The base of every behaviour attached to a scene object, with its lifecycle.
#pragma once

#include "platform/core/object.h"
#include "platform/core/reflection.h"
#include "platform/core/sequence.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace furrow {

class Engine;
class GameObject;
class Component;
class Collider;
struct Collision;

// Which per-frame hooks a component class overrides; only those are called.
enum Hook : unsigned {
    hook_update = 1u << 0,
    hook_late_update = 1u << 1,
    hook_fixed_update = 1u << 2,
    hook_will_render_object = 1u << 3,
};

struct ComponentType {
    std::string name;
    unsigned hooks = 0;
    std::function<std::unique_ptr<Component>()> create;
    // Dense and fixed when the record is made: lookups by class index with it.
    std::uint32_t id = 0;
};

class Component : public Object {
public:
    ~Component() override;

    // Fields and operations, declared once (see reflection.h).
    virtual void declare(Declaration&) {}

    // Lifecycle, in the engine's frame order. Awake when first active, OnEnable
    // each time it becomes active and enabled, Start once before its first
    // Update, OnDisable and OnDestroy on the way out.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}

    // Contacts, delivered after each physics step.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}

    // Render passes: OnPreCull on the components of a camera's object before
    // that camera renders; OnWillRenderObject on the components of each
    // visible object with an enabled renderer, once per camera that draws it.
    virtual void OnPreCull() {}
    virtual void OnWillRenderObject() {}
    // The animator's inverse-kinematics pass, on the components of an object
    // with an enabled animator, once a frame per layer.
    virtual void OnAnimatorIK(int /*layer*/) {}

    GameObject& game_object() const { return *object_; }
    Engine& engine() const { return *engine_; }
    const ComponentType& type() const { return *type_; }
    const std::string& class_name() const { return type_->name; }

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    // Enabled, on an object active in the hierarchy, and switched on by the engine.
    bool is_active_and_enabled() const { return live_; }
    // Its removal has been asked for; it goes at the end of the frame.
    bool is_destroying() const { return destroying_; }
    // Its Start has run (it runs in the first frame the component is live).
    bool started() const { return started_; }

    template <class T> T* get_component() const;

    // Timed sequences on this component's object: they end when the object is
    // deactivated or removed. The sequence runs at once up to its first wait.
    SequenceHandle start_sequence(Sequence sequence);
    void stop_sequence(SequenceHandle handle);
    void stop_all_sequences();

    // Delayed calls of a declared operation by name, after scaled seconds.
    void invoke(std::string_view operation, double seconds);
    void cancel_invoke();
    void cancel_invoke(std::string_view operation);
    bool is_invoking(std::string_view operation) const;

private:
    friend class Engine;
    friend struct SceneBuilder;
    friend class GameObject;

    GameObject* object_ = nullptr;
    Engine* engine_ = nullptr;
    const ComponentType* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;       // OnEnable called, OnDisable not yet
    bool destroying_ = false; // removal requested
    int list_index_[3] = {-1, -1, -1};
    int routines_ = 0; // running sequences owned by this component
};

namespace detail {
std::string short_type_name(const char* mangled);
void register_component_type(const ComponentType& type);
std::uint32_t next_component_type_id();

// For one class T: whether each component class (by type id) is a T, found
// once with a dynamic_cast and then only looked up. 0 not yet known, 1 yes, 2 no.
// Game code runs on the main thread, so the table needs no lock.
template <class T> struct ComponentClassIs { static inline std::vector<std::uint8_t> answers; };
} // namespace detail

// The type record of a component class, made on first use.
template <class T> const ComponentType& component_type() {
    static_assert(std::is_base_of_v<Component, T>);
    static const ComponentType type = [] {
        ComponentType t;
        t.name = detail::short_type_name(typeid(T).name());
        t.id = detail::next_component_type_id();
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>)
            t.hooks |= hook_update;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>)
            t.hooks |= hook_late_update;
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
            t.hooks |= hook_fixed_update;
        if constexpr (!std::is_same_v<decltype(&T::OnWillRenderObject), void (Component::*)()>)
            t.hooks |= hook_will_render_object;
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            t.create = [] { return std::unique_ptr<Component>(new T()); };
        return t;
    }();
    return type;
}

// The component as a T when it is one (a T or a class derived from it), else
// null; a table lookup by its class's type id rather than a dynamic_cast.
template <class T> T* component_cast(Component* c) {
    using Plain = std::remove_const_t<T>;
    if constexpr (std::is_same_v<Plain, Component>) {
        return c;
    } else if constexpr (!std::is_base_of_v<Component, Plain>) {
        return dynamic_cast<T*>(c);
    } else {
        if (!c) return nullptr;
        const std::uint32_t id = c->type().id;
        auto& answers = detail::ComponentClassIs<Plain>::answers;
        if (id < answers.size() && answers[id] != 0)
            return answers[id] == 1 ? static_cast<T*>(c) : nullptr;
        T* cast = dynamic_cast<T*>(c);
        if (id >= answers.size()) answers.resize(id + 1, 0);
        answers[id] = cast ? 1 : 2;
        return cast;
    }
}
template <class T> const T* component_cast(const Component* c) {
    return component_cast<T>(const_cast<Component*>(c));
}

// Component classes by name, for scene data and play scripts.
const ComponentType* find_component_type(std::string_view name);
std::vector<const ComponentType*> all_component_types();

template <class T> struct ComponentRegistration {
    ComponentRegistration() { detail::register_component_type(component_type<T>()); }
};

} // namespace furrow

// Registers a component class under its own name. Put it in the class's .cpp.
#define FURROW_COMPONENT(Class)                                                                    \
    static const ::furrow::ComponentRegistration<Class> furrow_registration_##Class {}
