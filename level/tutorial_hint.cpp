#include "level/tutorial_hint.h"

#include "platform/input/input.h"
#include "platform/input/keyboard.h"

namespace furrow {

FURROW_COMPONENT(TutorialHint);

void TutorialHint::declare(Declaration& d) {
    d.field("hint", hint).field("keysText", keysText);
}

void TutorialHint::OnEnable() {
    if (Text* t = hint.get(); t && Input::of(engine()).has_keyboard() && !keysText.empty())
        t->text = Keyboard::of(engine()).with_keys(keysText);
}

} // namespace furrow
