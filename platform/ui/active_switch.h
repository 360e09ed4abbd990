// Shows and hides scene objects from a button: a confirmation that opens over a screen and
// backs out again, a message shown in a panel's place.
#pragma once

#include "platform/core/engine.h"

#include <vector>

namespace furrow {

class ActiveSwitch : public Component {
public:
    std::vector<Ref<GameObject>> show; // shown by `Apply`, hidden by `Revert`
    std::vector<Ref<GameObject>> hide; // hidden by `Apply`, shown by `Revert`

    void Apply();
    void Revert();

    void declare(Declaration& d) override;
};

} // namespace furrow
