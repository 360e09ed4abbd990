// The banner facade: banners by name, reached through its class-wide instance; it stays
// alive across scene changes.
#pragma once

#include "platform/core/engine.h"

namespace furrow {

class CallAds : public Component {
public:
    // The facade that started last.
    static inline Shared<Ref<CallAds>> instance{};

    void declare(Declaration& d) override;
    void Awake() override;

    // Each is one request to the ad manager; nothing happens while it does not exist.
    void showAdaptiveBannerTop();
    void hideAdaptiveBannerTop();
    void showBannerTopLeft();
    void hideBannerTopLeft();
    void showRectangleBannerbottomLeft();
    void hideRectangleBannerbottomLeft();
    void showBannerTopRight();
    void hideBannerTopRight();

    // The slot requests behind the names, for callers that hold no facade of their own.
    static void show_slot(int slot);
    static void hide_slot(int slot);
};

} // namespace furrow
