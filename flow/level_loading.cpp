#include "flow/level_loading.h"

#include "ads/ad_manager.h"
#include "ads/banner_layout.h"
#include "ads/call_ads.h"
#include "flow/loading_progress.h"
#include "platform/render/draw_list.h"

namespace furrow {

FURROW_COMPONENT(Loadinglevel);

void Loadinglevel::declare(Declaration& d) {
    d.field("SceneName", SceneName)
        .field("delay", delay)
        .field("progress", progress)
        .operation("LoadingEnable", &Loadinglevel::LoadingEnable);
}

void Loadinglevel::Start() {
    // The delay counts in game time, so a scale of zero left from before would keep LoadingEnable
    // from running.
    engine().time().set_time_scale(1);
    if (AdmobAdManager* ads = AdmobAdManager::instance.get().get()) ads->ShowAdmobInterstitialAd();
    CallAds::show_slot(banner_layout::rectangle_bottom_left);
    invoke("LoadingEnable", delay);
}

void Loadinglevel::LoadingEnable() {
    start_sequence(AsynchronousLoad());
    cancel_invoke();
}

Sequence Loadinglevel::AsynchronousLoad() {
    // No frame's wait here: the level starts loading the moment the delay ends.
    load_ = engine().load_scene_async(SceneName);
    load_->set_allow_scene_activation(false);
    while (!load_->is_done()) {
        loading_progress::show_frame(*load_, progress, nullptr, nullptr);
        // While the bar shows, the window readies its pictures and shaders, so the level's
        // first frame does not stall on them; the level waits for the last of them.
        if (!loading_progress::prepare_some(engine())) load_->set_allow_scene_activation(false);
        co_await next_frame();
    }
}

} // namespace furrow
