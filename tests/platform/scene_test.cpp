// Scene data, prefabs, loading (synchronous and asynchronous) and survivors.
#include "tests/support/engine_fixture.h"
#include "tests/support/sample_components.h"

#include <gmock/gmock.h>

namespace furrow::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// The tests here share the recorder's call list, in which components note entries such as
// "manager:Awake". Scenes are named by their data file, and objects are then looked up by path.
class SceneTest : public EngineTest {
protected:
    // Returned by reference, so a test can empty the list before the step it wants to observe.
    std::vector<std::string>& calls() { return Recorder::calls.get(); }
};

TEST_F(SceneTest, LoadsObjectsComponentsAndEveryFieldKind) {
    ASSERT_TRUE(engine.load_scene_now("First"));
    EXPECT_EQ(engine.active_scene().name(), "First");
    EXPECT_EQ(engine.active_scene().build_index(), 0);
    GameObject* manager = engine.find("/Manager");
    // ASSERT ends the test here, because the lines below dereference the pointer.
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->tag(), "GameController");
    auto* s = manager->get_component<Sampler>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->flag);
    EXPECT_EQ(s->count, 7);
    EXPECT_FLOAT_EQ(s->speed, 2.5f);
    EXPECT_DOUBLE_EQ(s->ratio, 0.25);
    EXPECT_EQ(s->text, "hello");
    // The extra parentheses keep the preprocessor from splitting the braces at their commas into
    // several macro arguments.
    EXPECT_EQ(s->size, (Vec2{1, 2}));
    EXPECT_EQ(s->offset, (Vec3{1, 2, 3}));
    EXPECT_EQ(s->tint, (Color{1, 0.5f, 0, 1}));
    EXPECT_NEAR(s->turn.euler_angles().y, 90, 1e-3);
    EXPECT_FLOAT_EQ(s->curve.evaluate(1), 10);
    // Two kinds of reference lead to the same crate: target holds the object itself, peer a
    // component on it.
    EXPECT_EQ(s->target.get(), engine.find("/Props/Crate"));
    EXPECT_EQ(s->peer.get(), engine.find("/Props/Crate")->get_component<Sampler>());
    // Checked with ASSERT because the next lines index the vector.
    ASSERT_EQ(s->points.size(), 2u);
    EXPECT_EQ(s->points[0].get(), engine.find("/Manager/Start")); // relative path
    EXPECT_EQ(s->points[1].get(), engine.find("/Props"));
    EXPECT_EQ(s->prices, (std::vector<int>{100, 200}));
    // "." is the object itself.
    auto* crate = engine.find("/Props/Crate")->get_component<Sampler>();
    EXPECT_EQ(crate->peer.get(), crate);
    // Inactive objects stay asleep.
    EXPECT_THAT(calls(), Contains("manager:Awake"));
    // This absence means something only because the line before shows that Awake calls are
    // recorded during this load.
    EXPECT_THAT(calls(), ::testing::Not(Contains("hidden:Awake")));
}

TEST_F(SceneTest, PrefabsWithOverridesAndNesting) {
    ASSERT_TRUE(engine.load_scene_now("Farm")) << engine.last_load_error();
    GameObject* p1 = engine.find("/Field/Patch1");
    GameObject* p2 = engine.find("/Field/Patch2");
    GameObject* p3 = engine.find("/Field/Patch3");
    ASSERT_TRUE(p1 && p2 && p3);
    EXPECT_EQ(p1->tag(), "MaterialChange");
    EXPECT_EQ(p2->tag(), "Done");
    EXPECT_EQ(p2->position(), (Vec3{2, 0, 0}));
    EXPECT_TRUE(p1->find_child("Marker")->active_self());
    EXPECT_FALSE(p2->find_child("Marker")->active_self());
    // The same child reads 2, 5 and 3 in the three placements, so a value set for one placement
    // must not leak into another.
    EXPECT_EQ(p1->find_child("Marker")->get_component<Sampler>()->count, 2);
    EXPECT_EQ(p2->find_child("Marker")->get_component<Sampler>()->count, 5);
    EXPECT_EQ(p3->find_child("Marker")->get_component<Sampler>()->count, 3);
    EXPECT_EQ(p3->local_scale(), (Vec3{2, 1, 2}));
    // References inside a prefab point inside its own placement.
    EXPECT_EQ(p2->get_component<Sampler>()->target.get(), p2->find_child("Marker"));
    // The opposite direction to the line above: a child's reference leads up to the root of its
    // own placement.
    EXPECT_EQ(p3->find_child("Marker")->get_component<Sampler>()->target.get(), p3);
}

struct BadScene {
    // Also serves as the test's name suffix, so it must be unique and hold only letters, digits
    // and underscores.
    const char* scene;
    const char* message; // the error names the file, the object and the field
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadScene. Without it a failure would print the raw bytes of two pointers.
void PrintTo(const BadScene& b, std::ostream* os) {
    *os << b.scene;
}

// WithParamInterface adds GetParam() without bringing in a second ::testing::Test base beside the
// one the fixture already has.
class BadSceneTest : public SceneTest, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadSceneTest, IsRefusedWithAClearMessageAndNothingOfItRuns) {
    // A good scene goes first so that there is something to keep. Its own wake-up calls are then
    // cleared, or the final emptiness check would see them.
    ASSERT_TRUE(engine.load_scene_now("Second"));
    calls().clear();
    EXPECT_FALSE(engine.load_scene_now(GetParam().scene));
    EXPECT_THAT(engine.last_load_error(), HasSubstr(GetParam().message));
    EXPECT_EQ(log.lines().back().level, LogLevel::error);
    EXPECT_EQ(engine.active_scene().name(), "Second"); // the old scene stays
    EXPECT_NE(engine.find("/Second"), nullptr);
    // /Root is the top object named in several of the expected messages, so finding it would mean
    // that part of a refused scene had been built.
    EXPECT_EQ(engine.find("/Root"), nullptr);
    EXPECT_TRUE(calls().empty()); // no partial scene ever woke up
}

// Each message is matched as a substring, so it may leave out what surrounds it. The lambda at the
// end turns the scene's name into the case's name, for instance
// Errors/BadSceneTest.IsRefusedWithAClearMessageAndNothingOfItRuns/BadSyntax.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadSceneTest,
    ::testing::Values(
        BadScene{"BadSyntax", "BadSyntax.json: parse error at line 1"},
        BadScene{"UnknownComponent",
                 "UnknownComponent.json: /Root/Odd: unknown component \"NoSuchThing\""},
        BadScene{"UnknownField", "UnknownField.json: /Root/Odd: Sampler.colour: unknown field"},
        BadScene{"WrongType", "WrongType.json: /Root/Odd: Sampler.count: expected a number"},
        BadScene{"MissingRef",
                 "MissingRef.json: /Root/Odd: Sampler.target: no object at \"/Nowhere/Thing\""},
        BadScene{"PrefabCycle",
                 "prefab loop_b: /B/GameObject: prefab \"loop_a\" places itself (cycle)"},
        BadScene{"NoSuchScene", "NoSuchScene.json: cannot read the file"}),
    [](const auto& info) { return std::string(info.param.scene); });

TEST_F(SceneTest, SynchronousLoadSwitchesAtEndOfFrame) {
    ASSERT_TRUE(engine.load_scene_now("First"));
    struct Loader : Component {
        void Update() override {
            // The flag limits this component to one request, however many times Update runs.
            if (!asked) engine().load_scene("Second");
            asked = true;
            still_first = engine().active_scene().name() == "First";
        }
        bool asked = false, still_first = false;
    };
    auto* loader = engine.find("/Manager")->add_component<Loader>();
    // The raw pointer dangles once the scene is gone and can't be tested. The Ref can, and it must
    // then read as empty.
    Ref<Loader> handle(loader);
    frames(1);
    EXPECT_FALSE(handle); // the old scene is gone
    EXPECT_EQ(engine.active_scene().name(), "Second");
    EXPECT_THAT(calls(), Contains("manager:OnDestroy"));
    EXPECT_THAT(calls(), Contains("second:Awake"));
}

TEST_F(SceneTest, LoadByBuildIndex) {
    engine.load_scene(1);
    frames(1);
    EXPECT_EQ(engine.active_scene().name(), "Second");
    // Index 7 must leave a log entry and change nothing, so the scene loaded through index 1 is
    // still active afterwards.
    engine.load_scene(7);
    frames(1);
    EXPECT_TRUE(log.contains("scene index 7 is not in the build list"));
    EXPECT_EQ(engine.active_scene().name(), "Second");
}

TEST_F(SceneTest, AsyncLoadHoldsAtExactlyPointNineUntilAllowed) {
    ASSERT_TRUE(engine.load_scene_now("First"));
    auto load = engine.load_scene_async("Second");
    load->set_allow_scene_activation(false);
    // The limit of 600 frames keeps a stuck load from hanging the test. The checks after the loop
    // then fail instead.
    for (int i = 0; i < 600 && load->progress() < 0.9f; ++i) {
        EXPECT_LE(load->progress(), 0.9f);
        frames(1);
    }
    // Ten further frames show that the load is holding at this value and not just passing through
    // it.
    frames(10);
    // EXPECT_EQ compares floats exactly, so progress added up from small steps that ended one bit
    // off 0.9f would fail.
    EXPECT_EQ(load->progress(), 0.9f);
    EXPECT_FALSE(load->is_done());
    EXPECT_EQ(engine.active_scene().name(), "First");

    load->set_allow_scene_activation(true);
    frames(1);
    EXPECT_TRUE(load->is_done());
    EXPECT_EQ(load->progress(), 1.0f);
    EXPECT_EQ(engine.active_scene().name(), "Second");
}

TEST_F(SceneTest, SequenceWaitsUntilLoaded) {
    struct Waiter : Component {
        // Kept as a member, so the handle lives as long as the component and go() can wait on it
        // across frames.
        std::shared_ptr<AsyncLoad> load;
        bool resumed = false;
        Sequence go() {
            load = engine().load_scene_async("Second");
            co_await until_loaded(load);
            resumed = true; // the object survives, so the sequence sees this
        }
    };
    GameObject* keeper = make("keeper");
    // Must come before the switch. Otherwise the keeper would go with the old scene, its sequence
    // would never resume, and the loop below would read a freed waiter.
    engine.dont_destroy_on_load(keeper);
    auto* waiter = keeper->add_component<Waiter>();
    waiter->start_sequence(waiter->go());
    for (int i = 0; i < 600 && !waiter->resumed; ++i)
        frames(1);
    EXPECT_TRUE(waiter->resumed);
    EXPECT_EQ(engine.active_scene().name(), "Second");
}

TEST_F(SceneTest, AsyncLoadOfBadSceneFailsWithoutSwitching) {
    ASSERT_TRUE(engine.load_scene_now("First"));
    auto load = engine.load_scene_async("BadSyntax");
    // The loop may end through is_done() or by running out of frames. The failed() check after it
    // decides the result.
    for (int i = 0; i < 600 && !load->is_done(); ++i)
        frames(1);
    EXPECT_TRUE(load->failed());
    EXPECT_EQ(engine.active_scene().name(), "First");
}

TEST_F(SceneTest, SurvivingObjectsAreKeptAcrossLoads) {
    ASSERT_TRUE(engine.load_scene_now("First"));
    GameObject* manager = engine.find("/Manager");
    engine.dont_destroy_on_load(engine.find("/Manager/Start")); // the whole root survives
    // Both handles are taken before the switch, because afterwards /Props can no longer be looked
    // up to prove that it went.
    Ref<GameObject> kept(manager);
    Ref<GameObject> gone(engine.find("/Props"));
    engine.load_scene("Second");
    frames(1);
    EXPECT_TRUE(kept);
    EXPECT_FALSE(gone);
    // Comparing addresses shows that this is the same object and not a new one built under the
    // same name.
    EXPECT_EQ(engine.find("/Manager"), manager);
    EXPECT_NE(engine.find("/Second"), nullptr);
    frames(1); // the survivor keeps running
    EXPECT_THAT(calls(), Contains("manager:Update"));
}

} // namespace
} // namespace furrow::testing

namespace furrow::testing {
namespace {

// Moves its object to the surviving scene as it wakes, as singletons do.
class Keeper : public Component {
public:
    void Awake() override { engine().dont_destroy_on_load(&game_object()); }
};
FURROW_COMPONENT(Keeper);

// Keeper leaves the list of scene roots while those roots are being woken. A walk by plain index
// would then step over the root that slides into the vacated place, and "after" would miss its
// Awake.
TEST_F(SceneTest, RootThatSurvivesFromAwakeDoesNotSkipTheNext) {
    ASSERT_TRUE(engine.load_scene_now("Survivor")) << engine.last_load_error();
    EXPECT_THAT(calls(), Contains("after:Awake"));
    // Survivors are looked up in a scene of their own, separate from the active one.
    EXPECT_NE(engine.surviving_scene().find("/Keeper"), nullptr);
}

} // namespace
} // namespace furrow::testing
