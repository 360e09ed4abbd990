// A frame behind the item of a shop row that is in use, so the row shows which one is chosen.
#pragma once

#include "platform/core/engine.h"

#include <string>
#include <vector>

namespace furrow {

// Sits on the mark, a sibling of the row's items drawn before them. Each frame it stands
// behind the item whose index the store keeps under `key` (the shop's selection keys), a
// little larger than it; with no such item, or one out of view, it hides its
// picture.
class ChosenItemMark : public Component {
public:
    std::string key;                    // "tractor1", "tractorwheel", "flag", "stering", "horn"
    std::vector<Ref<GameObject>> items; // the row's items, by index
    float margin = 3;                   // how far the frame stands out round the item
    float below = 0;                    // and further down, over the item's name under it

    void declare(Declaration& d) override;
    void Update() override;
};

} // namespace furrow
