/*
 * Keeps a tree of objects in which parents, or a scene for its roots, own the children, and works
 * out world poses from local ones on demand. World matrices and rotations are cached per object; a
 * transform or parent change drops the cached values below it and puts the object on the engine's
 * moved list, which take_roots hands out and empties. Reparenting and activation report to the
 * engine only when the object's scene is live.
 */
#include "platform/core/game_object.h"

#include "platform/core/engine.h"

#include <algorithm>

namespace furrow {
MovedObjects& MovedObjects::of(Engine& engine) {
    return engine.moved_objects();
}

// With an object and its grandchild both listed, the grandchild's walk up meets the object and
// only the object is returned.
void MovedObjects::take_roots(std::vector<GameObject*>& out) {
    out.clear();
    for (GameObject* o : objects_) {
        const GameObject* up = o->parent_;
        while (up && up->moved_slot_ < 0)
            up = up->parent_;
        if (!up) out.push_back(o); // else a listed ancestor's subtree holds it
    }
    // Slots are cleared only after every walk above, since those walks use them to recognise
    // listed ancestors.
    for (GameObject* o : objects_)
        o->moved_slot_ = -1;
    objects_.clear();
}

void GameObject::list_as_moved() {
    auto& list = engine_->moved_objects().objects_;
    moved_slot_ = static_cast<int>(list.size());
    list.push_back(this);
}

GameObject::GameObject(Engine& engine, std::string name)
    : Object(std::move(name)), engine_(&engine) {}

GameObject::~GameObject() {
    // Components go first: their destructors may still look at the object.
    components_.clear();
    // Children take themselves off the moved list as they go, which can shift this object's slot,
    // so the slot is read only afterwards.
    children_.clear();
    if (moved_slot_ >= 0) {
        // Off the list, filling the gap with its last entry.
        auto& list = engine_->moved_objects().objects_;
        GameObject* last = list.back();
        list[static_cast<std::size_t>(moved_slot_)] = last;
        last->moved_slot_ = moved_slot_;
        list.pop_back();
    }
}

bool GameObject::active_in_hierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->active_self_) return false;
    return true;
}

void GameObject::set_active(bool active) {
    if (active_self_ == active) return;
    // Under an inactive parent both readings are false, so the flag changes but the engine hears
    // nothing.
    const bool was = active_in_hierarchy();
    active_self_ = active;
    const bool now = active_in_hierarchy();
    if (was != now && scene_ && scene_->is_live()) engine_->activation_changed(*this, now);
}

GameObject* GameObject::child(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

// An empty path gives the object itself, and empty parts stay in place, so a leading or doubled
// '/' has no effect. "../Door" steps to the parent, then to its first child named Door that is not
// being destroyed; ".." from a root gives null.
GameObject* GameObject::find_child(std::string_view path) const {
    const GameObject* at = this;
    while (!path.empty() && at) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        if (part == "..")
            next = at->parent_;
        else if (part == "." || part.empty())
            next = at;
        else
            for (const auto& c : at->children_)
                if (c->name() == part && !c->destroying_) {
                    next = c.get();
                    break;
                }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(at);
}

GameObject* GameObject::root() {
    GameObject* o = this;
    while (o->parent_)
        o = o->parent_;
    return o;
}

std::string GameObject::path() const {
    std::string out;
    for (const GameObject* o = this; o; o = o->parent_)
        out = "/" + o->name() + out;
    return out;
}

bool GameObject::is_descendant_of(const GameObject& other) const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (o == &other) return true;
    return false;
}

void GameObject::set_scene_recursive(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_)
        c->set_scene_recursive(scene);
}

void GameObject::set_parent(GameObject* parent, bool keep_world_transform) {
    // A parent from the object's own subtree is refused, as it would close a loop that the upward
    // walks never leave.
    if (parent == parent_ || parent == this || (parent && parent->is_descendant_of(*this))) return;
    // World pose and activity must be read before the move, while the old parent chain still
    // stands.
    const Vec3 world_position = position();
    const Quat world_rotation = rotation();
    const bool was_active = active_in_hierarchy();
    const bool was_live = scene_ && scene_->is_live();

    // Take ownership out of the old container.
    std::unique_ptr<GameObject> self;
    auto take = [&](std::vector<std::unique_ptr<GameObject>>& list) {
        auto it =
            std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == this; });
        if (it != list.end()) {
            self = std::move(*it);
            list.erase(it);
        }
    };
    if (parent_)
        take(parent_->children_);
    else if (scene_)
        take(scene_->roots_);
    // Not found in its old container means nobody there owns it, so nothing has changed yet and
    // the call ends.
    if (!self) return;

    parent_ = parent;
    note_moved(); // a new parent moves it in the world unless its pose is kept
    if (parent) {
        parent->children_.push_back(std::move(self));
        set_scene_recursive(parent->scene_);
    } else {
        Scene* target = scene_ ? scene_ : &engine_->active_scene();
        target->roots_.push_back(std::move(self));
        set_scene_recursive(target);
    }
    // Only position and rotation are restored; the local scale stays, so the world scale may
    // change with the new parent.
    if (keep_world_transform) {
        set_position(world_position);
        set_rotation(world_rotation);
    }
    const bool now_active = active_in_hierarchy();
    const bool now_live = scene_ && scene_->is_live();
    // Coming from a scene that is not live counts as a change even when the activity is the same.
    if (now_live && (was_active != now_active || !was_live))
        engine_->activation_changed(*this, now_active);
}

Vec3 GameObject::position() const {
    return parent_ ? parent_->local_to_world().multiply_point(local_position_) : local_position_;
}

void GameObject::set_position(Vec3 p) {
    local_position_ = parent_ ? parent_->world_to_local().multiply_point(p) : p;
    note_moved();
}

Quat GameObject::rotation() const {
    if (!world_rotation_kept_) {
        // Asking the parent first also fills its cache, which keeps the rule forget_world relies
        // on: no cached value below a forgotten one.
        world_rotation_ =
            parent_ ? (parent_->rotation() * local_rotation_).normalized() : local_rotation_;
        world_rotation_kept_ = true;
    }
    return world_rotation_;
}

void GameObject::set_rotation(Quat q) {
    // World rotation is parent times local, so the parent's inverse goes on the left to solve for
    // local.
    local_rotation_ = (parent_ ? parent_->rotation().inverse() * q : q).normalized();
    note_moved();
}

void GameObject::set_position_and_rotation(Vec3 p, Quat q) {
    set_position(p);
    set_rotation(q);
}

Vec3 GameObject::lossy_scale() const {
    // Scales combine up the chain without regard to the rotations between them.
    return parent_ ? parent_->lossy_scale().scaled(local_scale_) : local_scale_;
}

Mat4 GameObject::local_to_world() const {
    if (!world_matrix_kept_) {
        const Mat4 local = Mat4::trs(local_position_, local_rotation_, local_scale_);
        world_matrix_ = parent_ ? parent_->local_to_world() * local : local;
        world_matrix_kept_ = true;
    }
    return world_matrix_;
}

void GameObject::translate(Vec3 delta, bool world_space) {
    // A local delta is turned by the object's rotation but not scaled, so its length stays in
    // world units.
    set_position(position() + (world_space ? delta : rotation() * delta));
}

void GameObject::rotate(Vec3 euler_degrees, bool world_space) {
    const Quat r = Quat::euler(euler_degrees);
    if (world_space)
        set_rotation(r * rotation());
    else
        set_local_rotation(local_rotation_ * r);
}

void GameObject::look_at(Vec3 target, Vec3 up) {
    const Vec3 dir = target - position();
    // Targets closer than about 1e-6 units give no usable direction, and the rotation is left
    // alone.
    if (dir.sqr_length() > 1e-12f) set_rotation(Quat::look_rotation(dir, up));
}

Component* GameObject::add_component(const ComponentType& type) {
    if (!type.create) return nullptr;
    std::unique_ptr<Component> owned = type.create();
    Component* c = owned.get();
    // The back pointers and the place in the list are set before attach, so the engine receives a
    // component that can already reach its object.
    c->object_ = this;
    c->engine_ = engine_;
    c->type_ = &type;
    components_.push_back(std::move(owned));
    engine_->attach(*c);
    return c;
}

Component* GameObject::get_component(std::string_view class_name) const {
    for (const auto& c : components_)
        if (c->class_name() == class_name && !c->destroying_) return c.get();
    return nullptr;
}

} // namespace furrow
