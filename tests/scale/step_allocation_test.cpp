// Once a world has run a while, a physics step allocates nothing: contacts,
// their events and the callbacks' lists are kept from step to step. operator
// new is replaced in this test program and counts while the test says so.
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/probe/allocation_probe.h"
#include "tests/support/engine_fixture.h"

#include <gtest/gtest.h>

namespace furrow::testing {
namespace {

// Counts what reaches it, so the test knows the events did flow.
struct ContactCounter : Component {
    int enters = 0, exits = 0, hits = 0;
    void OnTriggerEnter(Collider&) override { ++enters; }
    void OnTriggerExit(Collider&) override { ++exits; }
    void OnCollisionEnter(const Collision&) override { ++hits; }
};

class StepAllocationTest : public EngineTest {};

TEST_F(StepAllocationTest, ASteadyStepAllocatesNothing) {
    GameObject* ground = make("Ground");
    ground->set_position({0, -0.5f, 0});
    ground->add_component<BoxCollider>()->size = {200, 1, 200};
    // Trigger pads on the vehicle's circle: it enters and leaves them all the time.
    for (int i = 0; i < 24; ++i) {
        GameObject* pad = make("Pad");
        const float a = 6.2831853f * static_cast<float>(i) / 24.0f;
        pad->set_position({10 - 10 * std::cos(a), 0.5f, 10 * std::sin(a)});
        auto* box = pad->add_component<BoxCollider>();
        box->is_trigger = true;
        box->size = {2, 1, 2};
    }
    // Balls dropped on the ground: collisions, and bodies reached from contacts.
    for (int i = 0; i < 4; ++i) {
        GameObject* ball = make("Ball");
        ball->set_position({-20.0f - 3.0f * static_cast<float>(i), 2, 0});
        ball->add_component<SphereCollider>();
        ball->add_component<Rigidbody>();
        ball->add_component<ContactCounter>();
    }
    GameObject* car = make("Car");
    car->set_position({0, 1.2f, 0});
    car->add_component<BoxCollider>()->size = {2, 1, 4};
    auto* body = car->add_component<Rigidbody>();
    body->mass = 1000;
    car->add_component<VehicleController>()->wheel_positions = {
        {-0.9f, -0.3f, 1.4f}, {0.9f, -0.3f, 1.4f}, {-0.9f, -0.3f, -1.4f}, {0.9f, -0.3f, -1.4f}};
    auto* counter = car->add_component<ContactCounter>();
    Input::of(engine).set_axis("Vertical", 0.6f);
    Input::of(engine).set_axis("Horizontal", 0.5f);
    PhysicsWorld& world = PhysicsWorld::of(engine);

    auto step = [&](int n) {
        for (int i = 0; i < n; ++i) {
            world.fixed_step(0.02f);
            if (i % 50 == 0) // lift the balls again
                for (GameObject* ball : engine.find_with_tag("Untagged"))
                    if (ball->name() == "Ball")
                        ball->set_position(ball->position() + Vec3{0, 2, 0});
        }
    };
    step(600); // every list at its size
    const int enters = counter->enters;
    probe::allocations_counted = 0;
    probe::counting_allocations = true;
    for (int i = 0; i < 300; ++i)
        world.fixed_step(0.02f);
    probe::counting_allocations = false;
    EXPECT_EQ(probe::allocations_counted.load(), 0);
    EXPECT_GT(counter->enters, enters) << "the vehicle kept meeting the pads";
}

} // namespace
} // namespace furrow::testing
