#include "menu/chosen_item_mark.h"

#include "platform/store/store.h"
#include "platform/ui/ui.h"

namespace furrow {

FURROW_COMPONENT(ChosenItemMark);

void ChosenItemMark::declare(Declaration& d) {
    d.field("key", key).field("items", items).field("margin", margin).field("below", below);
}

void ChosenItemMark::Update() {
    auto* mark = get_component<RectTransform>();
    auto* picture = get_component<Image>();
    if (!mark || key.empty()) return;
    const int chosen = engine().store().get(key);
    GameObject* item = chosen >= 0 && static_cast<std::size_t>(chosen) < items.size()
                           ? items[static_cast<std::size_t>(chosen)].get()
                           : nullptr;
    // An item scrolled out of its row has no place to mark.
    auto* place =
        item && item->active_in_hierarchy() ? item->get_component<RectTransform>() : nullptr;
    if (picture && picture->enabled() != (place != nullptr)) picture->set_enabled(place != nullptr);
    if (!place) return;
    mark->anchor_min = place->anchor_min;
    mark->anchor_max = place->anchor_max;
    mark->pivot = place->pivot;
    // Grown by the margin on every side and by `below` at the bottom, whatever the item's
    // pivot.
    mark->size_delta = place->size_delta + Vec2{2 * margin, 2 * margin + below};
    mark->anchored_position = place->anchored_position + Vec2{(2 * place->pivot.x - 1) * margin,
                                                              (2 * place->pivot.y - 1) * margin +
                                                                  (place->pivot.y - 1) * below};
}

} // namespace furrow
