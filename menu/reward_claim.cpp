#include "menu/reward_claim.h"

#include "ads/ad_manager.h"
#include "ads/banner_layout.h"
#include "ads/call_ads.h"
#include "core/coins.h"
#include "core/keys.h"
#include "platform/device/device.h"
#include "platform/store/store.h"

#include <string>

namespace furrow {

FURROW_COMPONENT(CLAIMREWARD);

void CLAIMREWARD::declare(Declaration& d) {
    d.field("policypannel", policypannel)
        .field("load", load)
        .field("coinsText", coinsText)
        .operation("acceptpermission", &CLAIMREWARD::acceptpermission)
        .operation("close", &CLAIMREWARD::close)
        .operation("Open_URL", &CLAIMREWARD::Open_URL);
}

void CLAIMREWARD::Start() {
    engine().time().set_time_scale(1);
    if (engine().store().get(keys::permission) == 1) {
        if (GameObject* panel = policypannel.get()) panel->set_active(false);
        start_sequence(quickExit());
    }
    CallAds::show_slot(banner_layout::adaptive_top);
    CallAds::hide_slot(banner_layout::top_left);
    CallAds::hide_slot(banner_layout::top_right);
}

void CLAIMREWARD::acceptpermission() {
    Store& store = engine().store();
    // The acceptance and its coins land together: a kill between them would hide the panel for
    // good and never pay.
    Store::Transaction group(store);
    // The reward is once per player: a second tap while the panel is still up pays nothing.
    if (store.get(keys::permission) == 1) return;
    store.set(keys::permission, 1);
    const int balance = coins::credit(store, keys::total_balance, welcome_reward);
    group.commit();
    if (Text* coins = coinsText.get()) coins->text = std::to_string(balance);
    start_sequence(acceptExit());
}

void CLAIMREWARD::Open_URL(std::string link) {
    Device::of(engine()).open_url(link); // refuses anything but http and https, and logs it
}

// Stores no permission and pays nothing; it only turns the loading object on.
void CLAIMREWARD::close() {
    if (GameObject* loader = load.get()) loader->set_active(true);
}

void CLAIMREWARD::move_on() {
    if (GameObject* loader = load.get()) loader->set_active(true);
    if (GameObject* panel = policypannel.get()) panel->set_active(false);
}

Sequence CLAIMREWARD::quickExit() {
    co_await wait_seconds(0);
    move_on();
}

// The loader comes on 3.2 seconds after the tap, whether or not an ad manager exists.
Sequence CLAIMREWARD::acceptExit() {
    co_await wait_seconds(1.2);
    if (AdmobAdManager* ads = AdmobAdManager::instance.get().get()) ads->showAdmobAppOpenAd();
    co_await wait_seconds(2);
    move_on();
}

} // namespace furrow
