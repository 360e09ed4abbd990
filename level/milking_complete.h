// The milking scene's end: the bucket reaching its spot shows the completion object.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class Collider;

class milkingcomplete : public Component {
public:
    Ref<GameObject> complete;

    void declare(Declaration& d) override;
    void OnTriggerEnter(Collider& other) override;
};

} // namespace furrow
