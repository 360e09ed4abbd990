/*
 * Paints a mode's level buttons from one stored number whenever the list is enabled, and keeps the
 * level picked. OnEnable runs colour_buttons, which reads the number under levelsPref and gives
 * each button its picture, state and label through small helpers. The helpers throw when the scene
 * lacks a piece; colour_buttons catches that and logs it.
 */
#include "menu/level_selection.h"

#include "platform/core/log.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

#include <stdexcept>
#include <string>

namespace furrow {

FURROW_COMPONENT(levelSelection);

namespace {

GameObject& level_button(GameObject& content, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= content.child_count())
        throw std::out_of_range("no level button at index " + std::to_string(index) + " of " +
                                std::to_string(content.child_count()));
    return *content.child(static_cast<std::size_t>(index));
}

template <class T> T& part(GameObject& object, const char* what) {
    T* found = object.get_component<T>();
    if (!found) throw std::runtime_error("level button " + object.path() + " has no " + what);
    return *found;
}

void show_as(GameObject& button, Sprite* sprite, bool open) {
    part<Image>(button, "image").sprite.reset(sprite);
    if (open) part<Button>(button, "button").interactable = true;
}

} // namespace

void levelSelection::declare(Declaration& d) {
    d.field("lockImg", lockImg)
        .field("playedImg", playedImg)
        .field("activeImg", activeImg)
        .field("levelsContent", levelsContent)
        .field("levelsPref", levelsPref)
        .shared("levelNo", levelNo)
        .operation("setLevelNo", &levelSelection::setLevelNo);
}

void levelSelection::OnEnable() {
    colour_buttons();
}

void levelSelection::setLevelNo(int level) {
    levelNo = level;
}

void levelSelection::colour_buttons() {
    // A broken step stops the colouring there; what is done stays done.
    try {
        GameObject* content = levelsContent.get();
        if (!content) throw std::runtime_error("levelSelection has no levelsContent");
        // n levels lie before the current one: with n = 3 and 10 buttons, indexes 0 to 2 show
        // played, 3 to 9 locked, and then index 3 is repainted as active.
        const int n = engine().store().get(levelsPref);
        const int count = static_cast<int>(content->child_count());
        for (int i = 0; i < count; ++i) {
            GameObject& button = level_button(*content, i);
            // Locked buttons stay as the scene placed them: not pressable.
            if (i < n)
                show_as(button, playedImg.get(), true);
            else
                show_as(button, lockImg.get(), false);
            GameObject* label = button.child(0);
            if (!label) throw std::runtime_error("level button " + button.path() + " has no label");
            part<Text>(*label, "text").text = std::to_string(i + 1);
        }
        // Runs after the loop because the loop has just painted index n as locked. When n equals
        // the button count no button is current: level_button throws, the error is logged and the
        // list stays all played.
        show_as(level_button(*content, n), activeImg.get(), true);
    } catch (const std::exception& e) {
        log_error(e.what());
    }
}

} // namespace furrow
