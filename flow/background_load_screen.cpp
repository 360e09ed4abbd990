#include "flow/background_load_screen.h"

#include "flow/loading_progress.h"

namespace furrow {

void BackgroundLoadScreen::declare(Declaration& d) {
    d.field("loadingImg", loadingImg)
        .field("SceneName", SceneName)
        .field("precentage_lbl", precentage_lbl)
        .field("delay", delay)
        .field("progress", progress)
        .operation("LoadingEnable", &BackgroundLoadScreen::LoadingEnable);
}

void BackgroundLoadScreen::Start() {
    // A level left from its pause panel arrives with time stopped. The screen with the bar
    // leaves the time scale as it finds it, so entered with time stopped it waits for good.
    if (restarts_time_) engine().time().set_time_scale(1);
    invoke("LoadingEnable", delay);
}

void BackgroundLoadScreen::LoadingEnable() {
    start_sequence(AsynchronousLoad());
    cancel_invoke(); // whatever else was scheduled would only start a second load
}

Sequence BackgroundLoadScreen::AsynchronousLoad() {
    co_await next_frame();
    load_ = engine().load_scene_async(SceneName);
    load_->set_allow_scene_activation(false);
    while (!load_->is_done()) {
        loading_progress::show_frame(*load_, progress, precentage_lbl.get(),
                                     fills_bar_ ? loadingImg.get() : nullptr);
        // While it shows, the window readies its pictures and shaders a frame's share at a
        // time, so the next scene's first frame (the menu's, after the start) does not stall
        // on them; the scene waits for the last of them.
        if (!loading_progress::prepare_some(engine())) load_->set_allow_scene_activation(false);
        co_await next_frame();
    }
}

} // namespace furrow
