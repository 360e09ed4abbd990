// A move an animator's bool parameters drive: each parameter that is on moves
// the object one step further from where it started, eased over time.
#pragma once

#include "platform/animation/animation.h"

namespace furrow {

// Stands in for a clip per state: the garage's view slides one vehicle along
// for each of "from1to2", "from2to3", ... that is set. The first frame
// snaps, so a scene opens where its parameters put the view.
class AnimatorSlide : public Component {
public:
    Ref<Animator> animator;              // its own object's when empty
    std::vector<std::string> parameters; // each one on adds `step`
    Vec3 step;
    float ease = 2.5f; // share of the way covered per second (0 snaps)

    void declare(Declaration& d) override;
    void Start() override;
    void LateUpdate() override;

    // Where the parameters put the object now.
    Vec3 target() const;

private:
    Vec3 origin_;
};

} // namespace furrow
