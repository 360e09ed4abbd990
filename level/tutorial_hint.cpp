/*
 * Chooses the hint's words by two questions: whether the player is still on foot, and whether
 * there is a keyboard. OnEnable keeps the scene's text and sets the first words; Update rewrites
 * them when walking changes to driving or back.
 */
#include "level/tutorial_hint.h"

#include "platform/input/input.h"
#include "platform/input/keyboard.h"

namespace furrow {

FURROW_COMPONENT(TutorialHint);

void TutorialHint::declare(Declaration& d) {
    d.field("hint", hint)
        .field("keysText", keysText)
        .field("driving", driving)
        .field("walkText", walkText)
        .field("walkKeysText", walkKeysText);
}

void TutorialHint::OnEnable() {
    // Taken only while nothing is kept, so enabling again during the walk does not store the
    // walking words as the drive's.
    if (const Text* t = hint.get(); t && drive_text_.empty()) drive_text_ = t->text;
    const GameObject* d = driving.get();
    on_foot_ = d && !d->active_in_hierarchy() && !walkText.empty();
    show_words();
}

void TutorialHint::Update() {
    const GameObject* d = driving.get();
    const bool on_foot = d && !d->active_in_hierarchy() && !walkText.empty();
    if (on_foot == on_foot_) return;
    on_foot_ = on_foot;
    show_words();
}

void TutorialHint::show_words() {
    Text* t = hint.get();
    if (!t) return;
    const bool keys = Input::of(engine()).has_keyboard();
    const std::string& with_keys = on_foot_ ? walkKeysText : keysText;
    // An empty keyboard text falls back to the touch words of the same phase.
    if (keys && !with_keys.empty())
        t->text = Keyboard::of(engine()).with_keys(with_keys);
    else
        t->text = on_foot_ ? walkText : drive_text_;
}

} // namespace furrow
