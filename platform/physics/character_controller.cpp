#include "platform/physics/character_controller.h"

#include "platform/physics/bullet_world.h"

#include <algorithm>
#include <cmath>

namespace furrow {

using detail::bt;
using detail::vec;

void CharacterController::declare(Declaration& d) {
    Collider::declare(d);
    d.field("height", height)
        .field("radius", radius)
        .field("slope_limit", slope_limit)
        .field("step_offset", step_offset)
        .field("skin_width", skin_width)
        .field("min_move_distance", min_move_distance);
}

void CharacterController::OnEnable() {
    detail::world_impl(PhysicsWorld::of(engine())).add(*this, true);
}

ShapeSpec CharacterController::shape() const {
    ShapeSpec s;
    s.kind = ShapeSpec::Kind::capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    s.direction = 1;
    return s;
}

unsigned CharacterController::Move(Vec3 motion) {
    hits_.clear();
    flags_ = collided_none;
    GameObject& o = game_object();
    const Vec3 start = o.position();
    const float dt = engine().time().delta_time();
    PhysicsWorld* world = engine().find_system<PhysicsWorld>();
    if (!world || !is_active_and_enabled() || motion.length() <= min_move_distance) {
        velocity_ = {};
        return flags_;
    }
    detail::WorldImpl& w = detail::world_impl(*world);
    if (w.topology_dirty) w.prepare();
    detail::ColliderState* s = w.state_of(*this);
    if (!s || !s->shape || !s->object) {
        velocity_ = {};
        return flags_;
    }
    const auto& shape = static_cast<const btConvexShape&>(*s->shape);
    detail::QueryFilter filter;
    filter.solid_only = true;
    filter.ignore = s->object.get();
    const float skin = std::max(skin_width, 1e-4f);
    const float walkable = std::cos(slope_limit * deg_to_rad);
    // The capsule stands upright whatever the object's rotation.
    const Vec3 offset = center.scaled(o.lossy_scale());
    Vec3 pos = start + offset;

    // Sweeps by `delta`, stopping `skin` short of what it meets; returns the
    // hit normal's up component, or 2 when nothing was hit.
    auto sweep = [&](Vec3 delta, detail::QueryHit& hit) -> bool {
        const float len = delta.length();
        if (len <= 1e-6f) return false;
        const Vec3 dir = delta / len;
        const btTransform from(btQuaternion::getIdentity(), bt(pos));
        const btTransform to(btQuaternion::getIdentity(), bt(pos + dir * (len + skin)));
        // The skin keeps the capsule clear of what it meets, so a shallow
        // overlap within it needs no exact resolving.
        if (!w.sweep(shape, from, to, filter, hit, std::min(skin * 0.5f, 0.01f))) {
            pos += delta;
            return false;
        }
        const float reach = hit.fraction * (len + skin);
        pos += dir * std::clamp(reach - skin, 0.0f, len);
        ControllerHit h;
        h.collider = hit.collider->collider;
        h.point = vec(hit.point);
        h.normal = vec(hit.normal).normalized();
        h.move_direction = dir;
        h.move_length = len;
        hits_.push_back(h);
        return true;
    };
    auto classify = [&](const detail::QueryHit& hit) {
        const float up = vec(hit.normal).normalized().y;
        if (up > 0.5f)
            flags_ |= collided_below;
        else if (up < -0.5f)
            flags_ |= collided_above;
        else
            flags_ |= collided_sides;
    };

    const Vec3 horizontal{motion.x, 0, motion.z};
    const Vec3 origin = pos;
    detail::QueryHit hit;

    // One try at the move; with `stepping` the capsule first rises by the
    // step height, crosses, and settles back. Returns false when stepping
    // left it standing on ground too steep to walk.
    // Landing on a step's edge gives a steep contact normal; what counts is
    // the surface just past the edge, in the direction of the move.
    const Vec3 ahead = horizontal.normalized();
    auto walkable_at = [&](const detail::QueryHit& landing) {
        const Vec3 probe = vec(landing.point) + ahead * 0.02f + Vec3{0, 0.05f, 0};
        detail::QueryHit below;
        if (!w.ray(bt(probe), bt(probe - Vec3{0, 0.2f, 0}), filter, below)) return false;
        return vec(below.normal).normalized().y >= walkable;
    };
    auto attempt = [&](bool stepping) {
        pos = origin;
        flags_ = collided_none;
        hits_.clear();
        // 1. Up: the upward part of the move, plus the step height when walking.
        const float rise = (stepping ? step_offset : 0) + std::max(motion.y, 0.0f);
        if (rise > 0 && sweep({0, rise, 0}, hit)) flags_ |= collided_above;
        const float risen = pos.y - origin.y;
        const float step_part = std::max(0.0f, risen - std::max(motion.y, 0.0f));

        // 2. Across: slide along what is in the way.
        Vec3 remaining = horizontal;
        for (int i = 0; i < 4 && remaining.length() > 1e-5f; ++i) {
            const Vec3 before = pos;
            if (!sweep(remaining, hit)) break;
            classify(hit);
            remaining -= pos - before;
            Vec3 n = vec(hit.normal).normalized();
            if (n.y < walkable) {
                // Too steep to walk up: treat it as an upright wall.
                n = Vec3{n.x, 0, n.z}.normalized();
                if (n.sqr_length() == 0) break;
            }
            remaining -= n * remaining.dot(n);
        }

        // 3. Down: back down the step height, plus the downward part of the move.
        const float fall = step_part + std::max(-motion.y, 0.0f);
        if (fall > 0 && sweep({0, -fall, 0}, hit)) {
            const float up = vec(hit.normal).normalized().y;
            flags_ |= up > 0 ? collided_below : collided_sides;
            if (step_part > 0 && up < walkable && !walkable_at(hit)) return false;
        }
        return true;
    };
    const bool stepping = horizontal.sqr_length() > 0 && step_offset > 0;
    if (!attempt(stepping)) attempt(false);

    const Vec3 end = pos - offset;
    o.set_position(end);
    // The world already knows where the capsule went: no teleport next step.
    s->synced = detail::world_pose(o);
    const btTransform t = s->shape_transform(s->synced);
    s->object->setWorldTransform(t);
    s->object->setInterpolationWorldTransform(t);
    w.world.updateSingleAabb(s->object.get());
    velocity_ = dt > 0 ? (end - start) / dt : Vec3{};
    return flags_;
}

FURROW_COMPONENT(CharacterController);

} // namespace furrow
