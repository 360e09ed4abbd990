// Trigger and collision callbacks: once per pair, both sides, switched-off and removed colliders.
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

namespace furrow::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Writes "object: enter|exit|hit OTHER (TAG)" for every contact callback.
class ContactLog : public Component {
public:
    static inline Shared<std::vector<std::string>> lines{};
    void OnTriggerEnter(Collider& other) override { note("enter", other); }
    void OnTriggerExit(Collider& other) override { note("exit", other); }
    void OnCollisionEnter(const Collision& c) override {
        lines->push_back(game_object().name() + ": hit " + c.game_object().name() + " (" + c.tag() +
                         ")");
    }

private:
    void note(const char* what, Collider& other) {
        lines->push_back(game_object().name() + ": " + what + " " + other.game_object().name() +
                         " (" + other.game_object().tag() + ")");
    }
};

class ContactTest : public EngineTest {
protected:
    std::vector<std::string>& lines() { return ContactLog::lines.get(); }

    // A static trigger box at the origin.
    BoxCollider* zone(const std::string& name = "Zone", Vec3 at = {}) {
        GameObject* o = make(name);
        o->set_tag("Finish");
        o->set_position(at);
        auto* box = o->add_component<BoxCollider>();
        box->is_trigger = true;
        box->size = {2, 2, 2};
        o->add_component<ContactLog>();
        return box;
    }
    // A body without gravity, moved by code.
    Rigidbody* mover(const std::string& name, Vec3 at) {
        GameObject* o = make(name);
        o->set_tag("Player");
        o->set_position(at);
        o->add_component<SphereCollider>()->radius = 0.5f;
        o->add_component<ContactLog>();
        auto* rb = o->add_component<Rigidbody>();
        rb->use_gravity = false;
        return rb;
    }
};

TEST_F(ContactTest, TriggerEntersOnceWhileInsideAndExitsOnLeaving) {
    zone();
    Rigidbody* car = mover("Car", {0, 0, -5});
    frames(3);
    EXPECT_THAT(lines(), IsEmpty());

    car->game_object().set_position({0, 0, 0});
    frames(30); // half a second inside: still one enter for each side
    EXPECT_THAT(lines(), ElementsAre("Zone: enter Car (Player)", "Car: enter Zone (Finish)"));
    lines().clear();

    car->game_object().set_position({0, 0, 5});
    frames(3);
    EXPECT_THAT(lines(), ElementsAre("Zone: exit Car (Player)", "Car: exit Zone (Finish)"));
}

TEST_F(ContactTest, MovingBodyEntersByItsOwnMotion) {
    zone();
    Rigidbody* car = mover("Car", {0, 0, -5});
    car->set_velocity({0, 0, 5});
    seconds(0.5);
    EXPECT_THAT(lines(), IsEmpty());
    seconds(0.6);
    EXPECT_THAT(lines(), ElementsAre("Zone: enter Car (Player)", "Car: enter Zone (Finish)"));
    seconds(1.5);
    EXPECT_THAT(lines().back(), "Car: exit Zone (Finish)");
}

TEST_F(ContactTest, StaticCollidersNeverReportEachOther) {
    zone("A");
    zone("B", {0.5f, 0, 0});
    frames(10);
    EXPECT_THAT(lines(), IsEmpty());
}

TEST_F(ContactTest, SwitchedOffColliderStopsCountingAtOnceAndTheOtherSideSeesAnExit) {
    BoxCollider* box = zone();
    Rigidbody* car = mover("Car", {0, 0, 0});
    frames(3);
    ASSERT_EQ(lines().size(), 2u);
    lines().clear();
    auto& world = PhysicsWorld::of(engine);
    Collider* car_collider = car->get_component<Collider>();
    ASSERT_TRUE(world.is_touching(*box, *car_collider));

    box->set_enabled(false);
    EXPECT_FALSE(world.is_touching(*box, *car_collider));
    EXPECT_FALSE(world.raycast({0, 5, 0}, {0, -1, 0}, 10, all_layers).has_value() &&
                 world.raycast({0, 5, 0}, {0, -1, 0}, 10, all_layers)->collider == box);
    frames(10);
    // The zone's own log still runs (only its collider is off) and hears of it too.
    EXPECT_THAT(lines(), ElementsAre("Zone: exit Car (Player)", "Car: exit Zone (Finish)"));
    lines().clear();

    box->set_enabled(true); // still overlapping: a fresh enter
    frames(3);
    EXPECT_THAT(lines(),
                UnorderedElementsAre("Zone: enter Car (Player)", "Car: enter Zone (Finish)"));
}

TEST_F(ContactTest, DeactivatedObjectLeavesTheWorldAndComesBack) {
    BoxCollider* box = zone();
    mover("Car", {0, 0, 0});
    frames(3);
    lines().clear();
    auto& world = PhysicsWorld::of(engine);
    const std::size_t colliders = world.collider_count();

    box->game_object().set_active(false);
    EXPECT_EQ(world.collider_count(), colliders - 1);
    frames(3);
    EXPECT_THAT(lines(), ElementsAre("Car: exit Zone (Finish)")); // the zone's side is asleep

    lines().clear();
    box->game_object().set_active(true);
    frames(3);
    EXPECT_THAT(lines(),
                UnorderedElementsAre("Zone: enter Car (Player)", "Car: enter Zone (Finish)"));
}

// Switches off the patch's collider on entry, as field work does.
class CountOnce : public Component {
public:
    static inline Shared<int> count{0};
    void OnTriggerEnter(Collider& other) override {
        if (!other.game_object().compare_tag("Patch")) return;
        count.get() += 1;
        other.set_enabled(false);
    }
};

TEST_F(ContactTest, ColliderSwitchedOffInItsEnterCountsOnce) {
    GameObject* patch = make("Patch");
    patch->set_tag("Patch");
    patch->add_component<BoxCollider>()->is_trigger = true;
    Rigidbody* plough = mover("Plough", {0, 0, 0});
    plough->game_object().add_component<CountOnce>();
    frames(30);
    EXPECT_EQ(CountOnce::count.get(), 1);
}

TEST_F(ContactTest, TagsAreSeenFromBothSidesAndByTheObjectCarryingTheBody) {
    // The vehicle's collider is on a child; its body and the level logic are
    // on the parent, as on the game's vehicles.
    GameObject* vehicle = make("Vehicle");
    vehicle->set_tag("Player");
    vehicle->add_component<Rigidbody>()->use_gravity = false;
    vehicle->add_component<ContactLog>();
    GameObject* body = make("Body", vehicle);
    body->set_tag("Player");
    body->add_component<BoxCollider>();
    body->add_component<ContactLog>();
    vehicle->set_position({0, 0, -6});
    zone();
    frames(2);

    vehicle->set_position({0, 0, 0});
    frames(3);
    // Each side in one go: the collider's object, then the object with its body.
    EXPECT_THAT(lines(), ElementsAre("Body: enter Zone (Finish)", "Vehicle: enter Zone (Finish)",
                                     "Zone: enter Body (Player)"));
    EXPECT_EQ(body->get_component<Collider>()->attached_rigidbody(),
              vehicle->get_component<Rigidbody>());
}

// Removes whatever it touches, and the zone it is in.
class Remover : public Component {
public:
    void OnTriggerEnter(Collider& other) override { engine().destroy(&other.game_object()); }
};

TEST_F(ContactTest, ContactWithAnObjectRemovedDuringTheStepIsNotDeliveredAfterwards) {
    // Two zones entered in the same step; the first callback removes the car,
    // so nothing more about the car arrives.
    zone("A");
    zone("B");
    Rigidbody* car = mover("Car", {0, 0, -10});
    frames(2);
    engine.find("/A")->add_component<Remover>();
    car->game_object().set_position({0, 0, 0});
    frames(1);
    frames(1);
    EXPECT_THAT(lines(), ElementsAre("A: enter Car (Player)"));
    EXPECT_EQ(engine.find("/Car"), nullptr);
    lines().clear();
    frames(5); // no exit naming the removed car either
    EXPECT_THAT(lines(), IsEmpty());
}

TEST_F(ContactTest, CollisionEnterFiresOnceWithTheOtherSidesTag) {
    GameObject* ground = make("Ground");
    ground->set_tag("Fail");
    ground->add_component<BoxCollider>()->size = {20, 1, 20};
    ground->add_component<ContactLog>();
    GameObject* box = make("Crate");
    box->set_position({0, 2, 0});
    box->add_component<BoxCollider>();
    box->add_component<Rigidbody>();
    box->add_component<ContactLog>();
    seconds(2); // falls, lands, rests
    EXPECT_THAT(lines(), ElementsAre("Ground: hit Crate (Untagged)", "Crate: hit Ground (Fail)"));
    EXPECT_NEAR(box->position().y, 1.0f, 0.05f);
}

TEST_F(ContactTest, CollisionCarriesPointNormalAndRelativeVelocity) {
    struct Probe : Component {
        Collision seen;
        int count = 0;
        void OnCollisionEnter(const Collision& c) override {
            seen = c;
            ++count;
        }
    };
    GameObject* ground = make("Ground");
    ground->add_component<BoxCollider>()->size = {20, 1, 20};
    GameObject* ball = make("Ball");
    ball->set_position({0, 3, 0});
    ball->add_component<SphereCollider>();
    ball->add_component<Rigidbody>();
    auto* probe = ball->add_component<Probe>();
    seconds(2);
    ASSERT_EQ(probe->count, 1);
    EXPECT_NEAR(probe->seen.normal.y, 1.0f, 0.05f); // from the ground towards the ball
    EXPECT_NEAR(probe->seen.point.y, 0.5f, 0.1f);
    EXPECT_GT(probe->seen.relative_velocity.y, 3.0f); // the ground rises to meet it
    EXPECT_EQ(probe->seen.rigidbody(), nullptr);
}

// Runs a small busy world and returns where everything ended.
std::vector<Vec3> run_world() {
    reset_shared_state();
    EngineOptions options;
    options.scene_dir = test_scene_dir();
    Engine engine(options);
    GameObject* ground = engine.create_object("Ground");
    ground->add_component<BoxCollider>()->size = {40, 1, 40};
    std::vector<GameObject*> crates;
    for (int i = 0; i < 12; ++i) {
        GameObject* c = engine.create_object("Crate" + std::to_string(i));
        c->set_position({0.3f * static_cast<float>(i % 3), 1.0f + 1.1f * static_cast<float>(i),
                         0.2f * static_cast<float>(i % 4)});
        c->set_euler_angles({0, 13.0f * static_cast<float>(i), 0});
        c->add_component<BoxCollider>();
        c->add_component<Rigidbody>();
        crates.push_back(c);
    }
    engine.run_for(3);
    std::vector<Vec3> out;
    for (auto* c : crates)
        out.push_back(c->position());
    return out;
}

TEST(PhysicsDeterminism, TwoIdenticalRunsGiveIdenticalPositions) {
    const auto first = run_world();
    const auto second = run_world();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], second[i]) << "crate " << i;
    reset_shared_state();
}

} // namespace
} // namespace furrow::testing
