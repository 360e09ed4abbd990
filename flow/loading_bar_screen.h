// The loading screen with a bar: after a delay, loads its next scene in the background with
// the percentage and the bar following it, and lets it in once it is fully loaded.
#pragma once

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

#include <memory>
#include <string>

namespace furrow {

class Loading1 : public Component {
public:
    // Scene settings.
    Ref<Image> loadingImg; // filled to the progress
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

private:
    Sequence AsynchronousLoad();

    std::shared_ptr<AsyncLoad> load_;
};

} // namespace furrow
