// One physics step of a level-sized world through the engine's physics layer,
// against the same world built and stepped with bare Bullet calls and Bullet's
// own raycast vehicle; and the same with a farm of 100,000 static colliders.
#include "bench/bench_table.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/trolley.h"
#include "platform/vehicle/vehicle_controller.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The table looks a goal up as its name plus "/ours" and "/baseline", so this text must match the
// registered benchmark names up to the slash; a name with no figures prints no row. The number is
// the highest passing ratio: at 1.15 our step may take 15% longer than Bullet's.
FURROW_BENCH_GOAL("physics step", 1.15);
// A big farm's rocks and fences stand still: a step must not pay for them much
// more than Bullet itself does.
FURROW_BENCH_GOAL("physics step 100k static", 1.3);

// Seconds per step, 50 steps to a simulated second. Both worlds read these three constants, so a
// change here keeps the comparison even.
constexpr float kStep = 0.02f;
constexpr float kThrottle = 0.6f;
constexpr float kSteer = 0.3f;

// The level: where everything stands, shared by both worlds. A farm adds rows
// of rocks beyond the field, clear of the vehicle's circle.
struct Layout {
    // Centres of the boxes. Patches and checkpoints become triggers in both worlds, and boxes
    // become solid rocks.
    std::vector<furrow::Vec3> patches, checkpoints, boxes;
    bool trolley = true;
    float ground = 400; // the ground box's side
    explicit Layout(int rocks, bool with_trolley) : trolley(with_trolley) {
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 7; ++j)
                patches.push_back({-9.0f + 2.0f * static_cast<float>(i), 0.05f,
                                   -6.0f + 2.0f * static_cast<float>(j)});
        // On the vehicle's circle around (17, 0, 0).
        for (int i = 0; i < 50; ++i) {
            // Angle 0 gives (0, 1.5, 0), where the tractor starts, and half a turn gives x = 34.
            // The circle has radius 17 and passes through the origin.
            const float a = 6.2831853f * static_cast<float>(i) / 50.0f;
            checkpoints.push_back({17 - 17 * std::cos(a), 1.5f, 17 * std::sin(a)});
        }
        // With 200 rocks this gives 20 columns 15 apart, x from -150 to 135, in 10 rows from z =
        // 60 to 132. With 100,000 it gives 400 columns 4 apart in 250 rows; the rocks are 2 wide,
        // so neighbours in a row still stand 2 apart.
        const int columns = rocks <= 200 ? 20 : 400;
        const float spacing = rocks <= 200 ? 15.0f : 4.0f;
        for (int i = 0; i < rocks; ++i)
            boxes.push_back({-0.5f * spacing * static_cast<float>(columns) +
                                 spacing * static_cast<float>(i % columns),
                             1.0f, 60.0f + 8.0f * static_cast<float>(i / columns)});
        if (rocks > 200) ground = 2400;
    }
};
// Built on the first call and then shared, so both sides of the benchmark read the very same
// positions.
const Layout& level_layout() {
    static const Layout l(200, true);
    return l;
}
// Above 200, so Layout takes its dense grid and its larger ground.
constexpr int kFarmRocks = 100000;
const Layout& farm_layout() {
    static const Layout l(kFarmRocks, false);
    return l;
}

// Offsets from the chassis centre, front pair first. The order matters: BareLevel steers the first
// wheels of the list by index.
const std::vector<furrow::Vec3> kTractorWheels = {
    {-0.9f, -0.3f, 1.4f}, {0.9f, -0.3f, 1.4f}, {-0.9f, -0.3f, -1.4f}, {0.9f, -0.3f, -1.4f}};
const std::vector<furrow::Vec3> kTrolleyWheels = {{-0.8f, -0.2f, -0.6f}, {0.8f, -0.2f, -0.6f}};

// ---------------------------------------------------------------- ours

struct Counter : furrow::Component {
    // One count for trigger and collision enters together, the counterpart of enters_ in
    // BareLevel.
    int enters = 0;
    void OnTriggerEnter(furrow::Collider&) override { ++enters; }
    void OnCollisionEnter(const furrow::Collision&) override { ++enters; }
};

// The layout built from engine objects and components. The constructor does all the building and
// settling, so a timed loop that calls step() afterwards pays for stepping alone.
class OurLevel {
public:
    explicit OurLevel(const Layout& layout) {
        using namespace furrow;
        GameObject* ground = engine_.create_object("Ground");
        ground->set_position({0, -0.5f, 0});
        // Sizes here are full edge lengths, while BareLevel passes half extents: {400, 1, 400}
        // here is {200, 0.5, 200} there. Change both together. The centre at -0.5 puts the
        // ground's top at y = 0.
        ground->add_component<BoxCollider>()->size = {layout.ground, 1, layout.ground};
        GameObject* field = engine_.create_object("Field");
        for (Vec3 p : layout.patches) {
            GameObject* o = engine_.create_object("Patch", field);
            o->set_tag("MaterialChange");
            o->set_position(p);
            auto* box = o->add_component<BoxCollider>();
            box->is_trigger = true;
            // Patches stand 2 apart, so a width of 1.8 leaves a gap of 0.2 between neighbours.
            // With its centre at 0.05, a patch 0.1 high lies just on the ground.
            box->size = {1.8f, 0.1f, 1.8f};
        }
        for (Vec3 p : layout.checkpoints) {
            GameObject* o = engine_.create_object("Checkpoint");
            o->set_position(p);
            auto* box = o->add_component<BoxCollider>();
            box->is_trigger = true;
            box->size = {4, 3, 1};
        }
        GameObject* farm = engine_.create_object("Farm");
        for (Vec3 p : layout.boxes) {
            GameObject* o = engine_.create_object("Rock", farm);
            o->set_position(p);
            o->add_component<BoxCollider>()->size = {2, 2, 2};
        }
        GameObject* tractor = engine_.create_object("Tractor");
        tractor->set_tag("Player");
        // The chassis is 1 high, so its underside starts 0.7 above the ground and the tractor
        // drops onto its wheels during the settling steps.
        tractor->set_position({0, 1.2f, 0});
        tractor->add_component<BoxCollider>()->size = {2, 1, 4};
        auto* rb = tractor->add_component<Rigidbody>();
        rb->mass = 1000;
        // BareLevel::step applies the same drag by hand; the two values must stay equal.
        rb->angular_drag = 0.5f;
        tractor->add_component<VehicleController>()->wheel_positions = kTractorWheels;
        tractor->add_component<Counter>();
        // The axes are set once and held, so the tractor keeps circling without any input work in
        // the timed loop.
        Input::of(engine_).set_axis("Vertical", kThrottle);
        Input::of(engine_).set_axis("Horizontal", kSteer);
        // Must be set before the settling loop below, because step() goes through this pointer.
        world_ = &PhysicsWorld::of(engine_);
        if (layout.trolley) add_trolley(rb);
        for (int i = 0; i < 100; ++i) // settled and rolling
            step();
    }
    // Calls the physics world directly, not through a frame of the engine, so other per-frame work
    // stays out of the measurement.
    void step() { world_->fixed_step(kStep); }

private:
    void add_trolley(furrow::Rigidbody* rb) {
        using namespace furrow;
        GameObject* trolley = engine_.create_object("Trolley");
        trolley->set_position({0, 1.0f, -4.4f});
        trolley->add_component<BoxCollider>()->size = {1.6f, 0.8f, 2.5f};
        auto* trb = trolley->add_component<Rigidbody>();
        trb->mass = 300;
        trb->angular_drag = 0.5f;
        auto* wheels = trolley->add_component<VehicleController>();
        // Together with zero front wheels this makes a towed vehicle that takes no throttle or
        // steering from the axes set above, like drive(trolley_, false) in BareLevel.
        wheels->can_control = false;
        wheels->front_wheels = 0;
        wheels->wheel_positions = kTrolleyWheels;
        auto* joint = trolley->add_component<ConfigurableJoint>();
        // The anchor is in the trolley's own frame: -4.4 + 2.0 puts the hitch at z = -2.4, which
        // is 0.4 behind the tractor's rear face at -2.
        joint->anchor = {0, 0, 2.0f};
        joint->x_motion = joint->y_motion = joint->z_motion = JointMotion::locked;
        joint->connected_body = rb;
    }

    furrow::Engine engine_;
    furrow::PhysicsWorld* world_ = nullptr;
};

// ---------------------------------------------------------------- bare Bullet

// Bullet's own vehicle casts its wheel rays with Bullet's default raycaster. A
// bare Bullet game keeps the rays off the chassis and the triggers with
// collision groups: the rays are in the default group, which neither the
// chassis nor a trigger accepts.
constexpr int kChassisGroup = 1 << 6;
// AllFilter has every bit set, so the xor clears just the default bit. Bullet makes a pair only if
// each side's mask accepts the other's group, so one refusal is enough to keep the rays off.
constexpr int kChassisMask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::DefaultFilter;
// Dropping the static bit as well stops triggers from pairing with the ground, the rocks and each
// other, all of which are in the static group. The chassis has a group of its own and still meets
// them.
constexpr int kTriggerMask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter ^
                             btBroadphaseProxy::DefaultFilter;

// The same layout in plain Bullet. Its step() also does what a game would need around the
// simulation: it sets the controls, applies angular drag, copies the poses back and finds newly
// begun contacts. The class owns all bodies, shapes and constraints; the Bullet world holds plain
// pointers to them.
class BareLevel {
public:
    explicit BareLevel(const Layout& layout) {
        world_.setGravity(btVector3(0, -9.81f, 0));
        // Bullet then refreshes bounding boxes for active bodies only. Otherwise each step would
        // recompute the box of every static collider, 100,000 of them on the farm.
        world_.setForceUpdateAllAabbs(false);
        const float half = layout.ground * 0.5f;
        add_static({0, -0.5f, 0}, {half, 0.5f, half}, false);
        for (auto p : layout.patches)
            add_static(p, {0.9f, 0.05f, 0.9f}, true);
        for (auto p : layout.checkpoints)
            add_static(p, {2, 1.5f, 0.5f}, true);
        for (auto p : layout.boxes)
            add_static(p, {1, 1, 1}, false);
        tractor_ = add_vehicle({0, 1.2f, 0}, {1, 0.5f, 2}, 1000, kTractorWheels, 2);
        // Holds the address of a member, so a BareLevel must stay where it was built. The tractor
        // goes in first, and step() takes a second entry to mean that there is a trolley.
        vehicles_.push_back(&tractor_);
        if (layout.trolley) add_trolley();
        for (int i = 0; i < 100; ++i)
            step();
    }
    // Needs tractor_ to be built already, since the joint frame is worked out from both bodies'
    // poses.
    void add_trolley() {
        trolley_ = add_vehicle({0, 1.0f, -4.4f}, {0.8f, 0.4f, 1.25f}, 300, kTrolleyWheels, 0);
        vehicles_.push_back(&trolley_);
        const btTransform in_trolley(btQuaternion::getIdentity(), btVector3(0, 0, 2.0f));
        // The hitch as the tractor sees it: trolley (0, 1.0, -4.4) plus (0, 0, 2.0) is (0, 1.0,
        // -2.4) in the world, and taking off the tractor's (0, 1.2, 0) leaves (0, -0.2, -2.4).
        // Both frames then name one point, so the joint starts without a pull.
        const btTransform in_tractor = tractor_.body->getWorldTransform().inverse() *
                                       trolley_.body->getWorldTransform() * in_trolley;
        joint_ = std::make_unique<btGeneric6DofSpring2Constraint>(*trolley_.body, *tractor_.body,
                                                                  in_trolley, in_tractor);
        // Equal limits lock an axis; here these are the three linear ones.
        for (int i = 0; i < 3; ++i)
            joint_->setLimit(i, 0, 0);
        // A lower limit above the upper one leaves an axis free in Bullet, so the trolley can turn
        // and tilt about the hitch.
        for (int i = 3; i < 6; ++i)
            joint_->setLimit(i, 1, -1);
        // The true turns off collisions between the two linked bodies.
        world_.addConstraint(joint_.get(), true);
    }
    // Everything leaves the world here because members are destroyed in reverse order: the bodies
    // and the joint would be freed before world_, which would still hold pointers to them.
    ~BareLevel() {
        if (joint_) world_.removeConstraint(joint_.get());
        for (auto* v : vehicles_) {
            world_.removeAction(v->vehicle.get());
            world_.removeRigidBody(v->body.get());
        }
        for (auto& b : statics_)
            world_.removeRigidBody(b.get());
    }

    // The controls and the drag must be set before stepSimulation, which uses them; poses and
    // contacts are read after it.
    void step() {
        drive(tractor_, true);
        if (vehicles_.size() > 1) drive(trolley_, false);
        for (auto* v : vehicles_) {
            // 1 - 0.5 * 0.02 = 0.99, so a body loses 1% of its spin each step.
            const float keep = 1 - 0.5f * kStep; // the bodies' angular drag
            v->body->setAngularVelocity(v->body->getAngularVelocity() * keep);
        }
        // With zero substeps Bullet advances once by exactly the given time, instead of saving up
        // time and running none or several fixed steps.
        world_.stepSimulation(kStep, 0, kStep);
        // Poses back to the game, and which trigger pairs began.
        for (auto* v : vehicles_)
            v->pose = v->body->getWorldTransform();
        now_.clear();
        for (int i = 0; i < dispatcher_.getNumManifolds(); ++i) {
            btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
            // Bullet also keeps contact points that are still slightly apart, so a pair counts
            // only once a point is within 0.01. One such point is enough, and the break enters the
            // manifold once.
            for (int j = 0; j < m->getNumContacts(); ++j)
                if (m->getContactPoint(j).getDistance() <= 0.01f) {
                    auto a = m->getBody0(), b = m->getBody1();
                    // The lower address goes first, so a pair compares equal to last step's
                    // whichever body Bullet listed first.
                    now_.emplace_back(std::min(a, b), std::max(a, b));
                    break;
                }
        }
        // Both lists are sorted, so one forward pass finds the new pairs. With touching_ {1, 3}
        // and now_ {1, 2, 3}, k moves past 1 when 2 comes up, stops at 3, and only 2 counts as an
        // enter.
        std::sort(now_.begin(), now_.end());
        std::size_t k = 0;
        for (const auto& p : now_) {
            while (k < touching_.size() && touching_[k] < p)
                ++k;
            if (k >= touching_.size() || touching_[k] != p) ++enters_;
        }
        // This step's pairs become the ones to compare with next time, and the old buffer is kept
        // for reuse without a new allocation.
        std::swap(now_, touching_);
    }

private:
    // Each part points to ones above it, so the order matters: destruction runs upwards, the
    // vehicle before its ray caster and body, the shape before its box. The parts are on the heap,
    // so moving a Vehicle leaves the pointers inside Bullet valid.
    struct Vehicle {
        std::unique_ptr<btBoxShape> box;
        std::unique_ptr<btCompoundShape> shape;
        std::unique_ptr<btRigidBody> body;
        std::unique_ptr<btDefaultVehicleRaycaster> rays;
        std::unique_ptr<btRaycastVehicle> vehicle;
        btTransform pose;
        int steered = 0;
    };

    void add_static(furrow::Vec3 at, btVector3 half, bool trigger) {
        shapes_.push_back(std::make_unique<btBoxShape>(half));
        // Only the patches are this thin. Their half height of 0.05 barely exceeds Bullet's
        // default margin of 0.04, so they get 0.025 instead.
        if (half.y() < 0.08f) shapes_.back()->setMargin(half.y() * 0.5f);
        // Zero mass makes the body static. The body keeps only a plain pointer to the shape, which
        // shapes_ owns.
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shapes_.back().get());
        info.m_startWorldTransform.setOrigin(btVector3(at.x, at.y, at.z));
        statics_.push_back(std::make_unique<btRigidBody>(info));
        // A trigger still reports contacts, but nothing is pushed by it.
        if (trigger)
            statics_.back()->setCollisionFlags(statics_.back()->getCollisionFlags() |
                                               btCollisionObject::CF_NO_CONTACT_RESPONSE);
        world_.addRigidBody(statics_.back().get(), btBroadphaseProxy::StaticFilter,
                            trigger
                                ? kTriggerMask
                                : btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }

    Vehicle add_vehicle(furrow::Vec3 at, btVector3 half, float mass,
                        const std::vector<furrow::Vec3>& wheels, int steered) {
        Vehicle v;
        v.box = std::make_unique<btBoxShape>(half);
        v.shape = std::make_unique<btCompoundShape>();
        v.shape->addChildShape(btTransform::getIdentity(), v.box.get());
        btVector3 inertia;
        // A body with mass needs its inertia worked out from the shape; with zero inertia Bullet
        // would not let it rotate.
        v.shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, v.shape.get(), inertia);
        info.m_startWorldTransform.setOrigin(btVector3(at.x, at.y, at.z));
        v.body = std::make_unique<btRigidBody>(info);
        // A sleeping body would ignore the wheel forces, so the chassis is kept awake.
        v.body->setActivationState(DISABLE_DEACTIVATION);
        world_.addRigidBody(v.body.get(), kChassisGroup, kChassisMask);
        v.rays = std::make_unique<btDefaultVehicleRaycaster>(&world_);
        btRaycastVehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = 30;
        tuning.m_suspensionCompression = 4.4f;
        tuning.m_suspensionDamping = 2.3f;
        tuning.m_frictionSlip = 2.5f;
        tuning.m_maxSuspensionTravelCm = 35;
        v.vehicle = std::make_unique<btRaycastVehicle>(tuning, v.body.get(), v.rays.get());
        // Right, up and forward are the x, y and z axes.
        v.vehicle->setCoordinateSystem(0, 1, 2);
        for (std::size_t i = 0; i < wheels.size(); ++i) {
            // The suspension points down and the axle along -x; rest length is 0.35 and wheel
            // radius 0.45. The reference points into Bullet's wheel array, so it must not be kept
            // past the next addWheel.
            btWheelInfo& w = v.vehicle->addWheel(btVector3(wheels[i].x, wheels[i].y, wheels[i].z),
                                                 btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.35f,
                                                 0.45f, tuning, static_cast<int>(i) < steered);
            w.m_rollInfluence = 0.1f;
        }
        v.steered = steered;
        // Registers the vehicle so that stepSimulation updates its wheels and suspension in each
        // step.
        world_.addAction(v.vehicle.get());
        return v;
    }

    void drive(Vehicle& v, bool powered) {
        const int n = v.vehicle->getNumWheels();
        const float speed = v.vehicle->getCurrentSpeedKmHour();
        // 0.6 * 4000 = 2400 shared by four wheels is 600 each. From 40 km/h up, and for the
        // trolley, the force is 0.
        const float engine =
            powered && speed < 40 ? kThrottle * 4000.0f / static_cast<float>(n) : 0;
        for (int i = 0; i < n; ++i) {
            v.vehicle->applyEngineForce(engine, i);
            // 0.3 * 30 is 9 degrees, about 0.157 radians, on the first v.steered wheels; the
            // others stay straight.
            v.vehicle->setSteeringValue(i < v.steered ? kSteer * 30 * 0.0174533f : 0, i);
            v.vehicle->setBrake(powered ? 0 : 7.5f, i);
        }
    }

    // The world is built from pointers to the four members before it, so they must be declared
    // first and so outlive it.
    btDefaultCollisionConfiguration configuration_;
    btCollisionDispatcher dispatcher_{&configuration_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &configuration_};
    // Declared before statics_, so that the shapes are freed after the bodies that use them.
    std::vector<std::unique_ptr<btBoxShape>> shapes_;
    std::vector<std::unique_ptr<btRigidBody>> statics_;
    Vehicle tractor_, trolley_;
    std::vector<Vehicle*> vehicles_;
    std::unique_ptr<btGeneric6DofSpring2Constraint> joint_;
    std::vector<std::pair<const btCollisionObject*, const btCollisionObject*>> now_, touching_;
    long enters_ = 0;
};

// The level is built before the loop and so is not timed. Each run builds a fresh one, which makes
// repetitions start from the same state.
void physics_step_ours(benchmark::State& state) {
    OurLevel level(level_layout());
    for (auto _ : state)
        level.step();
}

void physics_step_baseline(benchmark::State& state) {
    BareLevel level(level_layout());
    for (auto _ : state)
        level.step();
}

BENCHMARK(physics_step_ours)->Name("physics step/ours");
BENCHMARK(physics_step_baseline)->Name("physics step/baseline");

// The farms take seconds to build, so each is built once for every run of its
// benchmark; the vehicle keeps circling from where the last run left it.
void farm_step_ours(benchmark::State& state) {
    static OurLevel level(farm_layout());
    for (auto _ : state)
        level.step();
}

void farm_step_baseline(benchmark::State& state) {
    static BareLevel level(farm_layout());
    for (auto _ : state)
        level.step();
}

// The table divides the two reported times without converting units, so both sides of a benchmark
// must use the same one.
BENCHMARK(farm_step_ours)->Name("physics step 100k static/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(farm_step_baseline)
    ->Name("physics step 100k static/baseline")
    ->Unit(benchmark::kMicrosecond);

} // namespace
