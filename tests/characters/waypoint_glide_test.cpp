// The waypoint walker: start, glide, wrap, stop at waypoint 1, and a route too short.
#include "characters/waypoint_glide.h"
#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

#include <vector>

namespace furrow::testing {
namespace {

class WaypointTest : public EngineTest {
protected:
    point1* walker(std::vector<Vec3> points, int index = 0) {
        point1* w = make_with<point1>("Walker");
        for (Vec3 p : points) {
            GameObject* o = make("Waypoint");
            o->set_position(p);
            w->waypoints.emplace_back(o);
        }
        w->waypointIndex = index;
        return w;
    }
    static Vec3 at(const point1* w) { return w->game_object().position(); }
};

// World positions come back through the transform, a rounding away from the value set.
MATCHER_P(Near, expected, "") {
    return (arg - expected).sqr_length() < 1e-10f;
}

TEST_F(WaypointTest, CoincidingFirstWaypointsSwitchItOffInItsFirstFrame) {
    point1* w = walker({{2, 3, 0}, {2, 3, 0}, {9, 9, 0}});
    frames(1);
    EXPECT_FALSE(w->enabled());
    EXPECT_THAT(at(w), Near(Vec3(2, 3, 0)));
    frames(30);
    EXPECT_THAT(at(w), Near(Vec3(2, 3, 0)));
}

TEST_F(WaypointTest, GlidesAtItsSpeedInThePlaneAndStopsOnWaypointOne) {
    point1* w = walker({{0, 0, 0}, {3, 4, 0}, {9, 9, 0}});
    w->moveSpeed = 5; // the 5 units take one second
    frames(1);        // start: placed on waypoint 0
    frames(30);
    EXPECT_NEAR(at(w).x, 1.5f, 1e-3f);
    EXPECT_NEAR(at(w).y, 2.0f, 1e-3f);
    EXPECT_TRUE(w->enabled());
    frames(31); // one frame more for the rounding of the steps
    EXPECT_THAT(at(w), Near(Vec3(3, 4, 0)));
    EXPECT_FALSE(w->enabled());
    EXPECT_EQ(w->waypointIndex, 2);
}

TEST_F(WaypointTest, WrapsPastTheLastWaypointAndStopsWhenItNextReachesOne) {
    // Starting on the last waypoint: it arrives at once, wraps to 0, goes there, then to 1.
    point1* w = walker({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 2);
    w->game_object().set_position({5, 5, 7});
    frames(1);
    EXPECT_EQ(w->waypointIndex, 0);
    EXPECT_EQ(at(w).z, 0.0f) << "z is always set to 0";
    bool visited_first = false;
    for (int i = 0; i < 200 && w->enabled(); ++i) {
        frames(1);
        visited_first = visited_first || at(w).sqr_length() < 1e-10f;
    }
    EXPECT_TRUE(visited_first);
    EXPECT_FALSE(w->enabled());
    EXPECT_THAT(at(w), Near(Vec3(1, 0, 0)));
    EXPECT_EQ(w->waypointIndex, 2);

    // Switched back on, it resumes from its index and goes round to waypoint 1 again.
    w->set_enabled(true);
    for (int i = 0; i < 400 && w->enabled(); ++i)
        frames(1);
    EXPECT_FALSE(w->enabled());
    EXPECT_THAT(at(w), Near(Vec3(1, 0, 0)));
}

TEST_F(WaypointTest, WaypointOffThePlaneIsNeverReached) {
    point1* w = walker({{0, 0, 0}, {1, 0, 2}});
    frames(120);
    EXPECT_TRUE(w->enabled());
    EXPECT_THAT(at(w), Near(Vec3(1, 0, 0)));
}

TEST_F(WaypointTest, RouteWithoutASecondWaypointStopsWithAnError) {
    point1* w = walker({{1, 1, 0}});
    frames(2);
    EXPECT_FALSE(w->enabled());
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines()[0].level, LogLevel::error);
}

} // namespace
} // namespace furrow::testing
