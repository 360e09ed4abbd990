// Camera zones and the coupling camera: what they set on the follow camera, and when.
#include "level/camera_zone.h"
#include "level/coupling_camera.h"
#include "platform/physics/collider.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicle/follow_camera.h"
#include "tests/support/engine_fixture.h"

namespace furrow::testing {
namespace {

// Most tests here call the zone's OnTriggerEnter by hand and then let engine time pass, since the
// camera changes only after a wait. FollowCamera starts at distance 6 and height 2, so an expected
// (6, 2) means the camera was left alone.
class CameraZoneTest : public EngineTest {
protected:
    // Parked at x = 1000 so that physics has no overlap of its own to report and the handler call
    // in the test is the sole contact.
    Collider& tagged(const std::string& tag) {
        GameObject* o = make(tag + " object");
        o->set_tag(tag);
        o->set_position({1000, 0, 0});
        return *o->add_component<SphereCollider>();
    }
    // DRVCam takes the object that carries the FollowCamera, not the component itself, unlike
    // drvCam in the coupling tests below.
    camera* zone(float distance, float height) {
        auto* z = make_with<camera>("Zone");
        z->distance = distance;
        z->height = height;
        z->DRVCam = &follow->game_object();
        return z;
    }
    void expect_camera(float distance, float height) {
        EXPECT_FLOAT_EQ(follow->distance, distance);
        EXPECT_FLOAT_EQ(follow->height, height);
    }

    FollowCamera* follow = make_with<FollowCamera>("DriveCamera");
};

TEST_F(CameraZoneTest, EnteringSetsTheZonesValuesAfterATenthOfASecond) {
    follow->distance = 6;
    follow->height = 2;
    camera* close = zone(4, 1.5f);
    frames(1);
    Collider& player = tagged("Player");
    close->OnTriggerEnter(player);
    // The two waits bracket the 0.1 s delay: at 0.08 s the old values must still stand, and at
    // 0.08 + 0.04 = 0.12 s the new ones must be in.
    seconds(0.08);
    expect_camera(6, 2);
    seconds(0.04);
    expect_camera(4, 1.5f);

    // Leaving restores nothing; entering again applies the zone again.
    close->OnTriggerExit(player);
    seconds(1);
    expect_camera(4, 1.5f);
    // Moved off the zone's values first; otherwise the 4 and 1.5 left from the first visit would
    // pass the last check even if re-entry did nothing.
    follow->distance = 9;
    follow->height = 3;
    close->OnTriggerEnter(player);
    seconds(0.12);
    expect_camera(4, 1.5f);
}

TEST_F(CameraZoneTest, OtherTagsDoNothing) {
    camera* close = zone(4, 1.5f);
    frames(1);
    // Lower-case "player" is in the list because the tag must match exactly, case included.
    for (const char* tag : {"player", "Finish", "Untagged"})
        close->OnTriggerEnter(tagged(tag));
    seconds(1);
    expect_camera(6, 2);
}

TEST_F(CameraZoneTest, StartedStepWaitsOutAPause) {
    camera* close = zone(4, 1.5f);
    frames(1);
    close->OnTriggerEnter(tagged("Player"));
    // The step has begun but its 0.1 s wait runs on scaled time, so a second of frames at scale 0
    // uses up none of it. Once the scale is back at 1, 0.12 s covers whatever is left.
    engine.time().set_time_scale(0);
    seconds(1);
    expect_camera(6, 2);
    engine.time().set_time_scale(1);
    seconds(0.12);
    expect_camera(4, 1.5f);
}

// Through the physics world: the player's vehicle drives into the zone.
TEST_F(CameraZoneTest, DrivingIntoTheZoneMovesTheCamera) {
    camera* close = zone(4, 1.5f);
    auto* box = close->game_object().add_component<BoxCollider>();
    box->is_trigger = true;
    box->size = {4, 4, 4};
    // A box 4 deep centred on z = 5 spans z 3 to 7. At 5 units a second the car's centre crosses z
    // = 3 after 0.6 s, which leaves about 0.4 s of the run for the 0.1 s wait.
    close->game_object().set_position({0, 0, 5});
    GameObject* car = make("Car");
    car->set_tag("Player");
    car->add_component<SphereCollider>();
    auto* body = car->add_component<Rigidbody>();
    body->use_gravity = false;
    frames(1);
    body->set_velocity({0, 0, 5});
    seconds(1);
    expect_camera(4, 1.5f);
}

// The joint and setCameraOnAttach sit on the same trolley, and a test couples it by giving the
// joint a connected_body. Until then that pointer is null. Gravity is off on both bodies so that
// neither falls while time passes.
class CouplingCameraTest : public CameraZoneTest {
protected:
    CouplingCameraTest() {
        GameObject* trolley = make("Trolley");
        trolley->add_component<Rigidbody>()->use_gravity = false;
        joint = trolley->add_component<ConfigurableJoint>();
        attach = trolley->add_component<setCameraOnAttach>();
        attach->drvCam = follow;
        GameObject* tractor = make("Tractor");
        tractor->set_position({0, 0, 3});
        hitch = tractor->add_component<Rigidbody>();
        hitch->use_gravity = false;
    }
    ConfigurableJoint* joint = nullptr;
    setCameraOnAttach* attach = nullptr;
    Rigidbody* hitch = nullptr;
};

TEST_F(CouplingCameraTest, CouplingPullsTheCameraBackAfterAFifthOfASecond) {
    frames(10);
    expect_camera(6, 2); // nothing coupled yet
    joint->connected_body = hitch;
    // 0.18 s is just short of the 0.2 s wait and 0.18 + 0.04 = 0.22 s just past it.
    seconds(0.18);
    expect_camera(6, 2);
    seconds(0.04);
    expect_camera(10, 2.5f);
    // Still coupled: each frame's step sets the same values again.
    follow->distance = 7;
    // Longer than the 0.2 s wait, so a step begun after the 7 was written has also had time to
    // finish.
    seconds(0.3);
    expect_camera(10, 2.5f);
}

// Paused, the step waits; the frames of a long pause do not each leave a step behind.
TEST_F(CouplingCameraTest, PauseHoldsTheStepWithoutPilingUpSteps) {
    joint->connected_body = hitch;
    frames(1);
    engine.time().set_time_scale(0);
    // Counted after the step has started and time has stopped, so it is the figure a pause should
    // hold. One new sequence per paused frame would raise it by 600.
    const std::size_t running = engine.running_sequences();
    frames(600);
    expect_camera(6, 2);
    EXPECT_EQ(engine.running_sequences(), running);
    engine.time().set_time_scale(1);
    seconds(0.22);
    expect_camera(10, 2.5f);
}

// Coupled for a full second, five times the usual wait, the camera still keeps its starting values
// while first is set.
TEST_F(CouplingCameraTest, WithFirstSetCouplingChangesNothing) {
    attach->first = true;
    joint->connected_body = hitch;
    seconds(1);
    expect_camera(6, 2);
}

} // namespace
} // namespace furrow::testing
