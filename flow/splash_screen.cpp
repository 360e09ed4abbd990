#include "flow/splash_screen.h"

#include "flow/scene_names.h"

namespace furrow {

FURROW_COMPONENT(Welcom);

void Welcom::Start() {
    start_sequence(load());
}

Sequence Welcom::load() {
    co_await wait_seconds(5); // scaled: a paused game keeps the splash up
    engine().load_scene(scene_names::loading);
}

} // namespace furrow
