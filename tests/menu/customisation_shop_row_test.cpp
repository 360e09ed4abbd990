// The shop's rows as the scenes build them from the table: one button per item with its
// picture, name and index, a window of them that scrolls, and the level scenes ready for
// every item the shop sells.
#include "menu/customisation_shop.h"
#include "menu/customisation_shop_items.h"
#include "menu/customisation_shop_row.h"
#include "menu/customisation_shop_tractor.h"

#include "level/cargo_level_manager.h"
#include "level/story_level_manager.h"
#include "level/tractor_level_manager.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"
#include "tests/support/engine_fixture.h"

#include <cctype>
#include <iterator>

namespace furrow::testing {
namespace {

class ShopRowsTest : public EngineTest {
protected:
    ShopRowsTest() : EngineTest(game_scene_dir()) {}

    void load(const char* scene) {
        ASSERT_TRUE(engine.load_scene_now(scene)) << engine.last_load_error();
        frames(1);
    }
    ShopItemRow& row(const std::string& path) {
        GameObject* o = engine.find(path);
        if (!o || !o->get_component<ShopItemRow>()) throw std::runtime_error("no row " + path);
        return *o->get_component<ShopItemRow>();
    }
    static std::string label_of(const GameObject& item) {
        const GameObject* label = item.find_child("Label");
        return label && label->get_component<Text>() ? label->get_component<Text>()->text : "";
    }
    static std::vector<bool> shown(const ShopItemRow& r) {
        std::vector<bool> out;
        for (const auto& item : r.items())
            out.push_back(item->active_self());
        return out;
    }
};

// Each row of the shop and the menu's quick paint holds one button per item of its table
// row, named by index, showing the item's picture and name and passing its index.
TEST_F(ShopRowsTest, EveryRowHoldsEveryItemOfItsTableRow) {
    struct Case {
        const char* scene;
        const char* path;
        const char* stem;
        bool capitals;
    } cases[] = {
        {"Shop", "/Canvas/PaintRow", "Item", false},
        {"Shop", "/Canvas/WheelRow", "Item", false},
        {"Shop", "/Canvas/FlagRow", "Item", false},
        {"Shop", "/Canvas/SteeringRow", "Item", false},
        {"Shop", "/Canvas/HornRow", "Horn", false},
        {"MySelection", "/Canvas/Panels/Home/QuickPaint", "Paint", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        load(c.scene);
        ShopItemRow& r = row(c.path);
        const shop::Row* table = shop::row_named(r.row);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(r.items().size(), table->items.size());
        for (int n = 0; n < table->count(); ++n) {
            GameObject& item = *r.items()[static_cast<std::size_t>(n)];
            EXPECT_EQ(item.path(), std::string(c.path) + "/" + c.stem + std::to_string(n));
            std::string name(table->items[static_cast<std::size_t>(n)].name);
            if (c.capitals)
                for (char& ch : name)
                    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            EXPECT_EQ(label_of(item), name);
            if (!table->picture.empty()) {
                const Image* image = item.get_component<Image>();
                ASSERT_TRUE(image && image->sprite);
                EXPECT_EQ(image->sprite->name(), table->picture_of(n));
            }
            const Button* button = item.get_component<Button>();
            ASSERT_TRUE(button);
            ASSERT_EQ(button->on_click.bindings.size(), 1u);
            const double* argument = button->on_click.bindings[0].argument.as<double>();
            ASSERT_TRUE(argument);
            EXPECT_EQ(*argument, n);
        }
    }
    for (const auto& line : log.lines())
        EXPECT_NE(line.level, LogLevel::error) << line.message;
}

// Pressing an item previews that item: the buttons reach the shop with their own index, and
// the shop's lists, filled from the table, have an entry for it.
TEST_F(ShopRowsTest, PressingAnItemPreviewsIt) {
    load("Shop");
    auto* shop = engine.find_components<Texturechange>().front();
    ASSERT_EQ(shop->tractor1_Tex.size(), std::size(shop::paints));
    ASSERT_EQ(shop->steringSprites.size(), std::size(shop::steering_wheels));
    ASSERT_EQ(shop->hornclip.size(), std::size(shop::horns));
    Material* body = shop->tractor1_Mat.get();
    for (int n = static_cast<int>(std::size(shop::paints)) - 1; n >= 0; --n) {
        row("/Canvas/PaintRow").show_item(n);
        row("/Canvas/PaintRow")
            .items()[static_cast<std::size_t>(n)]
            ->get_component<Button>()
            ->press();
        EXPECT_EQ(Texturechange::tractorno, n);
        EXPECT_EQ(body->texture(shop::main_texture),
                  shop->tractor1_Tex[static_cast<std::size_t>(n)].get());
        const std::string price = n == 0 ? "FREE" : std::to_string(n * 200);
        EXPECT_EQ(shop->tractor1price->text, price);
    }
    row("/Canvas/HornRow").items()[2]->get_component<Button>()->press();
    EXPECT_EQ(engine.store().get("horn"), 2);
}

// A row with more items than it shows at once: the arrows move the view by one within the
// row, each item in view stands in its slot, and the chosen mark hides while its item is out
// of view.
TEST_F(ShopRowsTest, ARowLongerThanItsSlotsScrolls) {
    engine.store().set("tractor1", 0);
    load("Shop");
    ShopItemRow& r = row("/Canvas/PaintRow");
    const int count = static_cast<int>(r.items().size());
    ASSERT_GE(count, 3);
    const Vec2 origin = r.items()[0]->get_component<RectTransform>()->anchored_position;
    r.slots = 2;
    r.Scroll(-count);
    const Image* mark = engine.find("/Canvas/PaintRow/Chosen")->get_component<Image>();
    for (int first = 0; first <= count - 2; ++first) {
        SCOPED_TRACE(first);
        EXPECT_EQ(r.first_shown(), first);
        for (int n = 0; n < count; ++n) {
            const GameObject& item = *r.items()[static_cast<std::size_t>(n)];
            const bool in_view = n == first || n == first + 1;
            EXPECT_EQ(item.active_self(), in_view) << n;
            if (in_view) {
                EXPECT_EQ(item.get_component<RectTransform>()->anchored_position,
                          origin + r.step * static_cast<float>(n - first));
            }
        }
        EXPECT_EQ(r.back->active_self(), first > 0);
        EXPECT_EQ(r.on->active_self(), first < count - 2);
        frames(1);
        EXPECT_EQ(mark->enabled(), first == 0) << "paint 1 is chosen";
        r.on->get_component<Button>()->press(); // hidden at the end: the press does nothing
    }
    // No further than the end, nor before the start.
    r.Scroll(count);
    EXPECT_EQ(r.first_shown(), count - 2);
    r.back->get_component<Button>()->press();
    EXPECT_EQ(r.first_shown(), count - 3);
    r.Scroll(-count);
    EXPECT_EQ(r.first_shown(), 0);
    // Sent to an item, the row brings it into view.
    r.show_item(count - 1);
    EXPECT_EQ(r.first_shown(), count - 2);
    r.show_item(0);
    EXPECT_EQ(r.first_shown(), 0);
}

// A row opens with the first of its items in view, as many as it has slots for, and shows
// its arrows only when it holds more.
TEST_F(ShopRowsTest, ARowOpensOnItsFirstItemsWithArrowsOnlyWhenItHoldsMore) {
    load("Shop");
    for (const char* path : {"/Canvas/PaintRow", "/Canvas/WheelRow", "/Canvas/FlagRow",
                             "/Canvas/SteeringRow", "/Canvas/HornRow"}) {
        SCOPED_TRACE(path);
        ShopItemRow& r = row(path);
        const int count = static_cast<int>(r.items().size());
        std::vector<bool> expected;
        for (int n = 0; n < count; ++n)
            expected.push_back(n < r.slots);
        EXPECT_EQ(shown(r), expected);
        EXPECT_FALSE(r.back->active_self());
        EXPECT_EQ(r.on->active_self(), count > r.slots);
    }
}

// The level managers show the steering picture and sound the horn the shop stored: each
// level scene holds one for every item the shop sells.
TEST_F(ShopRowsTest, EveryLevelSceneHasEveryShopSteeringWheelAndHorn) {
    auto check = [&](const char* scene, auto* manager) {
        SCOPED_TRACE(scene);
        ASSERT_NE(manager, nullptr);
        EXPECT_GE(manager->core.steringSprites.size(), std::size(shop::steering_wheels));
        EXPECT_GE(manager->core.hornclip.size(), std::size(shop::horns));
    };
    load("StoryMode");
    check("StoryMode", engine.find_components<GameManagertracOld>().front());
    load("TractorMode");
    check("TractorMode", engine.find_components<GameManagerTractorMode>().front());
    load("CargoMode");
    check("CargoMode", engine.find_components<GameManagecARGO>().front());
}

} // namespace
} // namespace furrow::testing
