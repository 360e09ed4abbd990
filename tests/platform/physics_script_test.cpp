// Play-script moves: into a trigger until it is reported, and clear again.
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/script_moves.h"
#include "tests/support/engine_fixture.h"

namespace furrow::testing {
namespace {

// Moves a tractor into trigger zones and out again through the script helpers, and counts the
// callbacks that reach it. The helpers answer with an empty text on success and with a message
// otherwise, so the tests compare texts. The counting component sits on the tractor itself, so its
// numbers show that contacts were truly reported and not just that the tractor was moved.
class Counter : public Component {
public:
    int enters = 0, exits = 0;
    void OnTriggerEnter(Collider&) override { ++enters; }
    void OnTriggerExit(Collider&) override { ++exits; }
};

class ScriptMoveTest : public EngineTest {
protected:
    ScriptMoveTest() {
        GameObject* ground = make("Ground");
        ground->set_position({0, -0.5f, 0});
        ground->add_component<BoxCollider>()->size = {100, 1, 100};
        player = make("Tractor");
        player->set_position({0, 1, 0});
        player->add_component<BoxCollider>()->size = {2, 1, 4};
        player->add_component<Rigidbody>();
        counter = player->add_component<Counter>();
    }
    GameObject* zone(const std::string& name, Vec3 at) {
        GameObject* o = make(name);
        o->set_position(at);
        auto* box = o->add_component<BoxCollider>();
        box->is_trigger = true;
        // Centred at y = 1.5, a 3 m cube stands on the ground and reaches up to y = 3, around a
        // tractor at driving height.
        box->size = {3, 3, 3};
        return o;
    }
    GameObject* player;
    Counter* counter;
};

TEST_F(ScriptMoveTest, EnterOneAfterAnotherThenLeave) {
    GameObject* a = zone("A", {20, 1.5f, 0});
    // The zones lie far apart, so the tractor cannot be in both: entering B has to end the contact
    // with A.
    GameObject* b = zone("B", {-20, 1.5f, 30});
    EXPECT_EQ(enter_trigger(engine, *player, *a), "");
    EXPECT_EQ(counter->enters, 1);
    EXPECT_EQ(enter_trigger(engine, *player, *b), "");
    EXPECT_EQ(counter->enters, 2);
    EXPECT_EQ(counter->exits, 1); // left A on the way

    EXPECT_EQ(leave_triggers(engine, *player), "");
    EXPECT_EQ(counter->exits, 2);
    EXPECT_NEAR(player->position().x, 0, 0.1f);     // back where it started
    EXPECT_EQ(leave_triggers(engine, *player), ""); // in nothing: nothing to do
}

TEST_F(ScriptMoveTest, ErrorsNameWhatWentWrong) {
    GameObject* plain = make("Plain");
    // A collider alone is not enough for a target: this one is not a trigger.
    plain->add_component<BoxCollider>();
    EXPECT_EQ(enter_trigger(engine, *player, *plain), "/Plain has no enabled trigger");
    GameObject* bare = make("Bare");
    EXPECT_EQ(enter_trigger(engine, *bare, *zone("Z", {5, 0, 5})), "/Bare has no collider");

    // Two static colliders never report each other.
    GameObject* post = make("Post");
    post->add_component<SphereCollider>();
    // Neither object has a rigidbody, so the contact never comes and the limit of 10 frames ends
    // the wait.
    EXPECT_EQ(enter_trigger(engine, *post, *zone("Y", {-5, 0, 5}), 10),
              "no contact of /Post with /Y within 10 frames");
}

} // namespace
} // namespace furrow::testing
