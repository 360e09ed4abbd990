/*
 * Switches in-game objects on for devices with little memory and off for others, and opens links
 * for their buttons. Start also keeps the device from sleeping and puts the time scale back to 1.
 */
#include "ads/utm_ads.h"

#include "platform/core/random.h"
#include "platform/device/device.h"

namespace furrow {

FURROW_COMPONENT(utmAds);

namespace {
constexpr int low_memory_mb = 2048;

void set_active(const Ref<GameObject>& object, bool active) {
    if (GameObject* o = object.get()) o->set_active(active);
}
} // namespace

void utmAds::declare(Declaration& d) {
    d.field("aD", aD).field("aD2", aD2).field("Adsutm", Adsutm);
    d.operation("Backutmn", &utmAds::Backutmn).operation("Ad", &utmAds::Ad);
}

bool utmAds::low_memory() const {
    // The limit is inclusive: 2048 MB counts as low, 2049 does not.
    return Device::of(engine()).memory_mb() <= low_memory_mb;
}

void utmAds::Start() {
    Device::of(engine()).set_sleep_timeout(sleep_never);
    engine().time().set_time_scale(1);
    set_active(aD, low_memory());
    set_active(aD2, low_memory());
}

// Touches just the picked object; earlier picks stay as they were. On a device with more memory
// the pick is switched off.
void utmAds::Backutmn() {
    if (Adsutm.empty()) return; // nothing to pick from
    const int pick = Random::of(engine()).range(0, static_cast<int>(Adsutm.size()));
    set_active(Adsutm[static_cast<std::size_t>(pick)], low_memory());
}

// Only http and https links are opened; the device refuses and logs anything else.
void utmAds::Ad(std::string link) {
    Device::of(engine()).open_url(link);
}

} // namespace furrow
