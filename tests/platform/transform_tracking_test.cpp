// Moved-object tracking: which transform changes list an object, and how the
// physics world uses the list to follow moved objects and leave the rest
// alone, while still noticing colliders whose settings changed.
#include "platform/physics/bullet_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace furrow::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Checks the engine's list of moved objects and then the physics world that feeds on it.
// MovedObjectsTest empties the list by hand through take() and compares names, which this helper
// extracts. FollowTest moves bodies, parents and triggers from code, runs frames, and uses
// raycasts or trigger callbacks to see where the physics world has them. ResyncTest counts the
// poses read in a single step, to show that resting colliders cost nothing, and checks that
// changed collider settings still arrive although no transform changed.
std::vector<std::string> names(const std::vector<GameObject*>& objects) {
    std::vector<std::string> out;
    for (const GameObject* o : objects)
        out.push_back(o->name());
    return out;
}

// No physics world here: nothing takes the list but the test.
class MovedObjectsTest : public EngineTest {
protected:
    // Taking the roots also empties the list and clears the objects' listed flags, so tests call
    // this first to drop whatever their setup has listed.
    std::vector<std::string> take() {
        std::vector<GameObject*> roots;
        MovedObjects::of(engine).take_roots(roots);
        return names(roots);
    }
};

TEST_F(MovedObjectsTest, EveryTransformChangeListsTheObject) {
    struct Case {
        const char* what;
        // The second object matters to the set_parent cases alone; the others ignore it.
        std::function<void(GameObject&, GameObject& other)> change;
    };
    const Case cases[] = {
        {"set_local_position",
         [](GameObject& o, GameObject&) {
             o.set_local_position({1, 0, 0});
         }},
        {"set_local_rotation",
         [](GameObject& o, GameObject&) {
             o.set_local_rotation(Quat::euler({0, 30, 0}));
         }},
        {"set_local_euler_angles",
         [](GameObject& o, GameObject&) {
             o.set_local_euler_angles({10, 0, 0});
         }},
        {"set_local_scale",
         [](GameObject& o, GameObject&) {
             o.set_local_scale({2, 2, 2});
         }},
        {"set_position",
         [](GameObject& o, GameObject&) {
             o.set_position({0, 3, 0});
         }},
        {"set_rotation",
         [](GameObject& o, GameObject&) {
             o.set_rotation(Quat::euler({0, 0, 45}));
         }},
        {"set_euler_angles",
         [](GameObject& o, GameObject&) {
             o.set_euler_angles({0, 90, 0});
         }},
        {"set_position_and_rotation",
         [](GameObject& o, GameObject&) {
             o.set_position_and_rotation({1, 2, 3}, Quat::euler({0, 10, 0}));
         }},
        {"translate",
         [](GameObject& o, GameObject&) {
             o.translate({0, 0, 1});
         }},
        {"rotate in local space",
         [](GameObject& o, GameObject&) {
             o.rotate({0, 15, 0});
         }},
        {"rotate in world space",
         [](GameObject& o, GameObject&) {
             o.rotate({0, 15, 0}, true);
         }},
        {"look_at",
         [](GameObject& o, GameObject&) {
             o.look_at({5, 0, 5});
         }},
        {"set_parent keeping the pose",
         [](GameObject& o, GameObject& other) { o.set_parent(&other, true); }},
        {"set_parent taking the new parent's frame",
         [](GameObject& o, GameObject& other) { o.set_parent(&other, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* other = make("Other");
        // Away from the origin, the two set_parent cases differ: keeping the pose changes Object's
        // local position to -4 in x, while taking the new frame moves it to 4 in the world. Both
        // must list it.
        other->set_position({4, 0, 0});
        GameObject* o = make("Object");
        // Other has just been moved and would otherwise turn up in the result below.
        take();
        EXPECT_FALSE(o->is_listed_as_moved());
        c.change(*o, *other);
        EXPECT_TRUE(o->is_listed_as_moved());
        // Exactly one name is allowed, so gaining a child must not list the new parent.
        EXPECT_THAT(take(), ElementsAre("Object"));
        EXPECT_FALSE(o->is_listed_as_moved());
        // After the set_parent cases Object is a child of Other, and a destroyed parent takes its
        // children along. The child therefore goes first, while its pointer is still good.
        engine.destroy(o);
        engine.destroy(other);
        frames(1);
    }
}

// Object has a parent, so these world-space reads involve the hierarchy. If reading listed an
// object, the physics world would look again at things that never moved.
TEST_F(MovedObjectsTest, ReadingTheTransformListsNothing) {
    GameObject* parent = make("Parent");
    GameObject* o = make("Object", parent);
    take();
    (void)o->position();
    (void)o->rotation();
    (void)o->lossy_scale();
    (void)o->local_to_world();
    (void)o->transform_point({1, 1, 1});
    EXPECT_THAT(take(), IsEmpty());
}

TEST_F(MovedObjectsTest, ListsEachMovedSubtreeOnceByItsTopmostMovedObject) {
    GameObject* a = make("A");
    GameObject* a_child = make("AChild", a);
    GameObject* a_grandchild = make("AGrandchild", a_child);
    GameObject* b = make("B");
    GameObject* b_child = make("BChild", b);
    GameObject* b_grandchild = make("BGrandchild", b_child);
    take();

    // The grandchild is listed before its ancestor moves, so the nested entry has to be dropped
    // when the roots are taken; checking at the time of the move would not catch it.
    a_grandchild->set_position({1, 0, 0});
    a->set_position({0, 1, 0}); // its subtree holds the grandchild
    a->translate({0, 1, 0});    // moved twice, listed once
    b_grandchild->set_position({2, 0, 0});
    // BGrandchild stands for itself because neither B nor BChild moved. The order of the roots is
    // left open.
    EXPECT_THAT(take(), UnorderedElementsAre("A", "BGrandchild"));
    // An object left out of the roots must lose its flag as well, or it would claim to be listed
    // while the list is empty.
    EXPECT_FALSE(a_grandchild->is_listed_as_moved());
    EXPECT_THAT(take(), IsEmpty());
    (void)b_child;
}

TEST_F(MovedObjectsTest, DestroyedObjectsLeaveTheList) {
    GameObject* a = make("A");
    GameObject* b = make("B");
    GameObject* c = make("C");
    GameObject* parent = make("Parent");
    GameObject* child = make("Child", parent);
    take();
    // Parent itself is not moved, so Child is listed in its own right and must be removed when
    // Parent is destroyed.
    for (GameObject* o : {a, b, c, child})
        o->translate({1, 0, 0});
    engine.destroy(a); // the first entry: the last takes its place
    frames(1);
    engine.destroy(c);      // then the entry that was moved into the gap
    engine.destroy(parent); // a listed child goes with its parent
    frames(1);
    // take() reads the name of each object it gets, so an entry left behind by a destroyed one
    // would be a dangling pointer. B has to survive the removals around it.
    EXPECT_THAT(take(), ElementsAre("B"));
}

// ---------------------------------------------------------------- physics

class FollowTest : public EngineTest {
protected:
    PhysicsWorld& world() { return PhysicsWorld::of(engine); }

    // Grand > Parent > Ball, the ball a body without gravity at (0, 0, 2) in
    // the world; Spare stands apart at (10, 0, 0). A dynamic ball's pose is
    // written back every step; a kinematic one's never is.
    void build(bool kinematic) {
        grand = make("Grand");
        parent = make("Parent", grand);
        ball = make("Ball", parent);
        // Grand and Parent stay at the origin, so this local position is also the world position.
        ball->set_local_position({0, 0, 2});
        ball->add_component<SphereCollider>()->radius = 0.5f;
        auto* rb = ball->add_component<Rigidbody>();
        // With gravity a dynamic ball would sink during the frames and miss the expected heights.
        rb->use_gravity = false;
        rb->is_kinematic = kinematic;
        spare = make("Spare");
        spare->set_position({10, 0, 0});
    }

    // Where a ray straight down finds the top of the ball, if it does.
    std::optional<float> top_of_ball_at(Vec3 p) {
        // The ray starts 10 above the point and is 20 long, so it ends 10 below it.
        auto hit = world().raycast(p + Vec3{0, 10, 0}, {0, -1, 0}, 20);
        // A miss and a hit on some other object both count as no ball, so callers can use the
        // result as a plain yes or no.
        if (!hit || &hit->game_object() != ball) return std::nullopt;
        return hit->point.y;
    }

    GameObject* grand = nullptr;
    GameObject* parent = nullptr;
    GameObject* ball = nullptr;
    GameObject* spare = nullptr;
};

TEST_F(FollowTest, BodyFollowsWhenCodeMovesItOrAnyParent) {
    struct Case {
        const char* what;
        std::function<void()> move;
        Vec3 expected; // the ball's world position afterwards
    };
    // The lambdas capture the fixture and not the objects, so each run uses the pointers from the
    // latest build(), although the table exists before the first one.
    const Case cases[] = {
        {"the object",
         [this] {
             ball->set_position({3, 0, 2});
         },
         {3, 0, 2}},
        {"its parent",
         [this] {
             // The ball keeps its local (0, 0, 2), so a parent at z -4 puts it at z -2.
             parent->set_position({0, 0, -4});
         },
         {0, 0, -2}},
        {"its grandparent",
         [this] {
             grand->set_position({5, 1, 0});
         },
         {5, 1, 2}},
        {"its grandparent, turned",
         [this] {
             // A quarter turn about y carries the offset (0, 0, 2) round to (2, 0, 0).
             grand->set_euler_angles({0, 90, 0});
         },
         {2, 0, 0}},
        {"taken into a new parent's frame", [this] { ball->set_parent(spare, false); }, {10, 0, 2}},
        {"a new parent taken in its frame, then that parent",
         [this] {
             ball->set_parent(spare, false);
             // The new parent is moved after these frames, once the change of parent has been
             // taken in, so this tests following Spare and not the reparenting itself.
             frames(2);
             spare->set_position({10, 0, 5});
         },
         {10, 0, 7}},
        {"its grandparent while switched off",
         [this] {
             grand->set_active(false);
             // Moved while inactive: the new place must be picked up when the object comes back
             // on.
             grand->set_position({-6, 0, 0});
             grand->set_active(true);
         },
         {-6, 0, 2}},
        {"its grandparent just after switching back on",
         [this] {
             grand->set_active(false);
             frames(2);
             grand->set_active(true);
             // The ball settles after being switched on before the grandparent moves, so following
             // has to work again afterwards and not merely at the moment of activation.
             frames(2);
             grand->set_position({0, 0, 6});
         },
         {0, 0, 8}},
    };
    // A dynamic body is the harder case: its simulated pose is written back to the object, so a
    // move the physics world failed to notice would be undone by the old pose.
    for (const bool kinematic : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (kinematic ? ", kinematic" : ", dynamic"));
            build(kinematic);
            frames(3);
            // Makes sure the ball is in the physics world at its old place; otherwise the final
            // check that it has left there would prove nothing.
            ASSERT_TRUE(top_of_ball_at({0, 0, 2}));
            c.move();
            frames(3);
            const Vec3 at = ball->position();
            EXPECT_NEAR(at.x, c.expected.x, 1e-3f);
            EXPECT_NEAR(at.y, c.expected.y, 1e-3f);
            EXPECT_NEAR(at.z, c.expected.z, 1e-3f);
            // Bullet has the body there too, and not where it was.
            const auto top = top_of_ball_at(c.expected);
            ASSERT_TRUE(top);
            // The top lies one radius above the centre: for the expected (5, 1, 2) the ray hits at
            // y 1.5.
            EXPECT_NEAR(*top, c.expected.y + 0.5f, 1e-3f);
            // Each expected place is more than two units from (0, 0, 2), well beyond the radius of
            // 0.5, so a ball that moved properly cannot be hit here.
            EXPECT_FALSE(top_of_ball_at({0, 0, 2}));
            // The ball goes with whichever of the two it hangs under by now, so both trees are
            // removed before the next build().
            engine.destroy(grand);
            engine.destroy(spare);
            frames(1);
        }
}

TEST_F(FollowTest, ScalingAParentResizesItsChildsCollider) {
    GameObject* holder = make("Holder");
    GameObject* post = make("Post", holder);
    post->add_component<BoxCollider>(); // a unit cube at the origin
    frames(2);
    // Post's own transform is untouched. The cube becomes 4 high through its parent's scale, which
    // puts its top at y 2.
    holder->set_local_scale({1, 4, 1});
    frames(2);
    auto hit = world().raycast({0, 10, 0}, {0, -1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 2, 1e-3f);
}

// Counts trigger callbacks on its object.
class TriggerLog : public Component {
public:
    // Static, so the test can read and clear the lines without a pointer to the component.
    static inline Shared<std::vector<std::string>> lines{};
    void OnTriggerEnter(Collider& other) override {
        lines->push_back("enter " + other.game_object().name());
    }
    void OnTriggerExit(Collider& other) override {
        lines->push_back("exit " + other.game_object().name());
    }
};

TEST_F(FollowTest, TriggerMovedByCodeReportsAtItsNewPlace) {
    std::vector<std::string>& lines = TriggerLog::lines.get();
    GameObject* carrier = make("Carrier");
    GameObject* zone = make("Zone", carrier);
    auto* box = zone->add_component<BoxCollider>();
    box->is_trigger = true;
    box->size = {2, 2, 2};
    zone->add_component<TriggerLog>();
    GameObject* car = make("Car");
    car->set_position({20, 0, 0});
    car->add_component<SphereCollider>();
    // Without gravity the car stays at y 0, so the carrier's moves alone begin and end the
    // overlap.
    car->add_component<Rigidbody>()->use_gravity = false;
    frames(3);
    EXPECT_THAT(lines, IsEmpty());

    // The trigger sits on the child and the parent is moved, so the physics world must carry the
    // zone along.
    carrier->set_position({20, 0, 0}); // onto the resting car
    frames(3);
    // One line after three frames of overlap: entering is reported once and not on every step.
    EXPECT_THAT(lines, ElementsAre("enter Car"));
    lines.clear();

    carrier->set_position({0, 0, 0});
    frames(3);
    EXPECT_THAT(lines, ElementsAre("exit Car"));
}

// Counts world poses the physics world reads to bring itself up to date.
class ResyncTest : public EngineTest {
protected:
    detail::WorldImpl& impl() { return detail::world_impl(PhysicsWorld::of(engine)); }
    std::uint64_t poses_read_by_a_step() {
        // The counter keeps running from step to step, so a single step's share is the difference.
        const std::uint64_t before = impl().poses_read;
        // Steps the world directly, so the count covers exactly one step however frames relate to
        // physics steps.
        PhysicsWorld::of(engine).fixed_step(0.02f);
        return impl().poses_read - before;
    }
};

TEST_F(ResyncTest, OnlyMovedCollidersAreLookedAtAgain) {
    std::vector<GameObject*> rocks;
    for (int i = 0; i < 40; ++i) {
        GameObject* o = make("Rock");
        // Three units apart, the unit boxes do not touch, and rock 7 stands at x 21, where the ray
        // below looks for it.
        o->set_position({3.0f * static_cast<float>(i), 0, 0});
        o->add_component<BoxCollider>();
        rocks.push_back(o);
    }
    GameObject* cart = make("Cart");
    cart->set_position({0, 0, 10});
    for (int i = 0; i < 3; ++i) {
        GameObject* part = make("Part", cart);
        part->set_local_position({static_cast<float>(i), 0, 0});
        part->add_component<SphereCollider>();
    }
    // 40 rocks and 3 parts make 43. The cart has no collider and adds nothing.
    EXPECT_EQ(poses_read_by_a_step(), 43u); // all new
    EXPECT_EQ(poses_read_by_a_step(), 0u);  // nothing moved

    rocks[7]->translate({0, 1, 0});
    EXPECT_EQ(poses_read_by_a_step(), 1u);
    // The cart is the object that moved, but the poses read are those of the colliders beneath it.
    cart->translate({0, 0, 1}); // its three parts move with it
    EXPECT_EQ(poses_read_by_a_step(), 3u);
    EXPECT_EQ(poses_read_by_a_step(), 0u);

    // A moved static collider really is elsewhere afterwards.
    auto hit = PhysicsWorld::of(engine).raycast({21, 10, 0}, {0, -1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->game_object(), rocks[7]);
    // Raised by 1, the unit box has its top at y 1.5.
    EXPECT_NEAR(hit->point.y, 1.5f, 1e-3f);
}

// These changes move no transform, so the moved-object list says nothing about them and the
// physics world has to notice them some other way.
TEST_F(ResyncTest, ColliderSettingsChangedBetweenStepsTakeEffect) {
    struct Case {
        const char* what;
        std::function<Collider*(GameObject&)> make;
        std::function<void(Collider&)> change;
        // Empty when the ray should meet nothing solid, as for the box turned into a trigger.
        std::optional<float> top; // where a ray down through the origin hits solids
    };
    auto box = [](GameObject& o) -> Collider* { return o.add_component<BoxCollider>(); };
    auto sphere = [](GameObject& o) -> Collider* { return o.add_component<SphereCollider>(); };
    auto capsule = [](GameObject& o) -> Collider* { return o.add_component<CapsuleCollider>(); };
    auto mesh = [](GameObject& o) -> Collider* { return o.add_component<MeshCollider>(); };
    // Shapes stand at the origin, so the expected top is half the height plus any shift of the
    // centre: a box 3 high gives 1.5, and a unit box raised by 1 gives 1.5 too. The capsule of
    // height 4 gives 2; laid along x it shows its radius, 0.5.
    const Case cases[] = {
        {"box size", box,
         [](Collider& c) {
             static_cast<BoxCollider&>(c).size = {1, 3, 1};
         },
         1.5f},
        {"box centre", box,
         [](Collider& c) {
             c.center = {0, 1, 0};
         },
         1.5f},
        {"box made a trigger", box, [](Collider& c) { c.is_trigger = true; }, std::nullopt},
        {"sphere radius", sphere, [](Collider& c) { static_cast<SphereCollider&>(c).radius = 2; },
         2.0f},
        {"capsule height", capsule,
         [](Collider& c) { static_cast<CapsuleCollider&>(c).height = 4; }, 2.0f},
        {"capsule radius", capsule,
         [](Collider& c) { static_cast<CapsuleCollider&>(c).radius = 1; }, 1.0f},
        {"capsule direction", capsule,
         [](Collider& c) { static_cast<CapsuleCollider&>(c).direction = 0; }, 0.5f},
        {"mesh collider centre", mesh,
         [](Collider& c) {
             // No mesh is assigned in this test. The expected 2.5 is the shift of 2 plus a shape
             // that reaches 0.5 above its centre.
             c.center = {0, 2, 0};
         },
         2.5f},
    };
    // Standing alone, as a part of a kinematic body on the same object, and
    // on a child of the body's object.
    enum class Place { alone, on_body, under_body };
    for (const Place place : {Place::alone, Place::on_body, Place::under_body})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (place == Place::alone     ? ", alone"
                                                : place == Place::on_body ? ", on a body"
                                                                          : ", under a body"));
            GameObject* o = make("Shape");
            // The holder carries the collider and o carries the body; they differ only for
            // under_body.
            GameObject* holder = o;
            if (place == Place::under_body) holder = make("Part", o);
            Collider* collider = c.make(*holder);
            // Kinematic, so that the body does not fall away from the origin before the ray is
            // cast.
            if (place != Place::alone) o->add_component<Rigidbody>()->is_kinematic = true;
            // Lets the physics world take the collider in with its first settings. A change made
            // before that would just be part of building the shape.
            frames(3);
            c.change(*collider);
            frames(3);
            // Triggers are ignored, so a box that has become one must no longer stop the ray.
            auto hit = PhysicsWorld::of(engine).raycast(
                {0, 10, 0}, {0, -1, 0}, 20, default_raycast_layers, TriggerQuery::ignore);
            // Ends the test on a mismatch, since the height check below reads the expected top
            // whenever something was hit.
            ASSERT_EQ(hit.has_value(), c.top.has_value());
            if (hit) {
                EXPECT_NEAR(hit->point.y, *c.top, 1e-3f);
            }
            engine.destroy(o);
            frames(1);
        }
}

} // namespace
} // namespace furrow::testing
