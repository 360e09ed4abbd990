// The smaller task triggers: plough and trolley drop-offs, animation zones, milking, the
// delayed completion and the vanishing marker.
#include "tests/level/level_fixture.h"

#include "core/keys.h"
#include "level/animation_zone.h"
#include "level/delayed_completion.h"
#include "level/milking_complete.h"
#include "level/plough_trigger.h"
#include "level/vanishing_marker.h"
#include "platform/animation/animation.h"
#include "platform/physics/collider.h"

namespace furrow::testing {
namespace {

// The story manager's events carry the cargo level. No test here stores one, so the number is 0
// whatever story level is played.
constexpr const char* story_completed = "completed_trolly_Mode_levelNo: 0";

class PropTriggerTest : public ManagerTest {
protected:
    // Makes a collider to hand to a trigger method directly. It sits 1000 units away from objects
    // left at the origin, so physics contacts do not mix with the calls made by the test.
    Collider& tagged(const std::string& tag, GameObject* parent = nullptr) {
        GameObject* o = make(tag + " object", parent);
        o->set_tag(tag);
        o->set_position({1000, 0, 0});
        return *o->add_component<BoxCollider>();
    }
    GameManagertracOld* story_level() {
        rig = build_rig(20);
        // Completing the level pays out through a registered checkpoint, so one is made along with
        // the level.
        checkpoint();
        return story(rig);
    }
    int completions() const { return static_cast<int>(log.count(story_completed)); }

    LevelRig rig;
};

TEST_F(PropTriggerTest, PloughDropOffSwapsPropsHoldsTheImplementAndCompletes) {
    auto* drop = make_with<ActiveProps>("DropOff");
    drop->Level = story_level();
    drop->disableProp = thing("Plough on tractor");
    drop->enableProp = thing("Plough on ground", false);
    GameObject* plough = make("Plough");
    auto* body = plough->add_component<Rigidbody>();
    // Keeps the plough from falling while frames run.
    body->use_gravity = false;
    // The tagged part is a child and carries no body of its own. The drag of 2 expected below is
    // on the parent's body, so the drop-off has to reach it from the part.
    Collider& tip = tagged("PlowTrigger", plough);
    // References that turn false on destruction; a plain pointer could not be tested after the
    // object is gone.
    Ref<GameObject> tip_ref = &tip.game_object();
    Ref<GameObject> self = &drop->game_object();
    frames(1);

    drop->OnTriggerEnter(tip);
    EXPECT_FALSE(active(drop->disableProp));
    EXPECT_TRUE(active(drop->enableProp));
    EXPECT_FLOAT_EQ(body->drag, 2);
    EXPECT_EQ(completions(), 1);
    // Destruction is checked after a frame has passed, while the swap and the completion are
    // expected straight after the call.
    frames(1);
    EXPECT_FALSE(tip_ref);
    EXPECT_FALSE(self);
    EXPECT_TRUE(plough->active_self()); // only the tagged part goes
}

TEST_F(PropTriggerTest, TrolleyDropOffSwapsPropsWithoutCompleting) {
    auto* drop = make_with<ActiveProps>("DropOff");
    drop->Level = story_level();
    drop->disableProp = thing("Trolley hitched");
    drop->enableProp = thing("Trolley parked", false);
    Collider& hitch = tagged("TrolleyTrigger");
    Ref<GameObject> hitch_ref = &hitch.game_object();
    Ref<GameObject> self = &drop->game_object();
    frames(1);

    drop->OnTriggerEnter(hitch);
    EXPECT_FALSE(active(drop->disableProp));
    EXPECT_TRUE(active(drop->enableProp));
    frames(1);
    EXPECT_FALSE(hitch_ref);
    EXPECT_FALSE(self);
    // Checked after the frame as well, so a completion that came one frame late would be noticed.
    EXPECT_EQ(completions(), 0);
}

TEST_F(PropTriggerTest, DropOffIgnoresOtherTags) {
    auto* drop = make_with<ActiveProps>("DropOff");
    drop->Level = story_level();
    drop->disableProp = thing("Prop");
    frames(1);
    // "plowTrigger" differs from the accepted tag in the case of one letter, so the comparison
    // must be case-sensitive.
    for (const char* tag : {"Player", "plowTrigger", "Finish"})
        drop->OnTriggerEnter(tagged(tag));
    frames(1);
    EXPECT_TRUE(active(drop->disableProp));
    EXPECT_TRUE(drop->game_object().active_self());
    EXPECT_EQ(completions(), 0);
}

class AnimationZoneTest : public PropTriggerTest {
protected:
    // The animated prop: its first child's third child carries a second, switched-off animator.
    Animator* animated_prop() {
        auto* anim = make_with<Animator>("Gate");
        anim->add_parameter("Down");
        GameObject* first = make("Frame", &anim->game_object());
        // A and B fill child slots 0 and 1, which makes Arm the third child, where extra() looks
        // for it.
        make("A", first);
        make("B", first);
        auto* extra = make_with<Animator>("Arm", first);
        // Starts switched off, so a zone that enables it can be told from one that leaves it
        // alone.
        extra->set_enabled(false);
        return anim;
    }
    static Animator* extra(Animator* anim) {
        return anim->game_object().child(0)->child(2)->get_component<Animator>();
    }
};

TEST_F(AnimationZoneTest, PlayerInsideLowersThePropAndRaisesDust) {
    struct Case {
        int level;
        bool extra_animator;
    };
    // Levels 7, 10 and 13 switch the second animator on; 8 and 0 stand for levels that leave it
    // off.
    for (Case c : {Case{7, true}, Case{10, true}, Case{13, true}, Case{8, false}, Case{0, false}}) {
        SCOPED_TRACE(c.level);
        // Stored before the zone exists, so the value is in place whether the zone reads it at its
        // start or on contact.
        store().set(keys::story_level, c.level);
        auto* zone = make_with<AnimationChanger>("Zone");
        zone->Anim = animated_prop();
        zone->Dust = thing("Dust", false);
        frames(1);
        Collider& player = tagged("Player");
        zone->OnTriggerEnter(player);
        EXPECT_TRUE(zone->Anim->get_bool("Down"));
        EXPECT_TRUE(active(zone->Dust));
        EXPECT_EQ(extra(zone->Anim.get())->enabled(), c.extra_animator);
        zone->OnTriggerExit(player);
        EXPECT_FALSE(zone->Anim->get_bool("Down"));
        EXPECT_TRUE(active(zone->Dust)); // the dust stays
    }
}

TEST_F(AnimationZoneTest, WithoutAnAnimatorTheDustStillShows) {
    // Level 7 is one of those that use the second animator, so this covers that path with no Anim
    // set.
    store().set(keys::story_level, 7);
    auto* zone = make_with<AnimationChanger>("Zone");
    zone->Dust = thing("Dust", false);
    frames(1);
    Collider& player = tagged("Player");
    // Drops what the setup logged; an error found below then comes from the two trigger calls.
    log.clear();
    zone->OnTriggerEnter(player);
    zone->OnTriggerExit(player);
    EXPECT_TRUE(active(zone->Dust));
    for (const LogLine& line : log.lines())
        EXPECT_NE(line.level, LogLevel::error) << line.message;
}

TEST_F(AnimationZoneTest, OtherTagsMoveNothing) {
    auto* zone = make_with<AnimationChanger>("Zone");
    zone->Anim = animated_prop();
    zone->Dust = thing("Dust", false);
    frames(1);
    zone->OnTriggerEnter(tagged("player"));
    EXPECT_FALSE(zone->Anim->get_bool("Down"));
    EXPECT_FALSE(active(zone->Dust));
    // Raised by hand, because an exit that wrongly lowered it would not show on a value that is
    // already false.
    zone->Anim->set_bool("Down", true);
    zone->OnTriggerExit(tagged("Finish"));
    EXPECT_TRUE(zone->Anim->get_bool("Down"));
}

TEST_F(PropTriggerTest, MilkingShowsItsCompletionObjectForTheBucketOnly) {
    auto* milking = make_with<milkingcomplete>("MilkSpot");
    milking->complete = thing("Done", false);
    frames(1);
    // The player and the farmer come first and must leave the object hidden; had "milkcom" come
    // first, their calls would prove nothing.
    milking->OnTriggerEnter(tagged("Player"));
    milking->OnTriggerEnter(tagged("milkfarmer"));
    EXPECT_FALSE(active(milking->complete));
    milking->OnTriggerEnter(tagged("milkcom"));
    EXPECT_TRUE(active(milking->complete));
}

TEST_F(PropTriggerTest, DelayedCompletionHandsBackControlsAndCompletesAfter11Seconds) {
    GameManagertracOld* manager = story_level();
    GameObject* scene = thing("Milking scene", false);
    // Placed under a hidden parent, so its clock must not start before the parent is shown. If the
    // 3 seconds below counted, completion would come 8 seconds after showing and the check at 10.9
    // would fail.
    auto* finish = make_with<complete222>("Finish", scene);
    finish->level = manager;
    finish->drvcanvas = thing("Driving canvas", false);
    finish->Ctrl = thing("Controls");
    frames(1);
    seconds(3); // nothing runs while its object is hidden
    scene->set_active(true);
    frames(1);

    seconds(10.9);
    EXPECT_EQ(completions(), 0);
    EXPECT_FALSE(active(finish->drvcanvas));
    // 10.9 + 0.15 passes the 11-second mark.
    seconds(0.15);
    EXPECT_TRUE(active(finish->drvcanvas));
    EXPECT_FALSE(active(finish->Ctrl));
    EXPECT_EQ(completions(), 1);
}

TEST_F(PropTriggerTest, MarkerGoesWhenThePlayerReachesIt) {
    auto* marker = make_with<field>("Marker");
    Ref<GameObject> self = &marker->game_object();
    frames(1);
    marker->OnTriggerEnter(tagged("Finish"));
    marker->OnTriggerEnter(tagged("player"));
    frames(1);
    // ASSERT and not EXPECT: if the marker were already gone, the next line would use a dangling
    // pointer.
    ASSERT_TRUE(self);
    marker->OnTriggerEnter(tagged("Player"));
    frames(1);
    EXPECT_FALSE(self);
}

} // namespace
} // namespace furrow::testing
