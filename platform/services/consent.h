// The user-consent service: refreshes the device's consent information and shows
// the consent form when one is required. A simulation of our own, configurable.
#pragma once

#include "platform/core/engine.h"
#include "platform/services/sdk_timer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace furrow {

struct FormError {
    enum Code { internal_error = 1, network_error = 2, invalid_operation = 3 };
    int code = internal_error;
    std::string message;
    // "Code: 2, Message: ..." for the log.
    std::string text() const;
};

struct ConsentRequestParameters {
    bool tag_for_under_age_of_consent = false;
};

enum class ConsentStatus { unknown, required, not_required, obtained };

// The service of one engine (ConsentInformation::of(engine)). Every callback runs
// on the main thread through the dispatch queue, after the latency, never inside
// the call that asked.
class ConsentInformation : public EngineSystem {
public:
    using Done = std::function<void(std::optional<FormError>)>;

    explicit ConsentInformation(Engine& engine);
    ~ConsentInformation() override;
    static ConsentInformation& of(Engine& engine) { return engine.system<ConsentInformation>(); }

    // Asks for the device's consent status; an error without the device's network.
    void update(const ConsentRequestParameters& parameters, Done done);
    // Shows the form when the last update found one required, and reports back
    // once the player has dismissed it (or at once when none was needed).
    void load_and_show_consent_form_if_required(Done done);
    // Whether the form is on the screen now, waiting for the player.
    bool form_showing() const { return form_open_; }
    // The player gives consent on the form: it closes and reports back in a later
    // frame. False when no form is up.
    bool dismiss_form();
    // Whether ads may be requested under the consent given so far.
    bool can_request_ads();

    ConsentStatus status() const { return status_; }

    // Settings.
    void set_form_required(bool required) { form_required_ = required; }
    bool form_required() const { return form_required_; }
    void set_latency(double seconds) { latency_ = seconds < 0 ? 0 : seconds; }
    // How long the player takes over the form before dismissing it.
    void set_form_seconds(double seconds) { form_seconds_ = seconds < 0 ? 0 : seconds; }

    // What the service saw.
    int forms_shown() const { return forms_shown_; }
    int can_request_ads_questions() const { return questions_; }
    const std::optional<ConsentRequestParameters>& last_parameters() const { return last_; }

    // Its timer ticks once a frame, after the removals.
    std::span<const PhaseSlot> phases() const override {
        static constexpr PhaseSlot slots[] = {{FramePhase::removals, 10}};
        return slots;
    }
    void run(FramePhase) override { timer_.tick(); }

private:
    void answer(double delay, Done done, std::optional<FormError> result);
    void close_form();

    Engine& engine_;
    SdkTimer timer_;
    std::shared_ptr<const char> alive_ = std::make_shared<const char>(0);
    ConsentStatus status_ = ConsentStatus::unknown;
    bool form_required_ = false;
    double latency_ = 0.2;
    double form_seconds_ = 1;
    int forms_shown_ = 0;
    int questions_ = 0;
    std::optional<ConsentRequestParameters> last_;
    bool form_open_ = false;
    Done form_done_;      // the caller waiting for the open form
    int form_serial_ = 0; // which form a timer belongs to
};

} // namespace furrow
