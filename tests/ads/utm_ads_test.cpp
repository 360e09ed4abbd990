// The game's own ad objects stand only on devices with at most 2048 MB.
#include "ads/utm_ads.h"
#include "platform/device/device.h"

#include "tests/support/engine_fixture.h"

#include <gtest/gtest.h>

namespace furrow::testing {
namespace {

class UtmAdsTest : public EngineTest {};

TEST_F(UtmAdsTest, MemoryDecidesWhatStands) {
    struct Case {
        int memory_mb;
        bool shown;
    };
    // The limit is inclusive: 2048 shows the objects and 2049, one more, hides them.
    for (const Case& c : {Case{2048, true}, Case{2049, false}, Case{1024, true}}) {
        SCOPED_TRACE(c.memory_mb);
        Device::of(engine).set_memory_mb(c.memory_mb);
        // Time starts stopped, so the later check for 1 passes only if the component set it going
        // again.
        engine.time().set_time_scale(0);
        GameObject* root = make("Utm");
        GameObject* a = make("aD", root);
        GameObject* b = make("aD2", root);
        // Each object begins in the state opposite to the expected one, so a component that did
        // nothing would fail.
        a->set_active(!c.shown);
        b->set_active(!c.shown);
        GameObject* only = make("entry", root);
        only->set_active(!c.shown);
        auto* utm = root->add_component<utmAds>();
        // The links are filled in before the first frame, after which their effect is checked.
        utm->aD = Ref<GameObject>(a);
        utm->aD2 = Ref<GameObject>(b);
        utm->Adsutm = {Ref<GameObject>(only)};
        frames(1);
        EXPECT_EQ(a->active_self(), c.shown);
        EXPECT_EQ(b->active_self(), c.shown);
        EXPECT_EQ(engine.time().time_scale(), 1.0f);
        EXPECT_EQ(Device::of(engine).sleep_timeout(), sleep_never);
        // The entry is untouched until this call, and it follows the same memory rule as the other
        // two objects.
        utm->Backutmn(); // one entry: always the one picked
        EXPECT_EQ(only->active_self(), c.shown);
        engine.destroy(root);
        frames(1);
    }
}

TEST_F(UtmAdsTest, EmptyListAndLinks) {
    auto* utm = make_with<utmAds>("Utm");
    utm->Backutmn(); // nothing to pick: nothing happens
    utm->Ad("https://example.com/farm");
    utm->Ad("file:///etc/passwd");
    // Only the https link was opened; the file link was dropped without a trace in the list.
    EXPECT_EQ(Device::of(engine).opened_urls(),
              std::vector<std::string>{"https://example.com/farm"});
}

} // namespace
} // namespace furrow::testing
