// The vehicle package: driving on the wheel rays, controller setting, trolley, cameras,
// the engine's sound and the horn.
#include "platform/audio/audio_system.h"
#include "platform/input/input.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/physics_world.h"
#include "platform/vehicle/engine_sound.h"
#include "platform/vehicle/follow_camera.h"
#include "platform/vehicle/orbit_camera.h"
#include "platform/vehicle/script_drive.h"
#include "platform/vehicle/trolley.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_horn.h"
#include "platform/vehicle/vehicle_settings.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/sound_analysis.h"

#include <cmath>
#include <numbers>

namespace furrow::testing {
namespace {

// Loads a scene with a tractor and a trolley, drives it through named axes and buttons, and checks
// positions, speed, sound and cameras after simulated time has passed. SetUp lets the tractor
// settle for a second, so the tests start from rest, facing along +z: progress shows as growing z
// and a right turn as growing x. drive_for holds throttle and steering for a number of seconds and
// then lets go, while a value set on Input directly stays until it is set again. Tests that
// measure while driving therefore set the axis themselves.
class VehicleTest : public EngineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.load_scene_now("physics_vehicle"));
        tractor = engine.find("/Tractor");
        trolley = engine.find("/Trolley");
        // A fatal check, because the next line dereferences the tractor.
        ASSERT_TRUE(tractor && trolley);
        vehicle = tractor->get_component<VehicleController>();
        seconds(1); // settle on the suspension
    }
    Input& input() { return Input::of(engine); }
    GameObject* tractor = nullptr;
    GameObject* trolley = nullptr;
    VehicleController* vehicle = nullptr;
};

TEST_F(VehicleTest, RestsOnItsWheels) {
    ASSERT_EQ(vehicle->wheel_count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(vehicle->wheel_grounded(i)) << i;
    // Settling must not make the tractor roll away from where the scene put it.
    EXPECT_NEAR(tractor->position().z, 0, 0.1f);
    EXPECT_GT(tractor->position().y, 0.6f); // on the suspension, not on its belly
    EXPECT_NEAR(tractor->euler_angles().y, 0, 1.0f);
    // The wheel models follow the wheels.
    EXPECT_NEAR(engine.find("/Tractor/Wheels/FL")->position().y, 0.45f, 0.05f);
}

TEST_F(VehicleTest, DrivesForwardWithThrottleAndTurnsWithSteering) {
    drive_for(engine, 1, 0, 3);
    const Vec3 ahead = tractor->position();
    EXPECT_GT(ahead.z, 5.0f);
    EXPECT_NEAR(ahead.x, 0, 0.5f);
    EXPECT_GT(vehicle->speed_kmh(), 10.0f);
    EXPECT_EQ(input().axis("Vertical"), 0); // let go afterwards

    // The tractor is already rolling from the first drive, so one second is enough for a clear
    // turn.
    drive_for(engine, 1, 1, 1); // right: heading turns clockwise seen from above
    const float heading = tractor->euler_angles().y;
    EXPECT_GT(heading, 20.0f);
    // The two bounds together reject a left turn however it is reported: -20 fails the lower one,
    // 340 the upper one.
    EXPECT_LT(heading, 150.0f);
    EXPECT_GT(tractor->position().x, ahead.x + 1.0f);
}

TEST_F(VehicleTest, TakesInputOnlyWhileItsDrivingControlsAreShown) {
    GameObject& controls = *engine.create_object("DrivingControls");
    // Hidden before the vehicle gets the reference, so there is no moment in which the controls
    // count as shown.
    controls.set_active(false);
    vehicle->controls = Ref<GameObject>(&controls);
    const float parked = tractor->position().z;
    drive_for(engine, 1, 0, 2); // the walker's stick, with nobody in the seat
    EXPECT_NEAR(tractor->position().z, parked, 0.3f);
    // The axis really was at 1 during the drive; the vehicle has to ignore it rather than hold the
    // throttle against a brake.
    EXPECT_EQ(vehicle->throttle(), 0);

    controls.set_active(true);
    drive_for(engine, 1, 0, 2);
    EXPECT_GT(tractor->position().z, parked + 2.0f);
}

// Keeps everything the mixer sends. The samples pile up until a test clears them, which is how a
// measuring window is started.
struct SoundCapture : AudioSink {
    void write(std::span<const float> frames) override {
        samples.insert(samples.end(), frames.begin(), frames.end());
    }
    std::vector<float> samples;
};

// At 100 Hz one period takes 480 samples, so 100 periods fill the clip and its end meets its
// start. No sample rate or channel count is set, so the defaults of PcmData must agree with the
// 48000 used here.
AudioClip* hum(Engine& engine, double freq) {
    auto d = std::make_shared<PcmData>();
    for (int i = 0; i < 48000; ++i) // one second, a whole number of periods: it loops cleanly
        d->samples.push_back(0.4f *
                             static_cast<float>(std::sin(2 * std::numbers::pi * freq * i / 48000)));
    AudioClip* clip = engine.assets().get_or_create<AudioClip>("hum");
    clip->set_data(std::move(d));
    return clip;
}

TEST_F(VehicleTest, EngineSoundRisesWithSpeedAndThrottle) {
    SoundCapture heard;
    AudioSystem::of(engine).add_sink(&heard);
    // The tractor is off while the parts are added, so EngineSound first becomes active with a
    // source that already has its clip and loop flag. Switching off also drops the wheels, hence
    // the second of settling afterwards.
    tractor->set_active(false);
    auto* source = tractor->add_component<AudioSource>();
    source->clip = hum(engine, 100);
    source->loop = true;
    auto* sound = tractor->add_component<EngineSound>();
    tractor->set_active(true);
    seconds(1);
    // Clears the capture first, so that only the next half second is analysed. Calling it moves
    // the simulation on by that time, with whatever input is set at that moment.
    auto frequency_now = [&] {
        heard.samples.clear();
        seconds(0.5);
        return dominant_frequency(mono(heard.samples), 0, 24000, 40, 400, 2);
    };
    EXPECT_NEAR(frequency_now(), 100 * sound->idle_pitch, 3);
    drive_for(engine, 1, 0, 1);
    // After one second the throttle is full but the speed is still low. Comparing with this value
    // later shows that speed adds to the pitch on its own.
    const float throttle_only = source->pitch; // not at speed yet
    drive_for(engine, 1, 0, 3);
    ASSERT_GT(vehicle->speed_kmh(), 20.0f);
    // drive_for has let go of the throttle, so it is pressed again here to keep the engine under
    // load during the measurement.
    Input::of(engine).set_axis("Vertical", 1);
    const double fast = frequency_now();
    EXPECT_GT(fast, 100 * sound->idle_pitch * 1.4);
    EXPECT_GT(source->pitch, throttle_only);
    // Playback pitch scales the 100 Hz hum directly: a pitch of 1.5 would be heard as 150 Hz. The
    // slack of 6 Hz allows for the pitch still moving within the half second.
    EXPECT_NEAR(fast, 100 * source->pitch, 6);
    // It winds down when let go, easing rather than dropping at once.
    Input::of(engine).set_axis("Vertical", 0);
    frames(1);
    EXPECT_GT(source->pitch, 0.9f * throttle_only);
    AudioSystem::of(engine).remove_sink(&heard);
}

// The hum goes on through a handbrake stop and comes back after anything stops it.
TEST_F(VehicleTest, EngineHumResumesAfterEveryStop) {
    SoundCapture heard;
    AudioSystem::of(engine).add_sink(&heard);
    tractor->set_active(false);
    auto* source = tractor->add_component<AudioSource>();
    source->clip = hum(engine, 100);
    source->loop = true;
    tractor->add_component<EngineSound>();
    tractor->set_active(true);
    auto loudness = [&] {
        heard.samples.clear();
        seconds(0.5);
        return rms(mono(heard.samples));
    };
    drive_for(engine, 1, 0, 2);
    // The button stays down for the whole two seconds, since it is set on Input and not through a
    // helper that lets go.
    Input::of(engine).set_button("Handbrake", true);
    seconds(2);
    Input::of(engine).set_button("Handbrake", false);
    // The limit only tells sound from silence: the hum's sine of amplitude 0.4 has an RMS of about
    // 0.28 at full volume.
    EXPECT_GT(loudness(), 0.01) << "idling after the handbrake stop";
    // Stops the source behind the back of EngineSound, which has to notice and start it again
    // within one frame.
    source->stop();
    frames(1);
    EXPECT_TRUE(source->is_playing());
    EXPECT_GT(loudness(), 0.01) << "back after a stop";
    AudioSystem::of(engine).remove_sink(&heard);
}

TEST_F(VehicleTest, HornSoundsOnlyWhileTheVehicleIsDriven) {
    GameObject& controls = *engine.create_object("DrivingControls");
    controls.set_active(false);
    vehicle->controls = Ref<GameObject>(&controls);
    auto* horn = engine.create_object("Horn")->add_component<AudioSource>();
    horn->clip = engine.assets().get_or_create<AudioClip>("beep");
    auto* button = tractor->add_component<VehicleHorn>();
    button->horn = Ref<AudioSource>(horn);
    // One frame down and one frame up, so each call gives a fresh press and the next call starts
    // with the button released.
    auto press = [&] {
        Input::of(engine).set_button("Horn", true);
        frames(1);
        Input::of(engine).set_button("Horn", false);
        frames(1);
    };
    press();
    EXPECT_EQ(horn->play_count(), 0); // the player is on foot
    controls.set_active(true);
    press();
    // Exactly one: the press made on foot is not saved up and sounded once the controls appear.
    EXPECT_EQ(horn->play_count(), 1);
    EXPECT_TRUE(horn->is_playing());
}

TEST_F(VehicleTest, BrakesThenReversesAndRollsToAStop) {
    drive_for(engine, 1, 0, 3);
    const float cruising = vehicle->speed_kmh();
    ASSERT_GT(cruising, 20.0f);
    // Speed is signed, with reverse below zero. Half a second must take off over 40 percent
    // without passing zero, so 30 km/h would have to end between 0 and 18.
    drive_for(engine, -1, 0, 0.5); // pulling back while rolling forward brakes
    EXPECT_LT(vehicle->speed_kmh(), cruising * 0.6f);
    EXPECT_GT(vehicle->speed_kmh(), 0.0f);
    drive_for(engine, -1, 0, 3); // then reverses
    EXPECT_LT(vehicle->speed_kmh(), -3.0f);
    seconds(4); // no throttle: rolls to a stop
    // The tractor was rolling backwards, so without the absolute value any reverse speed would
    // pass.
    EXPECT_LT(std::abs(vehicle->speed_kmh()), 1.0f);
}

TEST_F(VehicleTest, TouchButtonsSteerOnlyWithTheButtonController) {
    struct Case {
        int controller;
        bool turns;
    };
    for (const Case c : {Case{VehicleSettings::touch_screen_buttons, true},
                         Case{VehicleSettings::steering_wheel, false}}) {
        SCOPED_TRACE(c.controller);
        VehicleSettings::mobile_controller = c.controller;
        // With the trolley still coupled, its joint would pull on the tractor when it is put back
        // at the start.
        trolley->get_component<Trolley>()->Uncouple();
        // Position, heading and both velocities are reset so that the second case does not inherit
        // the turn or the speed of the first. The tractor is put down at a height of 1.2 and gets
        // a second to settle.
        tractor->set_position_and_rotation({0, 1.2f, 0}, Quat::identity());
        tractor->get_component<Rigidbody>()->set_velocity({});
        tractor->get_component<Rigidbody>()->set_angular_velocity({});
        seconds(1);
        input().set_button("Gas", true);
        input().set_button("Right", true);
        seconds(1.5);
        // The start is the world origin, so the length is the distance driven. The start height of
        // 1.2 alone would not reach 2.
        EXPECT_GT(tractor->position().length(), 2.0f); // the gas button works either way
        input().set_button("Gas", false);
        input().set_button("Right", false);
        const float heading = tractor->euler_angles().y;
        // Only a right turn counts. A straight run that drifts slightly left falls outside the
        // range whether it reads -0.5 or 359.5.
        EXPECT_EQ(heading > 2.0f && heading < 180.0f, c.turns) << heading;
    }
}

TEST_F(VehicleTest, DragStopsTheVehicleAndKinematicHoldsIt) {
    drive_for(engine, 1, 0, 3);
    auto* rb = tractor->get_component<Rigidbody>();
    rb->drag = 10; // the level's completion
    // drive_for has released the throttle and no brake is pressed, so the drag has to do the
    // stopping.
    seconds(1);
    EXPECT_LT(rb->velocity().length(), 0.5f);
    rb->is_kinematic = true;
    const Vec3 held = tractor->position();
    drive_for(engine, 1, 0, 1);
    // Compared exactly: a second of full throttle must not shift a kinematic body at all.
    EXPECT_EQ(tractor->position(), held);
}

TEST_F(VehicleTest, TrolleyFollowsThroughItsJoint) {
    auto* joint = trolley->get_component<ConfigurableJoint>();
    auto* hitch = trolley->get_component<Trolley>();
    ASSERT_TRUE(joint->has_connected_body());
    EXPECT_TRUE(hitch->is_coupled());
    EXPECT_TRUE(joint->is_engaged());
    // Measured at rest and used twice below: coupled, the distance must stay within 0.3 of it;
    // uncoupled, it must grow by more than 3.
    const float gap = tractor->position().z - trolley->position().z;

    drive_for(engine, 1, 0, 3);
    EXPECT_GT(trolley->position().z, 3.0f);
    EXPECT_NEAR(tractor->position().z - trolley->position().z, gap, 0.3f);

    // Also clears the joint's connected body. The trolley may still be rolling, so the check after
    // the drive looks at the growing distance and not at where the trolley stands.
    hitch->Uncouple();
    EXPECT_FALSE(joint->has_connected_body());
    drive_for(engine, 1, 0, 2);
    EXPECT_GT(tractor->position().z - trolley->position().z, gap + 3.0f);
}

TEST_F(VehicleTest, FollowCameraSitsBehindAndAboveItsTarget) {
    GameObject* cam = engine.find("/Camera");
    auto* follow = cam->get_component<FollowCamera>();
    EXPECT_NEAR(cam->position().z, tractor->position().z - 8, 0.2f);
    EXPECT_NEAR(cam->position().y, tractor->position().y + 3, 0.2f);
    EXPECT_GT(cam->forward().z, 0.8f); // looking at the tractor

    follow->distance = 10; // a camera zone's values
    follow->height = 2.5f;
    // One frame is enough for the distance, which applies directly, but not for the height, which
    // is why that is checked only after three more seconds.
    frames(1);
    EXPECT_NEAR(cam->position().z, tractor->position().z - 10, 0.2f);
    seconds(3); // the height eases in
    EXPECT_NEAR(cam->position().y, tractor->position().y + 2.5f, 0.05f);
}

TEST_F(VehicleTest, OrbitCameraCirclesItsTarget) {
    GameObject* cam = make("Orbit");
    auto* orbit = cam->add_component<OrbitCamera>();
    orbit->target = tractor;
    orbit->distance = 5;
    // At 90 degrees the camera looks along +x, so standing 5 behind its target puts it at x - 5.
    // With orbit_y at 0 it is level with the target.
    orbit->orbit_x = 90;
    orbit->orbit_y = 0;
    frames(1);
    EXPECT_NEAR(cam->position().x, tractor->position().x - 5, 0.01f);
    EXPECT_NEAR(cam->position().y, tractor->position().y, 0.01f);
    // A negative value raises orbit_y, and -100 is meant to go far past the limit, so the angle
    // must land exactly on max_orbit_y.
    input().set_axis("Mouse Y", -100); // looking down is limited
    frames(1);
    EXPECT_EQ(orbit->orbit_y, orbit->max_orbit_y);
}

TEST_F(VehicleTest, LeavingTheWorldAndComingBack) {
    tractor->set_active(false);
    // An inactive vehicle has no wheels; they are made again when it comes back, as the count of 4
    // below shows.
    EXPECT_EQ(vehicle->wheel_count(), 0);
    frames(5); // the trolley's joint waits for its body
    EXPECT_FALSE(trolley->get_component<ConfigurableJoint>()->is_engaged());
    // Moved while inactive, so it reappears at the new place, above the ground, and needs the
    // second below to settle.
    tractor->set_position({0, 1.2f, 20});
    tractor->set_active(true);
    seconds(1);
    EXPECT_EQ(vehicle->wheel_count(), 4);
    // The joint takes hold again by itself once the tractor's body is back; nothing here couples
    // it anew.
    EXPECT_TRUE(trolley->get_component<ConfigurableJoint>()->is_engaged());
    drive_for(engine, 1, 0, 2);
    EXPECT_GT(tractor->position().z, 21.0f);
}

} // namespace
} // namespace furrow::testing
