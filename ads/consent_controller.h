// The consent flow: refreshes the player's consent information when its scene
// starts and shows the consent form if one is required.
#pragma once

#include "platform/core/engine.h"
#include "platform/services/consent.h"

#include <optional>

namespace furrow {

class GoogleMobileAdsConsentController : public Component {
public:
    void declare(Declaration& d) override;
    void Start() override { FuncStart(); }

    void FuncStart();
    void OnConsentInfoUpdated(std::optional<FormError> error);
};

} // namespace furrow
