// The three vehicles' contacts: finish, fail by trigger and by collision, the level props, and
// the tractor's implement, water and cut-scene camera.
#include "tests/level/level_fixture.h"

#include "core/keys.h"
#include "level/cargo_vehicle_triggers.h"
#include "level/story_vehicle_triggers.h"
#include "level/tractor_vehicle_triggers.h"
#include "platform/physics/collider.h"

#include <functional>

namespace furrow::testing {
namespace {

// Shared helpers for calling a vehicle's contact handlers directly, without a physics step. The
// colliders and collisions they build carry just what these tests need: a tag, and an object whose
// active state can be read afterwards.
class VehicleTriggerTest : public ManagerTest {
protected:
    // The object sits 1000 units along x, far from vehicles near the origin, so a frame that runs
    // later does not add a physical contact to the one the test makes by hand.
    Collider& tagged(const std::string& tag) {
        GameObject* o = make(tag + " object");
        o->set_tag(tag);
        o->set_position({1000, 0, 0});
        return *o->add_component<BoxCollider>();
    }
    // The collider is the one field filled in. The reference must outlive the returned value,
    // since its address is kept.
    static Collision hit(Collider& other) {
        Collision c;
        c.collider = &other;
        return c;
    }
    // Appends the level index 0 to the event prefix, so it counts events of the first level alone.
    // A test that stores another level needs its own count.
    int lines(const std::string& event) const { return static_cast<int>(log.count(event + "0")); }
};

// One vehicle controller with its manager, as each mode has it.
struct Mode {
    const char* name;
    std::function<Component*(const LevelRig&)> make;
    const char* completed;
    const char* failed;
    // Expected interstitials for one failed contact: 0 in story mode, 1 in the tractor and cargo
    // modes.
    int interstitials_per_failure;
};

// Runs the same contact checks over the three vehicle controllers. Each one reaches its manager
// through its own field, so the factories below hide that difference behind a plain Component
// pointer.
class VehicleTriggerModes : public VehicleTriggerTest {
protected:
    Component* story_vehicle(const LevelRig& r) {
        auto* v = make_with<PlayerController>("StoryVehicle");
        v->Level = story(r);
        return v;
    }
    Component* tractor_vehicle(const LevelRig& r) {
        auto* v = make_with<PlayerController1>("TractorVehicle");
        v->LevelNew = tractor(r);
        return v;
    }
    Component* cargo_vehicle(const LevelRig& r) {
        auto* v = make_with<PlayerCargo>("CargoVehicle");
        v->LevelNew = cargo(r);
        return v;
    }
    // The factories capture this fixture, so the list must not outlive it. The prefixes have to
    // match exactly: the story and cargo completion events differ only in the case of their first
    // letter.
    std::vector<Mode> modes() {
        return {
            {"story", [this](const LevelRig& r) { return story_vehicle(r); },
             "completed_trolly_Mode_levelNo: ", "failed_trolly_Mode_levelNo: ", 0},
            {"tractor", [this](const LevelRig& r) { return tractor_vehicle(r); },
             "Completed_tractor_Mode_levelNo: ", "levelFailed_from_tractor_Mode_levelNo: ", 1},
            {"cargo", [this](const LevelRig& r) { return cargo_vehicle(r); },
             "Completed_trolly_Mode_levelNo: ", "failed_from_trolly_Mode_levelNo: ", 1},
        };
    }
    // The rig comes first because the factory takes the manager from it, and the frame lets both
    // start before a contact is made.
    Component* build(const Mode& m) {
        rig = build_rig(20);
        checkpoint();
        Component* vehicle = m.make(rig);
        frames(1);
        // Start-up may log and make requests of its own. Both are emptied here so that the counts
        // in the tests cover the contacts alone.
        log.clear();
        take_requests();
        return vehicle;
    }
    LevelRig rig;
};

TEST_F(VehicleTriggerModes, FinishIsHiddenAndCompletesTheLevel) {
    for (const Mode& m : modes()) {
        SCOPED_TRACE(m.name);
        Component* vehicle = build(m);
        Collider& finish = tagged("Finish");
        vehicle->OnTriggerEnter(finish);
        EXPECT_FALSE(finish.game_object().active_self());
        EXPECT_EQ(lines(m.completed), 1);
        EXPECT_EQ(lines(m.failed), 0);
    }
}

// A fail object stays: every contact fails again, and in tractor and cargo mode each failure
// shows an interstitial.
TEST_F(VehicleTriggerModes, EveryFailContactFailsTheLevel) {
    for (const Mode& m : modes()) {
        SCOPED_TRACE(m.name);
        Component* vehicle = build(m);
        Collider& fail = tagged("Fail");
        vehicle->OnTriggerEnter(fail);
        // The same object is hit a second time, now as a collision. That gives two failure lines
        // in every mode, and 2 * 0 = 0 interstitials in story mode against 2 * 1 = 2 in the
        // others.
        vehicle->OnCollisionEnter(hit(fail));
        EXPECT_TRUE(fail.game_object().active_self());
        EXPECT_EQ(lines(m.failed), 2);
        EXPECT_EQ(interstitials(), 2 * m.interstitials_per_failure);
        EXPECT_TRUE(active(rig.Panel[0]));
        EXPECT_EQ(time_scale(), 0);
    }
}

TEST_F(VehicleTriggerModes, OtherTagsNeitherCompleteNorFail) {
    for (const Mode& m : modes()) {
        SCOPED_TRACE(m.name);
        Component* vehicle = build(m);
        // The first two tags are near misses, one in lower case and one with a trailing space.
        // They show that the comparison is exact.
        for (const char* tag : {"finish", "Fail ", "Player", "Untagged"}) {
            Collider& other = tagged(tag);
            vehicle->OnTriggerEnter(other);
            vehicle->OnCollisionEnter(hit(other));
            EXPECT_TRUE(other.game_object().active_self());
        }
        // A collision with the finish is no finish.
        vehicle->OnCollisionEnter(hit(tagged("Finish")));
        EXPECT_EQ(lines(m.completed), 0);
        EXPECT_EQ(lines(m.failed), 0);
    }
}

// Through the physics world: the cargo vehicle drives into a solid fail wall.
TEST_F(VehicleTriggerTest, DrivingIntoAFailWallFailsTheLevel) {
    LevelRig rig = build_rig(6);
    GameObject* car = make("Car");
    auto* controller = car->add_component<PlayerCargo>();
    controller->LevelNew = cargo(rig);
    car->add_component<BoxCollider>();
    auto* body = car->add_component<Rigidbody>();
    // Without gravity the car keeps its height and moves along z only, straight at the wall.
    body->use_gravity = false;
    GameObject* wall = make("Wall");
    wall->set_tag("Fail");
    wall->set_position({0, 0, 5});
    wall->add_component<BoxCollider>()->size = {6, 6, 1};
    frames(1);
    // The wall's near face is at z = 5 - 0.5 = 4.5. At 8 units a second the car would cover 8
    // units in the second that follows, so it must meet the wall in that time. The velocity is set
    // after the first frame, when the controller has already started.
    body->set_velocity({0, 0, 8});
    game_seconds(1);
    EXPECT_EQ(lines("failed_from_trolly_Mode_levelNo: "), 1);
    EXPECT_TRUE(active(rig.Panel[0]));
}

TEST_F(VehicleTriggerTest, StoryVehicleShowsOnlyItsLevelsProp) {
    struct Case {
        int stored;
        int shown;
        bool error;
    };
    // Three props make 0 to 2 the valid range. Stored 2 shows prop 2 and stored 0 shows prop 0,
    // both without an error, while 7 and -1 fall back to prop 0 with one error each.
    for (Case c : {Case{2, 2, false}, Case{0, 0, false}, Case{7, 0, true}, Case{-1, 0, true}}) {
        SCOPED_TRACE(c.stored);
        // Each row counts its own errors, so those of the row before must go first.
        log.clear();
        store().set(keys::story_level, c.stored);
        auto* vehicle = make_with<PlayerController>("StoryVehicle");
        // Prop2 starts hidden and the other two shown. The row for level 2 therefore needs one
        // prop switched on and two switched off, which a vehicle that only shows or only hides
        // props would not pass.
        vehicle->_Prop = {Ref<GameObject>(thing("Prop0")), Ref<GameObject>(thing("Prop1")),
                          Ref<GameObject>(thing("Prop2", false))};
        frames(1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(active(vehicle->_Prop[i]), i == c.shown) << i;
        EXPECT_EQ(log.count(LogLevel::error, "Stored value " + std::to_string(c.stored) +
                                                 " under \"LevelNo\" is outside the 3 entries; "
                                                 "entry 0 is used"),
                  c.error ? 1u : 0u);
    }
}

TEST_F(VehicleTriggerTest, TractorVehicleShowsItsLevelsPropAndHidesNone) {
    store().set(keys::tractor_level, 1);
    store().set(keys::story_level, 0); // the tractor vehicle goes by its own key
    auto* vehicle = make_with<PlayerController1>("TractorVehicle");
    // Stored level 1 picks Prop1, the one that starts hidden. The other two start shown and must
    // stay so: this vehicle adds its level's prop, where the story vehicle also switches the rest
    // off.
    vehicle->_Prop = {Ref<GameObject>(thing("Prop0")), Ref<GameObject>(thing("Prop1", false)),
                      Ref<GameObject>(thing("Prop2"))};
    frames(1);
    EXPECT_TRUE(active(vehicle->_Prop[0]));
    EXPECT_TRUE(active(vehicle->_Prop[1]));
    EXPECT_TRUE(active(vehicle->_Prop[2]));
}

// Gives the tractor vehicle its swappable parts in their starting states, so that each trigger has
// a visible change to make. No manager is assigned, as the contacts tested with this fixture need
// none.
class TractorVehicleTest : public VehicleTriggerTest {
protected:
    TractorVehicleTest() {
        vehicle = make_with<PlayerController1>("TractorVehicle");
        // Each entry points at a field of the vehicle, and the loop stores a new object through
        // that pointer. The flag is the object's starting state, so a part added here needs the
        // state it has before any trigger.
        for (auto [field, shown] : std::initializer_list<std::pair<Ref<GameObject>*, bool>>{
                 {&vehicle->waterfallIdeal, true},
                 {&vehicle->waterfall, false},
                 {&vehicle->cultivatorIdeal, true},
                 {&vehicle->cultivator, false},
                 {&vehicle->chackpoint, false},
                 {&vehicle->camdrv, true},
                 {&vehicle->camanilevel, false},
                 {&vehicle->camanicold, true},
                 {&vehicle->ui, true},
                 {&vehicle->Hg1, true},
                 {&vehicle->Hgainm, false},
             })
            *field = thing("Part", shown);
        frames(1);
    }
    PlayerController1* vehicle = nullptr;
};

TEST_F(TractorVehicleTest, ImplementWaterAndAnimationTriggersSwapTheirParts) {
    vehicle->OnTriggerEnter(tagged("cultivator"));
    EXPECT_TRUE(active(vehicle->cultivator));
    EXPECT_TRUE(active(vehicle->chackpoint));
    EXPECT_FALSE(active(vehicle->cultivatorIdeal));
    // The cultivator trigger must leave the water parts alone; they change at the next contact.
    EXPECT_FALSE(active(vehicle->waterfall));

    vehicle->OnTriggerEnter(tagged("WaterTank"));
    EXPECT_TRUE(active(vehicle->waterfall));
    EXPECT_FALSE(active(vehicle->waterfallIdeal));

    vehicle->OnTriggerEnter(tagged("Animation"));
    EXPECT_FALSE(active(vehicle->Hg1));
    EXPECT_TRUE(active(vehicle->Hgainm));
    EXPECT_TRUE(active(vehicle->camdrv)); // no cut-scene from any of these
}

TEST_F(TractorVehicleTest, CutSceneGivesTheCameraAndControlsBackAfter18Point3Seconds) {
    vehicle->OnTriggerEnter(tagged("camanimation"));
    EXPECT_FALSE(active(vehicle->camdrv));
    EXPECT_TRUE(active(vehicle->camanilevel));
    EXPECT_FALSE(active(vehicle->ui));

    // The cut-scene lasts 18.3 seconds. After 18.25 it still runs, the paused second adds nothing,
    // and the last 0.1 brings game time to 18.35, just past the end. If the pause counted, the
    // camera would already be back at the check made while paused.
    seconds(18.25);
    EXPECT_FALSE(active(vehicle->camdrv));
    EXPECT_TRUE(active(vehicle->camanicold));
    // Game time: a pause holds the cut-scene.
    engine.time().set_time_scale(0);
    seconds(1);
    EXPECT_FALSE(active(vehicle->camdrv));
    engine.time().set_time_scale(1);
    seconds(0.1);
    EXPECT_TRUE(active(vehicle->camdrv));
    EXPECT_TRUE(active(vehicle->ui));
    EXPECT_FALSE(active(vehicle->camanilevel));
    EXPECT_FALSE(active(vehicle->camanicold));
}

// The story vehicle has the same Hg1 and Hgainm swap as the tractor vehicle. Neither a manager nor
// any props are set, so this contact has to work without them.
TEST_F(VehicleTriggerTest, StoryVehicleAnimationTriggerSwapsItsParts) {
    auto* vehicle = make_with<PlayerController>("StoryVehicle");
    vehicle->Hg1 = thing("Hg1");
    vehicle->Hgainm = thing("Hgainm", false);
    frames(1);
    vehicle->OnTriggerEnter(tagged("Animation"));
    EXPECT_FALSE(active(vehicle->Hg1));
    EXPECT_TRUE(active(vehicle->Hgainm));
}

} // namespace
} // namespace furrow::testing
