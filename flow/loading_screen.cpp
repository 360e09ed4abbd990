#include "flow/loading_screen.h"

#include "flow/loading_progress.h"

namespace furrow {

FURROW_COMPONENT(Loading);

void Loading::declare(Declaration& d) {
    d.field("loadingImg", loadingImg)
        .field("SceneName", SceneName)
        .field("precentage_lbl", precentage_lbl)
        .field("delay", delay)
        .field("progress", progress)
        .operation("LoadingEnable", &Loading::LoadingEnable);
}

void Loading::Start() {
    // A level left from its pause panel arrives here with time stopped.
    engine().time().set_time_scale(1);
    invoke("LoadingEnable", delay);
}

void Loading::LoadingEnable() {
    start_sequence(AsynchronousLoad());
    cancel_invoke(); // whatever else was scheduled would only start a second load
}

Sequence Loading::AsynchronousLoad() {
    co_await next_frame();
    load_ = engine().load_scene_async(SceneName);
    load_->set_allow_scene_activation(false);
    while (!load_->is_done()) {
        loading_progress::show_frame(*load_, progress, precentage_lbl.get(), nullptr);
        co_await next_frame();
    }
}

} // namespace furrow
