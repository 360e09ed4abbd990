// The HUD's pointer: an arrow turned towards what the player should reach next, and how far
// it is in metres. On foot that is the vehicle's boarding point; driving, the route.
#pragma once

#include "level/next_target.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"

#include <cstdint>
#include <memory>

namespace furrow {

class TargetPointer : public Component {
public:
    Ref<GameObject> arrow; // points up when the target is straight ahead
    Ref<Text> distance;    // "42 m"
    Ref<GameObject> plate; // behind the distance, so it reads against a bright sky; may be empty
    Ref<GameObject>
        hud; // the HUD's plate group: the pointer shows only while it does; may be empty

    // Run-time: what it points at (empty while there is nothing to reach), the turn from the
    // player's heading (degrees, + to the right) and the distance.
    Ref<GameObject> goal;
    float heading = 0;
    int metres = -1;

    void declare(Declaration& d) override;
    void Start() override;
    void LateUpdate() override;

    // The finder the HUD shares, and what it finds this frame: asked once a frame however many
    // parts of the HUD ask (the minimap shows the same target), so all agree on one plan of
    // the field's rows.
    TargetFinder& finder();
    const NextTarget& target();

private:
    void show(bool on);
    std::unique_ptr<TargetFinder> finder_;
    NextTarget target_;
    std::int64_t found_at_ = -1; // the frame target_ was found in
};

} // namespace furrow
