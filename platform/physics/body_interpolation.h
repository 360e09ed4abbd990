// Moving bodies drawn without stutter between fixed steps: from Update to the
// end of the frame each dynamic body's object stands between its last two step
// poses, by how far the frame has come towards the next step, so what is drawn
// and the cameras that follow it move evenly; before the next steps it goes
// back to its step pose, so physics and FixedUpdate see step poses only. A
// body moved by code keeps that move. Only a window asks for it
// (engine.system<BodyInterpolation>()); headless runs keep the step poses.
#pragma once

#include "platform/core/engine.h"
#include "platform/core/object.h"

#include <span>
#include <vector>

namespace furrow {

class Rigidbody;

class BodyInterpolation : public EngineSystem {
public:
    explicit BodyInterpolation(Engine& engine);

    // Bodies tell it when they come and go.
    void track(Rigidbody& body);
    void untrack(const Rigidbody& body);

    std::span<const PhaseSlot> phases() const override;
    void run(FramePhase phase) override;

private:
    struct Tracked {
        Ref<Rigidbody> body;
        Vec3 before, now;     // world positions after the last two steps
        Quat turned, turning; // and rotations
        bool stepped = false; // a step pose has been seen
        Vec3 local_position;  // what the object held when it was moved for drawing
        Quat local_rotation;
        Vec3 drawn_position; // where it was put
        Quat drawn_rotation;
        bool placed = false;
    };
    void restore();
    void record();
    void place();

    Engine& engine_;
    std::vector<Tracked> tracked_;
};

} // namespace furrow
