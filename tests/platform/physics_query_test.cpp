// Ray and sphere casts: hits, misses, lengths, layers and triggers.
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render.h"
#include "tests/support/engine_fixture.h"

namespace furrow::testing {
namespace {

// Casts rays and spheres into a small world and checks which object they meet, how far away and at
// what point. The fixture lays a ground box whose top is at y = 0, so a downward ray's distance
// equals the height of its origin. Each test adds its own objects above or beside that ground and
// queries through the world, often without running a frame first. Hit objects are compared by
// address, so an equal name is not enough.
class QueryTest : public EngineTest {
protected:
    QueryTest() {
        ground = make("Ground");
        ground->set_position({0, -0.5f, 0});
        ground->add_component<BoxCollider>()->size = {20, 1, 20};
    }
    PhysicsWorld& world() { return PhysicsWorld::of(engine); }
    GameObject* ground;
};

TEST_F(QueryTest, GroundRayHitsWithinItsLengthAndMissesBeyond) {
    // The farmer's ground test: from the capsule's middle, half its height + 0.1.
    struct Case {
        float height; // of the ray's origin above the ground
        bool hit;
    };
    // The ray is 1.1 long. The heights 1.05 and 1.15 lie on either side of that, clear of rounding
    // at the limit itself.
    for (const Case c : {Case{1.0f, true}, Case{1.05f, true}, Case{1.15f, false}, Case{5, false}}) {
        SCOPED_TRACE(c.height);
        auto hit = world().raycast({1, c.height, 2}, {0, -1, 0}, 1.0f + 0.1f);
        ASSERT_EQ(hit.has_value(), c.hit);
        // The assertion above has already matched the result to the case, so only expected misses
        // leave here.
        if (!hit) continue;
        EXPECT_NEAR(hit->distance, c.height, 1e-3f);
        EXPECT_NEAR(hit->point.y, 0, 1e-3f);
        EXPECT_NEAR(hit->point.x, 1, 1e-3f);
        EXPECT_NEAR(hit->normal.y, 1, 1e-3f);
        EXPECT_EQ(&hit->game_object(), ground);
    }
}

TEST_F(QueryTest, RayStartingInsideItsOwnCapsuleSeesTheGroundBelow) {
    GameObject* farmer = make("Farmer");
    farmer->set_position({0, 1, 0});
    farmer->add_component<CharacterController>();
    // The ray starts in the middle of the farmer's own capsule, which must not be reported as the
    // hit.
    auto hit = world().raycast(farmer->position(), {0, -1, 0}, 1.1f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(&hit->game_object(), ground);
}

TEST_F(QueryTest, ClosestHitAndLayerMasks) {
    GameObject* crate = make("Crate");
    crate->set_position({0, 2, 0});
    crate->set_layer(8);
    crate->add_component<BoxCollider>();
    auto top = world().raycast({0, 10, 0}, {0, -1, 0});
    ASSERT_TRUE(top);
    EXPECT_EQ(&top->game_object(), crate);
    // The crate's centre is at 2 and its top at 2.5, so a ray from 10 travels 7.5.
    EXPECT_NEAR(top->distance, 7.5f, 1e-3f);

    // Clearing bit 8 leaves every layer but the crate's, and the ray goes on to the ground.
    auto past = world().raycast({0, 10, 0}, {0, -1, 0}, 100, ~(1 << 8));
    ASSERT_TRUE(past);
    EXPECT_EQ(&past->game_object(), ground);

    crate->set_layer(ignore_raycast_layer); // the default mask skips it
    auto skipped = world().raycast({0, 10, 0}, {0, -1, 0});
    ASSERT_TRUE(skipped);
    EXPECT_EQ(&skipped->game_object(), ground);
}

TEST_F(QueryTest, TriggersAreHitUnlessAskedNotTo) {
    GameObject* zone = make("Zone");
    zone->set_position({0, 3, 0});
    zone->add_component<BoxCollider>()->is_trigger = true;
    EXPECT_EQ(&world().raycast({0, 10, 0}, {0, -1, 0})->game_object(), zone);
    // The length and the layer mask are spelled out only to reach the trigger argument after them.
    EXPECT_EQ(
        &world()
             .raycast({0, 10, 0}, {0, -1, 0}, 100, default_raycast_layers, TriggerQuery::ignore)
             ->game_object(),
        ground);
}

TEST_F(QueryTest, RayHitsAMovingBodyWhereThePhysicsLeftIt) {
    GameObject* ball = make("Ball");
    ball->set_position({0, 5, 0});
    ball->add_component<SphereCollider>();
    ball->add_component<Rigidbody>();
    seconds(2); // fell and rests on the ground
    auto hit = world().raycast({0, 10, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->game_object(), ball);
    EXPECT_EQ(hit->rigidbody(), ball->get_component<Rigidbody>());
    // The ball's centre rests at 0.5, so its top is at 1, well below the 5 where it was placed.
    EXPECT_NEAR(hit->point.y, 1.0f, 0.05f);
}

TEST_F(QueryTest, SphereCastFindsTheGroundAndWhatARayWouldSlipPast) {
    // The walker's ground probe: a sphere of the capsule's radius cast down
    // half its height.
    auto ground_hit = world().sphere_cast({0, 1, 0}, 0.5f, {0, -1, 0}, 1.0f);
    ASSERT_TRUE(ground_hit);
    // The distance is how far the centre travels, not how far away the surface is: from 1 down to
    // 0.5, where a sphere of radius 0.5 touches the ground.
    EXPECT_NEAR(ground_hit->distance, 0.5f, 0.01f);
    EXPECT_NEAR(ground_hit->normal.y, 1, 1e-3f);
    EXPECT_NEAR(ground_hit->point.y, 0, 0.01f);
    // Starting at 2, the sphere's lowest point only comes down to 0.5 after the full length.
    EXPECT_FALSE(world().sphere_cast({0, 2, 0}, 0.5f, {0, -1, 0}, 1.0f));

    // A thin post beside the path: the ray passes it, the sphere does not.
    GameObject* post = make("Post");
    // The post spans x from 0.35 to 0.45, outside a ray at x = 0 but inside the sphere's 0.5. The
    // sphere's underside stays at y = 0.5, so the ground is not in the way.
    post->set_position({0.4f, 1, 5});
    post->add_component<BoxCollider>()->size = {0.1f, 2, 0.1f};
    EXPECT_FALSE(world().raycast({0, 1, 0}, {0, 0, 1}, 10));
    auto side = world().sphere_cast({0, 1, 0}, 0.5f, {0, 0, 1}, 10);
    ASSERT_TRUE(side);
    EXPECT_EQ(&side->game_object(), post);
    // The sphere touches the post's near edge with its side, when its centre is at about z = 4.6.
    EXPECT_LT(side->distance, 5);
}

TEST_F(QueryTest, MeshColliderTakesTheRenderersPrimitive) {
    struct Case {
        PrimitiveShape shape;
        Vec3 scale;
        float top; // where a ray from above meets it, the object at y = 5
    };
    // The tops follow from the primitives' own sizes: cube and sphere are 1 high, capsule and
    // cylinder 2, the plane flat. The cylinder at half height scale therefore reaches 5 + 2 * 0.5
    // / 2 = 5.5.
    for (const Case c :
         {Case{PrimitiveShape::cube, {2, 2, 2}, 6}, Case{PrimitiveShape::sphere, {1, 1, 1}, 5.5f},
          Case{PrimitiveShape::capsule, {1, 1, 1}, 6},
          Case{PrimitiveShape::cylinder, {1, 0.5f, 1}, 5.5f},
          Case{PrimitiveShape::plane, {1, 1, 1}, 5}}) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        GameObject* o = make("Prop");
        o->set_position({0, 5, 0});
        o->set_local_scale(c.scale);
        o->add_component<MeshRenderer>()->shape = c.shape;
        // The collider is given no shape of its own; it has to find the one on the renderer beside
        // it.
        o->add_component<MeshCollider>();
        auto hit = world().raycast({0, 20, 0}, {0, -1, 0});
        ASSERT_TRUE(hit);
        EXPECT_EQ(&hit->game_object(), o);
        EXPECT_NEAR(hit->point.y, c.top, 0.01f);
        // Every prop stands at the same point, so the last one must be gone before the next ray.
        engine.destroy(o);
        frames(1);
    }
}

TEST_F(QueryTest, BadArgumentsGiveNoHit) {
    // The ground lies 5 below, so a proper downward ray would hit it and each miss here is due to
    // the bad argument: no direction, no length, a negative length.
    EXPECT_FALSE(world().raycast({0, 5, 0}, {0, 0, 0}));
    EXPECT_FALSE(world().raycast({0, 5, 0}, {0, -1, 0}, 0));
    EXPECT_FALSE(world().raycast({0, 5, 0}, {0, -1, 0}, -3));
    // A radius of zero gives no hit either; it is not treated as a plain ray.
    EXPECT_FALSE(world().sphere_cast({0, 5, 0}, 0, {0, -1, 0}, 10));
}

} // namespace
} // namespace furrow::testing
