#include "level/camera_zone.h"

#include "platform/physics/collider.h"
#include "platform/vehicle/follow_camera.h"

namespace furrow {

FURROW_COMPONENT(camera);

void camera::declare(Declaration& d) {
    d.field("distance", distance).field("height", height).field("DRVCam", DRVCam);
}

void camera::OnTriggerEnter(Collider& other) {
    if (other.game_object().compare_tag("Player")) start_sequence(apply());
}

// A short game-time pause lets the vehicle settle into the zone before the camera moves; the
// values stay after the zone is left.
Sequence camera::apply() {
    co_await wait_seconds(0.1);
    GameObject* rig = DRVCam.get();
    if (auto* follow = rig ? rig->get_component<FollowCamera>() : nullptr) {
        follow->distance = distance;
        follow->height = height;
    }
}

} // namespace furrow
