// The first-run screen: accept once for 500 coins, close without storing, and the quick
// exit on later starts.
#include "ads/ad_manager.h"
#include "menu/reward_claim.h"
#include "platform/store/store.h"
#include "tests/support/engine_fixture.h"

#include <gtest/gtest.h>

namespace furrow::testing {
namespace {

using R = AdmobAdManager::Request;

// Follows the first-run screen down its three ways out: accept, which pays and waits for an ad;
// close, which leaves at once; and the quick exit when the permission is already stored. The
// stored permission decides between waiting and leaving at Start, so tests set the store before
// the first frame. The load object becoming active is the sign that the screen has moved on.
class RewardClaimTest : public EngineTest {
protected:
    RewardClaimTest() {
        ads = make_with<AdmobAdManager>("Ads");
        screen = make_with<CLAIMREWARD>("Screen");
        screen->policypannel = make("Policy");
        screen->load = make("Load");
        screen->load->set_active(false);
        screen->coinsText = make_with<Text>("Coins");
    }
    Store& store() { return engine.store(); }
    bool panel_up() const { return screen->policypannel->active_self(); }
    bool moving_on() const { return screen->load->active_self(); }
    // Counts only app-open requests, because the banner calls made at Start are in the same list.
    int app_open_ads() const {
        int n = 0;
        for (const R& r : ads->requests)
            n += r.operation == "showAdmobAppOpenAd";
        return n;
    }

    AdmobAdManager* ads;
    CLAIMREWARD* screen;
};

TEST_F(RewardClaimTest, FreshInstallWaitsThenAcceptPaysOnceAndMovesOnAfterTheAd) {
    // A stopped clock, as a paused level could leave it; Start must set it running again for the
    // waits below to end.
    engine.time().set_time_scale(0);
    frames(1);
    EXPECT_EQ(engine.time().time_scale(), 1.0f);
    EXPECT_EQ(ads->requests,
              (std::vector<R>{{"showBannerAd", 0}, {"hideBanner", 1}, {"hideBanner", 3}}));
    // A long wait without a tap must change nothing: only the player's answer moves the screen on.
    seconds(10);
    EXPECT_TRUE(panel_up());
    EXPECT_FALSE(moving_on());

    screen->acceptpermission();
    // The reward is paid once, so the balance is 500 and not 1000, and the second tap asks for no
    // second ad.
    screen->acceptpermission(); // a second tap while the panel is still up
    EXPECT_EQ(store().get("permission"), 1);
    EXPECT_EQ(store().get("totalBalance"), 500);
    EXPECT_EQ(screen->coinsText->text, "500");

    // The ad is requested between 1.15 and 1.25 s after the tap, and the screen moves on between
    // 3.15 and 3.3 s, about two seconds after the ad.
    seconds(1.15);
    EXPECT_EQ(app_open_ads(), 0);
    seconds(0.1);
    EXPECT_EQ(app_open_ads(), 1);
    seconds(1.9);
    EXPECT_FALSE(moving_on());
    seconds(0.15);
    EXPECT_TRUE(moving_on());
    EXPECT_FALSE(panel_up());
    EXPECT_EQ(app_open_ads(), 1);
}

TEST_F(RewardClaimTest, AcceptAddsToTheBalanceThereIs) {
    store().set("totalBalance", 120);
    frames(1);
    screen->acceptpermission();
    EXPECT_EQ(store().get("totalBalance"), 620);
    EXPECT_EQ(screen->coinsText->text, "620");
}

// The balance stands 100 below the largest 32-bit value, so of the 500 coins 100 fit and 400 are
// dropped and logged; the sum must not wrap to a negative number.
TEST_F(RewardClaimTest, AFullBalanceStaysFull) {
    store().set("totalBalance", 2147483547);
    frames(1);
    screen->acceptpermission();
    EXPECT_EQ(store().get("totalBalance"), 2147483647);
    EXPECT_EQ(screen->coinsText->text, "2147483647");
    EXPECT_TRUE(
        log.contains("totalBalance is at its largest, 2147483647: 400 coins were not added"));
}

// The first frame hides the panel and the second moves on. The coin text stays empty, since
// nothing was paid.
TEST_F(RewardClaimTest, AnAcceptedScreenMovesOnOneFrameAfterStartWithNoRewardOrAd) {
    store().set("permission", 1);
    store().set("totalBalance", 40);
    frames(1);
    EXPECT_FALSE(panel_up());
    EXPECT_FALSE(moving_on());
    frames(1);
    EXPECT_TRUE(moving_on());
    seconds(5);
    EXPECT_EQ(store().get("totalBalance"), 40);
    EXPECT_EQ(app_open_ads(), 0);
    EXPECT_EQ(screen->coinsText->text, "");
}

// With no permission key stored, the next start is a first run again.
TEST_F(RewardClaimTest, CloseMovesOnWithoutStoringSoThePanelComesBack) {
    frames(1);
    screen->close();
    EXPECT_TRUE(moving_on());
    EXPECT_FALSE(store().has("permission"));
    EXPECT_EQ(store().get("totalBalance"), 0);
}

} // namespace
} // namespace furrow::testing
