// What both loading screens do: after a delay, load the next scene in the background with
// the percentage shown, and let it in once it is fully loaded.
#pragma once

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

#include <memory>
#include <string>

namespace furrow {

class BackgroundLoadScreen : public Component {
public:
    // Scene settings.
    Ref<Image> loadingImg; // the bar beside the text
    std::string SceneName;
    Ref<Text> precentage_lbl;
    float delay = 0; // seconds of game time before loading starts
    // 0..1, rewritten every frame while loading.
    float progress = 0;

    void declare(Declaration& d) override;
    void Start() override;

    // Runs once the delay is over.
    void LoadingEnable();

    // The load under way, empty until loading starts.
    const std::shared_ptr<AsyncLoad>& async_load() const { return load_; }

protected:
    // The two screens differ only here: whether arriving sets time going again, and
    // whether the bar follows the progress.
    BackgroundLoadScreen(bool restarts_time, bool fills_bar)
        : restarts_time_(restarts_time), fills_bar_(fills_bar) {}

private:
    Sequence AsynchronousLoad();

    const bool restarts_time_;
    const bool fills_bar_;
    std::shared_ptr<AsyncLoad> load_;
};

} // namespace furrow
