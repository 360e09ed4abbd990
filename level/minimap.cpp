/*
 * Shows a map whose picture is redrawn every few frames while its markers move every frame. Start
 * creates a texture that the camera draws into and a sprite that displays it; the component owns
 * both, and the camera and image only refer to them. LateUpdate works in a fixed order: it settles
 * whether the map is on, moves the camera if this frame draws, then places the arrow and the dot
 * relative to the camera, and last updates the patch count.
 */
#include "level/minimap.h"

#include "platform/input/input.h"

#include <algorithm>
#include <cmath>

namespace furrow {

FURROW_COMPONENT(Minimap);

void Minimap::declare(Declaration& d) {
    d.field("view", view).field("face", face).field("picture", picture);
    d.field("marker", marker).field("goal", goal).field("patches", patches);
    d.field("pointer", pointer).field("hud", hud);
    d.field("height", height).field("textureSize", textureSize);
    d.field("framesPerDraw", framesPerDraw).field("shown", shown).field("aim", aim);
}

// The pointer's finder comes first; the map's own is made once, on first need, and then kept.
TargetFinder* Minimap::finder() {
    if (TargetPointer* p = pointer.get()) return &p->finder();
    if (!own_finder_) own_finder_ = std::make_unique<TargetFinder>(engine());
    return own_finder_.get();
}

// With a pointer, its chosen target is taken over instead of searching again, so the dot and the
// pointer agree.
NextTarget Minimap::next() {
    if (TargetPointer* p = pointer.get()) return p->target();
    return finder()->next();
}

void Minimap::Start() {
    // The level's marks are all in the scene by now, shown or not.
    finder();
    // A scene value of 0 gives 16 pixels, and 5000 gives 2048.
    const int side = std::clamp(textureSize, 16, 2048);
    texture_ = std::make_unique<RenderTexture>(side, side);
    // The instance id keeps the names of two maps apart.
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
    // The texture and sprite are freed with this component, so the camera and the image must let
    // go of them first.
    if (Camera* c = view.get()) c->target_texture.reset(nullptr);
    if (Image* p = picture.get()) p->sprite.reset(nullptr);
}

void Minimap::LateUpdate() {
    // The key is read before the other conditions, so M also flips the setting while a panel has
    // stopped the game.
    if (Input::of(engine()).key_down(input_names::map_key)) shown = !shown;
    GameObject* player = finder()->player();
    const GameObject* plates = hud.get();
    const bool on = shown && player && engine().time().time_scale() > 0 &&
                    (!plates || plates->active_in_hierarchy());
    const std::int64_t now = engine().time().frame_count();
    // With 4 frames per draw, a picture from frame 100 is renewed at 104. A frame count below the
    // last drawing also draws, and a setting of 0 or less draws every frame.
    const bool draw =
        on && (drawn_at_ < 0 || now < drawn_at_ || now - drawn_at_ >= std::max(framesPerDraw, 1));
    // Runs before the early return, so that hiding the map also switches off its camera.
    place(on, draw);
    if (!on) {
        // Makes the first frame after the map returns draw at once instead of showing an old
        // picture.
        drawn_at_ = -1;
        aim.reset(nullptr);
        return;
    }
    if (draw) drawn_at_ = now;

    // Between two drawings the camera stays where the picture was taken, so the
    // goal's dot lines up with the map it sits on.
    Camera* cam = view.get();
    if (cam && draw) {
        const Vec3 p = player->position();
        cam->game_object().set_position_and_rotation({p.x, p.y + height, p.z},
                                                     Quat::euler({90, 0, 0}));
    }
    const Vec3 at = cam ? cam->game_object().position() : player->position();
    // North stays up; the arrow turns clockwise as the player turns right.
    if (GameObject* m = marker.get())
        m->set_local_euler_angles({0, 0, -signed_heading_deg({0, 0, 1}, player->forward())});

    const NextTarget next = this->next();
    aim.reset(next.object);
    if (GameObject* g = goal.get()) {
        g->set_active(next.reachable());
        const auto* face_rect = face ? face->get_component<RectTransform>() : nullptr;
        const auto* map_rect =
            picture ? picture->game_object().get_component<RectTransform>() : nullptr;
        if (next.reachable() && cam && face_rect) {
            // World metres to map units: the camera sees twice its size across the picture,
            // which spans the face less its frame.
            float width = face_rect->size_delta.x;
            // Anchors give a share of the face and size_delta adds to it: a face 200 wide with
            // anchors 0 to 1 and a delta of -20 gives 180.
            if (map_rect)
                width = width * (map_rect->anchor_max.x - map_rect->anchor_min.x) +
                        map_rect->size_delta.x;
            const float half = width / 2;
            // With half 90 and a camera size of 45 the scale is 2, so a target 30 metres east sits
            // 60 units to the right. The lower bound prevents a division by zero.
            const float scale = half / std::max(cam->orthographic_size, 1e-3f);
            Vec2 p{(next.position.x - at.x) * scale, (next.position.z - at.z) * scale};
            // A dot beyond 90 percent of the half width is pulled in along its direction: with a
            // reach of 81, (120, 160) has length 200 and becomes (48.6, 64.8).
            const float reach = half * 0.9f;
            const float len = std::hypot(p.x, p.y);
            if (len > reach) p = {p.x * reach / len, p.y * reach / len};
            g->set_local_position({p.x, p.y, 0});
        }
    }
    // Any target other than a field patch counts as 0, which empties the text. The text is rebuilt
    // only when the count changes.
    const int left = next.kind == NextTarget::Kind::field_patch ? next.left : 0;
    if (left != patches_left_)
        if (Text* t = patches.get())
            t->text = left == 0
                          ? std::string()
                          : std::to_string(left) + (left == 1 ? " patch left" : " patches left");
    patches_left_ = left;
}

// The face stays on as long as the map shows, but the camera is enabled only in drawing frames; in
// between, the texture keeps the last picture.
void Minimap::place(bool on, bool draw) {
    if (GameObject* f = face.get(); f && f->active_self() != on) f->set_active(on);
    if (Camera* c = view.get(); c && c->enabled() != draw) c->set_enabled(draw);
}

} // namespace furrow
