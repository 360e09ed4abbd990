// The character capsule: steps, walls, ledges, slopes and its trigger contacts.
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "tests/support/engine_fixture.h"

#include <algorithm>

namespace furrow::testing {
namespace {

// The ground's top lies at y = 0 and the capsule's centre is 1 above its foot, so a walker
// standing on a surface has y equal to the surface height plus 1.
class CharacterTest : public EngineTest {
protected:
    CharacterTest() {
        box("Ground", {0, -0.5f, 0}, {40, 1, 40});
        GameObject* o = make("Walker");
        o->set_position({0, 1.0f, 0}); // capsule of height 2 standing on the ground
        cc = o->add_component<CharacterController>();
        cc->step_offset = 0.4f;
    }
    GameObject* box(const std::string& name, Vec3 at, Vec3 size) {
        GameObject* o = make(name);
        o->set_position(at);
        o->add_component<BoxCollider>()->size = size;
        return o;
    }
    // Walks along +z at 3 m/s with gravity, for `steps` frames; returns the last flags.
    unsigned walk(int steps, Vec3 dir = {0, 0, 1}) {
        unsigned flags = 0;
        for (int i = 0; i < steps; ++i) {
            const float dt = 1.0f / 60.0f;
            // On the ground a steady -1 m/s keeps the capsule pressed down, so that the next Move
            // touches the floor again and stays grounded. In the air the speed builds up under
            // gravity instead.
            fall = cc->is_grounded() ? -1.0f : fall - 9.81f * dt;
            // Move takes a distance, not a speed: 3 m/s over 1/60 s is 0.05 per frame.
            flags = cc->Move(dir * (3 * dt) + Vec3{0, fall * dt, 0});
            frames(1);
        }
        return flags;
    }
    Vec3 at() const { return cc->game_object().position(); }
    CharacterController* cc;
    // Kept between calls, so walking one frame at a time in a loop falls just as one long walk
    // does.
    float fall = 0;
};

TEST_F(CharacterTest, StandsOnTheGroundAndWalks) {
    EXPECT_EQ(walk(1) & collided_below, collided_below);
    EXPECT_TRUE(cc->is_grounded());
    walk(59);
    EXPECT_NEAR(at().z, 3.0f, 0.1f);
    EXPECT_NEAR(at().y, 1.0f, 0.05f);
    EXPECT_NEAR(cc->velocity().z, 3.0f, 0.05f);
    EXPECT_TRUE(cc->is_grounded());
}

TEST_F(CharacterTest, ClimbsAStepBelowItsStepOffsetButNotAbove) {
    box("Step", {0, 0.15f, 4}, {4, 0.3f, 4}); // 0.3 high: climbed
    box("Wall", {0, 0.5f, 8}, {4, 1.0f, 2});  // 1.0 high: stops
    // Sixty frames cover 3 m, which puts the walker on the step; its front edge is at z = 2.
    walk(60);
    EXPECT_GT(at().z, 2.5f);
    EXPECT_NEAR(at().y, 1.3f, 0.05f); // standing on the step
    EXPECT_TRUE(cc->is_grounded());

    const unsigned flags = walk(120);
    EXPECT_TRUE(flags & collided_sides);
    // The wall's near face is at 8 - 1 = 7, and the capsule's radius of 0.5 keeps the centre at
    // 6.5.
    EXPECT_NEAR(at().z, 8 - 1 - 0.5f, 0.05f); // against the wall's face
    EXPECT_TRUE(cc->is_grounded());
    ASSERT_FALSE(cc->hits().empty());
}

TEST_F(CharacterTest, SlidesAlongAWallItMeetsAtAnAngle) {
    box("Wall", {0, 1, 3}, {20, 2, 1});
    // Normalizing keeps the speed at 3 m/s: 6 m in all, or about 4.2 along each axis. The wall
    // takes the z part from 2 onwards, while x has to go on past 3.5.
    walk(120, Vec3{1, 0, 1}.normalized());
    EXPECT_NEAR(at().z, 3 - 0.5f - 0.5f, 0.05f);
    EXPECT_GT(at().x, 3.5f); // kept going sideways
}

TEST_F(CharacterTest, FallsOffALedgeAndIsGroundedAgainOnLanding) {
    // Start on a raised platform that ends at z = 2, two metres above the ground.
    box("Platform", {0, 1, 0}, {4, 2, 4});
    cc->game_object().set_position({0, 3.0f, 0});
    walk(1);
    EXPECT_TRUE(cc->is_grounded());
    bool left_ground = false;
    // Advances one frame at a time to catch the first one off the ground. The limit of 120 ends
    // the loop should the walker never leave the platform.
    for (int i = 0; i < 120 && !left_ground; ++i) {
        walk(1);
        left_ground = !cc->is_grounded();
    }
    ASSERT_TRUE(left_ground);
    EXPECT_GT(at().z, 2.0f);
    // Falling 2 m takes about 0.64 s, so 90 frames (1.5 s) leave time to land and settle.
    walk(90);
    EXPECT_TRUE(cc->is_grounded());
    EXPECT_NEAR(at().y, 1.0f, 0.05f);
}

TEST_F(CharacterTest, WalksUpAGentleSlopeButNotASteepOne) {
    struct Case {
        float angle;
        bool climbs;
    };
    for (const Case c : {Case{20, true}, Case{60, false}}) {
        SCOPED_TRACE(c.angle);
        GameObject* ramp = make("Ramp");
        ramp->set_position({0, 0, 6});
        // A positive pitch tips forward down, so the minus sign raises the far end. The ramp turns
        // about its middle at ground level, which leaves the near half below the floor and the
        // climb starting around z = 6.
        ramp->set_euler_angles({-c.angle, 0, 0});
        ramp->add_component<BoxCollider>()->size = {4, 0.2f, 12};
        cc->game_object().set_position({0, 1.0f, 0});
        // 150 frames are 7.5 m of walking, enough to get onto the slope and rise past 1.5 if it
        // can be climbed.
        walk(150);
        EXPECT_EQ(at().y > 1.5f, c.climbs) << at().y;
        engine.destroy(ramp);
        // Takes the first ramp out of the world before the second is placed on the same spot.
        frames(1);
    }
}

TEST_F(CharacterTest, HitsTheCeilingOnTheWayUp) {
    box("Roof", {0, 2.5f, 0}, {4, 0.2f, 4});
    // The roof's underside is at 2.4 and the capsule's top at 2, so 0.4 of the requested 1 is
    // free. The flags come from this one Move, with no frame run.
    const unsigned flags = cc->Move({0, 1, 0});
    EXPECT_TRUE(flags & collided_above);
    EXPECT_NEAR(at().y + 1.0f, 2.4f, 0.05f); // the capsule's top under the roof
}

TEST_F(CharacterTest, PushesNoBodyByItself) {
    GameObject* crate = make("Crate");
    crate->set_position({0, 0.5f, 2});
    crate->add_component<BoxCollider>();
    crate->add_component<Rigidbody>();
    // Lets the crate settle first, so that its resting shift is not taken for a push.
    frames(5);
    const Vec3 before = crate->position();
    walk(90);
    EXPECT_NEAR(crate->position().z, before.z, 0.01f);
    // The crate's near face is at 1.5, which holds the walker's centre near 1.0; unhindered it
    // would have gone 4.5.
    EXPECT_LT(at().z, 1.6f);
    // The contact is still reported in hits, so code that wants to move the crate can find it
    // there.
    EXPECT_TRUE(std::any_of(cc->hits().begin(), cc->hits().end(), [&](const ControllerHit& h) {
        return &h.collider->game_object() == crate;
    }));
}

TEST_F(CharacterTest, EntersTriggersAndWalksThroughThem) {
    struct Log : Component {
        std::vector<std::string> seen;
        void OnTriggerEnter(Collider& o) override { seen.push_back(o.game_object().tag()); }
    };
    GameObject* point = make("Point");
    point->set_tag("FarmerPoint");
    point->set_position({0, 1, 2});
    point->add_component<BoxCollider>()->is_trigger = true;
    auto* log = cc->game_object().add_component<Log>();
    // 4.5 m of walking carries the capsule right through the zone, which spans z = 1.5 to 2.5. The
    // overlap lasts many frames but must give a single enter.
    walk(90);
    EXPECT_GT(at().z, 3.0f); // triggers do not block
    ASSERT_EQ(log->seen.size(), 1u);
    EXPECT_EQ(log->seen[0], "FarmerPoint");
}

TEST_F(CharacterTest, BoundsAndSettingsFromTheCapsule) {
    cc->height = 1.8f;
    cc->radius = 0.4f;
    cc->center = {0, 0.9f, 0};
    // The changed fields count at once, without a frame. Half of 1.8 is the 0.9 extent, and the
    // centre is the object's height of 1.0 plus the offset of 0.9.
    const Bounds b = cc->bounds();
    EXPECT_NEAR(b.extents.y, 0.9f, 1e-5f); // the farmer's GroundDistance
    EXPECT_NEAR(b.extents.x, 0.4f, 1e-5f);
    EXPECT_NEAR(b.center.y, 1.9f, 1e-5f);
}

} // namespace
} // namespace furrow::testing
