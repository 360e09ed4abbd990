// What the player sees of the simulated ad network and the consent service:
// banners in their anchored slots, the full-screen test ad with its close
// button (and a rewarded ad's countdown), and the consent form. Drawn as a
// canvas of its own above the game's, so presses reach it through the same hit
// test as every other button.
#pragma once

#include "platform/core/engine.h"
#include "platform/services/ad_network.h"

#include <vector>

namespace furrow {

class Text;

class AdFace : public EngineSystem {
public:
    explicit AdFace(Engine& engine) : engine_(engine) {}
    static AdFace& of(Engine& engine) { return engine.system<AdFace>(); }

    // Seconds a rewarded ad counts down when the network does not close it by itself.
    static constexpr double reward_seconds = 5;
    // Above every canvas of the game.
    static constexpr int sort_order = 1000;

    // The canvas, once something has been shown (null before).
    GameObject* root() const { return root_.get(); }

    // After the game's LateUpdate, before the render pass draws the canvases.
    std::span<const PhaseSlot> phases() const override {
        static constexpr PhaseSlot slots[] = {{FramePhase::late_update, 50}};
        return slots;
    }
    void run(FramePhase) override { sync(); }

private:
    void sync();
    void build();
    void show_banners(const std::vector<std::shared_ptr<BannerView>>& visible);
    void show_full_screen(FullScreenAd* ad);

    Engine& engine_;
    Ref<GameObject> root_;
    Ref<GameObject> banners_, card_, consent_;
    Ref<Text> card_kind_, card_countdown_;
    std::vector<Ref<GameObject>> slots_;
    std::weak_ptr<const FullScreenAd> on_card_;
    double card_since_ = 0;
};

} // namespace furrow
