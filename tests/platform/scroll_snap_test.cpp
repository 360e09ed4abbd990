// The scroll-snap list: pages, easing to rest, refusals and finger drags.
#include "platform/ui/scroll_snap.h"

#include "tests/support/engine_fixture.h"

namespace furrow::testing {
namespace {

// A list of five pages spaced 100 apart, so page n rests at offset -100 * n. No frame has run yet
// when a test body begins, which is why tests can still set start_page.
class ScrollSnapTest : public EngineTest {
protected:
    ScrollSnapTest() {
        GameObject* content = make("Content", list_object);
        rect = content->add_component<RectTransform>();
        for (int i = 0; i < 5; ++i)
            make("Page" + std::to_string(i), content);
        list = list_object->add_component<ScrollSnap>();
        list->content = rect;
        list->page_spacing = 100;
    }

    // Member initialisers run before the constructor body, which already needs this object as a
    // parent.
    GameObject* list_object = make("List");
    RectTransform* rect = nullptr;
    ScrollSnap* list = nullptr;
};

TEST_F(ScrollSnapTest, OpensOnStartPageAndEasesToRestOnTheNextOne) {
    list->start_page = 1;
    frames(1);
    EXPECT_EQ(list->offset(), -100.0f);
    EXPECT_TRUE(list->settled());

    ASSERT_TRUE(list->go_to_page(4));
    // The current page is the destination from the moment of the request, while the offset is
    // still on its way.
    EXPECT_EQ(list->current_page(), 4);
    frames(1);
    EXPECT_LT(list->offset(), -100.0f); // under way, not jumped
    EXPECT_GT(list->offset(), -400.0f);
    seconds(2);
    EXPECT_EQ(list->offset(), -400.0f);
    EXPECT_TRUE(list->settled());
}

TEST_F(ScrollSnapTest, PageSentBeforeStartWinsOverStartPage) {
    list->start_page = 1;
    list->go_to_page(3);
    frames(1);
    EXPECT_EQ(list->current_page(), 3);
}

TEST_F(ScrollSnapTest, PagesOutsideTheListAreRefusedAndLogged) {
    frames(1);
    list->go_to_page(2);
    // These are the nearest values outside the valid range 0 to 4.
    for (int page : {-1, 5}) {
        EXPECT_FALSE(list->go_to_page(page)) << page;
        EXPECT_EQ(list->current_page(), 2);
    }
    EXPECT_EQ(log.count(LogLevel::error, "ScrollSnap /List: no page 5 in a list of 5"), 1u);
    // next and previous stop at the ends without complaint
    list->go_to_page(4);
    list->next_page();
    EXPECT_EQ(list->current_page(), 4);
    // Drops the refusals logged above, which would otherwise fail the emptiness check below.
    log.clear();
    list->go_to_page(0);
    list->previous_page();
    EXPECT_EQ(list->current_page(), 0);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ScrollSnapTest, LettingGoSnapsToNearestPageWithinTheList) {
    frames(1);
    // With pages 100 apart, -140 is 1.4 pages and snaps to 1, while -160 is 1.6 and snaps to 2.
    // +300 and -1000 point past the ends and stop at pages 0 and 4.
    struct Case {
        float drag;
        int page;
    } cases[] = {{-140, 1}, {-160, 2}, {+300, 0}, {-1000, 4}};
    for (const Case& c : cases) {
        // Resting on page 0 means offset 0, so the offset after dragging equals the drag itself.
        list->go_to_page(0);
        seconds(1);
        list->drag(c.drag);
        frames(10); // a held list does not ease back
        EXPECT_EQ(list->offset(), c.drag);
        list->end_drag();
        seconds(1);
        EXPECT_EQ(list->current_page(), c.page) << c.drag;
        EXPECT_EQ(list->offset(), -100.0f * static_cast<float>(c.page)) << c.drag;
    }
}

TEST_F(ScrollSnapTest, ScrollsBehindAPausedGame) {
    frames(1);
    // Scaled time stands still from here on, so the list can arrive only if it eases on unscaled
    // time.
    engine.time().set_time_scale(0);
    list->go_to_page(2);
    seconds(2);
    EXPECT_EQ(list->offset(), -200.0f);
}

} // namespace
} // namespace furrow::testing
