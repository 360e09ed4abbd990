// Big worlds: adding and removing colliders and bodies costs the same however
// many others there are, and what remains keeps working after the removals.
#include "platform/physics/bullet_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "tests/support/engine_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace furrow::testing {
namespace {

class PhysicsScaleTest : public EngineTest {
protected:
    PhysicsWorld& world() { return PhysicsWorld::of(engine); }
    detail::WorldImpl& impl() { return detail::world_impl(world()); }

    // A row of rocks along x, one every 3 m.
    std::vector<GameObject*> rocks(int n) {
        std::vector<GameObject*> out;
        for (int i = 0; i < n; ++i) {
            GameObject* o = make("Rock");
            o->set_position({3.0f * static_cast<float>(i), 0, 0});
            o->add_component<BoxCollider>();
            out.push_back(o);
        }
        return out;
    }
    // Entries rewritten by removing one rock from the middle of a world of n.
    std::uint64_t moved_by_one_removal(int n) {
        std::vector<GameObject*> row = rocks(n);
        world().fixed_step(0.02f);
        const std::uint64_t before = impl().entries_moved;
        engine.destroy(row[static_cast<std::size_t>(n / 2)]);
        frames(1);
        return impl().entries_moved - before;
    }
    bool hit_at(float x) {
        auto hit = world().raycast({x, 10, 0}, {0, -1, 0}, 20);
        return hit && hit->point.y > 0.4f;
    }
};

TEST_F(PhysicsScaleTest, RemovingAColliderMovesTheSameFewEntriesInAnySizeOfWorld) {
    const std::uint64_t small = moved_by_one_removal(50);
    for (const auto& o : engine.active_scene().roots())
        engine.destroy(o.get());
    frames(1);
    const std::uint64_t large = moved_by_one_removal(5000);
    EXPECT_LE(small, 2u);
    EXPECT_EQ(small, large);
}

TEST_F(PhysicsScaleTest, TeardownIsLinearInTheColliders) {
    std::vector<GameObject*> row = rocks(2000);
    world().fixed_step(0.02f);
    const std::uint64_t before = impl().entries_moved;
    for (GameObject* o : row)
        engine.destroy(o);
    frames(1);
    EXPECT_EQ(world().collider_count(), 0u);
    EXPECT_LE(impl().entries_moved - before, 2000u);
}

TEST_F(PhysicsScaleTest, CollidersGoneBeforeTheEndOfTheFrameAreSeenByNothing) {
    // Enough at once that the broadphase's tree of still colliders is built
    // again at the end of the frame, and one left of them to find after.
    std::vector<GameObject*> row = rocks(300);
    world().fixed_step(0.02f);
    world().fixed_step(0.02f); // settled into the tree of colliders that stand still
    GameObject* ball = make("Ball");
    ball->set_position({3.0f * 150, 1.2f, 0}); // just above a rock
    ball->add_component<SphereCollider>();
    ball->add_component<Rigidbody>();
    for (std::size_t i = 0; i < row.size(); ++i)
        if (i != 200) row[i]->get_component<BoxCollider>()->set_enabled(false);

    // Gone at once for rays, sweeps and the step, before their
    // leaves have left the tree.
    EXPECT_FALSE(hit_at(3.0f * 100));
    EXPECT_FALSE(world().sphere_cast({3.0f * 100, 10, 0}, 0.4f, {0, -1, 0}, 20));
    for (int i = 0; i < 20; ++i)
        world().fixed_step(0.02f);
    EXPECT_LT(ball->position().y, 0.9f); // fell through where a rock was

    frames(1);
    EXPECT_TRUE(hit_at(3.0f * 200));
    EXPECT_FALSE(hit_at(3.0f * 199));
    // The tree holds the one that stayed, and knows it.
    const btDbvt& still = impl().broadphase.m_sets[1];
    EXPECT_EQ(still.m_leaves, 1);
    EXPECT_TRUE(still.m_root && still.m_root->isleaf());
}

TEST_F(PhysicsScaleTest, CollidersThatFilledAGapStayInTheWorldAndMove) {
    std::vector<GameObject*> row = rocks(10);
    world().fixed_step(0.02f);
    // The first rocks go: later ones take their places in the lists.
    engine.destroy(row[0]);
    engine.destroy(row[3]);
    frames(1);
    EXPECT_EQ(world().collider_count(), 8u);
    EXPECT_FALSE(hit_at(0));
    EXPECT_FALSE(hit_at(9));
    EXPECT_TRUE(hit_at(27));

    row[9]->set_position({0, 0, 0}); // the last rock, now somewhere in the middle
    world().fixed_step(0.02f);
    EXPECT_TRUE(hit_at(0));
    EXPECT_FALSE(hit_at(27));
}

TEST_F(PhysicsScaleTest, RemovingABodyTouchesOnlyItsOwnColliders) {
    rocks(500);
    GameObject* cart = make("Cart");
    cart->set_position({0, 5, 10});
    for (int i = 0; i < 3; ++i) {
        GameObject* part = make("Part", cart);
        part->set_local_position({static_cast<float>(i), 0, 0});
        part->add_component<SphereCollider>();
    }
    auto* body = cart->add_component<Rigidbody>();
    body->use_gravity = false;
    GameObject* other = make("Other");
    other->set_position({0, 5, -10});
    other->add_component<SphereCollider>();
    other->add_component<Rigidbody>()->use_gravity = false;
    world().fixed_step(0.02f);
    ASSERT_EQ(world().body_count(), 2u);

    const std::uint64_t before = impl().entries_moved;
    engine.destroy(body);
    frames(1);
    EXPECT_LE(impl().entries_moved - before, 4u);
    EXPECT_EQ(world().body_count(), 1u);
    // The parts stand still where they were; the other body still moves.
    auto hit = world().raycast({2, 10, 10}, {0, -1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->attached_rigidbody(), nullptr);
    other->get_component<Rigidbody>()->set_velocity({0, 0, -5});
    world().fixed_step(0.1f);
    EXPECT_LT(other->position().z, -10.2f);
}

TEST_F(PhysicsScaleTest, AColliderMovedUnderABodyGoesWithIt) {
    GameObject* loose = make("Load");
    loose->set_position({0, 0, 0});
    loose->add_component<BoxCollider>();
    GameObject* cart = make("Cart");
    cart->set_position({10, 0, 0});
    cart->add_component<SphereCollider>();
    auto* body = cart->add_component<Rigidbody>();
    body->use_gravity = false;
    world().fixed_step(0.02f);
    ASSERT_FALSE(loose->get_component<BoxCollider>()->attached_rigidbody());

    loose->set_parent(cart);
    world().fixed_step(0.02f);
    body->set_velocity({0, 0, 10});
    world().fixed_step(0.1f);
    auto hit = world().raycast({0, 10, 1}, {0, -1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->game_object(), loose);
}

} // namespace
} // namespace furrow::testing
