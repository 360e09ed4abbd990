// The ad manager against the simulated network, on the virtual clock.
#include "ads/ad_button_facade.h"
#include "ads/ad_manager.h"
#include "ads/startup_remote_config.h"
#include "platform/device/device.h"

#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace furrow::testing {
namespace {

// Puts an AdmobAdManager with four inactive panels and four banner slots on one object. A test
// changes settings first, then calls start(), sends requests to the manager and moves the clock
// with seconds() or frames(). Results are read from the simulated network's loads and shows, the
// log, the panels and the engine's time scale. Closing, rewarding and failing an ad are done by
// the test through the network, since no ad closes by itself here.
class AdManagerTest : public EngineTest {
protected:
    AdManagerTest() {
        // Ads stay up until the test closes them.
        network.set_display_seconds(0);
        holder = make("AdManager");
        // The loop fills the four pointer members through their addresses. The panels start
        // inactive, so a test that finds one active knows it was switched on after set-up.
        for (GameObject** panel : {&loading, &reward, &fail, &black}) {
            *panel = make("Panel", holder);
            (*panel)->set_active(false);
        }
        ads = holder->add_component<AdmobAdManager>();
        ads->loadingAdPanel = Ref<GameObject>(loading);
        ads->rewardGarentedPanel = Ref<GameObject>(reward);
        ads->failToLoadAdPanel = Ref<GameObject>(fail);
        ads->blackScreen = Ref<GameObject>(black);
        ads->showAppOpenAd = true;
        ads->wantToShowVideoAd = true;
        ads->wantToShowRewardedInterstitialAd = true;
        // Four slots give valid indexes 0 to 3. Tests rely on this number: one expects four banner
        // loads, another asks for slot 9 as one that does not exist.
        for (int i = 0; i < 4; ++i)
            ads->banner.push_back(bannerView{});
    }

    // InitAds, then long enough for the SDK and every first load to answer.
    void start() {
        // Settings that start-up reads, such as ad ids, fill and the stop switch, must be in place
        // before this call.
        ads->InitAds();
        seconds(1.2);
    }

    // Counts requests, filled or not: a banner that keeps failing still raises the count with each
    // retry.
    int loads_of(AdKind kind) const {
        const auto& all = network.loads();
        return static_cast<int>(std::count_if(all.begin(), all.end(),
                                              [kind](const auto& l) { return l.kind == kind; }));
    }
    float time_scale() { return engine.time().time_scale(); }
    // Needs the slot's view to exist. The views come with InitAds, and the list stays empty when
    // ads are stopped.
    bool banner_visible(int slot) const { return ads->_bannerView.at(slot)->visible(); }

    // Initialised before the constructor's body runs, which already uses it; the engine belongs to
    // the base class and so exists by then.
    AdNetwork& network = AdNetwork::of(engine);
    GameObject* holder = nullptr;
    GameObject *loading = nullptr, *reward = nullptr, *fail = nullptr, *black = nullptr;
    AdmobAdManager* ads = nullptr;
};

// The stop rule compares such text with the app's version, so 2 must give "2" and not "2.0". The
// 10 checks that only zeros after a decimal point are dropped.
TEST(AdNumberText, ShortestFormWithoutTrailingZeros) {
    EXPECT_EQ(number_text(2), "2");
    EXPECT_EQ(number_text(1.5), "1.5");
    EXPECT_EQ(number_text(1.2), "1.2");
    EXPECT_EQ(number_text(10), "10");
}

TEST_F(AdManagerTest, StopAdsRuleComparesTheVersionText) {
    struct Case {
        bool stop_all;
        double version_to_stop;
        const char* app_version;
        bool stopped;
    };
    // The number becomes text before the comparison: 2 turns into "2", which equals version "2"
    // but not "2.0". In the last case the texts match, yet the switch is off, so ads go on.
    for (const Case& c :
         {Case{true, 1.2, "1.2", true}, Case{true, 1.2, "1.3", false}, Case{true, 2, "2", true},
          Case{true, 2, "2.0", false}, Case{false, 1.2, "1.2", false}}) {
        SCOPED_TRACE(c.app_version);
        remoteConfig::StopShowingAllAds = c.stop_all;
        remoteConfig::versionToStopAds = c.version_to_stop;
        Device::of(engine).set_version(c.app_version);
        auto* m = make_with<AdmobAdManager>("Other");
        // With at least one slot, an empty view list means that ads were stopped, not that there
        // was nothing to build.
        m->banner.resize(2);
        m->InitAds();
        seconds(1);
        EXPECT_EQ(m->stopShowingAds, c.stopped);
        EXPECT_EQ(m->_bannerView.empty(), c.stopped);
        engine.destroy(m);
        frames(1);
    }
}

// The scene change must not depend on ads. It is checked at 4.2 s after InitAds (1.2 + 3), when it
// has not happened, and at 5.7 s, when it has.
TEST_F(AdManagerTest, StoppedAdsLoadNothingButStillMoveToTheNextScene) {
    remoteConfig::StopShowingAllAds = true;
    remoteConfig::versionToStopAds = 1.2;
    Device::of(engine).set_version("1.2");
    ads->nextSceneName = "Second";
    start();
    EXPECT_TRUE(log.contains("startInit"));
    EXPECT_EQ(loads_of(AdKind::interstitial) + loads_of(AdKind::app_open) +
                  loads_of(AdKind::rewarded) + loads_of(AdKind::banner),
              0);
    EXPECT_EQ(loads_of(AdKind::rewarded_interstitial), 1); // not held back by the switch
    // Direct requests must respect the stop as well; the three seconds that follow leave time for
    // a delayed show to turn up.
    ads->showBannerAd(0);
    ads->ShowAdmobInterstitialAd();
    ads->showAdmobAppOpenAd();
    seconds(3);
    EXPECT_EQ(network.shows(), 0);
    EXPECT_TRUE(ads->_bannerView.empty());
    EXPECT_NE(engine.active_scene().name(), "Second");
    seconds(1.5);
    EXPECT_EQ(engine.active_scene().name(), "Second");
}

TEST_F(AdManagerTest, StartUpUsesTestUnitsForEmptyIdsAndEveryIdWithTestAds) {
    ads->interstitialAdID = "ca-app-pub-1/1";
    ads->appOpenAdID = "";
    start();
    EXPECT_EQ(ads->interstitialAdID, "ca-app-pub-1/1");
    EXPECT_EQ(ads->appOpenAdID, "ca-app-pub-3940256099942544/9257395921");
    EXPECT_EQ(ads->rewardedVideoID, "ca-app-pub-3940256099942544/5224354917");
    EXPECT_EQ(ads->RewardeInterstitialAdID, "ca-app-pub-3940256099942544/5354046379");
    EXPECT_EQ(ads->banner[0].BannerId, "ca-app-pub-3940256099942544/6300978111");
    // Pins the order of the start-up loads: the rewarded ad is asked for last. The index 6 below
    // depends on the same order and on the four banner slots, so adding or moving a load changes
    // which request it reads.
    EXPECT_EQ(network.loads().back().kind, AdKind::rewarded);
    EXPECT_THAT(network.loads()[6].keywords, ::testing::ElementsAre("gamekit-admob-sample"));

    auto* test_ads = make_with<AdmobAdManager>("Test");
    test_ads->ShowTestAds = true;
    test_ads->interstitialAdID = "ca-app-pub-1/1";
    // No InitAds on this manager: the load call alone must swap the id, even though one was filled
    // in.
    test_ads->LoadInterstitialAd();
    EXPECT_EQ(test_ads->interstitialAdID, "ca-app-pub-3940256099942544/1033173712");
}

TEST_F(AdManagerTest, InterstitialBehindTheLoadingPanelStopsTimeUntilItCloses) {
    ads->showLoadingAdsPanel = true;
    start();
    ASSERT_TRUE(network.ready(AdKind::interstitial));
    ads->ShowAdmobInterstitialAd();
    ads->ShowAdmobInterstitialAd(); // ignored while the first is under way
    EXPECT_EQ(time_scale(), 0);
    EXPECT_TRUE(loading->active_self());
    // The show is due about two seconds after the request: none at 1.9 s, one at 2.1 s. The time
    // scale is 0 meanwhile, so the manager's wait must not run on scaled time.
    seconds(1.9);
    EXPECT_EQ(network.shows(), 0);
    seconds(0.2);
    EXPECT_EQ(network.shows(), 1);
    seconds(0.5);
    EXPECT_TRUE(log.contains("Intersitial ad opened"));
    EXPECT_EQ(time_scale(), 0);
    ads->ShowAdmobInterstitialAd(); // ignored: one is on screen
    ASSERT_TRUE(network.close_showing());
    frames(2);
    EXPECT_EQ(time_scale(), 1);
    EXPECT_FALSE(loading->active_self());
    EXPECT_TRUE(log.contains("intersitial ad closed"));
    // One load from start-up and one made after the ad closed.
    EXPECT_EQ(loads_of(AdKind::interstitial), 2);
    // The two ignored requests must not have been queued; a late show would appear in these three
    // seconds.
    seconds(3);
    EXPECT_EQ(network.shows(), 1);
}

// Home from a paused level asks for the ad with time stopped; the menu reached behind
// the ad runs again (time scale 1) and must not be frozen when the ad closes. Without
// such a change the saved value comes back, as for a pause panel.
TEST_F(AdManagerTest, ClosingAnAdKeepsATimeScaleTheGameSetMeanwhile) {
    ads->showLoadingAdsPanel = true;
    start();
    // Both passes ask with the scale at 0, so 0 is the saved value. In the first the game sets 1
    // behind the ad and closing leaves 1; in the second nothing changes it and 0 comes back.
    for (bool game_resumes : {true, false}) {
        SCOPED_TRACE(game_resumes);
        frames(40); // the next interstitial has loaded
        engine.time().set_time_scale(0);
        ads->ShowAdmobInterstitialAd();
        seconds(2.1);
        ASSERT_NE(network.showing(AdKind::interstitial), nullptr);
        if (game_resumes) engine.time().set_time_scale(1);
        ASSERT_TRUE(network.close_showing());
        frames(2);
        EXPECT_EQ(time_scale(), game_resumes ? 1 : 0);
        EXPECT_FALSE(loading->active_self());
    }
}

TEST_F(AdManagerTest, InterstitialWithoutReadyAdRestoresTimeAndLoads) {
    network.set_fill(AdKind::interstitial, false);
    for (bool panel : {true, false}) {
        SCOPED_TRACE(panel);
        ads->showLoadingAdsPanel = panel;
        // Start-up runs in the first pass only; the second reuses the started manager with the
        // panel switched off.
        if (ads->init_ads_calls == 0) start();
        const int loads = loads_of(AdKind::interstitial);
        // A half differs from both the stopped 0 and the normal 1, so finding it again proves that
        // the old value was restored, not reset to 1.
        engine.time().set_time_scale(0.5f);
        ads->ShowAdmobInterstitialAd();
        // Only the loading panel stops time. Without it the request leaves the scale alone.
        EXPECT_EQ(time_scale(), panel ? 0 : 0.5f);
        seconds(2.1);
        EXPECT_EQ(time_scale(), 0.5f);
        EXPECT_FALSE(loading->active_self());
        // The request with no ad ready asks for exactly one new load, which is refused too as fill
        // is still off.
        EXPECT_EQ(loads_of(AdKind::interstitial), loads + 1);
        seconds(1);
    }
    EXPECT_TRUE(log.contains("interstitial ad failed to load an ad with error : Code: 3, "
                             "Message: No ad to show."));
}

TEST_F(AdManagerTest, ReturningFromTheBackgroundShowsAnAppOpenAd) {
    start();
    engine.set_application_paused(true);
    engine.set_application_paused(false);
    frames(3);
    EXPECT_EQ(network.showing(AdKind::app_open), nullptr); // the check waits 0.15 s
    seconds(0.3);
    ASSERT_NE(network.showing(AdKind::app_open), nullptr);
    EXPECT_TRUE(black->active_self());
    network.close_showing();
    frames(2);
    EXPECT_FALSE(black->active_self());
    EXPECT_TRUE(log.contains("App open ad full screen content closed."));
    EXPECT_FALSE(ads->wentToBackground);
}

TEST_F(AdManagerTest, AClosingAdsResumeShowsNoAppOpenAd) {
    network.set_pauses_application(true);
    start();
    ads->ShowAdmobInterstitialAd();
    frames(3);
    ASSERT_TRUE(ads->wentToBackground); // the ad itself sent the game away
    network.close_showing();
    seconds(1);
    EXPECT_EQ(network.showing(AdKind::app_open), nullptr);
    // The absent line shows that no attempt was made at all, rather than one that found no ad
    // loaded.
    EXPECT_FALSE(log.contains("App open ad is not ready yet."));
}

// The switch guards only the return from the background. The ad is still loaded at start-up, or
// the direct call at the end would have nothing to show.
TEST_F(AdManagerTest, AppOpenSwitchedOffIgnoresTheBackgroundButNotDirectCalls) {
    ads->showAppOpenAd = false;
    start();
    engine.set_application_paused(true);
    engine.set_application_paused(false);
    seconds(1);
    EXPECT_EQ(network.showing(AdKind::app_open), nullptr);
    ads->showAdmobAppOpenAd();
    frames(2);
    EXPECT_NE(network.showing(AdKind::app_open), nullptr);
}

TEST_F(AdManagerTest, AppOpenAdCoversShowingBannersAndGivesThemBack) {
    start();
    ads->showBannerAd(0);
    ads->showBannerAd(1);
    ASSERT_TRUE(banner_visible(0) && banner_visible(1));
    ads->showAdmobAppOpenAd();
    frames(2);
    EXPECT_FALSE(banner_visible(0) || banner_visible(1));
    // The flags stay set while the views are hidden, so they tell what was showing before the ad.
    // Slot 2 was never asked for and must stay hidden afterwards.
    EXPECT_TRUE(ads->banner[0].isAlreadyShowing && ads->banner[1].isAlreadyShowing);
    network.close_showing();
    frames(2);
    EXPECT_TRUE(banner_visible(0) && banner_visible(1));
    EXPECT_FALSE(banner_visible(2));
}

TEST_F(AdManagerTest, BannerRequests) {
    ads->banner[3].isAlwaysShowingAd = true;
    ads->showBannerAd(0); // before start-up: nothing to show
    EXPECT_TRUE(ads->_bannerView.empty());
    ads->InitAds();
    frames(1);
    seconds(0.6); // the SDK is ready; the banners are on their way
    // Asked for and withdrawn while its load is still under way: the load's later arrival must not
    // bring the banner up.
    ads->showBannerAd(1);
    ads->hideBanner(1);
    seconds(1);
    EXPECT_TRUE(banner_visible(3));
    EXPECT_TRUE(ads->banner[3].isAlreadyShowing);
    EXPECT_FALSE(banner_visible(1)); // hidden before it loaded
    log.clear();
    ads->showBannerAd(2);
    // A repeated request for a showing slot and one for an index past the last slot must both pass
    // quietly, which leaves a single "Banner Showing: 2" line.
    ads->showBannerAd(2);
    ads->showBannerAd(9);
    EXPECT_EQ(log.count("Banner Showing: 2"), 1u);
    EXPECT_TRUE(banner_visible(2));
}

TEST_F(AdManagerTest, FailingBannerRetriesFourTimesFifteenSecondsApart) {
    network.set_fill(AdKind::banner, false);
    // A single slot, so that each banner load counted below belongs to it.
    ads->banner.resize(1);
    start();
    EXPECT_EQ(loads_of(AdKind::banner), 1);
    // Each pass covers 15.5 s: no new load after 14.5 s, one more a second later. The count goes
    // from 1 to 5, the first load plus four retries.
    for (int retry = 1; retry <= 4; ++retry) {
        seconds(14.5);
        EXPECT_EQ(loads_of(AdKind::banner), retry);
        seconds(1);
        EXPECT_EQ(loads_of(AdKind::banner), retry + 1);
    }
    // Long enough for two more waits of fifteen seconds, so a fifth retry would be seen.
    seconds(40);
    EXPECT_EQ(loads_of(AdKind::banner), 5);
    EXPECT_EQ(ads->banner[0].retryAttemp, 4);
    EXPECT_EQ(log.count(LogLevel::error, "fail to load banner: 0Code: 3, Message: No ad to show."),
              5u);
}

TEST_F(AdManagerTest, BannerFailuresWithoutNetworkAreIgnored) {
    Device::of(engine).set_network_reachable(false);
    start();
    seconds(30);
    // One load for each of the four slots. Thirty seconds would cover a retry, but a failure
    // without network neither counts as an attempt nor logs an error.
    EXPECT_EQ(loads_of(AdKind::banner), 4);
    EXPECT_EQ(ads->banner[0].retryAttemp, 0);
    EXPECT_FALSE(log.contains("fail to load banner: 0Code: 2, Message: Network error."));
}

TEST_F(AdManagerTest, RewardedRequestPrefersTheRewardedAd) {
    start();
    // Both kinds must be ready, or showing the rewarded ad would be no sign of preference.
    ASSERT_TRUE(network.ready(AdKind::rewarded) && network.ready(AdKind::rewarded_interstitial));
    engine.time().set_time_scale(0); // a paused level
    ads->Show_RewardedVideoAd_RewardedIntersitialAd();
    EXPECT_TRUE(loading->active_self());
    seconds(2.1);
    ASSERT_NE(network.showing(AdKind::rewarded), nullptr);
    ASSERT_TRUE(network.reward_showing());
    frames(2);
    EXPECT_TRUE(log.contains("Rewarding User"));
    EXPECT_FALSE(fail->active_self());
    network.close_showing();
    frames(2);
    EXPECT_FALSE(loading->active_self());
    // The level was paused before the request, so the pause comes back rather than a running game.
    EXPECT_EQ(time_scale(), 0);
    EXPECT_EQ(loads_of(AdKind::rewarded), 2);
}

TEST_F(AdManagerTest, UsedRewardedInterstitialLeavesTheFailurePanelNext) {
    ads->wantToShowVideoAd = false;
    start();
    ads->Show_RewardedVideoAd_RewardedIntersitialAd();
    seconds(2.1);
    ASSERT_NE(network.showing(AdKind::rewarded_interstitial), nullptr);
    network.reward_showing();
    frames(2);
    EXPECT_TRUE(
        log.contains("Rewarded interstitial ad rewarded the user. Type: coins, amount: 10."));
    network.close_showing();
    frames(2);
    EXPECT_FALSE(ads->isLoadedRewardedIntersitialAd);
    ads->Show_RewardedVideoAd_RewardedIntersitialAd();
    // Checked with no time passed: with nothing left to show, the request fails at once instead of
    // waiting behind the loading panel.
    EXPECT_TRUE(fail->active_self());
    EXPECT_FALSE(loading->active_self());
    EXPECT_EQ(loads_of(AdKind::rewarded), 0);
    EXPECT_EQ(loads_of(AdKind::rewarded_interstitial), 1);
    ads->failToLoadAdReset();
    EXPECT_FALSE(fail->active_self());
}

TEST_F(AdManagerTest, FailedShowsEndTheFlowAndReloadAsEachKindDoes) {
    struct Case {
        AdKind kind;
        bool rewarded; // the rewarded request, else the interstitial one
        bool failure_panel;
        const char* line;
        int reloads_at_once;
    };
    const Case cases[] = {
        {AdKind::interstitial, false, false, "intersitial ad fail to load", 1},
        {AdKind::rewarded, true, true,
         "Rewarded ad failed to open full screen content with error : Code: 0, Message: The ad "
         "failed to show.",
         1},
    };
    // Leaves the rewarded request no other kind to turn to, so the failure seen is the rewarded
    // ad's own.
    ads->wantToShowRewardedInterstitialAd = false;
    ads->showLoadingAdsPanel = true;
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(kind_name(c.kind));
        const int loads = loads_of(c.kind);
        network.fail_next_show(c.kind);
        if (c.rewarded)
            ads->Show_RewardedVideoAd_RewardedIntersitialAd();
        else
            ads->ShowAdmobInterstitialAd();
        // Past the wait of about two seconds before a show, so the failure has been handled when
        // the checks run.
        seconds(2.2);
        EXPECT_EQ(network.showing(c.kind), nullptr);
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_EQ(time_scale(), 1);
        EXPECT_FALSE(loading->active_self());
        // Only the rewarded request tells the player of the failure; a failed interstitial just
        // gives the game back.
        EXPECT_EQ(fail->active_self(), c.failure_panel);
        EXPECT_EQ(loads_of(c.kind), loads + c.reloads_at_once);
        ads->failToLoadAdReset();
        seconds(1);
    }
    EXPECT_EQ(loads_of(AdKind::rewarded_interstitial), 0);
}

// Unlike the other two kinds, this one stays at its start-up load after a failed show, even three
// seconds later.
TEST_F(AdManagerTest, FailedRewardedInterstitialShowIsNotReloaded) {
    ads->wantToShowVideoAd = false;
    start();
    network.fail_next_show(AdKind::rewarded_interstitial);
    ads->Show_RewardedVideoAd_RewardedIntersitialAd();
    seconds(2.2);
    EXPECT_TRUE(fail->active_self());
    EXPECT_EQ(log.count(LogLevel::error,
                        "Rewarded interstitial ad failed to open full screen content with error : "
                        "Code: 0, Message: The ad failed to show."),
              1u);
    seconds(3);
    EXPECT_EQ(loads_of(AdKind::rewarded_interstitial), 1);
    // The next request finds the used ad unshowable and fails at once.
    ads->Show_RewardedVideoAd_RewardedIntersitialAd();
    EXPECT_FALSE(loading->active_self());
}

TEST_F(AdManagerTest, FacadeButtonsReachTheManager) {
    auto* facade = make_with<AdsManager>("Ads");
    frames(1);
    EXPECT_EQ(AdsManager::instance.get().get(), facade);
    EXPECT_EQ(Device::of(engine).sleep_timeout(), sleep_never);
    facade->showAdMobBannerTopRight();
    facade->hideAdmobBottomRightBanner();
    facade->showAdmobInterstitialLowEnd();
    using R = AdmobAdManager::Request;
    // The manager was never started, yet it records the requests. The top right banner is slot 0,
    // the bottom right one slot 1, and the low-end button asks for the ordinary interstitial.
    EXPECT_EQ(
        ads->requests,
        (std::vector<R>{{"showBannerAd", 0}, {"hideBanner", 1}, {"ShowAdmobInterstitialAd"}}));
    facade->ShowAdmobRewardVideoRewardInter(); // nothing loaded yet
    EXPECT_TRUE(fail->active_self());
}

} // namespace
} // namespace furrow::testing
