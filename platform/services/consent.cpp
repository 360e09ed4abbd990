/*
 * Simulates a consent service: update settles whether a form is needed,
 * load_and_show_consent_form_if_required runs the form when it is, and can_request_ads reads the
 * resulting status_. Answers go back through timer_ rather than within the call. The form's timers
 * carry the serial number of their form, and raising form_serial_ makes older ones do nothing, so
 * a dismissed form is not closed again by its own timeout.
 */
#include "platform/services/consent.h"

#include "platform/device/device.h"

#include <utility>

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
    // status_ has already changed by now, while done hears of it after the latency. An unreachable
    // network leaves the old status in place.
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
    // If this form gets serial 5, closing it raises form_serial_ to 6, so a timer still holding 5
    // stops at its check.
    const int serial = ++form_serial_;
    std::weak_ptr<const char> alive = alive_;
    form_done_ = std::move(done);
    // The form appears after the load latency; the player takes form_seconds over it
    // unless he answers first.
    timer_.after(latency_, [this, alive, serial] {
        if (alive.expired() || serial != form_serial_) return;
        form_open_ = true;
        timer_.after(form_seconds_, [this, alive, serial] {
            if (!alive.expired() && serial == form_serial_) close_form();
        });
    });
}

void ConsentInformation::close_form() {
    ++form_serial_; // a pending timer of this form does nothing
    form_open_ = false;
    status_ = ConsentStatus::obtained;
    // Emptied before the call, so a done that asks for another form can store its own callback
    // without it being cleared afterwards.
    if (Done done = std::exchange(form_done_, nullptr)) done(std::nullopt);
}

bool ConsentInformation::dismiss_form() {
    if (!form_open_) return false;
    // Clearing form_open_ now makes a second press return false, and the raised serial stops the
    // form_seconds_ timer. status_ turns to obtained later, when close_form runs.
    form_open_ = false;
    ++form_serial_;
    std::weak_ptr<const char> alive = alive_;
    // The answer reaches the caller in a later frame, as every answer does.
    timer_.after(0, [this, alive] {
        if (!alive.expired()) close_form();
    });
    return true;
}

bool ConsentInformation::can_request_ads() {
    ++questions_;
    return status_ == ConsentStatus::obtained || status_ == ConsentStatus::not_required;
}

} // namespace furrow
