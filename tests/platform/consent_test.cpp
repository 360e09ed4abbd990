// The simulated consent service: the information update, the form when one is
// required, and the errors without network.
#include "platform/device/device.h"
#include "platform/services/consent.h"

#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

namespace furrow::testing {
namespace {

// Takes the simulated consent service through an information update and then the form, with and
// without network. The service answers by callback in a later frame, so answer_of runs a step,
// lets three seconds pass and turns the outcome into text the tests can compare. An update has to
// succeed before the form is asked for, otherwise the form step answers with an error. Form and
// network settings are changed ahead of the step they should affect.
class ConsentTest : public EngineTest {
protected:
    // Runs one step and frames until it has answered; the answer, "ok" or the error text.
    std::string answer_of(const std::function<void(ConsentInformation::Done)>& step) {
        // Empty until the callback runs, which keeps "no answer" apart from both success and an
        // error.
        std::optional<std::string> out;
        step([&](std::optional<FormError> e) { out = e ? e->text() : "ok"; });
        EXPECT_FALSE(out) << "never inside the call";
        seconds(3);
        return out.value_or("no answer");
    }
    std::string update() {
        return answer_of([&](auto done) { consent.update(ConsentRequestParameters{}, done); });
    }
    std::string form() {
        return answer_of([&](auto done) { consent.load_and_show_consent_form_if_required(done); });
    }

    ConsentInformation& consent = ConsentInformation::of(engine);
};

TEST_F(ConsentTest, NoFormRequired) {
    EXPECT_EQ(update(), "ok");
    EXPECT_EQ(consent.status(), ConsentStatus::not_required);
    ASSERT_TRUE(consent.last_parameters());
    EXPECT_FALSE(consent.last_parameters()->tag_for_under_age_of_consent);
    // The form step succeeds even when there is nothing to show, so only the count below tells
    // whether a form appeared.
    EXPECT_EQ(form(), "ok");
    EXPECT_EQ(consent.forms_shown(), 0);
    EXPECT_TRUE(consent.can_request_ads());
}

TEST_F(ConsentTest, RequiredFormIsShownUntilDismissed) {
    consent.set_form_required(true);
    consent.set_form_seconds(1);
    EXPECT_EQ(update(), "ok");
    EXPECT_EQ(consent.status(), ConsentStatus::required);
    EXPECT_FALSE(consent.can_request_ads());

    std::optional<FormError> result;
    // Success arrives as an empty error, so the result alone could not tell "dismissed" from "not
    // answered yet".
    bool answered = false;
    consent.load_and_show_consent_form_if_required([&](std::optional<FormError> e) {
        result = e;
        answered = true;
    });
    // The form stays up for 1 second: at 0.5 it is still open, and after the next full second, at
    // 1.5, it is closed.
    seconds(0.5);
    EXPECT_FALSE(answered) << "the player is still reading the form";
    seconds(1);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(result);
    EXPECT_EQ(consent.forms_shown(), 1);
    EXPECT_EQ(consent.status(), ConsentStatus::obtained);
    EXPECT_TRUE(consent.can_request_ads());
    // Counts the two can_request_ads calls made above, one before the form and one after. Another
    // such call earlier in this test would change the number.
    EXPECT_EQ(consent.can_request_ads_questions(), 2);

    // Given once, consent is not asked for again.
    EXPECT_EQ(update(), "ok");
    EXPECT_EQ(form(), "ok");
    EXPECT_EQ(consent.forms_shown(), 1);
}

TEST_F(ConsentTest, ErrorsWithoutNetworkOrUpdate) {
    EXPECT_EQ(form(), "Code: 3, Message: Consent information has not been updated yet.");

    Device::of(engine).set_network_reachable(false);
    EXPECT_EQ(update(), "Code: 2, Message: Error making request: the network is unreachable.");
    // A failed update leaves the status unknown, which blocks ads just as a required form does.
    EXPECT_EQ(consent.status(), ConsentStatus::unknown);
    EXPECT_FALSE(consent.can_request_ads());

    // The network went between the update and the form.
    Device::of(engine).set_network_reachable(true);
    consent.set_form_required(true);
    // This update succeeds while online, so the error that follows can only come from loading the
    // form.
    EXPECT_EQ(update(), "ok");
    Device::of(engine).set_network_reachable(false);
    EXPECT_EQ(form(),
              "Code: 2, Message: Error loading the consent form: the network is unreachable.");
    EXPECT_EQ(consent.forms_shown(), 0);
}

} // namespace
} // namespace furrow::testing
