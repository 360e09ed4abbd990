// The customisation shops: free, for sale and bought items, the warning, prices, the keys the
// level managers read, and the tractor as it leaves the shop.
#include "menu/chosen_item_mark.h"
#include "menu/customisation_shop.h"
#include "menu/customisation_shop_tractor.h"

#include "level/level_rules.h"
#include "platform/device/device.h"
#include "platform/store/store.h"
#include "tests/support/engine_fixture.h"

namespace furrow::testing {
namespace {

// Item i gets the asset called stem plus i, so named<Texture>(engine, "paint", 4) gives paint0 to
// paint3 in index order. Tests can therefore reach the same asset by its name later, without going
// through the shop's list.
template <class T> std::vector<Ref<T>> named(Engine& engine, const std::string& stem, int n) {
    std::vector<Ref<T>> out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(engine.assets().get_or_create<T>(stem + std::to_string(i)));
    return out;
}

// One priced category of the full shop, as its buttons reach it.
struct Category {
    // Stem of the category's store keys. The chosen item's index is kept under the word itself,
    // and the bought flag under the index followed by the word: "tractorwheel" holds 2 while
    // "2tractorwheel" holds 1.
    const char* word;
    void (*preview)(Texturechange&, int);
    void (*buy)(Texturechange&);
    // The accessors take the shop as an argument because the table is built once, while each test
    // makes a shop of its own. Captureless lambdas convert to these plain function pointers.
    Text& (*label)(Texturechange&);
    GameObject& (*select_button)(Texturechange&);
    GameObject& (*buy_button)(Texturechange&);
};
const Category categories[] = {
    {"tractor1", [](Texturechange& s, int i) { s.tectot1Texture(i); },
     [](Texturechange& s) { s.buytexture(); },
     [](Texturechange& s) -> Text& { return *s.tractor1price; },
     [](Texturechange& s) -> GameObject& { return *s.Select; },
     [](Texturechange& s) -> GameObject& { return *s.buy; }},
    {"tractorwheel", [](Texturechange& s, int i) { s.tectotwheel(i); },
     [](Texturechange& s) { s.buytexturewheel(); },
     [](Texturechange& s) -> Text& { return *s.wheelprice; },
     [](Texturechange& s) -> GameObject& { return *s.Selectwheel; },
     [](Texturechange& s) -> GameObject& { return *s.buywheel; }},
    {"flag", [](Texturechange& s, int i) { s.Flagstexs(i); },
     [](Texturechange& s) { s.buyflagss(); },
     [](Texturechange& s) -> Text& { return *s.flagsprice; },
     [](Texturechange& s) -> GameObject& { return *s.Selectflags; },
     [](Texturechange& s) -> GameObject& { return *s.buyflags; }},
    {"stering", [](Texturechange& s, int i) { s.APPLYSTERING(i); },
     [](Texturechange& s) { s.buystrngs(); },
     [](Texturechange& s) -> Text& { return *s.strngprice; },
     [](Texturechange& s) -> GameObject& { return *s.Selectstrng; },
     [](Texturechange& s) -> GameObject& { return *s.buystrng; }},
};

// Builds the full shop by hand, with stand-alone labels, buttons and materials in place of a
// scene. The shop's object stays inactive while its fields are filled; open() then stores a
// balance, activates it and runs one frame. A test that needs choices or purchases from before the
// visit must put them in the store before calling open().
class ShopTest : public EngineTest {
protected:
    ShopTest() {
        // Must come before add_component, so that the shop does not start while its references are
        // still empty.
        root->set_active(false);
        shop = root->add_component<Texturechange>();
        shop->steringSprites = named<Sprite>(engine, "wheel-picture", 4);
        shop->steringimage = make_with<Image>("SteeringImage", root);
        shop->horn = make_with<AudioSource>("Horn", root);
        shop->hornclip = named<AudioClip>(engine, "horn", 3);
        shop->drvCam = make_with<OrbitCamera>("Camera", root);
        shop->totelbalance = make_with<Text>("Balance", root);
        shop->RewardBtn = make("Reward", root);
        shop->Select = make("Select", root);
        shop->buy = make("Buy", root);
        shop->Selectwheel = make("SelectWheel", root);
        shop->buywheel = make("BuyWheel", root);
        shop->Selectflags = make("SelectFlag", root);
        shop->buyflags = make("BuyFlag", root);
        shop->Selectstrng = make("SelectSteering", root);
        shop->buystrng = make("BuySteering", root);
        shop->lowbalnce = make("LowBalance", root);
        // Hidden from the outset, so a test that finds it active knows a refused purchase brought
        // it up.
        shop->lowbalnce->set_active(false);
        shop->tractor1price = make_with<Text>("PaintPrice", root);
        shop->wheelprice = make_with<Text>("WheelPrice", root);
        shop->flagsprice = make_with<Text>("FlagPrice", root);
        shop->strngprice = make_with<Text>("SteeringPrice", root);
        shop->skinpanl = make("Skin", root);
        shop->tractor1_Mat = body;
        shop->tractor1_Tex = named<Texture>(engine, "paint", 4);
        shop->tractor1_wheelMat = wheels;
        shop->tractor1_wheeltex = named<Texture>(engine, "rim", 4);
        shop->flagMat = flag;
        shop->flagtex = named<Texture>(engine, "flag", 4);
    }
    // The balance is written before the object is activated, so the shop's first frame already
    // works with it. Starting choices have to be stored earlier still.
    void open(int balance) {
        engine.store().set("totalBalance", balance);
        root->set_active(true);
        frames(1);
    }
    int balance() { return engine.store().get("totalBalance"); }

    // These members have initialisers of their own, which run before the constructor body. That is
    // why the body above can already use the materials and root although they are declared below
    // it.
    Material* body = engine.assets().get_or_create<Material>("tractor body");
    Material* wheels = engine.assets().get_or_create<Material>("tractor wheels");
    Material* flag = engine.assets().get_or_create<Material>("tractor flag");
    GameObject* root = make("Shop");
    Texturechange* shop = nullptr;
};

// Walks the four categories through the same steps on an empty balance. Item 0 can be selected
// without buying, while item 1 shows the price 200 and swaps the select button for the buy button.
TEST_F(ShopTest, FreshInstallItemZeroIsFreeAndItemOneCostsTwoHundredWithAWarning) {
    open(0);
    for (const Category& c : categories) {
        SCOPED_TRACE(c.word);
        c.preview(*shop, 0);
        EXPECT_EQ(c.label(*shop).text, "FREE");
        EXPECT_TRUE(c.select_button(*shop).active_self());
        EXPECT_FALSE(c.buy_button(*shop).active_self());
        // The skin panel goes with the select button: it is up for an item the player may use and
        // down for one still for sale.
        EXPECT_TRUE(shop->skinpanl->active_self());

        c.preview(*shop, 1);
        EXPECT_EQ(c.label(*shop).text, "200");
        EXPECT_FALSE(c.select_button(*shop).active_self());
        EXPECT_TRUE(c.buy_button(*shop).active_self());
        EXPECT_FALSE(shop->skinpanl->active_self());

        // With a balance of 0 the price of 200 cannot be met, so this call leads only to the
        // warning.
        c.buy(*shop);
        EXPECT_FALSE(shop->lowbalnce->active_self()); // shown from the next frame
        frames(1);
        EXPECT_TRUE(shop->lowbalnce->active_self());
        // The warning lasts two seconds. It is still up 1.9 seconds after the frame that showed
        // it, and a further 0.2 makes 2.1, by when it has gone. It has to be down again before the
        // next category, which uses the same object.
        seconds(1.9);
        EXPECT_TRUE(shop->lowbalnce->active_self());
        seconds(0.2);
        EXPECT_FALSE(shop->lowbalnce->active_self());
        EXPECT_EQ(balance(), 0);
        // The std::string is needed for the join, as two character pointers cannot be added. For
        // the first category the key is "1tractor1", and it must still read 0 after the refusal.
        EXPECT_EQ(engine.store().get(std::string("1") + c.word), 0);
    }
}

// Item 2 costs two steps of 200, so a balance of 400 is exactly enough and 400 - 400 leaves 0.
// This shop sells at equality, unlike the reduced one further down.
TEST_F(ShopTest, ExactBalanceBuysWheelItemTwo) {
    open(400);
    shop->tectotwheel(2);
    // Previewing writes the texture into the wheel material itself, before any money changes
    // hands.
    EXPECT_EQ(wheels->texture("_MainTex"), shop->tractor1_wheeltex[2].get());
    shop->buytexturewheel();
    EXPECT_EQ(balance(), 0);
    EXPECT_EQ(engine.store().get("2tractorwheel"), 1);
    EXPECT_EQ(shop->wheelprice->text, "PURCHASED");
    EXPECT_TRUE(shop->Selectwheel->active_self());
    EXPECT_FALSE(shop->buywheel->active_self());
    EXPECT_TRUE(shop->skinpanl->active_self());
    // The price label and buttons are checked straight after the purchase, but the balance label
    // is refreshed by the frame, so one has to pass before it is read.
    frames(1);
    EXPECT_EQ(shop->totelbalance->text, "0");
    EXPECT_FALSE(shop->lowbalnce->active_self());
    // Selecting records the index under the bare word, separately from the bought flag checked
    // above.
    shop->Selectwheell();
    EXPECT_EQ(engine.store().get("tractorwheel"), 2);
}

TEST_F(ShopTest, BalanceLabelFollowsTheStoreEveryFrame) {
    open(50);
    EXPECT_EQ(shop->totelbalance->text, "50");
    // The store is changed behind the shop's back, so the label can only be right if it is read
    // from the store again on the next frame.
    engine.store().set("totalBalance", 650); // a reward elsewhere
    frames(1);
    EXPECT_EQ(shop->totelbalance->text, "650");
}

TEST_F(ShopTest, SteeringAndHornReachTheLevelManagers) {
    open(1000);
    // Steering is followed through three states: item 2 for sale, item 2 bought and selected, then
    // item 1 tried on without being bought.
    shop->APPLYSTERING(2); // for sale: shown, not yet in use
    EXPECT_EQ(shop->steringimage->sprite.get(), shop->steringSprites[2].get());
    EXPECT_EQ(engine.store().get("stering"), 0);
    shop->buystrngs();
    EXPECT_EQ(engine.store().get("2stering"), 1);
    // Item 2 costs 2 x 200, so 1000 - 400 leaves 600.
    EXPECT_EQ(balance(), 600);
    shop->Selectstrngs();
    // Item 1 has not been bought, so showing it must leave the stored choice at 2.
    shop->APPLYSTERING(1);
    EXPECT_EQ(engine.store().get("stering"), 2);
    shop->APPLYSTERING(2); // bought: in use at once
    EXPECT_EQ(engine.store().get("stering"), 2);

    // Horns have no buying step here: applying one stores its index, puts the clip on the source
    // and plays it at once.
    shop->applyhorn(1);
    EXPECT_EQ(engine.store().get("horn"), 1);
    EXPECT_EQ(shop->horn->clip.get(), shop->hornclip[1].get());
    EXPECT_TRUE(shop->horn->is_playing());

    // What a level manager does at level start with the same keys.
    Image* wheel = make_with<Image>("LevelWheel");
    AudioSource* level_horn = make_with<AudioSource>("LevelHorn");
    // The level rules are given the engine, the list and the target, but no index. The choice can
    // only come from the store, and both sides must use lists in the same order for index 2 to
    // mean the same picture.
    level_rules::apply_steering_picture(engine, shop->steringSprites, wheel);
    level_rules::apply_horn(engine, shop->hornclip, level_horn);
    EXPECT_EQ(wheel->sprite.get(), shop->steringSprites[2].get());
    EXPECT_EQ(level_horn->clip.get(), shop->hornclip[1].get());
}

TEST_F(ShopTest, OpensOnTheSelectedLookAndLeavesWithIt) {
    // A past purchase takes two keys: the flag with the index in front, and the chosen index under
    // the bare word. Without the first, the label below would not read PURCHASED.
    engine.store().set("2tractor1", 1);
    engine.store().set("tractor1", 2);
    engine.store().set("3flag", 1);
    engine.store().set("flag", 3);
    // tractorno is static and outlives a shop, so it can hold an index that was only tried on.
    // Opening must replace this 3 with the stored 2.
    Texturechange::tractorno = 3; // an unbought preview from an earlier visit
    open(0);
    EXPECT_EQ(body->texture("_MainTex"), shop->tractor1_Tex[2].get());
    // Nothing is stored for the wheels, and an unset key reads as 0, so they get the first
    // texture.
    EXPECT_EQ(wheels->texture("_MainTex"), shop->tractor1_wheeltex[0].get());
    EXPECT_EQ(flag->texture("_MainTex"), shop->flagtex[3].get());
    EXPECT_EQ(Texturechange::tractorno.get(), 2);
    EXPECT_EQ(shop->tractor1price->text, "PURCHASED");
    EXPECT_EQ(shop->flagsprice->text, "PURCHASED");

    // Both previews change the materials but not the store, which still says paint 2 and flag 3.
    // That difference is what leaving the shop has to undo.
    shop->tectot1Texture(3); // tried on, not bought
    shop->Flagstexs(1);
    EXPECT_EQ(body->texture("_MainTex"), shop->tractor1_Tex[3].get());
    engine.destroy(root);
    // The removal gets a frame to take effect before the materials are checked.
    frames(1);
    // The shop went with its root, so its texture lists can no longer be read; the expected
    // textures are looked up by asset name instead.
    EXPECT_EQ(body->texture("_MainTex"), engine.assets().find<Texture>("paint2"));
    EXPECT_EQ(flag->texture("_MainTex"), engine.assets().find<Texture>("flag3"));
}

TEST_F(ShopTest, StartSwingsTheCameraAndOffersTheRewardOnBigDevices) {
    // The limit is strict: 2048 MB does not bring the reward button, 2049 does.
    Device::of(engine).set_memory_mb(2048);
    open(0);
    EXPECT_FALSE(shop->RewardBtn->active_self());
    Device::of(engine).set_memory_mb(2049);
    // Start is called by hand to repeat the memory check with the new value, since open() has
    // already started the shop once.
    shop->Start();
    EXPECT_TRUE(shop->RewardBtn->active_self());

    frames(4); // 0.083 s
    EXPECT_EQ(shop->drvCam->orbit_x, 0.0f);
    // One frame in open() and four since make 5/60 = 0.083 s; two more make 7/60 = 0.117 s. The
    // swing falls between them, at a tenth of a second.
    frames(2);
    EXPECT_EQ(shop->drvCam->orbit_x, -150.0f);
    EXPECT_EQ(shop->drvCam->orbit_y, -45.0f);
}

// The reduced shop sells paint only, at 100 a step, and only below the balance.
class TractorPaintShopTest : public EngineTest {
protected:
    TractorPaintShopTest() {
        // As in the full shop, the object is inactive until a test activates it, which leaves room
        // to set tractorno and the store first.
        root->set_active(false);
        shop = root->add_component<Texturechange1>();
        shop->Select = make("Select", root);
        shop->buy = make("Buy", root);
        shop->tractor1price = make_with<Text>("Price", root);
        shop->tractor1_Mat = engine.assets().get_or_create<Material>("tractor body");
        shop->tractor1_Tex = named<Texture>(engine, "paint", 4);
        shop->drvCam = make_with<OrbitCamera>("Camera", root);
        shop->totelbalance = make_with<Text>("Balance", root);
    }
    GameObject* root = make("Shop");
    Texturechange1* shop = nullptr;
};

TEST_F(TractorPaintShopTest, PaintThreeNeedsMoreThanItsPriceAndRefusesSilently) {
    struct Case {
        int balance;
        bool sold;
        int left;
        // Paint 3 costs 3 x 100. A balance of 300 is refused and stays whole, while 301 buys it
        // and leaves 1. The refused case has to run first, because a sale leaves "3tractor1" set
        // in the store.
        const char* label;
    } cases[] = {{300, false, 300, "300"}, {301, true, 1, "PURCHASED"}};
    root->set_active(true);
    frames(1);
    for (const Case& c : cases) {
        engine.store().set("totalBalance", c.balance);
        shop->tectot1Texture(3);
        shop->buytexture();
        frames(1);
        EXPECT_EQ(engine.store().get("totalBalance"), c.left) << c.balance;
        EXPECT_EQ(engine.store().get("3tractor1"), c.sold ? 1 : 0) << c.balance;
        EXPECT_EQ(shop->tractor1price->text, c.label) << c.balance;
        EXPECT_EQ(shop->buy->active_self(), !c.sold) << c.balance;
        EXPECT_EQ(shop->totelbalance->text, std::to_string(c.left));
    }
    // A refusal here gives no warning and writes no log line either.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(TractorPaintShopTest, OpensOnTheRowOfThePaintLastTriedOnSoAnUnboughtOneCannotBeSelected) {
    // Static, so it survives the earlier shop. With no purchase stored, paint 2 opens as for sale
    // at 2 x 100 = 200, with only the buy button up.
    Texturechange1::tractorno = 2; // tried on at an earlier visit, never bought
    root->set_active(true);
    frames(1);
    EXPECT_FALSE(shop->Select->active_self());
    EXPECT_TRUE(shop->buy->active_self());
    EXPECT_EQ(shop->tractor1price->text, "200");
}

TEST_F(TractorPaintShopTest, TheFirstMenuOfARunShowsTheChosenPaint) {
    // With 0 here the shop falls back on the stored choice and takes it over into tractorno, which
    // is why 2 is expected there afterwards.
    Texturechange1::tractorno = 0; // nothing tried on yet in this run
    engine.store().set("2tractor1", 1);
    engine.store().set("tractor1", 2);
    root->set_active(true);
    frames(1);
    EXPECT_EQ(shop->tractor1_Mat->texture(shop::main_texture), shop->tractor1_Tex[2].get());
    EXPECT_EQ(Texturechange1::tractorno, 2);
    EXPECT_TRUE(shop->Select->active_self());
}

TEST_F(TractorPaintShopTest, SwingsTheCameraItsOwnWay) {
    root->set_active(true);
    // Seven frames are 0.117 s, just past the tenth of a second after which the camera swings.
    frames(7);
    EXPECT_EQ(shop->drvCam->orbit_x, -154.0f);
    EXPECT_EQ(shop->drvCam->orbit_y, -15.0f);
}

TEST_F(EngineTest, TheChosenMarkStandsBehindTheStoredItemAndHidesWithoutOne) {
    GameObject* row = make("Row");
    std::vector<Ref<GameObject>> items;
    // Items are 124 wide and start 132 apart, with the pivot at the middle of the left edge. Item
    // 2 therefore begins at 164 + 2 x 132 = 428.
    for (int i = 0; i < 3; ++i) {
        GameObject* item = make("Item" + std::to_string(i), row);
        auto* place = item->add_component<RectTransform>();
        place->pivot = {0, 0.5f};
        place->anchored_position = {164.0f + 132.0f * static_cast<float>(i), 9};
        place->size_delta = {124, 44};
        items.emplace_back(item);
    }
    GameObject* mark = make("Chosen", row);
    auto* frame = mark->add_component<RectTransform>();
    auto* picture = mark->add_component<Image>();
    auto* chosen = mark->add_component<ChosenItemMark>();
    chosen->key = "flag";
    chosen->items = items;
    chosen->margin = 6;
    chosen->below = 20;

    engine.store().set("flag", 2);
    frames(1);
    // 6 round the item, 20 more at the bottom for its name.
    EXPECT_EQ(frame->size_delta, (Vec2{136, 76}));
    // The left edge moves out by the margin, 428 - 6 = 422. The extra 20 is added at the bottom
    // only, so the centre drops by half of it, from 9 to -1. The height is 44 + 12 + 20 = 76.
    EXPECT_EQ(frame->anchored_position, (Vec2{422, -1}));
    EXPECT_TRUE(picture->enabled());

    // With three items the last valid index is 2. For an index past the end the mark switches off
    // its picture instead of staying behind the old item.
    engine.store().set("flag", 7); // no such item
    frames(1);
    EXPECT_FALSE(picture->enabled());
}

} // namespace
} // namespace furrow::testing
