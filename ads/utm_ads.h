// The game's own ad objects: shown only on devices with at most 2048 MB of memory;
// their buttons open the links set in the scene.
#pragma once

#include "platform/core/engine.h"

#include <string>
#include <vector>

namespace furrow {

class utmAds : public Component {
public:
    // Scene settings.
    Ref<GameObject> aD;
    Ref<GameObject> aD2;
    std::vector<Ref<GameObject>> Adsutm;

    void declare(Declaration& d) override;
    void Start() override;

    // Button handlers.
    void Backutmn();
    void Ad(std::string link);

private:
    bool low_memory() const;
};

} // namespace furrow
