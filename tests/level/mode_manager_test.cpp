// The three level managers side by side: where they differ, row by row.
#include "tests/level/level_fixture.h"

#include "core/keys.h"

#include <array>
#include <functional>

namespace furrow::testing {
namespace {

// Runs a hook after Update and the sequences, before the frame's scene change.
class FrameProbe : public Component {
public:
    // Empty until a test sets it, and calling an empty std::function throws, so LateUpdate checks
    // it first.
    std::function<void()> late;
    void LateUpdate() override {
        if (late) late();
    }
};

// One row of expected differences, which each test reads through GetParam(). The rows below use
// designated initializers, so a new field must stand at the same place in the rows as it does
// here.
struct Mode {
    const char* name;
    int levels;
    enum Kind { story, tractor, cargo } kind;
    std::string_view level_key;
    int played;                        // the level this mode plays, from the store set up below
    int event_number;                  // the number its events carry
    std::array<std::string, 6> events; // completed, failed, level list, restart, next, home
    std::string played_flag;
    std::string next_log;
    Shared<bool>* level_list_flag;
    // When true, a failure asks for five things: one interstitial and the four banner requests of
    // the panel layout. When false it asks for none.
    bool failure_ad_and_layout;
    bool second_vehicle_slowed;
    bool kinematic;
    // Added to the balance when the complete panel opens. With 0 there is no payout step to set
    // the played flag, so it is set as soon as Completed is called.
    int payout;
    bool restart_ad_at_once;
    // Changes when the ad is asked for, not how many: one request has been made a game second
    // after Next in either case.
    bool next_ad_at_once;
    bool next_loading_panel;
    bool volume_back_after_next;
    bool home_sets_time;
    bool second_vehicle_drag;
};

void PrintTo(const Mode& m, std::ostream* os) {
    *os << m.name;
}

// Runs every test once per manager. The tests hold the shared steps and take the points where the
// managers differ from the Mode row.
class ModeManagerTest : public ManagerTest, public ::testing::WithParamInterface<Mode> {
protected:
    void SetUp() override {
        // The three levels differ on purpose: a manager that read or wrote another mode's key
        // would show the wrong number. The story events do carry a 3, the cargo level, while the
        // story level is 1.
        store().set(keys::story_level, 1);
        store().set(keys::tractor_level, 2);
        store().set(keys::cargo_level, 3);
        checkpoint();
        begin();
    }
    // Builds a fresh rig and manager and runs one frame. A test that changes the store or leaves
    // the scene must call this before it uses call() again, since a scene change replaces the
    // objects that rig and manager refer to.
    void begin() {
        rig = build_rig(GetParam().levels);
        switch (GetParam().kind) {
        case Mode::story:
            manager = story(rig);
            break;
        case Mode::tractor:
            manager = tractor(rig);
            break;
        case Mode::cargo:
            manager = cargo(rig);
            break;
        }
        frames(1);
        // Drops what the manager asked for while starting, so that a test counts only the requests
        // its own calls cause.
        ads->requests.clear();
    }
    // Button handlers are reached the way the scene's buttons reach them.
    void call(const char* operation, FieldValue argument = {}) {
        Declaration d(*manager);
        manager->declare(d);
        const Operation* op = d.find_operation(operation);
        // A fatal failure here returns from call() only; the test itself goes on, so the message
        // names the operation.
        ASSERT_NE(op, nullptr) << operation;
        ASSERT_EQ(call_operation(*op, argument), "");
    }
    Rigidbody* body(int i) { return rig.Player[i]->get_component<Rigidbody>(); }

    LevelRig rig;
    // Not owned: it points into the current scene and is good only until that scene is replaced.
    Component* manager = nullptr;
};

// The banner requests shared by the pause and complete panels. Tests compare them in this order,
// with the interstitial before them on completion and after them on pause.
const std::vector<AdmobAdManager::Request> panel_layout{
    {"showBannerAd", 1}, {"hideBanner", 3}, {"hideBanner", 0}, {"showBannerAd", 2}};

// The operations stand in the same order as Mode::events, as one index picks both. For story,
// index 0 calls Completed and expects "completed_trolly_Mode_levelNo: 3" once in the log.
TEST_P(ModeManagerTest, EventsCarryTheirModesLevelNumber) {
    const Mode& m = GetParam();
    const char* operations[] = {"Completed", "Failed", "GoToLevels", "Restart", "Next", "Home"};
    for (int i = 0; i < 6; ++i) {
        call(operations[i]);
        EXPECT_EQ(log.count(m.events[i] + std::to_string(m.event_number)), 1u) << m.events[i];
        // Lets a scene change asked for by the call, such as Home's, happen before the next rig is
        // built.
        frames(1);
        begin();
    }
}

// Completion comes in two stages: the vehicle is slowed and the picture shown at once, then the
// panel, silence, stopped time and payout follow within five game seconds.
TEST_P(ModeManagerTest, Completion) {
    const Mode& m = GetParam();
    store().set(keys::total_balance, 10);
    call("Completed");
    // A level that pays marks itself played with the payout, on the complete panel.
    EXPECT_EQ(store().has(m.played_flag), m.payout == 0);
    EXPECT_EQ(body(0)->drag, 10);
    EXPECT_EQ(body(1)->drag, m.second_vehicle_slowed ? 10 : 0);
    EXPECT_TRUE(active(rig.woaimage));
    EXPECT_FALSE(active(rig.Ui));
    game_seconds(5);
    EXPECT_TRUE(active(rig.Panel[2]));
    EXPECT_FALSE(active(rig.woaimage));
    EXPECT_EQ(time_scale(), 0);
    EXPECT_EQ(volume(), 0);
    EXPECT_EQ(body(0)->is_kinematic, m.kinematic);
    // Starting from 10 shows that the payout is added and does not replace the balance: 10 + 150 =
    // 160 for story and cargo, while tractor stays at 10.
    EXPECT_EQ(store().get(keys::total_balance), 10 + m.payout);
    EXPECT_EQ(store().get(m.played_flag), 1);
    std::vector<AdmobAdManager::Request> expected{{"ShowAdmobInterstitialAd"}};
    expected.insert(expected.end(), panel_layout.begin(), panel_layout.end());
    EXPECT_EQ(take_requests(), expected);
}

// Unlike completion, failure has no delay: panel, stopped time and silence are checked without
// running a frame.
TEST_P(ModeManagerTest, Failure) {
    const Mode& m = GetParam();
    call("Failed");
    EXPECT_TRUE(active(rig.Panel[0]));
    EXPECT_EQ(time_scale(), 0);
    EXPECT_EQ(volume(), 0);
    const auto requests = take_requests();
    EXPECT_EQ(requests.size(), m.failure_ad_and_layout ? 5u : 0u);
    if (m.failure_ad_and_layout) {
        EXPECT_EQ(std::count(requests.begin(), requests.end(),
                             AdmobAdManager::Request{"ShowAdmobInterstitialAd"}),
                  1);
        EXPECT_EQ(std::count(requests.begin(), requests.end(),
                             AdmobAdManager::Request{"showBannerAd", 2}),
                  1);
    }
}

TEST_P(ModeManagerTest, RestartShowsOneExtraAdAndReloads) {
    const Mode& m = GetParam();
    // Pausing first sets the time scale to 0, so the check for 1 below proves that Restart starts
    // time again.
    call("Paused");
    ads->requests.clear();
    call("Restart");
    EXPECT_EQ(time_scale(), 1);
    EXPECT_TRUE(active(rig.loading));
    EXPECT_EQ(interstitials("ShowAdmobInterstitialAdExtra"), m.restart_ad_at_once ? 1 : 0);
    game_seconds(1);
    // Still one in every mode: cargo, which asked at once, must not ask a second time.
    EXPECT_EQ(interstitials("ShowAdmobInterstitialAdExtra"), 1);
    // Brings the wait to 3.9 seconds, with the old scene still there; the next 0.1 reaches the
    // four seconds at which it reloads.
    seconds(2.9);
    EXPECT_TRUE(rig.loading);
    game_seconds(0.1);
    EXPECT_FALSE(rig.loading); // replaced by the reloaded scene
    EXPECT_EQ(scene(), "Level");
    EXPECT_EQ(store().get(m.level_key), m.played);
}

TEST_P(ModeManagerTest, NextAdvancesAfterItsLoadingSteps) {
    const Mode& m = GetParam();
    bool panel3 = false;
    float scale = 1;
    // The reload takes the panel away, so its state and the time scale cannot be read afterwards.
    // The probe notes them each frame, and the last values before the scene change remain. It
    // captures locals by reference, so no frame may run after this test's body ends.
    make_with<FrameProbe>("Probe")->late = [&] {
        if (rig.Panel[3]) panel3 = active(rig.Panel[3]);
        scale = time_scale();
    };
    call("Paused");
    ads->requests.clear();
    call("Next");
    EXPECT_EQ(interstitials(), m.next_ad_at_once ? 1 : 0);
    game_seconds(1);
    EXPECT_EQ(interstitials(), 1);
    seconds(2.9);
    // At 3.9 seconds the stored level has not moved; it advances in the last tenth, for story from
    // 1 to 2. The log line still carries the level just left, "Level NO::::1".
    EXPECT_EQ(store().get(m.level_key), m.played);
    game_seconds(0.1);
    EXPECT_TRUE(log.contains(m.next_log));
    EXPECT_EQ(store().get(m.level_key), m.played + 1);
    EXPECT_EQ(scene(), "Level");
    EXPECT_EQ(panel3, m.next_loading_panel);
    EXPECT_EQ(scale, m.next_loading_panel ? 0 : 1);
    // Paused had muted the sound. Story leaves it muted through Next, the other two bring it back.
    EXPECT_EQ(volume(), m.volume_back_after_next ? 1 : 0);
}

TEST_P(ModeManagerTest, NextOnTheLastLevelOpensTheLevelList) {
    const Mode& m = GetParam();
    // Levels count from 0, so the last is 19 of 20 for story. It is stored before begin() so that
    // the new manager starts on it.
    store().set(m.level_key, m.levels - 1);
    begin();
    call("Next");
    seconds(4.1);
    // The level neither advances past the end nor wraps to 0.
    EXPECT_EQ(store().get(m.level_key), m.levels - 1);
    // Story events carry the cargo level, which stays 3 here.
    const std::string level = std::to_string(m.kind == Mode::story ? 3 : m.levels - 1);
    EXPECT_TRUE(log.contains(m.events[4] + level));
    EXPECT_TRUE(log.contains(m.events[2] + level));
    EXPECT_TRUE(m.level_list_flag->get());
    EXPECT_EQ(scene(), "MySelection");
}

TEST_P(ModeManagerTest, HomeFromThePausePanel) {
    const Mode& m = GetParam();
    call("Paused");
    ads->requests.clear();
    call("Home");
    EXPECT_EQ(time_scale(), m.home_sets_time ? 1 : 0);
    EXPECT_EQ(take_requests(),
              std::vector<AdmobAdManager::Request>{{"ShowAdmobInterstitialAdExtra"}});
    // One frame is enough: Home has no four-second wait, and leaves even where the time scale is
    // still 0.
    frames(1);
    EXPECT_EQ(scene(), "Loading");
}

TEST_P(ModeManagerTest, PauseAndResumeLayouts) {
    call("Paused");
    EXPECT_TRUE(active(rig.Panel[1]));
    EXPECT_EQ(time_scale(), 0);
    EXPECT_EQ(volume(), 0);
    auto expected = panel_layout;
    expected.push_back({"ShowAdmobInterstitialAd"});
    EXPECT_EQ(take_requests(), expected);
    // The list was emptied by the take above, so the comparison below sees only Resume's requests:
    // banners, and no interstitial.
    call("Resume");
    EXPECT_FALSE(active(rig.Panel[1]));
    EXPECT_EQ(time_scale(), 1);
    EXPECT_EQ(volume(), 1);
    const std::vector<AdmobAdManager::Request> playing{
        {"hideBanner", 1}, {"showBannerAd", 0}, {"hideBanner", 3}, {"hideBanner", 2}};
    EXPECT_EQ(take_requests(), playing);
}

TEST_P(ModeManagerTest, UpAndOwn) {
    const Mode& m = GetParam();
    call("Up");
    EXPECT_EQ(body(0)->drag, 1);
    // Cargo leaves the second vehicle alone, so its drag stays at 0 through both calls.
    EXPECT_EQ(body(1)->drag, m.second_vehicle_drag ? 1 : 0);
    call("own");
    EXPECT_FLOAT_EQ(body(0)->drag, 0.01f);
    EXPECT_FLOAT_EQ(body(1)->drag, m.second_vehicle_drag ? 0.01f : 0);
}

TEST_P(ModeManagerTest, MusicPlayer) {
    auto* music = rig.musicplay.get();
    call("buttonfunction", "music");
    EXPECT_TRUE(active(rig.musicpanel));
    call("buttonfunction", "music");
    EXPECT_FALSE(active(rig.musicpanel));
    call("buttonfunction", "musicresume");
    EXPECT_TRUE(music->is_playing());
    // While music plays, musicplaybtn is the one shown and musicstopbtn is hidden; pausing swaps
    // them.
    EXPECT_FALSE(active(rig.musicstopbtn));
    EXPECT_TRUE(active(rig.musicplaybtn));
    call("buttonfunction", "musicpuse");
    EXPECT_FALSE(music->is_playing());
    EXPECT_TRUE(active(rig.musicstopbtn));
    EXPECT_FALSE(active(rig.musicplaybtn));

    // Tracks step without wrapping at either end.
    struct Step {
        const char* word;
        // The expected index into rig.audios, compared only when the step plays.
        int track;
        bool plays;
    };
    // The steps build on each other from track 0: back is refused at 0, forward reaches 1 and 2, a
    // further forward is refused, back gives 1, and shuffle starts nothing. Reordering them
    // changes the expected tracks.
    for (Step s :
         {Step{"previousmusic", 0, false}, Step{"nextmusic", 1, true}, Step{"nextmusic", 2, true},
          Step{"nextmusic", 2, false}, Step{"previousmusic", 1, true}, Step{"shuffle", 1, false}}) {
        SCOPED_TRACE(s.word);
        music->stop();
        // The count keeps growing over the steps, so each one is judged by the difference it
        // makes.
        const int plays = music->play_count();
        call("buttonfunction", s.word);
        EXPECT_EQ(music->play_count() - plays, s.plays ? 1 : 0);
        if (s.plays) {
            EXPECT_EQ(music->clip, rig.audios[s.track]);
        }
    }
}

// The numbers here follow from the levels stored in SetUp. Changing the tractor level there, for
// example, means changing played, event_number and the digits ending played_flag and next_log;
// changing the cargo level also moves story's event_number.
INSTANTIATE_TEST_SUITE_P(
    Managers, ModeManagerTest,
    ::testing::Values(
        Mode{.name = "story",
             .levels = 20,
             .kind = Mode::story,
             .level_key = keys::story_level,
             .played = 1,
             .event_number = 3,
             .events = {"completed_trolly_Mode_levelNo: ", "failed_trolly_Mode_levelNo: ",
                        "goToLevel_from_trolly_Mode_levelNo: ", "restart_trolly_Mode_levelNo: ",
                        "nextLevel_trolly_Mode_levelNo: ", "home_from_trolly_Mode_levelNo: "},
             .played_flag = "LevelPlayed1",
             .next_log = "Level NO::::1",
             .level_list_flag = &GameManagertracOld::isLevelOn,
             .failure_ad_and_layout = false,
             .second_vehicle_slowed = false,
             .kinematic = true,
             .payout = 150,
             .restart_ad_at_once = false,
             .next_ad_at_once = false,
             .next_loading_panel = false,
             .volume_back_after_next = false,
             .home_sets_time = false,
             .second_vehicle_drag = true},
        Mode{.name = "tractor",
             .levels = 5,
             .kind = Mode::tractor,
             .level_key = keys::tractor_level,
             .played = 2,
             .event_number = 2,
             .events = {"Completed_tractor_Mode_levelNo: ",
                        "levelFailed_from_tractor_Mode_levelNo: ",
                        "goto_Levels_from_tractor_Mode_levelNo: ", "restart_tractor_Mode_levelNo: ",
                        "nextfrom_tractor_Mode_levelNo: ", "home_from_tractor_Mode_levelNo: "},
             .played_flag = "LevelNoplayed2",
             .next_log = "Level No New::::2",
             .level_list_flag = &GameManagerTractorMode::isLevelOn,
             .failure_ad_and_layout = true,
             .second_vehicle_slowed = true,
             .kinematic = false,
             .payout = 0,
             .restart_ad_at_once = false,
             .next_ad_at_once = true,
             .next_loading_panel = true,
             .volume_back_after_next = true,
             .home_sets_time = false,
             .second_vehicle_drag = true},
        Mode{.name = "cargo",
             .levels = 6,
             .kind = Mode::cargo,
             .level_key = keys::cargo_level,
             .played = 3,
             .event_number = 3,
             .events = {"Completed_trolly_Mode_levelNo: ", "failed_from_trolly_Mode_levelNo: ",
                        "gotoLevels_from_trolly_Mode_levelNo: ",
                        "levelRestart_from_trolly_Mode_levelNo: ",
                        "next_from_trolly_Mode_levelNo: ", "home_from_trolly_Mode_levelNo: "},
             .played_flag = "LevelNocARGO3",
             .next_log = "Level No New::::3",
             .level_list_flag = &GameManagecARGO::isLevelOn,
             .failure_ad_and_layout = true,
             .second_vehicle_slowed = false,
             .kinematic = false,
             .payout = 150,
             .restart_ad_at_once = true,
             .next_ad_at_once = false,
             .next_loading_panel = false,
             .volume_back_after_next = true,
             .home_sets_time = true,
             .second_vehicle_drag = false}),
    [](const ::testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

} // namespace
} // namespace furrow::testing
