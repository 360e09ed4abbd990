// The tractor vehicle's contacts: finish and fail, the implement and water tank starting work,
// and the cut-scene that borrows the camera for a while.
#pragma once

#include "platform/core/engine.h"

#include <vector>

namespace furrow {

class Collider;
struct Collision;
class GameManagerTractorMode;

class PlayerController1 : public Component {
public:
    std::vector<Ref<GameObject>> _Prop; // one per tractor level
    Ref<GameObject> waterfallIdeal;     // idle water
    Ref<GameObject> waterfall;          // running water
    Ref<GameObject> cultivatorIdeal;    // idle implement
    Ref<GameObject> cultivator;         // working implement
    Ref<GameObject> chackpoint;         // checkpoints shown once the implement works
    Ref<GameObject> camdrv;             // the vehicle's follow camera
    Ref<GameObject> camanilevel;        // cut-scene cameras
    Ref<GameObject> camanicold;
    Ref<GameObject> ui; // driving controls
    Ref<GameObject> Hg1;
    Ref<GameObject> Hgainm;
    Ref<GameManagerTractorMode> LevelNew;

    // How long the cut-scene keeps the driving camera and controls away, in game time.
    static constexpr double cut_scene_seconds = 18.3;

    void declare(Declaration& d) override;
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void OnCollisionEnter(const Collision& collision) override;

private:
    Sequence cut_scene();
};

} // namespace furrow
