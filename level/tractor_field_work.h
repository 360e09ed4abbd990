// The tractor field-work counter: like the story one, reporting to the tractor manager.
#pragma once

#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace furrow {

class Collider;
class GameManagerTractorMode;

class MaterialChangertractor : public Component {
public:
    Ref<Material> newPartMat; // a worked patch
    Ref<Material> wheatMat;   // grown wheat
    Ref<Image> progressBar;
    int lvlMatCount = 0; // patches worked in this level
    Ref<GameManagerTractorMode> Level;

    void declare(Declaration& d) override;
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

} // namespace furrow
