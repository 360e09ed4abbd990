/*
 * Builds one row of the shop as a strip of item buttons and moves a window along it when the items
 * outnumber the slots. Awake makes a button for each entry of the table row from the scene's first
 * item, and Start brings the stored selection into view. Scrolling changes only first_shown_;
 * place() then works out positions, visibility and the two arrow buttons from it.
 */
#include "menu/customisation_shop_row.h"

#include "menu/customisation_shop_items.h"
#include "platform/core/log.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <cctype>

namespace furrow {

FURROW_COMPONENT(ShopItemRow);

namespace {

// "Item0" -> "Item": the name the row's items share before their index.
std::string stem(const std::string& name) {
    // Strips the whole run of trailing digits, so "Item0" and "Item12" both give "Item"; a name of
    // digits alone gives an empty stem.
    std::size_t end = name.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1])))
        --end;
    return name.substr(0, end);
}

std::string in_capitals(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

} // namespace

void ShopItemRow::declare(Declaration& d) {
    d.field("row", row)
        .field("first", first)
        .field("step", step)
        .field("slots", slots)
        .field("back", back)
        .field("on", on)
        .field("mark", mark)
        .field("capitals", capitals)
        .operation("Scroll", &ShopItemRow::Scroll);
}

void ShopItemRow::Awake() {
    const shop::Row* table = shop::row_named(row);
    GameObject* pattern = first.get();
    if (!table || !pattern) {
        log_error(game_object().path() + ": ShopItemRow needs a table row (\"" + row +
                  "\" is none) and its first item");
        return;
    }
    // The pattern's place in the scene is slot 0, and place() measures the other slots from it.
    if (auto* rect = pattern->get_component<RectTransform>()) origin_ = rect->anchored_position;
    const std::string name = stem(pattern->name());
    items_.clear();
    for (int n = 0; n < table->count(); ++n) {
        // Item 0 is the pattern itself, and the copies are taken after it has been filled in, so
        // name, argument, label and picture are set again for each n.
        GameObject* item = n == 0 ? pattern : engine().instantiate(*pattern, pattern->parent());
        item->set_name(name + std::to_string(n));
        if (auto* button = item->get_component<Button>())
            for (ButtonBinding& b : button->on_click.bindings)
                if (!b.argument.is_null()) b.argument = FieldValue(n);
        if (auto* label = item->find_child("Label"))
            if (auto* text = label->get_component<Text>()) {
                const std::string_view shown = table->items[static_cast<std::size_t>(n)].name;
                text->text = capitals ? in_capitals(shown) : std::string(shown);
            }
        if (!table->picture.empty())
            if (auto* image = item->get_component<Image>()) {
                const std::string picture = table->picture_of(n);
                if (Sprite* sprite = engine().assets().lookup<Sprite>(picture))
                    image->sprite.reset(sprite);
                else
                    log_error(item->path() + ": no sprite \"" + picture +
                              "\" in the asset catalogue");
            }
        items_.emplace_back(item);
    }
    if (ChosenItemMark* m = mark.get()) m->items = items_;
    place();
}

void ShopItemRow::Start() {
    // Waits for Start because show_item needs the list Awake builds. A stored number outside the
    // row is ignored there, so the view stays at the first item.
    if (const shop::Row* table = shop::row_named(row)) show_item(engine().store().get(table->word));
}

void ShopItemRow::Scroll(int by) {
    // Six items in four slots give 2, so the last view is items 2 to 5. The max keeps the upper
    // bound from going below 0 when the row is short.
    const int last_first = std::max(0, static_cast<int>(items_.size()) - slots);
    first_shown_ = std::clamp(first_shown_ + by, 0, last_first);
    place();
}

void ShopItemRow::show_item(int n) {
    if (n < 0 || n >= static_cast<int>(items_.size())) return;
    // Moves no further than needed: with four slots from item 0, asking for item 5 scrolls by 5 -
    // 3 = 2 and puts it in the last slot.
    if (n < first_shown_)
        Scroll(n - first_shown_);
    else if (n >= first_shown_ + slots)
        Scroll(n - (first_shown_ + slots - 1));
}

void ShopItemRow::place() {
    const int count = static_cast<int>(items_.size());
    for (int n = 0; n < count; ++n) {
        GameObject* item = items_[static_cast<std::size_t>(n)].get();
        if (!item) continue;
        // Negative for items scrolled off the front.
        const int slot = n - first_shown_;
        const bool shown = slot >= 0 && slot < slots;
        // Out of view it keeps the place it had last, so it never stands off the row.
        if (auto* rect = item->get_component<RectTransform>(); rect && shown)
            rect->anchored_position = origin_ + step * static_cast<float>(slot);
        item->set_active(shown);
    }
    const bool scrolls = count > slots;
    if (GameObject* b = back.get()) b->set_active(scrolls && first_shown_ > 0);
    if (GameObject* o = on.get()) o->set_active(scrolls && first_shown_ + slots < count);
}

} // namespace furrow
