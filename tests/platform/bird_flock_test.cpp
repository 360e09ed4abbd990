// The bird flock: landing on spots of their own, scattering, and what is short or gone.
#include "platform/animation/bird_flock.h"

#include "tests/support/engine_fixture.h"

#include <set>

namespace furrow::testing {
namespace {

using State = BirdFlock::BirdState;

// Each test fills a flock with birds and spots, tells it to land or scatter, lets game time pass,
// then reads back the states and claimed spots. build writes straight into the flock's two lists,
// so it has to run before land_all. A bird goes from flying to landing as soon as it is called
// down, and to landed once it has arrived. Indices into the bird list identify the birds
// throughout.
class BirdFlockTest : public EngineTest {
protected:
    void build(int bird_count, int spot_count) {
        for (int i = 0; i < bird_count; ++i)
            flock->birds.emplace_back(make("Bird" + std::to_string(i)));
        for (int i = 0; i < spot_count; ++i) {
            GameObject* spot = make("Spot" + std::to_string(i));
            // Spots lie two units apart along x, so Spot2 is at (4, 0, 5). No two share a
            // position, and a bird on the wrong spot would fail the position check.
            spot->set_position({static_cast<float>(i) * 2, 0, 5});
            spot->set_euler_angles({0, 90, 0});
            flock->landing_spots.emplace_back(spot);
        }
    }
    void expect_all(State state) {
        for (std::size_t i = 0; i < flock->birds.size(); ++i)
            EXPECT_EQ(flock->state(i), state) << "bird " << i;
    }

    BirdFlock* flock = make_with<BirdFlock>("Flock");
};

TEST_F(BirdFlockTest, LandedBirdsSitEachOnTheirOwnSpotUntilScared) {
    build(3, 3);
    flock->land_all();
    expect_all(State::landing);
    seconds(10);
    expect_all(State::landed);
    std::set<GameObject*> spots;
    for (std::size_t i = 0; i < 3; ++i) {
        GameObject* spot = flock->spot_of(i);
        ASSERT_NE(spot, nullptr);
        spots.insert(spot);
        EXPECT_EQ(flock->birds[i]->position(), spot->position());
    }
    // The set drops duplicates, so a size of 3 proves that no two birds claimed the same spot.
    EXPECT_EQ(spots.size(), 3u);

    flock->scare_all();
    expect_all(State::flying);
    EXPECT_EQ(flock->spot_of(0), nullptr);
    seconds(1);
    EXPECT_GT(flock->birds[0]->position().y, 0.0f); // up and away
    EXPECT_EQ(flock->landed_count(), 0);
}

TEST_F(BirdFlockTest, BirdsBeyondTheSpotsStayInTheAir) {
    build(4, 2);
    flock->land_all();
    seconds(10);
    EXPECT_EQ(flock->landed_count(), 2);
    EXPECT_EQ(flock->state(2), State::flying);
    EXPECT_EQ(flock->state(3), State::flying);
    // Landing again changes nothing for the birds already down.
    GameObject* first = flock->spot_of(0);
    flock->land_all();
    EXPECT_EQ(flock->spot_of(0), first);
    EXPECT_EQ(flock->state(0), State::landed);
}

TEST_F(BirdFlockTest, BirdsHoldStillWhileTheGameIsPaused) {
    build(1, 1);
    flock->land_all();
    // One frame gets the landing under way, so the position kept below belongs to a bird still on
    // its course.
    frames(1);
    const Vec3 before = flock->birds[0]->position();
    engine.time().set_time_scale(0);
    seconds(5);
    EXPECT_EQ(flock->birds[0]->position(), before);
    EXPECT_EQ(flock->state(0), State::landing);
}

TEST_F(BirdFlockTest, RemovedBirdsAndSpotsAreSkipped) {
    build(2, 2);
    engine.destroy(flock->birds[0].get());
    engine.destroy(flock->landing_spots[0].get());
    // Destroyed objects go at the end of a frame, so one must pass before the birds are called
    // down. The list entries stay, which keeps index 1 on the second bird.
    frames(1);
    flock->land_all();
    seconds(10);
    EXPECT_EQ(flock->state(0), State::flying); // gone: never claimed a spot
    EXPECT_EQ(flock->state(1), State::landed);
    EXPECT_EQ(flock->spot_of(1)->name(), "Spot1");

    // A perch that goes away while a bird sits on it sends the bird back up.
    engine.destroy(flock->landing_spots[1].get());
    // The first frame removes the perch, and the second gives the flock a chance to find it gone.
    frames(2);
    EXPECT_EQ(flock->state(1), State::flying);
}

} // namespace
} // namespace furrow::testing
