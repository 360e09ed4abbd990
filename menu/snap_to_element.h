// Scrolls a level list so that the mode's current level is in view when the list is shown.
#pragma once

#include "platform/core/engine.h"

#include <string>

namespace furrow {

// Sits beside the list's ScrollSnap.
class snapToElem : public Component {
public:
    Ref<GameObject> content; // one page per level
    std::string prefName;    // the key with the mode's current level
    int goTo = 0;            // the page shown first

    void declare(Declaration& d) override;
    void OnEnable() override;

private:
    Sequence scroll();
};

} // namespace furrow
