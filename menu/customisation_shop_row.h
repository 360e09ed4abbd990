// A row of shop items laid out from the shop's table (menu/customisation_shop_items.h).
#pragma once

#include "menu/chosen_item_mark.h"
#include "platform/core/engine.h"

#include <string>
#include <vector>

namespace furrow {

// Sits on a row of the shop. The scene draws the row's first item button (`first`, named with
// a trailing 0: "Item0"); at Awake the row copies it for every other item of its table row,
// each named with its own index ("Item3"), showing its picture and name and calling the
// button's operation with that index. Items stand `step` canvas units apart from the first.
// A row holding more items than `slots` shows `slots` of them at a time: the `back` and `on`
// buttons (shown only then) move along it by one, and it opens on the item in use.
class ShopItemRow : public Component {
public:
    std::string row;       // the table row: "paint", "wheels", "flags", "steering", "horn"
    Ref<GameObject> first; // item 0 as the scene draws it, the pattern of the others
    Vec2 step{132, 0};
    int slots = 4;
    Ref<GameObject> back; // may be empty; call Scroll with -1 and 1
    Ref<GameObject> on;
    Ref<ChosenItemMark> mark; // may be empty: it is given the row's items
    bool capitals = false;    // names in capitals

    const std::vector<Ref<GameObject>>& items() const { return items_; }
    // The index of the first item in view.
    int first_shown() const { return first_shown_; }
    // Moves the view along by `by` items, within the row.
    void Scroll(int by);
    // Brings item `n` into view.
    void show_item(int n);

    void declare(Declaration& d) override;
    void Awake() override;
    void Start() override;

private:
    void place();

    std::vector<Ref<GameObject>> items_;
    int first_shown_ = 0;
    Vec2 origin_;
};

} // namespace furrow
