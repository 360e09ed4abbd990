/*
 * Switches two lists of scene objects in opposite directions, passing over references that resolve
 * to null.
 */
#include "platform/ui/active_switch.h"

namespace furrow {

FURROW_COMPONENT(ActiveSwitch);

namespace {
void set_all(const std::vector<Ref<GameObject>>& objects, bool active) {
    for (const Ref<GameObject>& ref : objects)
        if (GameObject* o = ref.get()) o->set_active(active);
}
} // namespace

void ActiveSwitch::Apply() {
    // Deactivation comes first, here and in Revert, so an object in both lists ends up active
    // either way.
    set_all(hide, false);
    set_all(show, true);
}

void ActiveSwitch::Revert() {
    set_all(show, false);
    set_all(hide, true);
}

void ActiveSwitch::declare(Declaration& d) {
    d.field("show", show).field("hide", hide);
    d.operation("Apply", &ActiveSwitch::Apply).operation("Revert", &ActiveSwitch::Revert);
}

} // namespace furrow
