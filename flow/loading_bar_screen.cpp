#include "flow/loading_bar_screen.h"

#include "flow/loading_progress.h"

namespace furrow {

FURROW_COMPONENT(Loading1);

void Loading1::declare(Declaration& d) {
    d.field("loadingImg", loadingImg)
        .field("SceneName", SceneName)
        .field("precentage_lbl", precentage_lbl)
        .field("delay", delay)
        .field("progress", progress)
        .operation("LoadingEnable", &Loading1::LoadingEnable);
}

void Loading1::Start() {
    // Unlike the plain screen it leaves the time scale as it finds it, so entered with time
    // stopped it waits for good.
    invoke("LoadingEnable", delay);
}

void Loading1::LoadingEnable() {
    start_sequence(AsynchronousLoad());
    cancel_invoke();
}

Sequence Loading1::AsynchronousLoad() {
    co_await next_frame();
    load_ = engine().load_scene_async(SceneName);
    load_->set_allow_scene_activation(false);
    while (!load_->is_done()) {
        const float raw = load_->progress();
        progress = loading_progress::fraction(raw);
        if (Text* label = precentage_lbl.get())
            label->text = loading_progress::percent_label(progress);
        if (Image* bar = loadingImg.get()) bar->set_fill_amount(progress);
        if (loading_progress::ready(raw)) load_->set_allow_scene_activation(true);
        co_await next_frame();
    }
}

} // namespace furrow
