// The story field-work counter: each patch worked fills the progress bar, and the 67th
// completes the level.
#pragma once

#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace furrow {

class Collider;
class GameManagertracOld;

class MaterialChanger : public Component {
public:
    Ref<Material> newPartMat; // a worked patch
    Ref<Material> wheatMat;   // grown wheat
    Ref<Image> progressBar;
    int lvlMatCount = 0; // patches worked in this level
    Ref<GameManagertracOld> Level;

    void declare(Declaration& d) override;
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

} // namespace furrow
