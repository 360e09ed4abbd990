// The ads and the consent form as the player sees them: banners in their slots,
// the full-screen card closed through the hit test, the rewarded countdown, and
// the consent form answered by a press.
#include "platform/render/render.h"
#include "platform/services/ad_face.h"
#include "platform/services/ad_network.h"
#include "platform/services/consent.h"
#include "platform/ui/layout.h"

#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

namespace furrow::testing {
namespace {

// Loads ads and a consent form from the test network, lets the face draw them, and answers them
// with presses at screen points, so layout, hit test and service are checked together. Loading
// takes the network's latency, and many results arrive in a later frame, so the tests run time or
// frames between an action and its check. Objects are found by their paths under the AdFace root,
// which exists only once something has been shown.
class AdFaceTest : public EngineTest {
protected:
    AdFaceTest() {
        // A fixed screen size makes every expected rectangle below a plain sum.
        RenderSystem::of(engine).screen_size = {1280, 720};
        AdFace::of(engine);
        network.set_latency(0.5);
        network.set_display_seconds(0);
    }

    // Loads an ad and waits for it, or returns null if none came. The callback writes to a local
    // variable by reference, so the wait has to outlast the latency; the extra 0.05 s sees to
    // that.
    template <class Ad> std::shared_ptr<Ad> loaded() {
        std::shared_ptr<Ad> out;
        network.load<Ad>("unit", AdRequest{}, [&](std::shared_ptr<Ad> ad, auto) { out = ad; });
        seconds(network.latency() + 0.05);
        return out;
    }

    // A missing object fails the test but gives an empty rectangle, so the remaining checks still
    // run.
    ScreenRect rect_of(const std::string& path) {
        GameObject* o = engine.find(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? UiSystem::of(engine).screen_rect(*o).value_or(ScreenRect{}) : ScreenRect{};
    }

    // Set before the constructor body, which already uses it, and after the base class has made
    // the engine.
    AdNetwork& network = AdNetwork::of(engine);
};

TEST_F(AdFaceTest, NothingIsBuiltUntilSomethingShows) {
    frames(3);
    EXPECT_EQ(AdFace::of(engine).root(), nullptr);
}

TEST_F(AdFaceTest, BannersStandInTheirSlotsAtTheirSizes) {
    struct Case {
        AdPosition position;
        AdSize size;
        ScreenRect expected;
    };
    // On 1280 by 720, a right-hand banner starts at 1280 - 320 = 960, a bottom one at 720 - 250 =
    // 470, and the centred leaderboard at (1280 - 728) / 2 = 276 across and 720 - 90 = 630 down.
    const Case cases[] = {
        {AdPosition::TopLeft, AdSize::banner(), {0, 0, 320, 50}},
        {AdPosition::TopRight, AdSize::banner(), {960, 0, 320, 50}},
        {AdPosition::BottomLeft, AdSize::medium_rectangle(), {0, 470, 300, 250}},
        {AdPosition::Bottom, AdSize::leaderboard(), {276, 630, 728, 90}},
        {AdPosition::Top, network.anchored_adaptive_size(AdSize::full_width), {}},
    };
    // Keeps the banners alive, in the order they are made, which is also the number in their
    // object names.
    std::vector<std::shared_ptr<BannerView>> views;
    for (const Case& c : cases) {
        views.push_back(network.create_banner("unit", c.size, c.position));
        views.back()->load({});
    }
    seconds(network.latency() + 0.05);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ScreenRect r = rect_of("/AdFace/Banners/Banner" + std::to_string(i));
        // The adaptive height is chosen by the network, so only its being above zero is checked.
        if (cases[i].position == AdPosition::Top) {
            // The adaptive banner spans the screen's width at the top.
            EXPECT_EQ(r.x, 0);
            EXPECT_EQ(r.y, 0);
            EXPECT_EQ(r.width, 1280);
            EXPECT_GT(r.height, 0);
        } else {
            EXPECT_EQ(r, cases[i].expected) << i;
        }
    }
    EXPECT_EQ(engine.find("/AdFace/Banners/Banner0/Label")->get_component<Text>()->text,
              "Test Ad 320x50");

    // A hidden banner leaves its slot.
    views[0]->hide();
    // The face follows the change on its next frame.
    frames(1);
    int shown = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        shown += engine.find("/AdFace/Banners/Banner" + std::to_string(i))->active_self();
    // Five banners less the hidden one.
    EXPECT_EQ(shown, 4);
}

// The press goes in as a screen point and must find the button itself, so a card laid over the
// button or a button out of place would fail here.
TEST_F(AdFaceTest, TheCloseButtonClosesTheFullScreenAdThroughTheHitTest) {
    auto ad = loaded<InterstitialAd>();
    ASSERT_TRUE(ad);
    bool closed = false;
    ad->on_closed = [&] { closed = true; };
    ad->show();
    seconds(0.1);
    ASSERT_NE(network.showing(AdKind::interstitial), nullptr);
    EXPECT_TRUE(engine.find("/AdFace/FullScreen")->active_in_hierarchy());
    EXPECT_EQ(engine.find("/AdFace/FullScreen/Kind")->get_component<Text>()->text, "Interstitial");

    // The card covers the screen: a press elsewhere lands on it and closes nothing.
    UiHit miss = UiSystem::press_at(engine, {640, 600});
    EXPECT_FALSE(miss.pressed);
    // The point is on the card but off the button, so the card takes the press and nothing
    // underneath can get it.
    EXPECT_EQ(miss.target.get(), engine.find("/AdFace/FullScreen"));

    const ScreenRect close = rect_of("/AdFace/FullScreen/Close");
    // The button is 96 wide and stands 24 from the top and right edges: 1280 - 24 - 96 = 1160.
    EXPECT_EQ(close, (ScreenRect{1160, 24, 96, 96}));
    UiHit hit = UiSystem::press_at(engine, close.center());
    EXPECT_TRUE(hit.pressed);
    // The closing is reported some frames after the press, not inside it.
    frames(3);
    EXPECT_TRUE(closed);
    EXPECT_EQ(network.showing(AdKind::interstitial), nullptr);
    EXPECT_FALSE(engine.find("/AdFace/FullScreen")->active_self());
}

// The seconds left are rounded up: after two frames about 4.97 s remain and show as 5, and 2.5 s
// later about 2.47 s show as 3. At about 5.5 s the reward is earned and the text changes.
TEST_F(AdFaceTest, ARewardedAdCountsDown) {
    auto ad = loaded<RewardedAd>();
    ASSERT_TRUE(ad);
    ad->show([](const Reward&) {});
    frames(2);
    const Text& countdown = *engine.find("/AdFace/FullScreen/Countdown")->get_component<Text>();
    EXPECT_EQ(countdown.text, "Reward in 5 s");
    seconds(2.5);
    EXPECT_EQ(countdown.text, "Reward in 3 s");
    seconds(3);
    EXPECT_EQ(countdown.text, "Reward earned: close the ad");
}

TEST_F(AdFaceTest, TheConsentFormShowsAndThePlayersPressAnswersIt) {
    ConsentInformation& consent = ConsentInformation::of(engine);
    consent.set_form_required(true);
    consent.set_form_seconds(60); // the player takes his time: only the press closes it
    // The update has to finish first, since it is what tells the service that a form is required.
    consent.update({}, [](auto) {});
    seconds(0.5);
    // A counter and not a flag, so that a second answer would be noticed.
    int answers = 0;
    consent.load_and_show_consent_form_if_required([&](std::optional<FormError> error) {
        EXPECT_FALSE(error);
        ++answers;
    });
    seconds(0.5);
    ASSERT_TRUE(consent.form_showing());
    EXPECT_TRUE(engine.find("/AdFace/ConsentForm")->active_in_hierarchy());
    // Showing the form settles nothing; the status changes only with the answer.
    EXPECT_EQ(consent.status(), ConsentStatus::required);

    UiHit hit = UiSystem::press_at(engine, rect_of("/AdFace/ConsentForm/Form/Consent").center());
    EXPECT_TRUE(hit.pressed);
    EXPECT_EQ(answers, 0); // answers come in a later frame
    frames(2);
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(consent.status(), ConsentStatus::obtained);
    EXPECT_FALSE(consent.form_showing());
    EXPECT_FALSE(engine.find("/AdFace/ConsentForm")->active_self());
    // The form's own timer, still pending, answers nobody twice.
    seconds(61);
    EXPECT_EQ(answers, 1);
    // With no form up there is nothing to dismiss, and the call says so by returning false.
    EXPECT_FALSE(consent.dismiss_form());
}

} // namespace
} // namespace furrow::testing
