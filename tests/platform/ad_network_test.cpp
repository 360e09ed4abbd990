// The simulated ad network: loads, shows and their events, banners, and the
// settings that drive every path, all delivered on the main thread later.
#include "platform/device/device.h"
#include "platform/render/render.h"
#include "platform/services/ad_network.h"

#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

namespace furrow::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture for the tests that share one engine: the load delay is fixed at half a second, and a
// display time of 0 leaves a shown ad up until close_showing() is called. Handlers attached by
// listen() append to the one events list, so an expectation checks order across ads, banners and
// engine callbacks alike.
class AdNetworkTest : public EngineTest {
protected:
    AdNetworkTest() {
        network.set_latency(0.5);
        network.set_display_seconds(0);
    }

    // Loads one ad of type Ad and runs frames until the answer is in.
    template <class Ad> std::shared_ptr<Ad> loaded(const std::string& unit = "unit") {
        // The callback holds these two locals by reference, so the answer has to arrive before
        // this function returns.
        std::shared_ptr<Ad> out;
        bool answered = false;
        network.load<Ad>(unit, AdRequest{}, [&](std::shared_ptr<Ad> ad, std::optional<AdError>) {
            out = std::move(ad);
            answered = true;
        });
        // Waits 0.55 seconds at the default latency, just past the moment of the answer. Reading
        // latency() keeps the wait right if a test changes the delay.
        seconds(network.latency() + 0.05);
        // EXPECT rather than ASSERT, because ASSERT returns nothing and cannot be used in a
        // function with a return value. On failure the caller gets a null pointer.
        EXPECT_TRUE(answered);
        return out;
    }

    // Records every event of an ad as a word.
    void listen(FullScreenAd& ad) {
        // Handlers are attached after loading and before show(), since showing is what queues
        // these events.
        ad.on_opened = [this] { events.push_back("opened"); };
        ad.on_closed = [this] { events.push_back("closed"); };
        ad.on_failed_to_open = [this](const AdError& e) {
            events.push_back("failed " + std::to_string(e.code));
        };
        ad.on_impression = [this] { events.push_back("impression"); };
        ad.on_clicked = [this] { events.push_back("clicked"); };
        ad.on_paid = [this](const AdValue& v) {
            // The value is a whole number, so it prints as "1500" with no decimals, unlike the
            // reward amount further down.
            events.push_back("paid " + std::to_string(v.value) + " " + v.currency_code);
        };
    }
    void listen(BannerView& view) {
        view.on_loaded = [this] { events.push_back("loaded"); };
        // Uses the full text, code and message together, where the full-screen version records the
        // code alone.
        view.on_load_failed = [this](const AdError& e) { events.push_back("failed " + e.text()); };
        view.on_impression = [this] { events.push_back("impression"); };
        view.on_paid = [this](const AdValue& v) {
            events.push_back("paid " + std::to_string(v.value));
        };
    }

    // The base class has already built the engine when this initialiser runs, and the constructor
    // body needs this reference to set the latency.
    AdNetwork& network = AdNetwork::of(engine);
    std::vector<std::string> events;
};

TEST_F(AdNetworkTest, LoadAnswersOnTheMainThreadAfterTheLatencyInRealTime) {
    engine.time().set_time_scale(0); // a paused game still hears from the network
    std::shared_ptr<InterstitialAd> ad;
    std::optional<AdError> error;
    int answers = 0;
    network.load<InterstitialAd>("unit-a", AdRequest{}.add_keyword("farm"),
                                 [&](std::shared_ptr<InterstitialAd> a, std::optional<AdError> e) {
                                     ad = std::move(a);
                                     error = e;
                                     ++answers;
                                 });
    EXPECT_EQ(answers, 0) << "never inside the call";
    // 0.45 is short of the 0.5 latency and the next 0.1 brings the total to 0.55, so the two
    // checks bracket the moment of the answer.
    seconds(0.45);
    EXPECT_EQ(answers, 0);
    seconds(0.1);
    // ASSERT stops the test here if no ad came, before the pointer is used below.
    ASSERT_EQ(answers, 1);
    ASSERT_TRUE(ad);
    EXPECT_FALSE(error);
    EXPECT_TRUE(ad->can_show_ad());
    EXPECT_EQ(ad->unit_id(), "unit-a");
    EXPECT_THAT(ad->response_info(), ::testing::HasSubstr("unit-a"));
    EXPECT_TRUE(network.ready(AdKind::interstitial));
    ASSERT_EQ(network.loads().size(), 1u);
    EXPECT_EQ(network.loads()[0].kind, AdKind::interstitial);
    EXPECT_THAT(network.loads()[0].keywords, ElementsAre("farm"));

    // Runs well past another latency period, so a repeated answer would raise the count to 2.
    seconds(1);
    EXPECT_EQ(answers, 1) << "one answer per load";
}

TEST_F(AdNetworkTest, LoadFailsWithoutFillOrNetwork) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::optional<int> code; // none: the ad loads
        std::string text;
    };
    const std::vector<Case> cases = {
        {"fill on", [] {}, std::nullopt, ""},
        {"fill off", [this] { network.set_fill(false); }, AdError::no_fill,
         "Code: 3, Message: No ad to show."},
        {"fill off for this kind", [this] { network.set_fill(AdKind::rewarded, false); },
         AdError::no_fill, "Code: 3, Message: No ad to show."},
        {"fill off for another kind", [this] { network.set_fill(AdKind::interstitial, false); },
         std::nullopt, ""},
        {"no network", [this] { Device::of(engine).set_network_reachable(false); },
         AdError::network_error, "Code: 2, Message: Network error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the previous case changed. This call also has to clear the per-kind
        // switches: rewarded is turned off in the third case, yet the fourth expects a rewarded ad
        // to load.
        network.set_fill(true);
        Device::of(engine).set_network_reachable(true);
        std::shared_ptr<RewardedAd> ad;
        std::optional<AdError> error;
        network.load<RewardedAd>("unit", {}, [&](std::shared_ptr<RewardedAd> a, auto e) {
            ad = std::move(a);
            error = e;
        });
        // Runs after load() has been called but before the answer, so a case passes only if the
        // settings are read at answer time, not at request time.
        c.setup(); // decided when the network answers
        seconds(0.6);
        if (c.code) {
            EXPECT_FALSE(ad);
            // A failed ASSERT leaves the whole test, not just this case, so later cases would not
            // run.
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, *c.code);
            EXPECT_EQ(error->text(), c.text);
        } else {
            EXPECT_TRUE(ad);
            EXPECT_FALSE(error);
        }
    }
}

TEST_F(AdNetworkTest, ShownAdSendsItsEventsOnceAndCannotBeShownAgain) {
    auto ad = loaded<InterstitialAd>();
    listen(*ad);
    ad->show();
    EXPECT_THAT(events, IsEmpty()) << "events come in a later frame";
    // The ad is spent, and counts as the one on screen, as soon as show() returns; only its events
    // wait for the next frame.
    EXPECT_FALSE(ad->can_show_ad());
    EXPECT_EQ(network.showing(AdKind::interstitial), ad.get());
    frames(1);
    EXPECT_THAT(events, ElementsAre("opened", "impression", "paid 1500 USD"));

    events.clear();
    // Click and close are both requested before a frame runs, so this also checks that queued
    // events keep the order in which they were raised.
    EXPECT_TRUE(network.click_showing());
    EXPECT_TRUE(network.close_showing());
    EXPECT_FALSE(network.close_showing()) << "nothing left on screen";
    frames(1);
    EXPECT_THAT(events, ElementsAre("clicked", "closed"));
    EXPECT_EQ(network.showing(AdKind::interstitial), nullptr);
    EXPECT_FALSE(network.ready(AdKind::interstitial));

    events.clear();
    // The game still holds the ad, but a second show opens nothing and reports code 4 through
    // on_failed_to_open.
    ad->show();
    frames(1);
    EXPECT_THAT(events, ElementsAre("failed 4"));
}

// A capped kind gets no fill for loads answered within the cap after its last show, as
// "No ad to show."; other kinds and loads after the cap fill as before.
TEST_F(AdNetworkTest, FrequencyCapRefusesFillUntilTheCapHasPassed) {
    network.set_frequency_cap(AdKind::interstitial, 60);
    auto first = loaded<InterstitialAd>();
    ASSERT_TRUE(first) << "nothing shown yet: the cap does not apply";
    first->show();
    frames(1);
    network.close_showing();
    frames(1);

    std::optional<AdError> error;
    network.load<InterstitialAd>("unit", {}, [&](auto, auto e) { error = e; });
    // The answer falls about half a second after the show, far inside the 60-second cap.
    seconds(0.6);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), "Code: 3, Message: No ad to show.");
    EXPECT_TRUE(loaded<RewardedAd>()) << "other kinds are not capped";

    // The cap runs from the last show. This minute comes on top of the time the two loads above
    // took, so the next answer is past 60 seconds.
    seconds(60);
    EXPECT_TRUE(loaded<InterstitialAd>()) << "the cap has passed";
    // With the cap at 0, the load after the next show is answered about half a second later and
    // still fills.
    network.set_frequency_cap(AdKind::interstitial, 0);
    auto again = loaded<InterstitialAd>();
    again->show();
    frames(1);
    network.close_showing();
    EXPECT_TRUE(loaded<InterstitialAd>()) << "no cap";
}

TEST_F(AdNetworkTest, UnshowableAdsFailToOpen) {
    auto failing = loaded<AppOpenAd>();
    // Armed after the load, so the ad itself is good and it is the show that fails, with code 0.
    // It is used up by that one show, as the next ad proves.
    network.fail_next_show(AdKind::app_open);
    listen(*failing);
    failing->show();
    frames(1);
    EXPECT_THAT(events, ElementsAre("failed 0"));
    EXPECT_EQ(network.showing(AdKind::app_open), nullptr);

    events.clear();
    auto next = loaded<AppOpenAd>();
    listen(*next);
    next->show();
    frames(1);
    EXPECT_THAT(events, ElementsAre("opened", "impression", "paid 1500 USD"))
        << "a failed show is one show only";
    network.close_showing();

    // Two ads are loaded so that both ways of losing one are covered: expiry and destroy().
    // ready() turns false only because neither can be shown any more.
    auto stale = loaded<AppOpenAd>();
    auto gone = loaded<AppOpenAd>();
    network.expire(AdKind::app_open);
    gone->destroy();
    EXPECT_FALSE(stale->can_show_ad());
    EXPECT_FALSE(gone->can_show_ad());
    EXPECT_FALSE(network.ready(AdKind::app_open));
    events.clear();
    listen(*stale);
    stale->show();
    frames(1);
    // An expired ad reports code 5, which tells it apart from the code 4 of an ad that was already
    // shown.
    EXPECT_THAT(events, ElementsAre("failed 5"));
}

TEST_F(AdNetworkTest, RewardComesWhenTheViewerEarnsIt) {
    auto ad = loaded<RewardedInterstitialAd>();
    std::vector<std::string> rewards;
    ad->show([&](const Reward& r) { rewards.push_back(r.type + " " + std::to_string(r.amount)); });
    frames(1);
    // The call returns true when it grants the reward, but the callback given to show() runs in
    // the next frame, which is why the list is still empty below.
    EXPECT_TRUE(network.reward_showing());
    EXPECT_FALSE(network.reward_showing()) << "one reward per show";
    EXPECT_THAT(rewards, IsEmpty());
    frames(1);
    // The amount is a floating-point number, so std::to_string gives it six decimals.
    EXPECT_THAT(rewards, ElementsAre("coins 10.000000"));
    network.close_showing();
    frames(1);

    auto plain = loaded<InterstitialAd>();
    plain->show();
    EXPECT_FALSE(network.reward_showing()) << "an interstitial pays no reward";
}

TEST_F(AdNetworkTest, FullScreenAdClosesByItselfAfterTheDisplayTime) {
    network.set_display_seconds(2);
    auto ad = loaded<RewardedAd>();
    listen(*ad);
    ad->show([&](const Reward&) { events.push_back("reward"); });
    // The display time runs on real time, so stopping the game clock must not keep the ad open.
    engine.time().set_time_scale(0);
    // 1.9 seconds is just inside the display time of 2, and the further 0.2 takes it to 2.1, past
    // the end.
    seconds(1.9);
    EXPECT_NE(network.showing(AdKind::rewarded), nullptr);
    seconds(0.2);
    EXPECT_EQ(network.showing(AdKind::rewarded), nullptr);
    EXPECT_THAT(events, ElementsAre("opened", "impression", "paid 1500 USD", "reward", "closed"))
        << "watched to the end, then closed";

    events.clear();
    auto closed_early = loaded<RewardedAd>();
    listen(*closed_early);
    closed_early->show([&](const Reward&) { events.push_back("reward"); });
    frames(1);
    network.close_showing();
    // Longer than the display time of 2, so a timer left over from the closed ad would have fired
    // by now and added a reward or a second "closed".
    seconds(3);
    EXPECT_THAT(events, ElementsAre("opened", "impression", "paid 1500 USD", "closed"))
        << "closed early: no reward, no second close";
}

TEST_F(AdNetworkTest, AdOnScreenCanSendTheApplicationToTheBackground) {
    // Writes into the same list as the ad handlers, so pause and resume can be placed between
    // "opened" and "closed".
    struct PauseRecorder : Component {
        void OnApplicationPause(bool paused) override {
            seen->push_back(paused ? "pause" : "resume");
        }
        std::vector<std::string>* seen = nullptr;
    };
    // The target list is set in the statement that makes the component, before a frame can run and
    // call the handler with a null pointer.
    make_with<PauseRecorder>("watcher")->seen = &events;
    network.set_pauses_application(true);
    auto ad = loaded<InterstitialAd>();
    ad->on_opened = [this] { events.push_back("opened"); };
    ad->on_closed = [this] { events.push_back("closed"); };
    ad->show();
    frames(1);
    EXPECT_TRUE(engine.application_paused());
    network.close_showing();
    frames(1);
    EXPECT_FALSE(engine.application_paused());
    EXPECT_THAT(events, ElementsAre("opened", "pause", "resume", "closed"))
        << "the game is back before it hears the ad closed";
}

TEST_F(AdNetworkTest, BannerIsVisibleOnceLoadedUnlessHidden) {
    auto view = network.create_banner("banner-unit", AdSize::banner(), AdPosition::TopLeft);
    listen(*view);
    view->load(AdRequest{});
    EXPECT_FALSE(view->visible());
    seconds(0.55);
    EXPECT_TRUE(view->loaded());
    EXPECT_TRUE(view->visible());
    // The impression and payment may come a frame after the banner turns visible, so one more
    // frame is run before checking.
    frames(1);
    EXPECT_THAT(events, ElementsAre("loaded", "impression", "paid 1500"));

    // Hidden in its loaded handler: no impression until it is shown.
    events.clear();
    auto hidden = network.create_banner("banner-unit", AdSize::banner(), AdPosition::TopRight);
    listen(*hidden);
    // Replaces the handler that listen() installed, so it has to record "loaded" itself.
    hidden->on_loaded = [&] {
        events.push_back("loaded");
        hidden->hide();
    };
    hidden->load({});
    seconds(0.6);
    EXPECT_THAT(events, ElementsAre("loaded"));
    EXPECT_FALSE(hidden->visible());
    // Shown, hidden and shown again within one frame: the impression is still counted once.
    hidden->show();
    hidden->hide();
    hidden->show();
    frames(1);
    EXPECT_THAT(events, ElementsAre("loaded", "impression", "paid 1500"))
        << "one impression per loaded ad";
    // Hidden banners stay in the list; destroy() is what removes one, as the next test shows.
    EXPECT_EQ(network.banners().size(), 2u);
}

TEST_F(AdNetworkTest, BannerLoadFailuresAndDestroyedViews) {
    auto view = network.create_banner("unit", AdSize::banner(), AdPosition::Top);
    listen(*view);
    network.set_fill(AdKind::banner, false);
    view->load({});
    seconds(0.6);
    EXPECT_THAT(events, ElementsAre("failed Code: 3, Message: No ad to show."));
    EXPECT_FALSE(view->loaded());

    events.clear();
    // Fill is turned back on so that the unreachable network is the only cause left for the next
    // failure.
    network.set_fill(true);
    Device::of(engine).set_network_reachable(false);
    view->load({});
    seconds(0.6);
    EXPECT_THAT(events, ElementsAre("failed Code: 2, Message: Network error."));

    events.clear();
    Device::of(engine).set_network_reachable(true);
    view->load({});
    // Destroyed while its load is still pending, so the answer finds no view to report to.
    view->destroy();
    seconds(0.6);
    EXPECT_THAT(events, IsEmpty()) << "a destroyed view hears nothing";
    EXPECT_FALSE(view->visible());
    EXPECT_THAT(network.banners(), IsEmpty());
}

TEST_F(AdNetworkTest, BannerSizes) {
    // Must come before the table is built, because the adaptive entry works out its size from the
    // screen at that point.
    RenderSystem::of(engine).screen_size = {1920, 1080};
    struct Case {
        AdSize size;
        int width, height;
        std::string text;
    };
    const std::vector<Case> cases = {
        {AdSize::banner(), 320, 50, "320x50"},
        {AdSize::medium_rectangle(), 300, 250, "300x250"},
        {AdSize::iab_banner(), 468, 60, "468x60"},
        {AdSize::leaderboard(), 728, 90, "728x90"},
        {network.anchored_adaptive_size(AdSize::full_width), 1920, 90, "adaptive 1920x90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.size.width, c.width);
        EXPECT_EQ(c.size.height, c.height);
        EXPECT_EQ(c.size.text(), c.text);
    }
    RenderSystem::of(engine).screen_size = {720, 1280}; // portrait: from the width
    EXPECT_EQ(network.anchored_adaptive_size(AdSize::full_width), (AdSize{720, 90, true}));
    // An explicit width is used in place of the screen's, and the height follows it: 320 wide
    // gives 50 high, where 720 gave 90.
    EXPECT_EQ(network.anchored_adaptive_size(320), (AdSize{320, 50, true}));
}

TEST_F(AdNetworkTest, InitialiseCompletesLater) {
    int done = 0;
    // The callback and the initialized() flag both have to wait for later frames, so neither may
    // change inside the call.
    network.initialize([&] { ++done; });
    EXPECT_FALSE(network.initialized());
    seconds(0.6);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(network.initialized());
}

// Ads the game still holds when its engine goes are inert, not dangling.
TEST(AdNetworkLifetime, AdsOutliveTheirNetworkSafely) {
    // Declared outside the engine's scope, so both handles outlive it. The test makes its own
    // engine instead of using the fixture because the engine has to be destroyed partway through.
    std::shared_ptr<InterstitialAd> ad;
    std::shared_ptr<BannerView> view;
    {
        Engine engine;
        AdNetwork& network = AdNetwork::of(engine);
        // With no latency, two frames are enough for the load to be answered.
        network.set_latency(0);
        network.load<InterstitialAd>("unit", {}, [&](auto a, auto) { ad = std::move(a); });
        view = network.create_banner("unit", AdSize::banner(), AdPosition::Top);
        engine.run_frames(2);
        ASSERT_TRUE(ad);
        ad->show(); // on screen when the engine goes
        // The second load needs a full second but only one frame runs, so it is still pending when
        // the engine is destroyed. Its callback must be dropped, not run during teardown.
        network.set_latency(1);
        network.load<InterstitialAd>("unit", {}, [&](auto, auto) { FAIL() << "answered late"; });
        engine.run_frames(1);
    }
    EXPECT_FALSE(ad->can_show_ad());
    // From here on the calls have no network behind them: each must return quietly without
    // touching the destroyed engine.
    ad->show();
    view->load({});
    view->show();
    EXPECT_FALSE(view->visible());
}

} // namespace
} // namespace furrow::testing
