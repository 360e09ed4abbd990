// Field work: patches fill the bar, colour the ground, grow wheat in two story levels, count
// once each, and the 67th completes the level.
#include "tests/level/level_fixture.h"

#include "core/keys.h"
#include "level/field_work.h"
#include "level/tractor_field_work.h"
#include "platform/physics/collider.h"

namespace furrow::testing {
namespace {

// Most tests here call OnTriggerEnter by hand on patches built in code, so no physics is needed;
// only the driving test lets the engine find the contacts.
class FieldWorkTest : public ManagerTest {
protected:
    // A patch: its ground as first child, ten plants under its second child, a box of its own.
    BoxCollider* patch(Vec3 at = {1000, 0, 0}) {
        GameObject* p = make("Patch");
        p->set_tag("MaterialChange");
        p->set_position(at);
        // The ground must be created before the plants, since ground() and plants_with() find them
        // as child 0 and child 1.
        make_with<MeshRenderer>("Ground", p)->set_shared_material(soil.get());
        GameObject* plants = make("Plants", p);
        for (int i = 0; i < 10; ++i)
            make_with<MeshRenderer>("Plant", plants)->set_shared_material(soil.get());
        auto* box = p->add_component<BoxCollider>();
        box->size = {1, 0.2f, 1};
        return box;
    }
    static Material* ground(const BoxCollider& p) {
        return p.game_object().child(0)->get_component<MeshRenderer>()->shared_material();
    }
    static int plants_with(const BoxCollider& p, const Material* m) {
        int n = 0;
        for (const auto& plant : p.game_object().child(1)->children())
            n += plant->get_component<MeshRenderer>()->shared_material() == m;
        return n;
    }
    // A template because the story and tractor counters are separate types with the same field
    // names. Level is left unset, so a test that reaches the 67th patch must set it first.
    template <class Counter> Counter* counter() {
        auto* c = make_with<Counter>("Implement");
        c->newPartMat = worked;
        c->wheatMat = wheat;
        c->progressBar = bar;
        return c;
    }
    // The appended 0 is the level number: the tests that use this store no level and so play level
    // 0.
    int completions(const std::string& event) const {
        return static_cast<int>(log.count(event + "0"));
    }

    // Three distinct assets, so comparing material pointers tells untouched, worked and wheat
    // apart.
    Ref<Material> soil{engine.assets().get_or_create<Material>("Soil")};
    Ref<Material> worked{engine.assets().get_or_create<Material>("Worked")};
    Ref<Material> wheat{engine.assets().get_or_create<Material>("Wheat")};
    Image* bar = make_with<Image>("Bar");
};

TEST_F(FieldWorkTest, The67thPatchCompletesTheStoryLevelOnce) {
    LevelRig rig = build_rig(20);
    GameManagertracOld* manager = story(rig);
    auto* work = counter<MaterialChanger>();
    work->Level = manager;
    // If this value survived the start, the level would complete at the 55th patch, as 12 + 55 =
    // 67.
    work->lvlMatCount = 12; // a scene value is replaced by a fresh count
    checkpoint();
    frames(1);
    EXPECT_EQ(work->lvlMatCount, 0);

    for (int i = 0; i < 66; ++i)
        work->OnTriggerEnter(*patch());
    // Each patch adds 0.015 to the bar: 66 * 0.015 = 0.99. The 67th would give 1.005, so the bar
    // is expected to stop at 1.
    EXPECT_FLOAT_EQ(bar->fill_amount(), 0.99f);
    EXPECT_EQ(completions("completed_trolly_Mode_levelNo: "), 0);
    EXPECT_FALSE(store().has(keys::word_number(keys::story_played, 0)));

    work->OnTriggerEnter(*patch());
    EXPECT_EQ(completions("completed_trolly_Mode_levelNo: "), 1);
    EXPECT_FLOAT_EQ(bar->fill_amount(), 1.0f);

    // Patches worked before the level ends complete nothing more and pay nothing more.
    work->OnTriggerEnter(*patch());
    work->OnTriggerEnter(*patch());
    // The counter itself keeps running past the goal (66 + 1 + 2 = 69); only the completion must
    // not repeat.
    EXPECT_EQ(work->lvlMatCount, 69);
    // Lets the delayed payout run, so a second one set off by the extra patches would show up as a
    // balance above 150.
    game_seconds(5);
    EXPECT_EQ(completions("completed_trolly_Mode_levelNo: "), 1);
    EXPECT_EQ(store().get(keys::total_balance), 150);
    EXPECT_EQ(store().get(keys::word_number(keys::story_played, 0)), 1);
    EXPECT_FLOAT_EQ(bar->fill_amount(), 1.0f);
}

TEST_F(FieldWorkTest, The67thPatchCompletesTheTractorLevel) {
    LevelRig rig = build_rig(5);
    GameManagerTractorMode* manager = tractor(rig);
    auto* work = counter<MaterialChangertractor>();
    work->Level = manager;
    frames(1);
    for (int i = 0; i < 66; ++i)
        work->OnTriggerEnter(*patch());
    EXPECT_EQ(completions("Completed_tractor_Mode_levelNo: "), 0);
    // No frame runs after these calls, so the event and the played flag must both be written
    // inside OnTriggerEnter. The second call checks that patch 68 does not log another completion.
    work->OnTriggerEnter(*patch());
    work->OnTriggerEnter(*patch());
    EXPECT_EQ(completions("Completed_tractor_Mode_levelNo: "), 1);
    EXPECT_EQ(store().get(keys::word_number(keys::tractor_played, 0)), 1);
}

// Both counters ask the story level, even in a tractor level.
TEST_F(FieldWorkTest, WheatGrowsInStoryLevels5And9) {
    struct Case {
        bool tractor;
        int story_level;
        int tractor_level;
        bool wheat;
    };
    // The rows with story level 0, 4, 6 or 10 put 5 or 9 in the tractor level instead, so a
    // counter that read the wrong key would grow wheat there and fail.
    const Case cases[] = {
        {false, 5, 0, true}, {false, 9, 0, true}, {false, 4, 5, false}, {false, 10, 9, false},
        {true, 5, 0, true},  {true, 9, 2, true},  {true, 0, 5, false},  {true, 6, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.tractor ? "tractor" : "story") << " LevelNo "
                                          << c.story_level << " LevelNoNew " << c.tractor_level);
        store().set(keys::story_level, c.story_level);
        store().set(keys::tractor_level, c.tractor_level);
        // The two counters are unrelated choices of one conditional expression, so both are cast
        // to Component and the trigger is called through that base.
        Component* work = c.tractor ? static_cast<Component*>(counter<MaterialChangertractor>())
                                    : static_cast<Component*>(counter<MaterialChanger>());
        frames(1);
        BoxCollider* p = patch();
        work->OnTriggerEnter(*p);
        EXPECT_EQ(ground(*p), worked.get());
        EXPECT_EQ(plants_with(*p, wheat.get()), c.wheat ? 10 : 0);
        // Switching off the patch's collider is what keeps it from being counted again.
        EXPECT_FALSE(p->enabled());
    }
}

TEST_F(FieldWorkTest, OnlyFieldPatchesCount) {
    auto* work = counter<MaterialChanger>();
    frames(1);
    BoxCollider* p = patch();
    // The patch differs from a valid one only in its tag, so the tag alone must decide.
    p->game_object().set_tag("Player");
    work->OnTriggerEnter(*p);
    EXPECT_EQ(work->lvlMatCount, 0);
    EXPECT_EQ(ground(*p), soil.get());
    EXPECT_TRUE(p->enabled());
}

// Driven over three patches, the implement counts each once, however long it stays on one.
TEST_F(FieldWorkTest, ImplementDrivenOverPatchesCountsEachOnce) {
    auto* work = counter<MaterialChanger>();
    auto* trigger = work->game_object().add_component<BoxCollider>();
    // A trigger reports contacts without being stopped by the patches, so the body keeps its speed
    // along the row.
    trigger->is_trigger = true;
    trigger->size = {1, 1, 1};
    auto* body = work->game_object().add_component<Rigidbody>();
    body->use_gravity = false;
    // Patches 3 apart and boxes 1 long mean the implement touches one patch at a time: the first
    // from z = 2 to 4, the next from z = 5.
    std::vector<BoxCollider*> field = {patch({0, 0, 3}), patch({0, 0, 6}), patch({0, 0, 9})};
    frames(1);
    body->set_velocity({0, 0, 2});
    game_seconds(1.5); // resting on the first patch for a while
    EXPECT_EQ(work->lvlMatCount, 1);
    game_seconds(3.5);
    // At speed 2, about 5 seconds take it to z = 10, past the last patch's far edge at 9.5. The
    // assert stops the test here if it fell short, since the count below would then mean nothing.
    ASSERT_GT(work->game_object().position().z, 9.5f);
    EXPECT_EQ(work->lvlMatCount, 3);
    for (BoxCollider* p : field)
        EXPECT_EQ(ground(*p), worked.get());
    EXPECT_FLOAT_EQ(bar->fill_amount(), 0.045f);
}

} // namespace
} // namespace furrow::testing
