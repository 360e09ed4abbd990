/*
 * Each time the object is enabled, a sequence puts the list at goTo and a second later moves it to
 * the page number stored under prefName.
 */
#include "menu/snap_to_element.h"

#include "platform/core/log.h"
#include "platform/store/store.h"
#include "platform/ui/scroll_snap.h"

namespace furrow {

FURROW_COMPONENT(snapToElem);

void snapToElem::declare(Declaration& d) {
    d.field("content", content).field("prefName", prefName).field("goTo", goTo);
}

void snapToElem::OnEnable() {
    start_sequence(scroll());
}

Sequence snapToElem::scroll() {
    const Ref<ScrollSnap> list = get_component<ScrollSnap>();
    if (!list) {
        log_error("snapToElem " + game_object().path() + " has no ScrollSnap beside it");
        co_return;
    }
    // The list settles first; then it glides on to the level the player is at.
    co_await wait_seconds(0.1);
    // The list can be destroyed during a wait, so its handle is tested again after each one.
    if (!list) co_return;
    list->go_to_page(goTo);
    co_await wait_seconds(1);
    if (!list) co_return;
    const int n = engine().store().get(prefName);
    const int pages = content ? static_cast<int>(content->child_count()) : 0;
    // With 5 pages, a stored 4 is the last one; a stored 5 leaves the list at goTo.
    if (n < pages) list->go_to_page(n);
}

} // namespace furrow
