// The menu's story level list as a player moves it: a drag across the cards, the arrow keys
// and the mouse wheel go through the pages; a tap on a card still picks that level, and the
// list says where it is.
#include "platform/input/input.h"
#include "platform/ui/layout.h"
#include "platform/ui/scroll_snap.h"
#include "platform/ui/touch_controls.h"
#include "tests/support/engine_fixture.h"

namespace furrow::testing {
namespace {

class LevelListScroll : public EngineTest {
protected:
    LevelListScroll() : EngineTest(game_scene_dir()) {}
    void SetUp() override {
        ASSERT_TRUE(engine.load_scene_now("MySelection"));
        frames(2);
        engine.find("/Canvas/Panels/Home")->set_active(false);
        list_object = engine.find("/Canvas/Panels/StoryLevels");
        list_object->set_active(true);
        frames(2);
        list = list_object->get_component<ScrollSnap>();
        ASSERT_TRUE(list);
        seconds(2); // at rest on the page it opened on, the scroll to the saved level done
    }
    Vec2 centre(const std::string& path) {
        return UiSystem::of(engine).screen_rect(*engine.find(path))->center();
    }
    void settle() { seconds(1); }

    GameObject* list_object = nullptr;
    ScrollSnap* list = nullptr;
    TouchPointers pointers{engine};
};

TEST_F(LevelListScroll, ADragAcrossTheCardsMovesThePagesWithoutPickingALevel) {
    const int before = list->current_page();
    const Vec2 from = centre("/Canvas/Panels/StoryLevels/Content/Level3");
    pointers.down(0, from);
    for (int step = 1; step <= 10; ++step)
        pointers.move(0, {from.x - 60.0f * static_cast<float>(step), from.y});
    pointers.up(0);
    settle();
    EXPECT_GT(list->current_page(), before + 1) << "dragged left: later levels come in";
    EXPECT_TRUE(list_object->active_self()) << "no level was picked";
    EXPECT_FALSE(engine.find("/Canvas/Panels/StoryLoading")->active_self());
}

TEST_F(LevelListScroll, ATapOnACardStillPicksItsLevel) {
    const Vec2 at = centre("/Canvas/Panels/StoryLevels/Content/Level1");
    pointers.down(0, at);
    pointers.move(0, {at.x + 3, at.y}); // a finger is never quite still
    pointers.up(0);
    frames(1);
    EXPECT_TRUE(engine.find("/Canvas/Panels/StoryLoading")->active_self());
}

TEST_F(LevelListScroll, ArrowKeysAndTheWheelTurnAPageAtATime) {
    Input& input = Input::of(engine);
    const int start = list->current_page();
    input.set_axis(input_names::horizontal, 1);
    frames(10); // held: one page, not one a frame
    EXPECT_EQ(list->current_page(), start + 1);
    input.set_axis(input_names::horizontal, 0);
    frames(1);
    input.set_axis(input_names::horizontal, 1);
    frames(1);
    input.set_axis(input_names::horizontal, 0);
    EXPECT_EQ(list->current_page(), start + 2);
    input.set_axis(input_names::scroll_wheel, 1); // up: back a page
    frames(1);
    input.set_axis(input_names::scroll_wheel, 0);
    frames(1);
    EXPECT_EQ(list->current_page(), start + 1);
    const auto* where = engine.find("/Canvas/Panels/StoryLevels/Position");
    ASSERT_TRUE(where);
    EXPECT_EQ(where->get_component<Text>()->text,
              std::to_string(start + 2) + " / " + std::to_string(list->page_count()));
}

} // namespace
} // namespace furrow::testing
