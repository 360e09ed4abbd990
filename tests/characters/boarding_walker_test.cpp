// The first-person walker: walking, look, footsteps and the boarding hand-over in each mode.
#include "characters/cargo_boarding_walker.h"
#include "characters/story_boarding_walker.h"
#include "characters/tractor_boarding_walker.h"
#include "level/cargo_level_manager.h"
#include "level/tractor_level_manager.h"
#include "menu/level_selection.h"
#include "platform/animation/animation.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "tests/support/engine_fixture.h"

#include <set>
#include <string>

namespace furrow::testing {
namespace {

// A walker on flat ground with every scene piece boarding needs, and a boarding point ahead.
class WalkerTest : public EngineTest {
protected:
    WalkerTest() {
        // One unit thick and centred at -0.5, so the surface lies at y = 0.
        box("Ground", {0, -0.5f, 0}, {80, 1, 80});
        fade = hidden("Fade");
        panel = make("TCPanel");
        // The stick must be the first child of the panel's first child, since the walkers find it
        // by position in the tree and not by name.
        stick = make("Stick", make("Group", panel));
        rig = make("VehicleCamera");
        vehicle_camera = make("Lens", rig)->add_component<Camera>();
        vehicle_camera->set_enabled(false);
        canvas = hidden("DrivingCanvas");
        driver = hidden("Driver");
        point = make("BoardingPoint");
        point->set_tag("FarmerPoint");
        point->set_position({0, 1, 6});
        auto* trigger = point->add_component<BoxCollider>();
        trigger->is_trigger = true;
        // Centred on z = 6 and one deep, the trigger spans z 5.5 to 6.5. It is four wide, so a
        // walker going straight ahead from the origin cannot miss it.
        trigger->size = {4, 2, 1};
    }

    // Builds a complete walker of the given type at the origin and points self, body and extra at
    // it, so after a second call they describe the newer one. Boarding destroys the walker, and
    // the returned pointer with it; tests that look afterwards hold a Ref taken beforehand.
    template <class Walker> Walker* walker() {
        GameObject* o = make("Walker");
        o->set_position({0, 1, 0});
        o->add_component<CharacterController>();
        o->add_component<AudioSource>();
        o->add_component<Animator>()->add_parameter("isWalking");
        make("Head", o);
        // Body and Torch check two ways of hiding the walker at switch-over: the renderer is
        // disabled, while the other child is deactivated whole.
        body = make("Body", o)->add_component<MeshRenderer>();
        extra = make("Torch", o);
        GameObject* view = make("View", o);
        view->set_tag("MainCamera");
        view->set_local_position({0, 0.8f, 0});
        view->add_component<Camera>();
        Walker* w = o->add_component<Walker>();
        w->fadePanel = fade;
        w->TCPanel = panel;
        w->drvCam = rig;
        w->drvCanvas = canvas;
        w->Driver = driver;
        // Several clips are needed for the footstep test, which forbids the same one twice in a
        // row.
        for (int i = 0; i < 4; ++i)
            w->m_FootstepSounds.emplace_back(
                engine.assets().get_or_create<AudioClip>("step" + std::to_string(i)));
        self = o;
        return w;
    }
    GameObject* box(const std::string& name, Vec3 at, Vec3 size) {
        GameObject* o = make(name);
        o->set_position(at);
        o->add_component<BoxCollider>()->size = size;
        return o;
    }
    GameObject* hidden(const std::string& name) {
        GameObject* o = make(name);
        o->set_active(false);
        return o;
    }
    void stick_at(float x, float y) {
        Input::of(engine).set_axis("Horizontal", x);
        Input::of(engine).set_axis("Vertical", y);
    }
    // Walks forward until boarding starts; returns whether it did.
    bool walk_to_point(FirstPersonWalk* w) {
        // Takes the base type, so it serves the story, tractor and cargo walkers alike. It returns
        // right after the frame in which boarding began, so waits counted by the caller start
        // there. The limit of 600 frames is ten seconds at 60 frames a second; the stick stays
        // pushed forward afterwards.
        stick_at(0, 1);
        for (int i = 0; i < 600 && !w->boarding(); ++i)
            frames(1);
        return w->boarding();
    }
    // What boarding switched on.
    bool switched_over() const {
        return vehicle_camera->enabled() && canvas->active_self() && driver->active_self();
    }

    GameObject* fade;
    GameObject* panel;
    GameObject* stick;
    GameObject* rig;
    Camera* vehicle_camera;
    GameObject* canvas;
    GameObject* driver;
    GameObject* point;
    GameObject* self = nullptr;
    MeshRenderer* body = nullptr;
    GameObject* extra = nullptr;
    // For checks that the point is still there. To see it removed, take the Ref while it is alive,
    // as BoardingTimeline does.
    Ref<GameObject> point_ref() const { return point; }
};

TEST_F(WalkerTest, BoardingTimeline) {
    auto* w = walker<bl_FirstPersonController>();
    // Both objects are destroyed during the test; a Ref then tests false, where the raw pointers
    // would dangle.
    Ref<GameObject> gone_point = point, walker_ref = self;
    ASSERT_TRUE(walk_to_point(w));
    // At once: standing, fade shown, nothing switched yet.
    EXPECT_EQ(w->m_WalkSpeed, 0);
    EXPECT_TRUE(fade->active_self());
    EXPECT_FALSE(vehicle_camera->enabled());
    // The trigger came in the last frame; the waits count from then.
    frames(59);
    EXPECT_FALSE(vehicle_camera->enabled());
    EXPECT_TRUE(gone_point);
    // The 60th frame after the trigger, one second in, does the switch-over. One frame earlier
    // nothing had changed yet, which pins the wait exactly.
    frames(1);
    EXPECT_TRUE(switched_over());
    EXPECT_FALSE(gone_point) << "the boarding point is removed";
    EXPECT_FALSE(stick->active_self());
    EXPECT_FALSE(body->enabled());
    EXPECT_FALSE(extra->active_self());
    EXPECT_TRUE(walker_ref);
    // Only the stick inside the panel is off so far; the panel itself goes together with the
    // walker.
    EXPECT_TRUE(panel->active_self());
    frames(59);
    EXPECT_TRUE(walker_ref);
    // The second wait is again 60 frames, so the walker disappears 120 frames after the trigger.
    frames(1);
    EXPECT_FALSE(walker_ref);
    EXPECT_FALSE(panel->active_self());
    EXPECT_TRUE(fade->active_self()) << "the fade stays";
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().message;
}

TEST_F(WalkerTest, OtherTagsChangeNothing) {
    auto* w = walker<bl_FirstPersonController>();
    point->set_tag("Finish");
    stick_at(0, 1);
    frames(240);
    // The trigger ends at z = 6.5, so being past 8 proves the walker crossed it and did not merely
    // stop short.
    EXPECT_GT(self->position().z, 8.0f) << "walked straight through";
    EXPECT_FALSE(w->boarding());
    EXPECT_FALSE(fade->active_self());
    EXPECT_FALSE(vehicle_camera->enabled());
    EXPECT_TRUE(point_ref());
}

TEST_F(WalkerTest, StoryArrowByLevelNumberAndBoardingWithoutOne) {
    GameObject* arrows[2] = {hidden("Arrow0"), hidden("Arrow1")};
    // Level 1 shows the arrow at index 1. Level 5 lies beyond the two arrows, so neither is shown
    // and boarding must still finish.
    for (int level : {1, 5}) {
        SCOPED_TRACE(level);
        for (GameObject* a : arrows)
            a->set_active(false);
        auto* w = walker<bl_FirstPersonController>();
        w->Arrow = {arrows[0], arrows[1]};
        levelSelection::levelNo = level;
        Ref<GameObject> walker_ref = self;
        ASSERT_TRUE(walk_to_point(w));
        // Both waits take 120 frames, two seconds; the extra tenth leaves a few frames to spare.
        seconds(2.1);
        // The canvas and driver are still on from the first round, so in the second one the
        // vehicle camera is what proves the switch-over.
        EXPECT_TRUE(switched_over());
        EXPECT_FALSE(walker_ref);
        EXPECT_FALSE(arrows[0]->active_self());
        EXPECT_EQ(arrows[1]->active_self(), level == 1);
        // The next round needs a fresh boarding point and vehicle view.
        vehicle_camera->set_enabled(false);
        point = make("BoardingPoint2");
        point->set_tag("FarmerPoint");
        point->set_position({0, 1, 6});
        point->add_component<BoxCollider>()->is_trigger = true;
        point->get_component<BoxCollider>()->size = {4, 2, 1};
        frames(1);
    }
}

TEST_F(WalkerTest, StandingStillStopsWalkingAndFootstepsNeverRepeat) {
    auto* w = walker<bl_FirstPersonController>();
    // Short steps give enough sounds to judge: at least ten are needed from the five seconds
    // walked below.
    w->m_StepInterval = 1;
    // Walking straight ahead would otherwise start boarding and end the walk.
    point->set_active(false);
    auto* animator = self->get_component<Animator>();
    auto* audio = self->get_component<AudioSource>();
    stick_at(0, 1);
    frames(300);
    EXPECT_TRUE(animator->get_bool("isWalking"));
    std::vector<std::string> steps;
    for (const auto& shot : audio->one_shots())
        steps.push_back(shot.clip->name());
    ASSERT_GE(steps.size(), 10u);
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_NE(steps[i], steps[i - 1]) << i;
    // Two clips taking turns would also pass the check above, so at least three of the four must
    // be heard.
    EXPECT_GE(std::set<std::string>(steps.begin(), steps.end()).size(), 3u);

    stick_at(0, 0);
    frames(3); // the next physics step
    EXPECT_FALSE(animator->get_bool("isWalking"));
    // Counted only after the walker has stopped, so a step from its last moving frames is not held
    // against it.
    const std::size_t heard = audio->one_shots().size();
    frames(120);
    EXPECT_EQ(audio->one_shots().size(), heard);
}

TEST_F(WalkerTest, LookTurnsTheCharacterAndClampsThePitch) {
    auto* w = walker<bl_FirstPersonController>();
    point->set_active(false);
    // The helper does not set m_Camera; the walker gets a frame to find its view first.
    frames(1);
    ASSERT_TRUE(w->m_Camera);
    GameObject& view = w->m_Camera->game_object();
    Input::of(engine).set_axis("Mouse X", 5); // 10° a frame
    frames(9);
    // Nine frames of 10° make a quarter turn.
    EXPECT_NEAR(self->euler_angles().y, 90, 0.5f);
    Input::of(engine).set_axis("Mouse X", 0);
    // Drags one way and then the other. The second drag starts at the limit the first one reached,
    // so it crosses the whole range and meets the opposite limit.
    for (float drag : {7.0f, -13.0f}) {
        Input::of(engine).set_axis("Mouse Y", drag);
        float lowest = 0, highest = 0;
        for (int i = 0; i < 60; ++i) {
            frames(1);
            const float pitch = bl_MouseLook::pitch_of(view.local_rotation());
            // Tracked in every frame, so an overshoot that is corrected later still fails.
            lowest = std::min(lowest, pitch);
            highest = std::max(highest, pitch);
        }
        EXPECT_GE(lowest, -90.01f);
        EXPECT_LE(highest, 90.01f);
        EXPECT_NEAR(std::abs(bl_MouseLook::pitch_of(view.local_rotation())), 90, 0.01f);
    }
}

TEST_F(WalkerTest, StoryMilkingTriggerHandsOverAndLogsAMissingPiece) {
    auto* w = walker<bl_FirstPersonController>();
    GameObject* milker = hidden("Milker");
    GameObject* joy = make("Joystick");
    GameObject* bucket = hidden("Bucket");
    hidden("MilkBucket");
    GameObject* done = hidden("Complete");
    GameObject* farm = make("Farmer");
    GameObject* trig = make("FarmTrigger");
    w->milkfarmer = milker;
    w->joystic = joy;
    w->Balti = bucket;
    // milkBalti left out: the handler stops there.
    w->complete = done;
    w->farmer = farm;
    w->trigerfarm = trig;
    point->set_tag("milkfarmer");
    // This tag does not start boarding, so the walk uses all its 600 frames and passes through the
    // trigger on the way.
    ASSERT_FALSE(walk_to_point(w));
    EXPECT_TRUE(milker->active_self());
    EXPECT_FALSE(joy->active_self());
    EXPECT_TRUE(bucket->active_self());
    EXPECT_FALSE(done->active_self()) << "steps after the failure are not run";
    // The farmer's turn comes after the missing piece, so it keeps the state it was made with.
    EXPECT_TRUE(farm->active_self());
    ASSERT_EQ(log.count(LogLevel::error, "bl_FirstPersonController: milkBalti is not set"), 1u);
    EXPECT_TRUE(self->active_self()) << "the walker itself is left alone";
}

TEST_F(WalkerTest, StoryBoardsAroundAFailedSwitchOver) {
    auto* w = walker<bl_FirstPersonController>();
    w->drvCam = nullptr; // the switch-over stops at the vehicle camera, quietly
    Ref<GameObject> walker_ref = self;
    ASSERT_TRUE(walk_to_point(w));
    seconds(2.1);
    EXPECT_FALSE(stick->active_self()) << "done before the failing step";
    // The canvas and the removal of the point come after the camera step, so both are untouched,
    // unlike the stick before it.
    EXPECT_FALSE(canvas->active_self());
    EXPECT_TRUE(point_ref());
    EXPECT_FALSE(walker_ref) << "the final step still runs";
    EXPECT_TRUE(log.lines().empty());
}

// The tractor and cargo walkers let their level manager set the view distance at switch-over.
template <class Manager> Manager* manager(WalkerTest& t, GameObject* object, Camera* camera) {
    auto* m = object->add_component<Manager>();
    m->set_enabled(false); // no level run here, only its view-distance rule
    // May be null where a test does not look at the view distance.
    m->core.myCamera = camera;
    (void)t;
    return m;
}

TEST_F(WalkerTest, TractorAndCargoCallTheirLevelManagerAndBoard) {
    // Must be set before boarding, because the level manager picks the distance at switch-over.
    Device::of(engine).set_memory_mb(1024);
    // Both managers write to this one camera. Their values differ, 80 and then 100, so the second
    // check cannot pass on what the first boarding left behind.
    Camera* far = make_with<Camera>("LevelCamera");
    {
        auto* w = walker<bl_FirstPersonControllerNew>();
        w->Game = manager<GameManagerTractorMode>(*this, make("Tractor"), far);
        Ref<GameObject> walker_ref = self;
        ASSERT_TRUE(walk_to_point(w));
        seconds(2.1);
        EXPECT_TRUE(switched_over());
        EXPECT_FALSE(stick->active_self());
        EXPECT_FALSE(walker_ref);
        EXPECT_EQ(far->far_clip_plane, 80) << "small device, tractor rule";
    }
    // Undoes what the first boarding left: vehicle camera on, stick and panel off. Otherwise the
    // second run's checks would hold before it began.
    vehicle_camera->set_enabled(false);
    stick->set_active(true);
    panel->set_active(true);
    point = make("BoardingPoint2");
    point->set_tag("FarmerPoint");
    point->set_position({0, 1, 6});
    point->add_component<BoxCollider>()->is_trigger = true;
    point->get_component<BoxCollider>()->size = {4, 2, 1};
    {
        auto* w = walker<bl_FirstPersonControllercargo>();
        w->Game = manager<GameManagecARGO>(*this, make("Cargo"), far);
        Ref<GameObject> walker_ref = self;
        ASSERT_TRUE(walk_to_point(w));
        seconds(2.1);
        EXPECT_TRUE(switched_over());
        EXPECT_FALSE(walker_ref);
        EXPECT_EQ(far->far_clip_plane, 100) << "small device, cargo rule";
    }
    EXPECT_TRUE(log.lines().empty()) << log.lines().front().message;
}

TEST_F(WalkerTest, CargoAndTractorStopAtAMissingChildButOnlyTractorCatchesTheEnd) {
    // Cargo: no presence tests, so a walking stick missing from the panel stops the boarding
    // before the level manager is called; the walker stays.
    stick->set_parent(nullptr);
    {
        auto* w = walker<bl_FirstPersonControllercargo>();
        w->Game = manager<GameManagecARGO>(*this, make("Cargo"), nullptr);
        Ref<GameObject> walker_ref = self;
        ASSERT_TRUE(walk_to_point(w));
        seconds(2.1);
        // The stick is looked up before the camera is switched, so a failed lookup leaves the view
        // with the walker.
        EXPECT_FALSE(vehicle_camera->enabled());
        EXPECT_TRUE(walker_ref);
        EXPECT_EQ(
            log.count(LogLevel::error,
                      "sequence stopped by an error: bl_FirstPersonControllercargo: TCPanel's "
                      "child 0 has no child 0"),
            1u);
        // The stopped boarding did not remove its walker, so the test does, before the next one is
        // placed on the same spot.
        engine.destroy(self);
        frames(1);
    }
    log.clear();
    // Tractor: the panel goes between switch-over and the end; the error is its own line.
    stick->set_parent(panel->child(0));
    // Replaced by hand, so that two boarding points do not overlap.
    engine.destroy(point);
    point = make("BoardingPoint2");
    point->set_tag("FarmerPoint");
    point->set_position({0, 1, 6});
    point->add_component<BoxCollider>()->is_trigger = true;
    point->get_component<BoxCollider>()->size = {4, 2, 1};
    auto* w = walker<bl_FirstPersonControllerNew>();
    w->Game = manager<GameManagerTractorMode>(*this, make("Tractor"), nullptr);
    Ref<GameObject> walker_ref = self;
    ASSERT_TRUE(walk_to_point(w));
    // 1.05 seconds are 63 frames: past the switch-over at 60 and well before the end at 120. The
    // panel is destroyed in between, and the second 1.05 seconds reach frame 126, past the end.
    seconds(1.05);
    EXPECT_TRUE(switched_over());
    engine.destroy(panel);
    seconds(1.05);
    // The panel is needed before the walker is removed, so the error leaves the walker in place.
    EXPECT_TRUE(walker_ref);
    EXPECT_EQ(log.count(LogLevel::error, "bl_FirstPersonControllerNew: TCPanel is not set"), 1u);
}

TEST_F(WalkerTest, PushesLooseBodiesOnlyWhenNotStandingOnGround) {
    struct Case {
        float height; // of walker and crate
        bool pushed;
    };
    // At height 1 the walker stands on the ground; at 6 it is in the air. The crate is always
    // level with it, so only the footing differs.
    for (const Case c : {Case{1, false}, Case{6, true}}) {
        SCOPED_TRACE(c.height);
        walker<bl_FirstPersonController>();
        self->set_position({0, c.height, 0});
        point->set_active(false);
        GameObject* crate = make("Crate");
        crate->set_position({0, c.height, 1.6f});
        crate->add_component<BoxCollider>();
        // Without gravity the crate stays at its height, and a change in z comes from being
        // pushed.
        crate->add_component<Rigidbody>()->use_gravity = false;
        stick_at(0, 1);
        frames(12);
        // The crate starts at 1.6; the extra 0.01 keeps a tiny shift from counting as a push.
        EXPECT_EQ(crate->position().z > 1.61f, c.pushed) << crate->position().z;
        // Both are removed so that the next case does not meet the old walker or crate.
        engine.destroy(self);
        engine.destroy(crate);
        frames(1);
    }
}

} // namespace
} // namespace furrow::testing
