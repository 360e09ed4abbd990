#include "platform/services/consent.h"

#include "platform/device/device.h"

namespace furrow {

std::string FormError::text() const {
    return "Code: " + std::to_string(code) + ", Message: " + message;
}

ConsentInformation::ConsentInformation(Engine& engine) : engine_(engine), timer_(engine) {}

ConsentInformation::~ConsentInformation() {
    alive_.reset();
}

void ConsentInformation::answer(double delay, Done done, std::optional<FormError> result) {
    std::weak_ptr<const char> alive = alive_;
    timer_.after(delay, [alive, done = std::move(done), result = std::move(result)] {
        if (!alive.expired() && done) done(result);
    });
}

void ConsentInformation::update(const ConsentRequestParameters& parameters, Done done) {
    ++updates_;
    last_ = parameters;
    const Device* device = engine_.find_system<Device>();
    if (device && !device->network_reachable()) {
        answer(latency_, std::move(done),
               FormError{FormError::network_error,
                         "Error making request: the network is unreachable."});
        return;
    }
    // Consent once given stays given on this device.
    if (status_ != ConsentStatus::obtained)
        status_ = form_required_ ? ConsentStatus::required : ConsentStatus::not_required;
    answer(latency_, std::move(done), std::nullopt);
}

void ConsentInformation::load_and_show_consent_form_if_required(Done done) {
    if (status_ == ConsentStatus::unknown) {
        answer(0, std::move(done),
               FormError{FormError::invalid_operation,
                         "Consent information has not been updated yet."});
        return;
    }
    if (status_ != ConsentStatus::required) {
        answer(0, std::move(done), std::nullopt);
        return;
    }
    const Device* device = engine_.find_system<Device>();
    if (device && !device->network_reachable()) {
        answer(latency_, std::move(done),
               FormError{FormError::network_error,
                         "Error loading the consent form: the network is unreachable."});
        return;
    }
    ++forms_shown_;
    std::weak_ptr<const char> alive = alive_;
    timer_.after(latency_ + form_seconds_, [this, alive, done = std::move(done)] {
        if (alive.expired()) return;
        status_ = ConsentStatus::obtained;
        if (done) done(std::nullopt);
    });
}

bool ConsentInformation::can_request_ads() {
    ++questions_;
    return status_ == ConsentStatus::obtained || status_ == ConsentStatus::not_required;
}

} // namespace furrow
