// The level lists: buttons coloured from the saved progress, and the scroll to the current level.
#include "menu/level_selection.h"
#include "menu/snap_to_element.h"

#include "platform/store/store.h"
#include "platform/ui/scroll_snap.h"
#include "platform/ui/ui.h"
#include "tests/support/engine_fixture.h"

namespace furrow::testing {
namespace {

// Checks that a level list takes its pictures, press states and numbers from the stored progress,
// and that the same list scrolls to the current level. The fixture builds the list hidden; a test
// writes the progress, shows the list, and reads the colours at once but the page only after
// running frames. Progress n means that buttons 0 to n-1 are played and button n is the active
// one.
class LevelListTest : public EngineTest {
protected:
    // Five level buttons, locked as the scene places them, on a hidden list.
    LevelListTest() {
        // Hidden before the two menu components go on, so that they first see the stored progress
        // when show_list activates the object, with their fields already filled.
        list_object->set_active(false);
        GameObject* content = make("Content", list_object);
        content->add_component<RectTransform>();
        for (int i = 0; i < 5; ++i) {
            GameObject* button = make("Level" + std::to_string(i), content);
            button->add_component<Image>();
            // Starts unpressable, so a button found open later was opened by the list itself.
            button->add_component<Button>()->interactable = false;
            make_with<Text>("Number", button);
        }
        levels = list_object->add_component<levelSelection>();
        levels->lockImg = lock;
        levels->playedImg = played;
        levels->activeImg = active;
        levels->levelsContent = content;
        levels->levelsPref = "LevelNo";
        snap = list_object->add_component<ScrollSnap>();
        // The scroll works on the same content as the colouring, so page n is the page of button
        // n.
        snap->content = content->get_component<RectTransform>();
        scroll = list_object->add_component<snapToElem>();
        scroll->content = content;
        scroll->prefName = "LevelNo";
        scroll->goTo = 1;
    }

    GameObject& button(int i) { return *levels->levelsContent->child(static_cast<std::size_t>(i)); }
    Sprite* sprite(int i) { return button(i).get_component<Image>()->sprite.get(); }
    bool open(int i) { return button(i).get_component<Button>()->interactable; }
    std::string number(int i) { return button(i).child(0)->get_component<Text>()->text; }
    // The order matters: the progress must be stored before the list is activated, since
    // activation is what makes it read the value.
    void show_list(int progress) {
        engine.store().set("LevelNo", progress);
        list_object->set_active(true);
    }

    // These initialisers run before the constructor body, which already uses the sprites and
    // list_object.
    Sprite* lock = engine.assets().get_or_create<Sprite>("lock");
    Sprite* played = engine.assets().get_or_create<Sprite>("played");
    Sprite* active = engine.assets().get_or_create<Sprite>("active");
    GameObject* list_object = make("List");
    levelSelection* levels = nullptr;
    ScrollSnap* snap = nullptr;
    snapToElem* scroll = nullptr;
};

TEST_F(LevelListTest, FreshInstallOpensOnlyTheFirstLevel) {
    show_list(0);
    EXPECT_EQ(sprite(0), active);
    EXPECT_TRUE(open(0));
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(sprite(i), lock) << i;
        EXPECT_FALSE(open(i)) << i;
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(number(i), std::to_string(i + 1));
    EXPECT_TRUE(log.lines().empty());
}

// With progress 2, buttons 0 and 1 are played, button 2 is active and 3 and 4 stay locked; played
// levels remain pressable.
TEST_F(LevelListTest, TwoLevelsPlayedOfFiveAndTheScrollToTheThird) {
    show_list(2);
    const Sprite* expected[] = {played, played, active, lock, lock};
    const bool pressable[] = {true, true, true, false, false};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sprite(i), expected[i]) << i;
        EXPECT_EQ(open(i), pressable[i]) << i;
    }

    // At 60 frames a second the totals are 5, 7, 65 and 67 frames, or 0.083, 0.117, 1.083 and
    // 1.117 s, one check on each side of both waits.
    frames(5); // 0.083 s
    EXPECT_EQ(snap->current_page(), 0);
    frames(2); // past 0.1 s: the first page to show
    EXPECT_EQ(snap->current_page(), 1);
    frames(58); // 1.083 s
    EXPECT_EQ(snap->current_page(), 1);
    frames(2); // a second after: the current level
    EXPECT_EQ(snap->current_page(), 2);
}

// Progress 5 points one past the last index, 4, so there is no active button and no page to scroll
// to.
TEST_F(LevelListTest, EveryLevelPlayedLeavesNoneActiveLogsOnceAndStaysOnTheFirstPageShown) {
    show_list(5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sprite(i), played) << i;
        EXPECT_TRUE(open(i)) << i;
        EXPECT_EQ(number(i), std::to_string(i + 1));
    }
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::error);
    EXPECT_EQ(log.lines()[0].message, "no level button at index 5 of 5");
    seconds(3);
    EXPECT_EQ(snap->current_page(), 1);
}

TEST_F(LevelListTest, ABrokenButtonStopsTheColouringThere) {
    engine.destroy(button(2).child(0)); // its number label
    frames(1);
    show_list(4);
    EXPECT_EQ(sprite(0), played);
    EXPECT_EQ(number(1), "2");
    EXPECT_EQ(sprite(2), played); // done before the label was missed
    // Button 3 would be played at progress 4; its sprite is still unset because the loop ended at
    // button 2.
    EXPECT_EQ(sprite(3), nullptr);
    EXPECT_FALSE(open(4));
    EXPECT_EQ(log.count(LogLevel::error, "level button /List/Content/Level2 has no label"), 1u);
}

// Hiding and showing again must repeat both the colouring and the scroll: button 2 goes from
// locked to played.
TEST_F(LevelListTest, ShowingTheListAgainFollowsNewProgress) {
    show_list(0);
    list_object->set_active(false);
    show_list(3);
    EXPECT_EQ(sprite(2), played);
    EXPECT_EQ(sprite(3), active);
    seconds(2);
    EXPECT_EQ(snap->current_page(), 3);
}

TEST_F(LevelListTest, LevelButtonsRecordThePickedLevelForTheWholeRun) {
    show_list(0);
    Button* pick = make_with<Button>("Pick");
    // The binding finds the method by component and method name and passes 3 as its argument, as a
    // scene's button would.
    pick->on_click.bindings.push_back({list_object, "levelSelection", "setLevelNo", 3});
    ASSERT_TRUE(pick->press());
    EXPECT_EQ(levelSelection::levelNo.get(), 3);
}

} // namespace
} // namespace furrow::testing
