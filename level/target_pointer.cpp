#include "level/target_pointer.h"

#include <cmath>

namespace furrow {

FURROW_COMPONENT(TargetPointer);

void TargetPointer::declare(Declaration& d) {
    d.field("arrow", arrow).field("distance", distance).field("plate", plate).field("hud", hud);
    d.field("goal", goal).field("heading", heading).field("metres", metres);
}

void TargetPointer::Start() {
    // The level's marks are all in the scene by now, shown or not.
    finder();
}

TargetFinder& TargetPointer::finder() {
    if (!finder_) finder_ = std::make_unique<TargetFinder>(engine());
    return *finder_;
}

const NextTarget& TargetPointer::target() {
    const std::int64_t now = engine().time().frame_count();
    if (found_at_ != now) {
        target_ = finder().next();
        found_at_ = now;
    }
    return target_;
}

void TargetPointer::LateUpdate() {
    const NextTarget& next = target();
    GameObject* player = finder().player();
    goal.reset(next.object);
    // Off while a panel has stopped the game or the plates have stepped aside ("WELL DONE!"),
    // like the rest of the driving HUD.
    const GameObject* plates = hud.get();
    if (!next.reachable() || !player || engine().time().time_scale() <= 0 ||
        (plates && !plates->active_in_hierarchy())) {
        show(false);
        return;
    }
    const Vec3 to = next.position - player->position();
    heading = signed_heading_deg(player->forward(), to);
    // Turned clockwise as seen for a target to the right.
    if (GameObject* a = arrow.get()) a->set_local_euler_angles({0, 0, -heading});
    const int m = static_cast<int>(std::lround(std::hypot(to.x, to.z)));
    if (m != metres)
        if (Text* t = distance.get()) t->text = std::to_string(m) + " m";
    metres = m;
    show(true);
}

void TargetPointer::show(bool on) {
    if (GameObject* a = arrow.get()) a->set_active(on);
    if (Text* t = distance.get()) t->game_object().set_active(on);
    if (GameObject* p = plate.get()) p->set_active(on);
}

} // namespace furrow
