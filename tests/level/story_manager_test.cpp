/*
 * Drives the story level manager through a test rig: values go into the store, the level is built
 * from the "story" table, and the manager starts during one frame. The tests then call its button
 * and event handlers and let time pass. They read the outcome from the rig's objects, the store,
 * the log, the time scale, the volume and the recorded ad requests. Stored values have to be
 * written before the start that reads them, and they last from one start to the next inside a
 * test. Waits follow the time scale, so a panel that stops time also holds whatever is still
 * pending.
 */
#include "tests/level/level_fixture.h"

#include "core/keys.h"
#include "platform/physics/collider.h"
#include "platform/vehicle/vehicle_settings.h"

#include <algorithm>
#include <optional>

namespace furrow::testing {
namespace {

class StoryManagerTest : public ManagerTest {
protected:
    // The level count comes from the table, so the loops, the last level and the index past the
    // end follow it when levels are added.
    const int story_levels = use_table("story");

    // Builds the level with the store already set, and starts it.
    GameManagertracOld* start(int level) {
        // The manager picks its level from this key while starting, so the key is written before
        // the frame below runs.
        store().set(keys::story_level, level);
        rig = build_rig(story_levels);
        manager = story(rig);
        frames(1);
        return manager;
    }
    // Looks the body up in the current rig at each call, because start() replaces the rig and an
    // earlier pointer would belong to the previous one.
    Rigidbody* body(int i) { return rig.Player[i]->get_component<Rigidbody>(); }

    LevelRig rig;
    // Null until start() runs, then the manager of the latest start.
    GameManagertracOld* manager = nullptr;
};

TEST_F(StoryManagerTest, StartShowsTheLevelAndPlacesVehicleAndFarmer) {
    store().set(keys::steering_picture, 2);
    store().set(keys::horn, 1);
    start(7);
    EXPECT_EQ(time_scale(), 1);
    EXPECT_EQ(Device::of(engine).sleep_timeout(), sleep_never);
    // Exactly one entry of either list may be shown: index 7 is active and the others are not.
    for (int i = 0; i < story_levels; ++i) {
        EXPECT_EQ(active(rig.Levels[i]), i == 7) << i;
        EXPECT_EQ(active(rig.info[i]), i == 7) << i;
    }
    EXPECT_TRUE(same_pose(rig.Player[0], rig.VehiclePosition[7]));
    EXPECT_TRUE(same_pose(rig.farmer, rig.FarmerPosition[7]));
    EXPECT_TRUE(active(rig.farmer));
    EXPECT_EQ(rig.steringimage->sprite, rig.steringSprites[2]);
    EXPECT_EQ(rig.horn->clip, rig.hornclip[1]);
    EXPECT_EQ(CheckpointsNC::count.get(), 0);
}

TEST_F(StoryManagerTest, StartClearsTheLevelListFlagAndCheckpointCount) {
    // Both values belong to classes rather than to one manager, so they are dirtied here to prove
    // that a start resets what an earlier level left behind.
    GameManagertracOld::isLevelOn = true;
    CheckpointsNC::count = 40;
    start(1);
    EXPECT_FALSE(GameManagertracOld::isLevelOn.get());
    EXPECT_EQ(CheckpointsNC::count.get(), 0);
}

// Which vehicles stand at the start: the main one always, the second only in level 13.
TEST_F(StoryManagerTest, VehicleChoiceByLevel) {
    struct Case {
        int level;
        bool second;
    };
    for (Case c : {Case{0, false}, Case{5, false}, Case{13, true}, Case{19, false}}) {
        SCOPED_TRACE(c.level);
        start(c.level);
        EXPECT_TRUE(active(rig.Player[0]));
        EXPECT_EQ(active(rig.Player[1]), c.second);
    }
}

TEST_F(StoryManagerTest, TrolleyAndLoadPlacementByLevel) {
    struct Case {
        int level;
        int trolley_point; // -1: not moved
        bool trolley_shown;
        // A pointer to member names a slot of the rig, not an object, so one table row works with
        // the fresh rig that its start builds.
        Ref<GameObject> LevelRig::*load; // shown by this level, or null
    };
    // Trolley point 2 is absent here: level 6 hides the trolley and uses that point for the water
    // tank, which the next test checks.
    const Case cases[] = {
        {4, 0, true, nullptr},
        {5, 1, true, &LevelRig::animals},
        {6, -1, false, &LevelRig::waterTank},
        {8, 3, true, nullptr},
        {9, 4, true, &LevelRig::fertilizers},
        {11, 5, true, nullptr},
        {12, 6, true, &LevelRig::Wood},
        {13, -1, false, nullptr},
        {14, 7, true, &LevelRig::gandum},
        {15, 8, true, &LevelRig::straw},
        {18, 9, true, &LevelRig::Mango},
        {19, 10, true, &LevelRig::StrawBale},
        {1, -1, true, nullptr},
        {17, -1, true, nullptr},
    };
    Ref<GameObject> LevelRig::*loads[] = {
        &LevelRig::animals, &LevelRig::waterTank, &LevelRig::fertilizers, &LevelRig::Wood,
        &LevelRig::gandum,  &LevelRig::straw,     &LevelRig::Mango,       &LevelRig::StrawBale};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        start(c.level);
        EXPECT_EQ(active(rig.trolley), c.trolley_shown);
        // An unmoved trolley has no pose to compare with, so it must still stand at the origin.
        if (c.trolley_point >= 0)
            EXPECT_TRUE(same_pose(rig.trolley, rig.trolleyPosition[c.trolley_point]));
        else
            EXPECT_EQ(rig.trolley->position(), Vec3());
        // Checks the eight loads against the one expected. Level 5 must show the animals and hide
        // the other seven; a null load equals no entry, so level 4 must hide all eight.
        for (auto load : loads)
            EXPECT_EQ(active(rig.*load), load == c.load) << (rig.*load)->name();
    }
}

TEST_F(StoryManagerTest, WaterTankAndHarvesterGoToTheirPoints) {
    start(6);
    EXPECT_TRUE(same_pose(rig.waterTank, rig.trolleyPosition[2]));
    start(13);
    EXPECT_TRUE(same_pose(rig.HarvesterG, rig.Harvesterpostion[1]));
    EXPECT_FALSE(active(rig.HarvesterG)); // its visibility is the scene's
}

// The bar shows exactly in the levels whose row asks for it, whatever it showed before.
TEST_F(StoryManagerTest, ProgressBarLevels) {
    for (int level = 0; level < story_levels; ++level) {
        // Starting from both states proves that the manager hides the bar as well as shows it;
        // from one state, a manager that did nothing could pass in half the levels.
        for (bool initially : {false, true}) {
            SCOPED_TRACE(::testing::Message() << level << " from " << initially);
            // Repeats the steps of start() by hand, because the bar has to be changed after the
            // rig is built and before the manager starts.
            store().set(keys::story_level, level);
            rig = build_rig(story_levels);
            rig.progressbBar->set_active(initially);
            story(rig);
            frames(1);
            EXPECT_EQ(active(rig.progressbBar), row_says(level, "progress_bar"));
        }
    }
}

TEST_F(StoryManagerTest, SoundAndControlSettingsAtStart) {
    struct Case {
        std::optional<int> sound, control;
        float volume;
        bool btnOn, btnOff, btnSteering, btnTouch;
        int controller;
    };
    // The row with unset keys must stay first: the store is shared by the whole loop, and the
    // later rows write both keys. Only the value 1 mutes or selects the touch buttons; 0, 2 and an
    // unset key give the same defaults.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 1, false, true, false, true, VehicleSettings::steering_wheel},
        {1, 1, 0, true, false, true, false, VehicleSettings::touch_screen_buttons},
        {2, 2, 1, false, true, false, true, VehicleSettings::steering_wheel},
        {0, 0, 1, false, true, false, true, VehicleSettings::steering_wheel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sound.value_or(-1) << "/" << c.control.value_or(-1));
        if (c.sound) store().set(keys::sound, *c.sound);
        if (c.control) store().set(keys::control, *c.control);
        start(1);
        EXPECT_EQ(volume(), c.volume);
        EXPECT_EQ(active(rig.btnOn), c.btnOn);
        EXPECT_EQ(active(rig.btnOff), c.btnOff);
        EXPECT_EQ(active(rig.btnSteering), c.btnSteering);
        EXPECT_EQ(active(rig.btnTouch), c.btnTouch);
        EXPECT_EQ(VehicleSettings::mobile_controller.get(), c.controller);
    }
}

TEST_F(StoryManagerTest, SoundAndControlButtonsStoreAndApply) {
    start(1);
    manager->SoundsButton(1);
    EXPECT_EQ(store().get(keys::sound), 1);
    EXPECT_EQ(volume(), 0);
    EXPECT_TRUE(active(rig.btnOn));
    EXPECT_FALSE(active(rig.btnOff));
    manager->core.ControlButton(1);
    EXPECT_EQ(store().get(keys::control), 1);
    EXPECT_TRUE(active(rig.btnSteering));
    EXPECT_EQ(VehicleSettings::mobile_controller.get(), VehicleSettings::touch_screen_buttons);
    manager->core.ControlButton(0);
    EXPECT_TRUE(active(rig.btnTouch));
    EXPECT_EQ(VehicleSettings::mobile_controller.get(), VehicleSettings::steering_wheel);
    // One click for SoundsButton and one for each of the two ControlButton calls; the start adds
    // none.
    EXPECT_EQ(rig.clickSound->play_count(), 3);
}

TEST_F(StoryManagerTest, TutorialShowsOnceThenStaysHidden) {
    start(0);
    EXPECT_TRUE(active(rig.tutorial));
    EXPECT_EQ(store().get(keys::tutorial), 2);
    // The second start finds the 2 that the first one stored, which is what keeps the tutorial
    // hidden.
    start(0);
    EXPECT_FALSE(active(rig.tutorial));
}

TEST_F(StoryManagerTest, QualityAndViewDistanceByMemory) {
    for_each_memory_band([&](const MemoryBand& band, int quality) {
        // Quality and view distance are chosen at the start, so the level is started again for
        // each band.
        start(1);
        EXPECT_EQ(rig.myCamera->far_clip_plane, band.large ? 500 : 100);
        EXPECT_EQ(QualitySettings::of(engine).level(), quality);
        // The view distance reaches what the frame draws.
        const auto& passes = RenderSystem::of(engine).draw_list().passes;
        // A pass refers to its camera by number, so the camera's instance id is converted to the
        // same type to find the matching pass.
        auto pass = std::find_if(passes.begin(), passes.end(), [&](const CameraPass& p) {
            return p.camera == static_cast<std::uint64_t>(rig.myCamera->instance_id());
        });
        // Has to be an ASSERT: with no matching pass, the next line would dereference the end
        // iterator.
        ASSERT_NE(pass, passes.end());
        EXPECT_EQ(pass->far_clip, band.large ? 500 : 100);
    });
}

TEST_F(StoryManagerTest, OutOfRangeStoredIndicesUseTheFirstEntry) {
    store().set(keys::steering_picture, 7);
    store().set(keys::horn, -1);
    // Derived from the count so that it stays out of range whatever the table holds: 20 levels
    // would give 25.
    const int past = story_levels + 5;
    start(past);
    EXPECT_TRUE(active(rig.Levels[0]));
    EXPECT_TRUE(active(rig.info[0]));
    EXPECT_TRUE(same_pose(rig.Player[0], rig.VehiclePosition[0]));
    EXPECT_EQ(rig.steringimage->sprite, rig.steringSprites[0]);
    EXPECT_EQ(rig.horn->clip, rig.hornclip[0]);
    // The quotes are part of the searched text, so a longer key that merely begins with the same
    // letters does not match.
    for (const char* text : {"\"LevelNo\"", "\"stering\"", "\"horn\""})
        EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(), [&](const LogLine& l) {
            return l.level == LogLevel::error && l.message.find(text) != std::string::npos;
        })) << text;
    // The level index picks from several lists, the levels, info and vehicle positions among them,
    // yet the bad value must be reported once, not once per list.
    EXPECT_EQ(log.count(LogLevel::error, "Stored value " + std::to_string(past) +
                                             " under \"LevelNo\" is outside the " +
                                             std::to_string(story_levels) +
                                             " entries; entry 0 is used"),
              1u);
}

TEST_F(StoryManagerTest, CompletionTimingAndPayout) {
    // The payout goes through the registered checkpoint; without one nothing is credited, as a
    // later test shows.
    CheckpointsNC* registered = checkpoint();
    store().set(keys::cargo_level, 5);
    store().set(keys::total_balance, 1000);
    start(3);
    // Must follow start(), which sets the count back to zero.
    CheckpointsNC::count = 40; // four checkpoints passed
    take_requests();

    manager->Completed();
    // The number logged is the stored cargo level, 5, and not the story level being played, 3.
    EXPECT_TRUE(log.contains("completed_trolly_Mode_levelNo: 5"));
    EXPECT_EQ(body(0)->drag, 10);
    EXPECT_TRUE(active(rig.woaimage));
    EXPECT_FALSE(active(rig.startbtn));
    EXPECT_FALSE(active(rig.Ui));
    // The flag lands with the payout, on the complete panel.
    EXPECT_FALSE(store().has("LevelPlayed3"));

    // The checks sit on both sides of each deadline: nothing at 1.9 s and the ad at 2 s, then no
    // panel at 4.9 s and the panel at 5 s.
    seconds(1.9);
    EXPECT_EQ(interstitials(), 0);
    game_seconds(0.1);
    EXPECT_EQ(interstitials(), 1);
    // Drops the ad just counted, so that the comparison at the end sees only what the panel itself
    // requests.
    take_requests();
    seconds(2.9);
    EXPECT_FALSE(active(rig.Panel[2]));
    game_seconds(0.1);

    EXPECT_FALSE(active(rig.woaimage));
    EXPECT_TRUE(active(rig.Panel[2]));
    EXPECT_EQ(time_scale(), 0);
    EXPECT_TRUE(body(0)->is_kinematic);
    EXPECT_EQ(volume(), 0);
    // The balance grows by 190, from 1000 to 1190, against 150 in the tests where the count stays
    // at zero.
    EXPECT_EQ(store().get(keys::total_balance), 1190);
    EXPECT_EQ(store().get("LevelPlayed3"), 1);
    EXPECT_EQ(CheckpointsNC::instance.get(), registered);
    // The panel layout: top-left and the bottom-left rectangle.
    const std::vector<AdmobAdManager::Request> layout{
        {"showBannerAd", 1}, {"hideBanner", 3}, {"hideBanner", 0}, {"showBannerAd", 2}};
    EXPECT_EQ(take_requests(), layout);
}

TEST_F(StoryManagerTest, SecondCompletionChangesNothing) {
    checkpoint();
    start(2);
    manager->Completed();
    seconds(6);
    // Puts the flag back to 0 so that a second write of 1 would be visible.
    store().set("LevelPlayed2", 0);
    const int balance = store().get(keys::total_balance);
    EXPECT_EQ(balance, 150);
    take_requests();

    manager->Completed();
    // The complete panel left the time scale at 0. Without this line a second wait could never run
    // out, and the checks below would pass without proving anything.
    engine.time().set_time_scale(1);
    seconds(6);
    EXPECT_EQ(log.count("completed_trolly_Mode_levelNo: 0"), 1u);
    EXPECT_EQ(store().get("LevelPlayed2"), 0);
    EXPECT_EQ(store().get(keys::total_balance), balance);
    EXPECT_TRUE(take_requests().empty());
}

TEST_F(StoryManagerTest, PayoutWithoutCheckpointIsLoggedAndCreditsNothing) {
    start(2);
    manager->Completed();
    seconds(5.1);
    EXPECT_TRUE(active(rig.Panel[2]));
    EXPECT_EQ(volume(), 0);
    EXPECT_EQ(store().get(keys::total_balance), 0);
    EXPECT_EQ(log.count(LogLevel::error, "Level complete: no CheckpointsNC has registered"), 1u);
    EXPECT_EQ(store().get("LevelPlayed2"), 1); // nothing to pay through, but it was played
}

// A full disk, as SQLite reports it, at the payout or already at the completion flag. The
// level ends on its failed panel with the reason in the log, never as complete with nothing
// paid; the balance and the flag are what they were, as they land together or not at all.
class StoryFullDiskTest : public StoryManagerTest, public ::testing::WithParamInterface<bool> {};

// With false, the flag's key does not exist yet, so writing it already needs room. With true, it
// exists as 0 and the payout is the first write to fail.
TEST_P(StoryFullDiskTest, EndsTheLevelOnItsFailedPanel) {
    checkpoint();
    // What the level's start writes is there already; 0 to 1 needs no room either.
    store().set(keys::story_level, 2);
    store().set(keys::tutorial, 2);
    if (GetParam()) store().set("LevelPlayed2", 0); // only the payout fails
    // Comes after the preparing writes, which need room themselves.
    store().fill_up();
    start(2);
    manager->Completed();
    seconds(5.1);
    EXPECT_TRUE(active(rig.Panel[0]));
    EXPECT_FALSE(active(rig.Panel[2]));
    EXPECT_EQ(store().get(keys::total_balance), 0);
    EXPECT_FALSE(store().has(keys::total_balance));
    // Read with get(), since the key is missing in one variant and holds 0 in the other; both read
    // as 0.
    EXPECT_EQ(store().get("LevelPlayed2"), 0);
    EXPECT_GE(
        log.count(LogLevel::error,
                  "Level complete: store :memory: cannot be written: database or disk is full"),
        1u);
}

INSTANTIATE_TEST_SUITE_P(AtThePayoutOrTheFlag, StoryFullDiskTest, ::testing::Bool());

TEST_F(StoryManagerTest, PauseDuringTheCompletionWaitHoldsItUntilResume) {
    checkpoint();
    start(2);
    manager->Completed();
    seconds(1);
    manager->core.Paused();
    EXPECT_TRUE(active(rig.Panel[1]));
    EXPECT_EQ(time_scale(), 0);
    // Ten seconds would outlast the whole wait if the pause did not hold it.
    seconds(10);
    EXPECT_EQ(interstitials(), 1); // the pause's own ad; the completion's is still waiting
    EXPECT_FALSE(active(rig.Panel[2]));
    manager->core.Resume();
    EXPECT_FALSE(active(rig.Panel[1]));
    EXPECT_EQ(time_scale(), 1);
    // One second of the wait passed before the pause, so four more complete the five.
    game_seconds(4);
    EXPECT_TRUE(active(rig.Panel[2]));
    EXPECT_EQ(store().get(keys::total_balance), 150);
}

TEST_F(StoryManagerTest, FailureDuringTheCompletionWaitFreezesIt) {
    start(2);
    manager->Completed();
    seconds(1);
    manager->core.Failed();
    // Failing stops time one second into the wait, so the remaining four never pass, however long
    // the test runs on.
    seconds(10);
    EXPECT_TRUE(active(rig.Panel[0]));
    EXPECT_FALSE(active(rig.Panel[2]));
    // The level ended failed on screen: it is neither played nor paid.
    EXPECT_FALSE(store().has("LevelPlayed2"));
    EXPECT_FALSE(store().has(keys::total_balance));
}

TEST_F(StoryManagerTest, PauseAndResume) {
    store().set(keys::sound, 1);
    start(2);
    take_requests();
    // Shown beforehand so that the pause has another panel to hide.
    rig.Panel[0]->set_active(true);
    manager->core.Paused();
    EXPECT_FALSE(active(rig.Panel[0]));
    EXPECT_TRUE(active(rig.Panel[1]));
    EXPECT_EQ(time_scale(), 0);
    EXPECT_EQ(volume(), 0);
    EXPECT_EQ(rig.clickSound->play_count(), 1);
    // The comparison covers order as well as content: the same four banner calls as on the
    // complete panel, then the pause's interstitial.
    const std::vector<AdmobAdManager::Request> paused{{"showBannerAd", 1},
                                                      {"hideBanner", 3},
                                                      {"hideBanner", 0},
                                                      {"showBannerAd", 2},
                                                      {"ShowAdmobInterstitialAd"}};
    EXPECT_EQ(take_requests(), paused);

    manager->core.Resume();
    EXPECT_EQ(time_scale(), 1);
    EXPECT_FALSE(active(rig.Panel[1]));
    EXPECT_EQ(volume(), 0); // muted stays muted
    EXPECT_EQ(rig.clickSound->play_count(), 2);
    // Resuming addresses all four banner slots again, so that banner 0 is the one left showing.
    const std::vector<AdmobAdManager::Request> playing{
        {"hideBanner", 1}, {"showBannerAd", 0}, {"hideBanner", 3}, {"hideBanner", 2}};
    EXPECT_EQ(take_requests(), playing);
}

TEST_F(StoryManagerTest, FailureShowsPanelZeroWithoutAdOrLayoutChange) {
    store().set(keys::cargo_level, 4);
    start(2);
    take_requests();
    manager->core.Failed();
    EXPECT_TRUE(log.contains("failed_trolly_Mode_levelNo: 4"));
    EXPECT_TRUE(active(rig.Panel[0]));
    EXPECT_EQ(time_scale(), 0);
    EXPECT_EQ(volume(), 0);
    EXPECT_TRUE(take_requests().empty());
    manager->core.Failed(); // repeated failures show the panel again, as before
    EXPECT_EQ(log.count("failed_trolly_Mode_levelNo: 4"), 2u);
}

TEST_F(StoryManagerTest, SettingsOverAPanelAndBack) {
    start(2);
    manager->core.Paused();
    manager->core.Settings();
    // Settings open on top of the pause panel, which stays active underneath; going back therefore
    // closes panel 4 alone and leaves time stopped.
    EXPECT_TRUE(active(rig.Panel[1]));
    EXPECT_TRUE(active(rig.Panel[4]));
    manager->core.SettingsBack();
    EXPECT_FALSE(active(rig.Panel[4]));
    EXPECT_TRUE(active(rig.Panel[1]));
    EXPECT_EQ(time_scale(), 0);
}

TEST_F(StoryManagerTest, RestartReloadsTheSceneAfterItsLoadingSteps) {
    store().set(keys::cargo_level, 2);
    start(4);
    manager->core.Paused();
    take_requests();
    manager->core.Restart();
    EXPECT_TRUE(log.contains("restart_trolly_Mode_levelNo: 2"));
    // The pause had stopped time; the loading steps need it running, or their waits would never
    // end.
    EXPECT_EQ(time_scale(), 1);
    EXPECT_TRUE(active(rig.loading));
    game_seconds(1);
    EXPECT_EQ(interstitials("ShowAdmobInterstitialAdExtra"), 1);
    // With the second already passed, this reaches 3.9 s, just short of the reload at 4 s.
    seconds(2.9);
    EXPECT_EQ(rig.clickSound->play_count(), 1); // the pause's click only
    game_seconds(0.1);
    EXPECT_EQ(scene(), "Level");
    EXPECT_FALSE(rig.loading); // the scene was replaced
    EXPECT_EQ(store().get(keys::story_level), 4);
}

TEST_F(StoryManagerTest, NextAdvancesTheLevelAndReloads) {
    start(4);
    take_requests();
    manager->core.Next();
    EXPECT_TRUE(log.contains("nextLevel_trolly_Mode_levelNo: 0"));
    EXPECT_TRUE(active(rig.loading));
    game_seconds(1);
    EXPECT_EQ(interstitials(), 1);
    seconds(2.9);
    // The stored level must still be the old one at 3.9 s; it moves from 4 to 5 only as the wait
    // ends, just before the scene loads again.
    EXPECT_EQ(store().get(keys::story_level), 4);
    game_seconds(0.1);
    EXPECT_TRUE(log.contains("Level NO::::4"));
    EXPECT_EQ(store().get(keys::story_level), 5);
    EXPECT_EQ(scene(), "Level");
    EXPECT_FALSE(rig.loading);
}

TEST_F(StoryManagerTest, NextOnTheLastLevelOpensTheLevelList) {
    start(story_levels - 1);
    manager->core.Next();
    seconds(4.1);
    // The level is not advanced past the end of the table; the list flag is set and the selection
    // scene opens instead.
    EXPECT_EQ(store().get(keys::story_level), story_levels - 1);
    EXPECT_TRUE(log.contains("nextLevel_trolly_Mode_levelNo: 0"));
    EXPECT_TRUE(log.contains("goToLevel_from_trolly_Mode_levelNo: 0"));
    EXPECT_TRUE(GameManagertracOld::isLevelOn.get());
    EXPECT_EQ(scene(), "MySelection");
}

TEST_F(StoryManagerTest, HomeAndLevelList) {
    store().set(keys::cargo_level, 3);
    start(1);
    take_requests();
    manager->core.Home();
    EXPECT_TRUE(log.contains("home_from_trolly_Mode_levelNo: 3"));
    EXPECT_EQ(interstitials("ShowAdmobInterstitialAdExtra"), 1);
    EXPECT_EQ(rig.clickSound->play_count(), 1);
    // Home has no loading wait: one frame is enough to change the scene.
    frames(1);
    EXPECT_EQ(scene(), "Loading");
    EXPECT_FALSE(GameManagertracOld::isLevelOn.get());
}

TEST_F(StoryManagerTest, MilkingHandOverOnlyForTheMilkFarmer) {
    start(2);
    GameObject* walker = make("Walker");
    auto* other = walker->add_component<BoxCollider>();
    walker->set_tag("Player");
    // The handler is called directly with the collider, so no physics step is needed. The same
    // object is used twice, which leaves the tag as the only difference.
    manager->OnTriggerEnter(*other);
    EXPECT_TRUE(active(rig.farmer));
    EXPECT_FALSE(active(rig.milkfarmer));

    walker->set_tag("milkfarmer");
    manager->OnTriggerEnter(*other);
    EXPECT_FALSE(active(rig.farmer));
    EXPECT_FALSE(active(rig.joystic));
    EXPECT_TRUE(active(rig.milkfarmer));
    EXPECT_TRUE(active(rig.Balti));
}

TEST_F(StoryManagerTest, UpAndOwnSetBothVehiclesDrag) {
    start(2);
    manager->core.Up();
    EXPECT_EQ(body(0)->drag, 1);
    // The second vehicle is hidden in level 2, but its drag has to change along with the first
    // one's.
    EXPECT_EQ(body(1)->drag, 1);
    manager->core.own();
    // Compared with a float tolerance, as 0.01 has no exact binary form.
    EXPECT_FLOAT_EQ(body(0)->drag, 0.01f);
    EXPECT_FLOAT_EQ(body(1)->drag, 0.01f);
}

} // namespace
} // namespace furrow::testing
