// The consent flow at scene start: the form when required, and errors logged.
#include "ads/consent_controller.h"
#include "platform/device/device.h"

#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

namespace furrow::testing {
namespace {

using ::testing::ElementsAre;

class ConsentControllerTest : public EngineTest {
protected:
    // Flattens level and message into one string so that a single matcher checks both, along with
    // order and count. Anything that is not an error is prefixed "info: ".
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const LogLine& l : log.lines())
            out.push_back((l.level == LogLevel::error ? "error: " : "info: ") + l.message);
        return out;
    }
    // This is the engine's own service object, so its counters keep growing for as long as the
    // test's engine lives.
    ConsentInformation& consent = ConsentInformation::of(engine);
};

TEST_F(ConsentControllerTest, FlowRunsOnceWhenTheSceneStarts) {
    struct Case {
        const char* name;
        bool form_required;
        int forms_shown;
    };
    for (const Case& c : {Case{"no form required", false, 0}, Case{"form required", true, 1}}) {
        SCOPED_TRACE(c.name);
        consent.set_form_required(c.form_required);
        // The counts are taken before the flow because both cases share one service. The second
        // case would otherwise include what the first had added.
        const int forms_before = consent.forms_shown();
        const int questions_before = consent.can_request_ads_questions();
        log.clear();
        GameObject* holder = make("Consent");
        holder->add_component<GoogleMobileAdsConsentController>();
        seconds(3);
        // Logged whether or not a form was shown; then ads are asked about.
        EXPECT_THAT(lines(), ElementsAre("info: Consent form Required"));
        EXPECT_EQ(consent.forms_shown() - forms_before, c.forms_shown);
        EXPECT_EQ(consent.can_request_ads_questions() - questions_before, 1);
        EXPECT_FALSE(consent.last_parameters()->tag_for_under_age_of_consent);
        // Removing the controller leaves the next case with only its own.
        engine.destroy(holder);
    }
}

TEST_F(ConsentControllerTest, NoNetworkLogsTheErrorAndShowsNoForm) {
    consent.set_form_required(true);
    // The form is required here, yet the failed request ends the flow early: neither the form nor
    // the question about ads is reached.
    Device::of(engine).set_network_reachable(false);
    make_with<GoogleMobileAdsConsentController>("Consent");
    seconds(3);
    EXPECT_THAT(lines(), ElementsAre("error: Code: 2, Message: Error making request: the network "
                                     "is unreachable."));
    EXPECT_EQ(consent.forms_shown(), 0);
    EXPECT_EQ(consent.can_request_ads_questions(), 0);
}

} // namespace
} // namespace furrow::testing
