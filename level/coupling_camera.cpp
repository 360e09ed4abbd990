#include "level/coupling_camera.h"

#include "platform/physics/configurable_joint.h"
#include "platform/vehicle/follow_camera.h"

namespace furrow {

FURROW_COMPONENT(setCameraOnAttach);

void setCameraOnAttach::declare(Declaration& d) {
    d.field("drvCam", drvCam).field("first", first);
}

// Every coupled frame starts its own step; they all set the same values. While the game stands
// still a step started in an earlier frame ends at the same moment, so no more pile up behind it.
void setCameraOnAttach::Update() {
    if (first) return;
    auto* joint = get_component<ConfigurableJoint>();
    if (!joint || !joint->has_connected_body()) return;
    const double now = engine().time().time_precise();
    if (now == last_step_started_) return;
    last_step_started_ = now;
    start_sequence(pull_back());
}

Sequence setCameraOnAttach::pull_back() {
    co_await wait_seconds(0.2);
    if (FollowCamera* follow = drvCam.get()) {
        follow->distance = towing_distance;
        follow->height = towing_height;
    }
}

} // namespace furrow
