/*
 * Checks which banner slots are shown or hidden, and in what order, by the layout functions and by
 * the CallAds facade. Calls travel from either of them to an AdmobAdManager, whose recorded
 * requests a test takes, clears and compares as a whole list. The manager is built on first use,
 * so a test must ask for it before the calls it wants recorded. The layout also reads the
 * class-wide remoteConfig::BannersCombinationVal, which the test sets before each case.
 */
#include "ads/banner_layout.h"

#include "ads/ad_manager.h"
#include "ads/call_ads.h"
#include "ads/startup_remote_config.h"
#include "tests/support/engine_fixture.h"

#include <vector>

namespace furrow::testing {
namespace {

using Requests = std::vector<AdmobAdManager::Request>;

class BannerLayoutTest : public EngineTest {
protected:
    // Built lazily so that a test can also run with no manager at all; once made, the same one
    // serves the whole test.
    AdmobAdManager* ads() {
        if (!ads_) ads_ = make_with<AdmobAdManager>("Ads");
        return ads_;
    }
    // Emptying the list here means the next comparison sees only requests made since this call.
    Requests take() {
        auto out = ads()->requests;
        ads()->requests.clear();
        return out;
    }
    AdmobAdManager* ads_ = nullptr;
};

const Requests show_rectangle{{"showBannerAd", 2}};
const Requests hide_rectangle{{"hideBanner", 2}};

TEST_F(BannerLayoutTest, PlayLayoutFollowsTheRemoteCombination) {
    struct Case {
        double value;
        Requests top;
    };
    // The value 0.5 gives the same requests as 2, so it is not rounded or cut to 0 or 1.
    const Case cases[] = {
        {0, {{"hideBanner", 1}, {"showBannerAd", 0}, {"hideBanner", 3}}},
        {1, {{"hideBanner", 0}, {"showBannerAd", 3}, {"showBannerAd", 1}}},
        {2, {{"hideBanner", 0}, {"hideBanner", 3}, {"showBannerAd", 1}}},
        {0.5, {{"hideBanner", 0}, {"hideBanner", 3}, {"showBannerAd", 1}}},
    };
    ads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        remoteConfig::BannersCombinationVal = c.value;
        banner_layout::topBannersCombination();
        EXPECT_EQ(take(), c.top);

        banner_layout::topSideBanners(false);
        // The play layout is the combination's own requests followed by hiding slot 2. For the
        // value 0 that makes four requests, ending with hideBanner 2.
        Requests play = c.top;
        play.push_back({"hideBanner", 2});
        EXPECT_EQ(take(), play);

        // The panel layout ignores the remote value.
        banner_layout::topSideBanners(true);
        EXPECT_EQ(
            take(),
            (Requests{
                {"showBannerAd", 1}, {"hideBanner", 3}, {"hideBanner", 0}, {"showBannerAd", 2}}));
    }
}

TEST_F(BannerLayoutTest, SideAdsShowsOrHidesTheRectangle) {
    ads();
    banner_layout::SideAds(true);
    EXPECT_EQ(take(), show_rectangle);
    banner_layout::SideAds(false);
    EXPECT_EQ(take(), hide_rectangle);
}

TEST_F(BannerLayoutTest, NothingHappensWithoutAnAdManager) {
    banner_layout::topSideBanners(true);
    banner_layout::topSideBanners(false);
    auto* facade = make_with<CallAds>("Banners");
    facade->showAdaptiveBannerTop();
    // The log is checked instead of take(), which would itself create the manager this test must
    // do without.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(BannerLayoutTest, FacadeNamesTheirSlots) {
    auto* facade = make_with<CallAds>("Banners");
    EXPECT_EQ(CallAds::instance.get(), facade);
    ads();
    struct Case {
        // A pointer to member lets one loop run the show and hide operations against their
        // expected slots.
        void (CallAds::*operation)();
        AdmobAdManager::Request request;
    };
    const Case cases[] = {
        {&CallAds::showAdaptiveBannerTop, {"showBannerAd", 0}},
        {&CallAds::hideAdaptiveBannerTop, {"hideBanner", 0}},
        {&CallAds::showBannerTopLeft, {"showBannerAd", 1}},
        {&CallAds::hideBannerTopLeft, {"hideBanner", 1}},
        {&CallAds::showRectangleBannerbottomLeft, {"showBannerAd", 2}},
        {&CallAds::hideRectangleBannerbottomLeft, {"hideBanner", 2}},
        {&CallAds::showBannerTopRight, {"showBannerAd", 3}},
        {&CallAds::hideBannerTopRight, {"hideBanner", 3}},
    };
    for (const Case& c : cases) {
        (facade->*c.operation)();
        EXPECT_EQ(take(), Requests{c.request}) << c.request.operation << c.request.slot;
    }
}

TEST_F(BannerLayoutTest, FacadeSurvivesASceneChange) {
    auto* facade = make_with<CallAds>("Banners");
    // The facade is made before the load, so finding the same pointer afterwards shows that it was
    // neither destroyed nor replaced.
    ASSERT_TRUE(engine.load_scene_now("Second"));
    frames(1);
    EXPECT_EQ(CallAds::instance.get(), facade);
    EXPECT_EQ(&facade->game_object().root()->engine(), &engine);
}

} // namespace
} // namespace furrow::testing
