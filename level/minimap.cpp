#include "level/minimap.h"

#include "platform/input/input.h"

#include <algorithm>
#include <cmath>

namespace furrow {

FURROW_COMPONENT(Minimap);

void Minimap::declare(Declaration& d) {
    d.field("view", view).field("face", face).field("picture", picture);
    d.field("marker", marker).field("goal", goal).field("patches", patches);
    d.field("height", height).field("textureSize", textureSize).field("shown", shown);
}

void Minimap::Start() {
    finder_ = std::make_unique<TargetFinder>(engine());
    const int side = std::clamp(textureSize, 16, 2048);
    texture_ = std::make_unique<RenderTexture>(side, side);
    texture_->set_name("__Minimap" + std::to_string(instance_id()));
    texture_->create();
    sprite_ = std::make_unique<Sprite>();
    sprite_->set_name(texture_->name());
    sprite_->texture.reset(texture_.get());
    if (Camera* c = view.get()) {
        c->target_texture.reset(texture_.get());
        c->orthographic = true;
    }
    if (Image* p = picture.get()) p->sprite.reset(sprite_.get());
}

void Minimap::OnDestroy() {
    if (Camera* c = view.get()) c->target_texture.reset(nullptr);
    if (Image* p = picture.get()) p->sprite.reset(nullptr);
}

void Minimap::LateUpdate() {
    if (Input::of(engine()).key_down(input_names::map_key)) shown = !shown;
    GameObject* player = finder_ ? finder_->player() : nullptr;
    const bool on = shown && player && engine().time().time_scale() > 0;
    place(on);
    if (!on) return;

    const Vec3 at = player->position();
    Camera* cam = view.get();
    if (cam)
        cam->game_object().set_position_and_rotation({at.x, at.y + height, at.z},
                                                     Quat::euler({90, 0, 0}));
    // North stays up; the arrow turns clockwise as the player turns right.
    if (GameObject* m = marker.get())
        m->set_local_euler_angles({0, 0, -signed_heading_deg({0, 0, 1}, player->forward())});

    const NextTarget next = finder_->next();
    if (GameObject* g = goal.get()) {
        g->set_active(next.reachable());
        const auto* face_rect = face ? face->get_component<RectTransform>() : nullptr;
        const auto* map_rect =
            picture ? picture->game_object().get_component<RectTransform>() : nullptr;
        if (next.reachable() && cam && face_rect) {
            // World metres to map units: the camera sees twice its size across the picture,
            // which spans the face less its frame.
            float width = face_rect->size_delta.x;
            if (map_rect)
                width = width * (map_rect->anchor_max.x - map_rect->anchor_min.x) +
                        map_rect->size_delta.x;
            const float half = width / 2;
            const float scale = half / std::max(cam->orthographic_size, 1e-3f);
            Vec2 p{(next.position.x - at.x) * scale, (next.position.z - at.z) * scale};
            const float reach = half * 0.9f;
            const float len = std::hypot(p.x, p.y);
            if (len > reach) p = {p.x * reach / len, p.y * reach / len};
            g->set_local_position({p.x, p.y, 0});
        }
    }
    const int left = next.kind == NextTarget::Kind::field_patch ? next.left : 0;
    if (left != patches_left_)
        if (Text* t = patches.get())
            t->text = left == 0
                          ? std::string()
                          : std::to_string(left) + (left == 1 ? " patch left" : " patches left");
    patches_left_ = left;
}

void Minimap::place(bool on) {
    if (GameObject* f = face.get(); f && f->active_self() != on) f->set_active(on);
    if (Camera* c = view.get(); c && c->enabled() != on) c->set_enabled(on);
}

} // namespace furrow
