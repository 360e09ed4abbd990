// Route arrows: reaching one hides its arrow group and shows the next checkpoint group.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class Collider;

// Goes when reached, then swaps the arrows for the checkpoints.
class arrow : public Component {
public:
    Ref<GameObject> arrows;
    Ref<GameObject> chackpoints;

    void declare(Declaration& d) override;
    void OnTriggerEnter(Collider& other) override;
};

// Like `arrow`, with an effect at its first child and a reverse-direction marker to hide.
class arrowchange : public Component {
public:
    Ref<GameObject> arrow;
    Ref<GameObject> chackpoints;
    Ref<GameObject> partcals;
    Ref<GameObject> reverse;

    void declare(Declaration& d) override;
    void OnTriggerEnter(Collider& other) override;
};

// Swaps the arrows for the checkpoints, then goes.
class ArrowP : public Component {
public:
    Ref<GameObject> Arrow;
    Ref<GameObject> chackpoitnt;

    void declare(Declaration& d) override;
    void OnTriggerEnter(Collider& other) override;
};

} // namespace furrow
