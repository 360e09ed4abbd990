// A trolley or implement that couples to its vehicle through a configurable joint.
#pragma once

#include "platform/core/engine.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/rigidbody.h"

namespace furrow {

// On the trolley's object, beside its Rigidbody and ConfigurableJoint.
// `Couple` connects the joint to `vehicle`, `Uncouple` lets go; with
// `couple_at_start` the trolley starts coupled.
class Trolley : public Component {
public:
    Ref<Rigidbody> vehicle;
    bool couple_at_start = false;

    void declare(Declaration& d) override;
    void Start() override;

    void Couple();
    void Uncouple();
    bool is_coupled() const;
};

} // namespace furrow
