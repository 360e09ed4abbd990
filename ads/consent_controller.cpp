#include "ads/consent_controller.h"

#include "platform/core/log.h"

namespace furrow {

FURROW_COMPONENT(GoogleMobileAdsConsentController);

void GoogleMobileAdsConsentController::declare(Declaration& d) {
    d.operation("FuncStart", &GoogleMobileAdsConsentController::FuncStart);
}

// Ads do not wait for this: they start from the remote configuration either way.
void GoogleMobileAdsConsentController::FuncStart() {
    ConsentRequestParameters parameters;
    parameters.tag_for_under_age_of_consent = false;
    Ref<GoogleMobileAdsConsentController> self(this);
    ConsentInformation::of(engine()).update(parameters, [self](std::optional<FormError> error) {
        if (self) self->OnConsentInfoUpdated(std::move(error));
    });
}

void GoogleMobileAdsConsentController::OnConsentInfoUpdated(std::optional<FormError> error) {
    if (error) {
        log_error(error->text());
        return;
    }
    // The rest only talks to the service, so it goes on if this object is gone.
    ConsentInformation& consent = ConsentInformation::of(engine());
    consent.load_and_show_consent_form_if_required([&consent](std::optional<FormError> form_error) {
        log_info("Consent form Required");
        if (form_error) {
            log_error(form_error->text());
            return;
        }
        // Asked, not acted on: ads are requested whatever the answer.
        consent.can_request_ads();
    });
}

} // namespace furrow
