// The cargo vehicle's contacts: the finish completes the level, fail objects fail it.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class Collider;
struct Collision;
class GameManagecARGO;

class PlayerCargo : public Component {
public:
    Ref<GameManagecARGO> LevelNew;

    void declare(Declaration& d) override;
    void OnTriggerEnter(Collider& other) override;
    void OnCollisionEnter(const Collision& collision) override;
};

} // namespace furrow
