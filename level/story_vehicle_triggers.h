// The story vehicle's contacts: the finish completes the level, fail objects fail it, and the
// level's own prop is the only one shown.
#pragma once

#include "platform/core/engine.h"

#include <vector>

namespace furrow {

class Collider;
struct Collision;
class GameManagertracOld;

class PlayerController : public Component {
public:
    std::vector<Ref<GameObject>> _Prop; // one per story level
    Ref<GameObject> Hg1;                // hidden when an "Animation" trigger is reached
    Ref<GameObject> Hgainm;             // shown then
    Ref<GameManagertracOld> Level;

    void declare(Declaration& d) override;
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void OnCollisionEnter(const Collision& collision) override;
};

} // namespace furrow
