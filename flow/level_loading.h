// The loading panel in front of a level: an interstitial and the side banner first, then the
// level scene loads in the background and switches in once fully loaded.
#pragma once

#include "platform/core/engine.h"

#include <memory>
#include <string>

namespace furrow {

class Loadinglevel : public Component {
public:
    // Scene settings.
    std::string SceneName;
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
