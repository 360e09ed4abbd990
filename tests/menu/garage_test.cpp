// The garage: owned and priced vehicles, buying, the row's ends, the arrow lock and the view.
#include "menu/garage.h"

#include "level/story_level_manager.h"
#include "platform/store/store.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/scratch_dir.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

namespace furrow::testing {
namespace {

// Sets up a garage of five vehicles whose object stays inactive until open() stores a balance and
// activates it. Tests move along the row with Right and Left, directly or through the bound arrow
// buttons, and then compare labels, buttons and panels with the store, which holds the balance and
// ownership. The current position is the static _index, which outlives a garage. Each real step
// locks the arrows for 2.5 seconds, so step() waits that long before the next one.
class GarageTest : public EngineTest {
protected:
    GarageTest() {
        GameObject* root = make("Garage");
        root->set_active(false);
        g = root->add_component<VehicleSelectionN>();
        // Panel 0 is the refusal and panel 1 the sale; both start hidden.
        for (int i = 0; i < 2; ++i)
            g->Panel.emplace_back(hidden("Panel" + std::to_string(i), root));
        for (int i = 0; i < 5; ++i) {
            g->Vehicle.emplace_back(make("Vehicle" + std::to_string(i), root));
            g->Spec.emplace_back(hidden("Spec" + std::to_string(i), root));
        }
        // Indexed like Vehicle and Spec, so the three lists must stay the same length and in the
        // same order.
        g->VehiclePrice = {0, 1000, 2000, 3000, 4000};
        g->buyButton = hidden("Buy", root);
        g->selectButton = hidden("Select", root);
        right = make_with<Button>("Right", root);
        left = make_with<Button>("Left", root);
        // The arrows are bound by component and method name, so press() takes the same route as a
        // click and is subject to the lock. Calling g->Right() directly goes round the button.
        right->on_click.bindings.push_back({root, "VehicleSelectionN", "Right", {}});
        left->on_click.bindings.push_back({root, "VehicleSelectionN", "Left", {}});
        g->rightButton = &right->game_object();
        g->leftButton = &left->game_object();
        g->totalCoins = make_with<Text>("Coins", root);
        g->price = make_with<Text>("Price", root);
        g->garage = root->add_component<Animator>();
        g->garage->parameters = {"from1to2", "from2to3", "from3to4", "from4to5"};
        garage_root = root;
    }
    GameObject* hidden(std::string name, GameObject* parent) {
        GameObject* o = make(std::move(name), parent);
        o->set_active(false);
        return o;
    }
    void open(int balance) {
        engine.store().set("totalBalance", balance);
        garage_root->set_active(true);
        frames(1);
    }
    int index() const { return VehicleSelectionN::_index.get(); }
    bool shown(const Ref<GameObject>& o) const { return o->active_self(); }
    // Gives the index of the one visible spec, -1 if none is up and -2 if several are. Comparing
    // it with i thus proves both that spec i is shown and that the others are hidden.
    int shown_spec() const {
        int found = -1;
        for (int i = 0; i < 5; ++i)
            if (g->Spec[static_cast<std::size_t>(i)]->active_self()) found = found == -1 ? i : -2;
        return found;
    }
    // Steps through the arrows' lock.
    void step(void (VehicleSelectionN::*move)()) {
        (g->*move)();
        // Waits out the arrow lock, so that one step cannot hold up the next.
        seconds(2.5);
    }

    GameObject* garage_root = nullptr;
    VehicleSelectionN* g = nullptr;
    Button* right = nullptr;
    Button* left = nullptr;
};

TEST_F(GarageTest, FreshInstallOwnsTheFirstVehicleAndPricesTheRest) {
    // Opening must go back to vehicle 0 whatever the static index held.
    VehicleSelectionN::_index = 3; // left over from an earlier visit
    open(2500);
    EXPECT_EQ(engine.store().get("Vehicle0"), 1);
    EXPECT_EQ(index(), 0);
    EXPECT_EQ(g->price->text, "0");
    EXPECT_TRUE(shown(g->selectButton));
    EXPECT_FALSE(shown(g->buyButton));
    EXPECT_EQ(g->totalCoins->text, "2500");
    EXPECT_EQ(shown_spec(), 0);
    for (int i = 1; i < 5; ++i) {
        step(&VehicleSelectionN::Right);
        EXPECT_EQ(g->price->text, std::to_string(i * 1000));
        EXPECT_TRUE(shown(g->buyButton)) << i;
        EXPECT_FALSE(shown(g->selectButton)) << i;
        EXPECT_EQ(shown_spec(), i);
    }
}

TEST_F(GarageTest, BuyingNeedsAtLeastThePriceInTheBalance) {
    struct Case {
        int balance;
        bool sold;
        // Vehicle 1 costs 1000. Exactly 1000 buys it and leaves 0, 999 is refused and kept, and
        // 1500 leaves 500.
        int left;
    } cases[] = {{1000, true, 0}, {999, false, 999}, {1500, true, 500}};
    open(0);
    for (const Case& c : cases) {
        // An earlier case may have sold the vehicle, so ownership is taken back before each one.
        engine.store().set("Vehicle1", 0);
        engine.store().set("totalBalance", c.balance);
        // Setting the index and calling SetVehicle shows vehicle 1 without the arrows, so no lock
        // has to be waited out.
        VehicleSelectionN::_index = 1;
        g->SetVehicle();
        g->Buy();
        EXPECT_EQ(engine.store().get("totalBalance"), c.left) << c.balance;
        EXPECT_EQ(engine.store().get("Vehicle1"), c.sold ? 1 : 0) << c.balance;
        EXPECT_EQ(shown(g->Panel[1]), c.sold) << c.balance;
        EXPECT_EQ(shown(g->Panel[0]), !c.sold) << c.balance;
        EXPECT_EQ(g->price->text, c.sold ? "0" : "1000");
        EXPECT_EQ(g->totalCoins->text, std::to_string(c.left));
        EXPECT_EQ(shown(g->selectButton), c.sold);
        // Ok closes whichever panel is up; the next case relies on both being hidden.
        g->Ok();
        EXPECT_FALSE(shown(g->Panel[0]));
        EXPECT_FALSE(shown(g->Panel[1]));
    }
}

TEST_F(GarageTest, BuyingAnOwnedVehicleChangesNothing) {
    engine.store().set("Vehicle2", 1);
    // 5000 would cover the price of 2000, so an unchanged balance shows that ownership stopped the
    // purchase, not lack of money. Neither panel appears.
    open(5000);
    step(&VehicleSelectionN::Right);
    step(&VehicleSelectionN::Right);
    g->Buy();
    EXPECT_EQ(engine.store().get("totalBalance"), 5000);
    EXPECT_FALSE(shown(g->Panel[0]));
    EXPECT_FALSE(shown(g->Panel[1]));
    EXPECT_EQ(g->price->text, "0");
}

TEST_F(GarageTest, ArrowsLockForTwoAndAHalfSecondsAfterAStep) {
    open(0);
    ASSERT_TRUE(right->press());
    EXPECT_EQ(index(), 1);
    EXPECT_FALSE(right->interactable);
    EXPECT_FALSE(left->interactable);
    EXPECT_FALSE(right->press()); // a locked arrow cannot move the row twice
    // At 60 frames a second 149 frames are 2.48 s, and the 150th completes 2.5 s.
    frames(149);
    EXPECT_FALSE(right->interactable);
    frames(1);
    EXPECT_TRUE(right->interactable);
    EXPECT_TRUE(left->interactable);
    EXPECT_EQ(index(), 1);
}

TEST_F(GarageTest, TheEndsOfTheRowDoNotMoveOrLock) {
    open(0);
    g->Left();
    EXPECT_EQ(index(), 0);
    EXPECT_TRUE(left->interactable);
    // No move means no lock, so no delayed ButtonTrue call may be pending either.
    EXPECT_FALSE(g->is_invoking("ButtonTrue"));
    for (int i = 0; i < 4; ++i)
        step(&VehicleSelectionN::Right);
    g->Right();
    EXPECT_EQ(index(), 4);
    EXPECT_TRUE(right->interactable);
    EXPECT_FALSE(g->is_invoking("ButtonTrue"));
}

TEST_F(GarageTest, ViewParametersFollowTheIndexAfterAnySteps) {
    open(0);
    const std::array<const char*, 4> names{"from1to2", "from2to3", "from3to4", "from4to5"};
    auto expect_view = [&] {
        // Parameter k is true while the index is greater than k. At index 2 the first two are true
        // and the last two false.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(g->garage->get_bool(names[static_cast<std::size_t>(k)]), index() > k)
                << names[static_cast<std::size_t>(k)] << " at index " << index();
    };
    using Move = void (VehicleSelectionN::*)();
    const Move R = &VehicleSelectionN::Right, L = &VehicleSelectionN::Left;
    // The index runs 1, 2, 3, 4, 4, 3, 2, 3, 2, 1, 0, 0, 0, 1, so the walk turns back midway and
    // also pushes against both ends.
    const Move moves[] = {R, R, R, R, R, L, L, R, L, L, L, L, L, R};
    for (Move m : moves) {
        step(m);
        expect_view();
    }
    EXPECT_TRUE(log.lines().empty());
}

// A menu scene of its own, so the ways out can be followed to where they land.
struct MenuScene {
    // dir is initialised before this body runs, so the folder exists, and the temporary stream
    // closes the file at the end of the statement.
    MenuScene() { std::ofstream(dir / "MySelection.json") << R"({"objects": [{"name": "Menu"}]})"; }
    ScratchDir dir;
};

// Bases are built in the order listed. MenuScene has to come first, so that the scene file is on
// disk before EngineTest receives its folder.
class GarageExitTest : private MenuScene, public EngineTest {
protected:
    GarageExitTest() : EngineTest(MenuScene::dir.path()) {}
};

TEST_F(GarageExitTest, BackOpensTheMenuAndSelectOpensItsLevelList) {
    struct Case {
        void (VehicleSelectionN::*exit)();
        bool level_list;
    } cases[] = {{&VehicleSelectionN::Back, false}, {&VehicleSelectionN::SelectVehicle, true}};
    for (const Case& c : cases) {
        // Cleared for each case, so a true value afterwards can only come from the exit taken. The
        // main menu reads this flag to open the story level list.
        GameManagertracOld::isLevelOn = false;
        VehicleSelectionN* garage = make_with<VehicleSelectionN>("Garage");
        (garage->*c.exit)();
        frames(1);
        EXPECT_EQ(engine.active_scene().name(), "MySelection");
        EXPECT_EQ(GameManagertracOld::isLevelOn.get(), c.level_list);
    }
}

} // namespace
} // namespace furrow::testing
