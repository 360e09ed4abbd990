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
        loading_progress::show_frame(*load_, progress, precentage_lbl.get(), loadingImg.get());
        co_await next_frame();
    }
}

} // namespace furrow
