#include "environment/lightning_strikes.h"

#include "platform/core/random.h"

namespace furrow {

FURROW_COMPONENT(Lightning);

void Lightning::declare(Declaration& d) {
    d.field("offMin", offMin).field("offMax", offMax);
    d.field("onMin", onMin).field("onMax", onMax);
    d.field("lightning", lightning).field("Thunder", Thunder);
}

void Lightning::Awake() {
    // Any of them may sound at the next strike.
    for (const Ref<AudioClip>& clip : Thunder)
        if (clip) clip->preload();
}

void Lightning::OnEnable() {
    // Switching only the component off leaves its sequence running; one storm
    // per component, not one more per enable.
    if (strikes_) stop_sequence(strikes_);
    strikes_ = start_sequence(lighter());
}

Sequence Lightning::lighter() {
    Random& random = Random::of(engine());
    for (;;) {
        co_await wait_seconds(random.range(offMin, offMax));
        if (lightning) lightning->set_active(true);
        co_await wait_seconds(random.range(0.25f, 2.0f));
        if (!Thunder.empty()) {
            const int pick = random.range(0, static_cast<int>(Thunder.size()));
            if (auto* source = get_component<AudioSource>())
                source->play_one_shot(Thunder[static_cast<std::size_t>(pick)].get());
        }
        co_await wait_seconds(random.range(onMin, onMax));
        if (lightning) lightning->set_active(false);
    }
}

} // namespace furrow
