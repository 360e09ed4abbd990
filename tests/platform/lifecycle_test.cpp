// Object lifecycle, removal, copies and weak handles.
#include "tests/support/engine_fixture.h"
#include "tests/support/sample_components.h"

#include <gmock/gmock.h>

namespace furrow::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Recorder keeps one call list for the whole class, with lines of the form "label:Callback". Tests
// clear it between phases, so an expectation covers just what ran since the last clear.
class LifecycleTest : public EngineTest {
protected:
    std::vector<std::string>& calls() { return Recorder::calls.get(); }
    // The label is set after add_component returns. On an active object Awake and OnEnable have
    // already been logged by then under the default "r", so only later callbacks carry the given
    // label.
    Recorder* recorder(const std::string& label, GameObject* parent = nullptr) {
        GameObject* o = make(label, parent);
        auto* r = o->add_component<Recorder>();
        r->label = label;
        return r;
    }
};

TEST_F(LifecycleTest, FrameOrderAndStartBeforeFirstUpdate) {
    GameObject* o = make("a");
    o->add_component<Recorder>()->label = "a";
    // Awake and OnEnable run at once on an active object (before the label
    // was set, hence "r").
    EXPECT_THAT(calls(), ElementsAre("r:Awake", "r:OnEnable"));
    calls().clear();

    frames(1); // 1/60 s: no fixed step yet
    EXPECT_THAT(calls(), ElementsAre("a:Start", "a:Update", "a:LateUpdate"));
    calls().clear();

    frames(1); // 2/60 s: one 0.02 s fixed step comes first
    // The 0.0333 s run so far cover one step of 0.02 s but not two (0.04 s), hence a single
    // FixedUpdate. Start is absent because it ran in the frame before.
    EXPECT_THAT(calls(), ElementsAre("a:FixedUpdate", "a:Update", "a:LateUpdate"));
}

TEST_F(LifecycleTest, ComponentAddedDuringFrameStartsNextFrame) {
    struct Spawner : Component {
        void Update() override {
            // The flag limits this to one Recorder; without it each further frame would add
            // another.
            if (!done) game_object().add_component<Recorder>()->label = "late";
            done = true;
        }
        bool done = false;
    };
    make("s")->add_component<Spawner>();
    frames(1);
    // Both lines come from inside add_component. Neither Start nor Update follows, although the
    // Recorder was added while the Update pass was still running.
    EXPECT_THAT(calls(), ElementsAre("r:Awake", "r:OnEnable"));
    calls().clear();
    frames(1);
    // Just the first call is compared: Start has to come before whatever else this second frame
    // runs on the new component.
    EXPECT_EQ(calls().front(), "late:Start");
}

TEST_F(LifecycleTest, SwitchedOffInItsStartItWaitsForTheNextEnable) {
    struct ShyStarter : Recorder {
        void Start() override {
            // The base Start logs first, so "s:Start" stands before the "s:OnDisable" that
            // switching off causes.
            Recorder::Start();
            set_enabled(false);
        }
    };
    auto* c = make("s")->add_component<ShyStarter>();
    c->label = "s";
    // The second frame shows that the component stays out of the passes for as long as it is off,
    // not just for the frame of its Start.
    frames(2);
    EXPECT_THAT(calls(), ElementsAre("r:Awake", "r:OnEnable", "s:Start", "s:OnDisable"));
    calls().clear();
    c->set_enabled(true);
    // This third frame ends at 0.05 s, past the second fixed step at 0.04 s, which is why
    // FixedUpdate is in the list.
    frames(1);
    // Start ran once; the frame passes pick it up from here.
    EXPECT_THAT(calls(), ElementsAre("s:OnEnable", "s:FixedUpdate", "s:Update", "s:LateUpdate"));
}

TEST_F(LifecycleTest, ActivationWalksTheHierarchy) {
    Recorder* parent = recorder("parent");
    Recorder* child = recorder("child", &parent->game_object());
    // Lets both components have their Start now, so that a Start seen after reactivation would be
    // a second one.
    frames(1);
    calls().clear();

    parent->game_object().set_active(false);
    // The callbacks run inside set_active, parent before child, without waiting for a frame.
    EXPECT_THAT(calls(), ElementsAre("parent:OnDisable", "child:OnDisable"));
    EXPECT_FALSE(child->game_object().active_in_hierarchy());
    // The child's own flag is untouched; it is inactive because of its parent. That is how
    // switching the parent back on revives the child without a call on the child itself.
    EXPECT_TRUE(child->game_object().active_self());
    calls().clear();

    frames(1);
    EXPECT_THAT(calls(), IsEmpty()); // nothing runs on inactive objects

    parent->game_object().set_active(true);
    EXPECT_THAT(calls(), ElementsAre("parent:OnEnable", "child:OnEnable"));
    calls().clear();
    frames(1); // Start does not run twice
    EXPECT_THAT(calls(), ::testing::Not(::testing::Contains("parent:Start")));
    EXPECT_THAT(calls(), ::testing::Contains("child:Update"));
}

TEST_F(LifecycleTest, DisabledComponentAwakesButDoesNotUpdate) {
    GameObject* o = make("o");
    o->set_active(false);
    // On an inactive object Awake is put off until activation. The label is therefore in place in
    // time, and the log reads "x:Awake" rather than "r:Awake".
    auto* r = o->add_component<Recorder>();
    r->label = "x";
    r->set_enabled(false);
    // Activation brings Awake even to a disabled component, while OnEnable and Start wait until it
    // is enabled.
    o->set_active(true);
    frames(2);
    EXPECT_THAT(calls(), ElementsAre("x:Awake"));
    calls().clear();
    r->set_enabled(true);
    frames(1);
    // A fixed step is due in this third frame (0.05 s), yet no FixedUpdate is listed: the
    // component joins the passes with its Start, which comes after that step.
    EXPECT_THAT(calls(), ElementsAre("x:OnEnable", "x:Start", "x:Update", "x:LateUpdate"));
}

TEST_F(LifecycleTest, RemovalTakesEffectAtEndOfFrame) {
    struct SelfRemover : Component {
        bool ran_after = false;
        bool still_there = false;
        void Update() override {
            // destroy marks the object and leaves the deletion to the end of the frame. The
            // component running this handler has to outlive it, since the next lines still write
            // to its fields.
            engine().destroy(&game_object());
            ran_after = true; // the rest of the handler still runs
            still_there = engine().find("/doomed") != nullptr;
        }
    };
    GameObject* o = make("doomed");
    auto* remover = o->add_component<SelfRemover>();
    Recorder* child = recorder("child", o);
    // Both handles are taken before the frame, because the plain pointers o and remover dangle
    // after it and must not be read.
    Ref<GameObject> handle(o);
    Ref<SelfRemover> component(remover);
    calls().clear();

    frames(1);
    EXPECT_FALSE(handle); // gone after the frame
    EXPECT_FALSE(component);
    (void)child;
    // The child updated in the same frame, then left with its callbacks.
    EXPECT_THAT(calls(), ElementsAre("child:Start", "child:Update", "child:LateUpdate",
                                     "child:OnDisable", "child:OnDestroy"));
}

TEST_F(LifecycleTest, ManyRemovalsInOneFrameKeepOrder) {
    // Roots and children going together: callbacks in the order they were
    // removed, a child inside a removed parent once, survivors in their order.
    std::vector<Recorder*> roots;
    // Creation order fixes the order of the scene's roots, which the survivors are checked against
    // at the end.
    for (const char* name : {"r0", "r1", "r2", "r3", "r4"})
        roots.push_back(recorder(name));
    Recorder* kid = recorder("kid", &roots[3]->game_object());
    Recorder* stays = recorder("stays", &roots[1]->game_object());
    Recorder* leaves = recorder("leaves", &roots[1]->game_object());
    frames(1);
    calls().clear();
    // The order of removal differs on purpose from the order of creation. kid goes with its parent
    // r3 and is then named again by itself, which must not bring a second OnDestroy.
    engine.destroy(&roots[3]->game_object());
    engine.destroy(&kid->game_object());
    engine.destroy(&roots[0]->game_object());
    engine.destroy(&leaves->game_object());
    engine.destroy(&roots[4]->game_object());
    // A removed component can still be given a handle here, as it exists until the frame ends.
    Ref<Recorder> kid_ref(kid);
    frames(1);
    EXPECT_FALSE(kid_ref);
    std::vector<std::string> destroyed;
    // Keeps the OnDestroy lines alone, since the frame also logs other callbacks for the same
    // objects.
    for (const std::string& call : calls())
        if (call.ends_with(":OnDestroy")) destroyed.push_back(call);
    EXPECT_THAT(destroyed, ElementsAre("r3:OnDestroy", "kid:OnDestroy", "r0:OnDestroy",
                                       "leaves:OnDestroy", "r4:OnDestroy"));
    std::vector<std::string> left;
    for (const auto& root : engine.active_scene().roots())
        left.push_back(root->name());
    EXPECT_THAT(left, ElementsAre("r1", "r2"));
    // Stops the test if the list has another length, because the next line indexes it.
    ASSERT_EQ(roots[1]->game_object().children().size(), 1u);
    EXPECT_EQ(roots[1]->game_object().children()[0].get(), &stays->game_object());
}

TEST_F(LifecycleTest, RemovedComponentLeavesObject) {
    Recorder* r = recorder("o");
    GameObject* o = &r->game_object();
    engine.destroy(r);
    EXPECT_EQ(o->get_component<Recorder>(), nullptr); // already hidden from lookups
    frames(1);
    // Removing a component leaves its object alive, so o is still valid here and its list can be
    // read.
    EXPECT_TRUE(o->components().empty());
}

TEST_F(LifecycleTest, WeakHandleReadsEmptyAfterRemoval) {
    GameObject* o = make("o");
    auto* s = o->add_component<Sampler>();
    Ref<GameObject> object(o);
    Ref<Sampler> component(s);
    // A copied handle follows the object by itself: it reads empty later without being told by the
    // handle it came from.
    Ref<Sampler> copy = component;
    engine.destroy(o);
    EXPECT_TRUE(object); // until the end of the frame
    frames(1);
    EXPECT_FALSE(object);
    EXPECT_FALSE(copy);
    EXPECT_EQ(component.get(), nullptr);
    // An empty handle yields null from the arrow operator too, so code has to test a handle before
    // reaching through it.
    EXPECT_EQ(component.operator->(), nullptr);
}

TEST_F(LifecycleTest, CopyRemapsReferencesInsideTheCopy) {
    GameObject* outside = make("outside");
    GameObject* root = make("root");
    root->set_tag("Player");
    root->set_local_position({1, 2, 3});
    GameObject* child = make("child", root);
    auto* sampler = root->add_component<Sampler>();
    auto* child_sampler = child->add_component<Sampler>();
    // The references cover three cases: into the copied tree (target, peer, the first point), out
    // of it (the second point), and back up from child to root.
    sampler->target = child;
    sampler->peer = child_sampler;
    sampler->points = {Ref<GameObject>(root), Ref<GameObject>(outside)};
    sampler->count = 42;
    // Closes a loop between the two samplers. Whichever is copied first refers to one whose copy
    // may not exist yet, so references can't simply be settled one component at a time.
    child_sampler->peer = sampler;

    GameObject* copy = engine.instantiate(*root);
    auto* copied = copy->get_component<Sampler>();
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copy->child_count(), 1u);
    GameObject* copied_child = copy->child(0);
    EXPECT_EQ(copied->count, 42);
    EXPECT_EQ(copy->tag(), "Player");
    // Without a position argument the copy keeps the original's place. It has no parent, so its
    // world and local positions agree.
    EXPECT_EQ(copy->position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(copied->target.get(), copied_child);
    EXPECT_EQ(copied->peer.get(), copied_child->get_component<Sampler>());
    EXPECT_EQ(copied_child->get_component<Sampler>()->peer.get(), copied);
    EXPECT_EQ(copied->points[0].get(), copy);
    EXPECT_EQ(copied->points[1].get(), outside); // outside the copy: unchanged
    EXPECT_EQ(sampler->target.get(), child);     // the original is untouched
}

TEST_F(LifecycleTest, CopySeesItsFieldsInAwake) {
    struct Probe : Component {
        int value = 0;
        int seen_in_awake = -1;
        void declare(Declaration& d) override { d.field("value", value); }
        // The original's Awake ran inside add_component, when value was still 0. A 9 seen by the
        // copy therefore shows that its fields were filled before its own Awake.
        void Awake() override { seen_in_awake = value; }
    };
    GameObject* original = make("probe");
    original->add_component<Probe>()->value = 9;
    GameObject* copy = engine.instantiate(*original, Vec3{4, 0, 0}, Quat::identity());
    EXPECT_EQ(copy->get_component<Probe>()->seen_in_awake, 9);
    EXPECT_EQ(copy->position(), (Vec3{4, 0, 0}));
    EXPECT_EQ(original->position(), (Vec3{0, 0, 0}));
}

TEST_F(LifecycleTest, WorldTransformFollowsParents) {
    GameObject* parent = make("parent");
    // The quarter turn about y carries the child's local +z onto world +x, so its offset of 1 puts
    // it at x = 10 + 1 = 11 and z = 0.
    parent->set_position({10, 0, 0});
    parent->set_euler_angles({0, 90, 0});
    GameObject* child = make("child", parent);
    child->set_local_position({0, 0, 1});
    const Vec3 p = child->position();
    EXPECT_NEAR(p.x, 11, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
    // This sets a world position. Relative to the parent it is {0, 5, 0}, and a turn about y
    // leaves the height alone, so local y is 5.
    child->set_position({10, 5, 0});
    EXPECT_NEAR(child->local_position().y, 5, 1e-5);
    EXPECT_EQ(child->path(), "/parent/child");
}

TEST_F(LifecycleTest, PauseAndResumeReachLiveComponents) {
    recorder("a");
    // An object that is inactive at the time gets neither notice, which is why "off" is missing
    // from the expected list.
    recorder("off")->game_object().set_active(false);
    calls().clear();
    engine.set_application_paused(true);
    engine.set_application_paused(true); // no second notice
    engine.set_application_paused(false);
    EXPECT_THAT(calls(), ElementsAre("a:Pause", "a:Resume"));
}

TEST_F(LifecycleTest, ClassWideStateResets) {
    Sampler::total = 5;
    Recorder::calls->push_back("x");
    // Shared values belong to the class, not to an object, so removing objects does not clear
    // them. One call puts back those of both classes.
    reset_shared_state();
    EXPECT_EQ(Sampler::total.get(), 0);
    EXPECT_TRUE(Recorder::calls->empty());
}

} // namespace
} // namespace furrow::testing
