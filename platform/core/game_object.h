// A scene object: name, tag, activation, children, transform and components.
#pragma once

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace furrow {

class Engine;
class Scene;
class GameObject;

// The objects whose transform code changed since the list was last taken,
// each listed once: any change to an object's own local position, rotation or
// scale, or to its parent, lists it. A listed object moved its whole subtree
// in the world. One list per engine, read by the physics world so that it
// revisits moved colliders alone.
class MovedObjects {
public:
    static MovedObjects& of(Engine& engine);

    // The listed objects that have no listed ancestor, in no set order; the
    // list starts afresh.
    void take_roots(std::vector<GameObject*>& out);
    std::size_t size() const { return objects_.size(); }

private:
    friend class GameObject;
    std::vector<GameObject*> objects_;
};

class GameObject final : public Object {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject() override;

    Engine& engine() const { return *engine_; }
    Scene* scene() const { return scene_; }

    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void set_layer(int layer) { layer_ = layer; }

    // Active itself, and active in the hierarchy (itself and every parent).
    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const;
    void set_active(bool active);
    bool is_destroying() const { return destroying_; }

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    void set_parent(GameObject* parent, bool keep_world_transform = true);
    std::size_t child_count() const { return children_.size(); }
    GameObject* child(std::size_t index) const;
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    // A descendant by names joined with '/' ("Wheels/FrontLeft").
    GameObject* find_child(std::string_view path) const;
    GameObject* root();
    // Names from the scene root joined by '/', with a leading '/'.
    std::string path() const;
    bool is_descendant_of(const GameObject& other) const; // or the same object

    // Transform. Rotations are quaternions; Euler accessors are in degrees.
    // Every setter lists the object in its engine's MovedObjects.
    Vec3 local_position() const { return local_position_; }
    void set_local_position(Vec3 p) {
        local_position_ = p;
        note_moved();
    }
    Quat local_rotation() const { return local_rotation_; }
    void set_local_rotation(Quat q) {
        local_rotation_ = q.normalized();
        note_moved();
    }
    Vec3 local_euler_angles() const { return local_rotation_.euler_angles(); }
    void set_local_euler_angles(Vec3 d) {
        local_rotation_ = Quat::euler(d);
        note_moved();
    }
    Vec3 local_scale() const { return local_scale_; }
    void set_local_scale(Vec3 s) {
        local_scale_ = s;
        note_moved();
    }

    Vec3 position() const;
    void set_position(Vec3 p);
    Quat rotation() const;
    void set_rotation(Quat q);
    Vec3 euler_angles() const { return rotation().euler_angles(); }
    void set_euler_angles(Vec3 d) { set_rotation(Quat::euler(d)); }
    void set_position_and_rotation(Vec3 p, Quat q);
    Vec3 lossy_scale() const;
    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    Mat4 local_to_world() const;
    Mat4 world_to_local() const { return local_to_world().inverse(); }
    Vec3 transform_point(Vec3 p) const { return local_to_world().multiply_point(p); }
    Vec3 inverse_transform_point(Vec3 p) const { return world_to_local().multiply_point(p); }
    Vec3 inverse_transform_direction(Vec3 d) const { return rotation().inverse() * d; }
    void translate(Vec3 delta, bool world_space = false);
    void rotate(Vec3 euler_degrees, bool world_space = false);
    void look_at(Vec3 target, Vec3 up = Vec3::up());
    // Listed in MovedObjects: code changed its transform or parent since the
    // list was last taken.
    bool is_listed_as_moved() const { return moved_slot_ >= 0; }

    // Components.
    template <class T> T* add_component() {
        return static_cast<T*>(add_component(component_type<T>()));
    }
    Component* add_component(const ComponentType& type);
    template <class T> T* get_component() const {
        for (const auto& c : components_)
            if (auto* t = component_cast<T>(c.get()); t && !c->destroying_) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> get_components() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = component_cast<T>(c.get()); t && !c->destroying_) out.push_back(t);
        return out;
    }
    template <class T> T* get_component_in_children(bool include_inactive = false) const {
        if (!include_inactive && !active_in_hierarchy()) return nullptr;
        if (T* t = get_component<T>()) return t;
        for (const auto& child : children_)
            if (T* t = child->get_component_in_children<T>(include_inactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> get_components_in_children(bool include_inactive = false) const {
        std::vector<T*> out;
        collect_in_children(out, include_inactive);
        return out;
    }
    template <class T> T* get_component_in_parent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (T* t = o->get_component<T>()) return t;
        return nullptr;
    }
    Component* get_component(std::string_view class_name) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Engine;
    friend class Scene;
    friend class MovedObjects;
    friend struct SceneBuilder;

    template <class T> void collect_in_children(std::vector<T*>& out, bool include_inactive) const {
        if (!include_inactive && !active_in_hierarchy()) return;
        for (T* t : get_components<T>())
            out.push_back(t);
        for (const auto& child : children_)
            child->collect_in_children(out, include_inactive);
    }
    void set_scene_recursive(Scene* scene);
    void note_moved() {
        forget_world();
        if (moved_slot_ < 0) list_as_moved();
    }
    void list_as_moved();
    // The world pose is kept once worked out, until this object or an ancestor moves.
    // Kept only while the parent's is, so a forgotten one has no kept one below it.
    void forget_world() {
        if (!world_matrix_kept_ && !world_rotation_kept_) return;
        world_matrix_kept_ = world_rotation_kept_ = false;
        for (const auto& child : children_)
            child->forget_world();
    }

    Engine* engine_;
    Scene* scene_ = nullptr;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_self_ = true;
    bool destroying_ = false;
    bool removing_ = false; // in the batch of removals the engine is carrying out
    Vec3 local_position_;
    Quat local_rotation_;
    Vec3 local_scale_ = Vec3::one();
    int moved_slot_ = -1; // index in the engine's MovedObjects, or -1 when not listed
    mutable Mat4 world_matrix_;
    mutable Quat world_rotation_;
    mutable bool world_matrix_kept_ = false;
    mutable bool world_rotation_kept_ = false;
};

template <class T> T* Component::get_component() const {
    return object_->get_component<T>();
}

} // namespace furrow

#include "platform/core/reflection_refs.h"
