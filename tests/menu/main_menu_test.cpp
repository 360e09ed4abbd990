// The main menu: mode placements and locks, the return from a level, settings, level
// buttons, birds, camera swing, links and banners.
#include "ads/ad_manager.h"
#include "ads/startup_remote_config.h"
#include "level/cargo_level_manager.h"
#include "level/story_level_manager.h"
#include "level/tractor_level_manager.h"
#include "menu/level_selection.h"
#include "menu/main_menu.h"
#include "platform/device/device.h"
#include "platform/store/store.h"
#include "platform/vehicle/vehicle_settings.h"
#include "tests/support/engine_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace furrow::testing {
namespace {

using R = AdmobAdManager::Request;

// Builds a main menu by hand with nine panels, locks, mode buttons, placement anchors, birds and
// an ad manager that records its requests. Tests set what the menu reads, namely the store, the
// fetched placements and the levels' static return flags, and then call Start or a button's
// method. Results are read from visible panels, button positions, the log and the device. Many
// tests call Start again by hand, so its effects must hold when it is repeated.
class MainMenuTest : public EngineTest {
protected:
    MainMenuTest() {
        ads = make_with<AdmobAdManager>("Ads");
        menu = make_with<MySelection>("Menu");
        // Only panel 0, the home panel, starts visible. The tests refer to the others by index: 1,
        // 3 and 6 are the level lists, 4, 5 and 8 the loading panels.
        for (int i = 0; i < 9; ++i) {
            GameObject* p = make("Panel" + std::to_string(i));
            p->set_active(i == 0);
            menu->Panel.emplace_back(p);
        }
        menu->bg = make_with<Image>("Bg");
        // Off at first, so that a return to a level list can be seen switching it on.
        menu->bg->set_enabled(false);
        menu->btnOn = make("On");
        menu->btnOff = make("Off");
        menu->btnSteering = make("Steering");
        menu->btnTouch = make("Touch");
        menu->Ratepanl = make("Rate");
        menu->Ratepanl->set_active(false);
        // Star and Thanks are children of the rate panel, so they are only on screen while it is.
        menu->Star = make("Star", menu->Ratepanl.get());
        menu->Star->set_active(false);
        menu->Thankspanl = make("Thanks", menu->Ratepanl.get());
        click = make_with<AudioSource>("Click");
        // Otherwise the source could play on its own and upset the tests that count one click for
        // each button press.
        click->play_on_awake = false;
        menu->clickSound = click;
        GameObject* canvas = make("Canvas");
        scaler = canvas->add_component<CanvasScaler>();
        menu->myCanvas = canvas;
        menu->drvCam = make_with<OrbitCamera>("Camera");
        flock = make_with<BirdFlock>("Flock");
        for (int i = 0; i < 2; ++i) {
            flock->birds.emplace_back(make("Bird" + std::to_string(i)));
            GameObject* spot = make("Spot" + std::to_string(i));
            spot->set_position({float(i) * 3, 0, 5});
            flock->landing_spots.emplace_back(spot);
        }
        menu->birds = flock;
        // The buttons start at 100, 200 and 300, positions no anchor has, so a button's x tells
        // whether it was moved.
        menu->StoryMode = mode_button("Story", 100);
        menu->TractorMode = mode_button("Tractor", 200);
        menu->trollyMode = mode_button("Trolley", 300);
        menu->StoryModeLock = make("StoryLock");
        menu->TractorModeLock = make("TractorLock");
        menu->trollyModeLock = make("TrolleyLock");
        for (int i = 0; i < 3; ++i) {
            auto* anchor = make_with<RectTransform>("Anchor" + std::to_string(i));
            // Anchor i stands at x = 10 i, so a button found at 20 has been placed in slot 2.
            anchor->game_object().set_position({float(i) * 10, 1, 0});
            menu->placements.emplace_back(anchor);
        }
    }

    RectTransform* mode_button(const std::string& name, float x) {
        auto* r = make_with<RectTransform>(name);
        r->game_object().set_position({x, 0, 0});
        return r;
    }
    Store& store() { return engine.store(); }
    static bool shown(const Ref<GameObject>& o) { return o->active_self(); }
    // Which panels are up, as indices.
    std::vector<int> panels_up() const {
        std::vector<int> up;
        for (std::size_t i = 0; i < menu->Panel.size(); ++i)
            if (menu->Panel[i]->active_self()) up.push_back(static_cast<int>(i));
        return up;
    }
    void start() { frames(1); }
    // Adds each comparison as 0 or 1. Callers that loop over cases take the count before and
    // after, as the log goes on growing.
    std::size_t errors() const {
        std::size_t n = 0;
        for (const LogLine& line : log.lines())
            n += line.level == LogLevel::error;
        return n;
    }

    AdmobAdManager* ads;
    MySelection* menu;
    AudioSource* click;
    CanvasScaler* scaler;
    BirdFlock* flock;
};

TEST_F(MainMenuTest, ModeButtonsFollowTheFetchedPlacementsAndTheFirstModeOpens) {
    struct Case {
        const char* name;
        bool fetched;
        double story, tractor, trolley;
        int story_at, tractor_at, trolley_at; // anchor, or -1: where the scene put it
        bool story_open, tractor_open, trolley_open;
    };
    // A placement is the slot a mode is shown in, and the mode in slot 0 is unlocked. Fractions
    // are cut, so 1.9 means slot 1. When two modes claim slot 0 only story opens, and when none
    // does all stay locked. Without a fetch the numbers are ignored: the buttons keep their places
    // and story opens.
    const Case cases[] = {
        {"no fetch", false, 0, 2, 1, -1, -1, -1, true, false, false},
        {"story 2 tractor 0 trolley 1", true, 2, 0, 1, 2, 0, 1, false, true, false},
        {"two zero placements", true, 0, 2, 0, 0, 2, 0, true, false, false},
        {"1.9 is anchor 1", true, 1.9, 0, 2, 1, 0, 2, false, true, false},
        {"no zero placement", true, 1, 2, 1, 1, 2, 1, false, false, false},
        {"only trolley first", true, 1, 2, 0, 1, 2, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remoteConfig::dataFetched = c.fetched;
        remoteConfig::storyModePlacement = c.story;
        remoteConfig::tractorModePlacement = c.tractor;
        remoteConfig::trollyModePlacement = c.trolley;
        // modePlacements opens locks, so all three are closed again before each case.
        for (auto* lock : {&menu->StoryModeLock, &menu->TractorModeLock, &menu->trollyModeLock})
            (*lock)->set_active(true);
        // Puts the buttons back where they started; otherwise the positions set by one case would
        // carry into the next.
        menu->StoryMode->game_object().set_position({100, 0, 0});
        menu->TractorMode->game_object().set_position({200, 0, 0});
        menu->trollyMode->game_object().set_position({300, 0, 0});

        menu->modePlacements();

        // Turns an expected slot into an x position; -1 stands for a button that was not moved.
        auto x_of = [&](int anchor, float scene_x) {
            return anchor < 0 ? scene_x : float(anchor) * 10;
        };
        EXPECT_EQ(menu->StoryMode->game_object().position().x, x_of(c.story_at, 100));
        EXPECT_EQ(menu->TractorMode->game_object().position().x, x_of(c.tractor_at, 200));
        EXPECT_EQ(menu->trollyMode->game_object().position().x, x_of(c.trolley_at, 300));
        EXPECT_EQ(!shown(menu->StoryModeLock), c.story_open);
        EXPECT_EQ(!shown(menu->TractorModeLock), c.tractor_open);
        EXPECT_EQ(!shown(menu->trollyModeLock), c.trolley_open);
    }
    EXPECT_TRUE(errors() == 0);
}

// A remote value outside the three slots is held to the nearest one, and the lock test reads
// the same slot the button is shown in: a story placement of -1 shows story first and opens it.
TEST_F(MainMenuTest, APlacementOutsideTheSlotsIsHeldToTheNearestForLayoutAndLock) {
    struct Case {
        double story, tractor, trolley;
        int story_at, tractor_at, trolley_at;
        bool story_open, tractor_open;
        std::size_t errors; // one line for each value outside the slots
    };
    // In the first row 3 is held to 2, while NaN and -1 become 0, which makes three errors;
    // tractor and trolley then share slot 0 and tractor wins. In the last row only 1e300 is an
    // error, because 2.5 and -0.5 are cut to 2 and 0, both valid slots. 1e300 is too large for an
    // int, so it must be limited before it is converted.
    const Case cases[] = {
        {3, std::nan(""), -1, 2, 0, 0, false, true, 3},
        {-1, 7, 9, 0, 2, 2, true, false, 3},
        {1e300, 2.5, -0.5, 2, 2, 0, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        for (auto* lock : {&menu->StoryModeLock, &menu->TractorModeLock, &menu->trollyModeLock})
            (*lock)->set_active(true);
        remoteConfig::dataFetched = true;
        remoteConfig::storyModePlacement = c.story;
        remoteConfig::tractorModePlacement = c.tractor;
        remoteConfig::trollyModePlacement = c.trolley;
        // The log is not cleared between cases, so each one counts only the lines it adds.
        const std::size_t before = errors();
        menu->modePlacements();
        EXPECT_EQ(menu->StoryMode->game_object().position().x, float(c.story_at) * 10);
        EXPECT_EQ(menu->TractorMode->game_object().position().x, float(c.tractor_at) * 10);
        EXPECT_EQ(menu->trollyMode->game_object().position().x, float(c.trolley_at) * 10);
        EXPECT_EQ(!shown(menu->StoryModeLock), c.story_open);
        EXPECT_EQ(!shown(menu->TractorModeLock), c.tractor_open);
        // In these rows exactly one mode opens, so trolley must be open when the other two are
        // not.
        EXPECT_EQ(!shown(menu->trollyModeLock), !c.story_open && !c.tractor_open);
        EXPECT_EQ(errors() - before, c.errors);
    }
}

TEST_F(MainMenuTest, MoreThanThreeCompletedStoryOrTractorLevelsOpenEveryMode) {
    struct Case {
        const char* name;
        std::vector<std::string> completed;
        bool all_open;
    };
    // Story and tractor levels are counted separately, and one of the counts must exceed three.
    // Two of each make four in total but open nothing, while four tractor levels do so even with
    // gaps in their numbers.
    const Case cases[] = {
        {"fresh", {}, false},
        {"three story levels", {"LevelPlayed0", "LevelPlayed1", "LevelPlayed2"}, false},
        {"four story levels",
         {"LevelPlayed0", "LevelPlayed1", "LevelPlayed2", "LevelPlayed3"},
         true},
        {"four tractor levels, with gaps",
         {"LevelNoplayed0", "LevelNoplayed2", "LevelNoplayed5", "LevelNoplayed9"},
         true},
        {"two of each mode",
         {"LevelPlayed0", "LevelPlayed1", "LevelNoplayed0", "LevelNoplayed1"},
         false},
        {"cargo levels do not count",
         {"LevelNocARGO0", "LevelNocARGO1", "LevelNocARGO2", "LevelNocARGO3"},
         false},
        {"the bare counters do not count", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new in-memory store for each case, so completed levels do not add up across the table.
        engine.set_store(std::make_unique<Store>(":memory:"));
        for (const std::string& key : c.completed)
            store().set(key, 1);
        // Sets the key stems without a level number. Even a value of 9 there must not be taken for
        // nine completed levels.
        if (std::string(c.name) == "the bare counters do not count") {
            store().set("LevelPlayed", 9);
            store().set("LevelNoplayed", 9);
        }
        for (auto* lock : {&menu->StoryModeLock, &menu->TractorModeLock, &menu->trollyModeLock})
            (*lock)->set_active(true);

        menu->defaultOnMode();

        EXPECT_FALSE(shown(menu->StoryModeLock)); // the default mode opens whatever happens
        EXPECT_EQ(!shown(menu->TractorModeLock), c.all_open);
        EXPECT_EQ(!shown(menu->trollyModeLock), c.all_open);
    }
}

TEST_F(MainMenuTest, BackFromALevelListOpensThatModesListOnce) {
    struct Case {
        // Points at the level manager's static flag, so that one loop can raise each mode's flag
        // and then check that it was cleared.
        Shared<bool>* flag;
        int panel;
    };
    for (const Case& c :
         {Case{&GameManagertracOld::isLevelOn, 1}, Case{&GameManagerTractorMode::isLevelOn, 3},
          Case{&GameManagecARGO::isLevelOn, 6}}) {
        SCOPED_TRACE(c.panel);
        *c.flag = true;
        // Start finds the raised flag, shows that mode's list in place of the home panel and
        // lowers the flag again. If the flag stayed up, every later visit to the menu would open
        // the list too.
        menu->Start();
        EXPECT_EQ(panels_up(), std::vector<int>{c.panel});
        EXPECT_TRUE(menu->bg->enabled());
        EXPECT_EQ(scaler->screen_match_mode, ScreenMatchMode::expand);
        EXPECT_FALSE(c.flag->get());
    }
    // Another road back to the menu opens nothing: the scene's own panel stays.
    menu->ButtonFunction(0);
    // All flags are down by now, so Start must leave panel 0, the background and the canvas
    // scaling in their ordinary state.
    menu->Start();
    EXPECT_EQ(panels_up(), std::vector<int>{0});
    EXPECT_FALSE(menu->bg->enabled());
    EXPECT_EQ(scaler->screen_match_mode, ScreenMatchMode::match_width_or_height);
}

TEST_F(MainMenuTest, StartAppliesTheSettingsKeysAndArrangesTheBanners) {
    struct Case {
        int control, sound;
        bool touch, muted;
    };
    // Only the value 1 selects touch control or mutes the sound. The third case shows that another
    // value such as 2 behaves like 0.
    for (const Case& c :
         {Case{0, 0, false, false}, Case{1, 1, true, true}, Case{2, 2, false, false}}) {
        SCOPED_TRACE(c.control);
        store().set("Control", c.control);
        store().set("Sound", c.sound);
        ads->requests.clear();
        menu->Start();
        // The visible button belongs to the setting not in force: btnSteering is up during touch
        // control, and btnOn while the sound is muted.
        EXPECT_EQ(shown(menu->btnSteering), c.touch);
        EXPECT_EQ(shown(menu->btnTouch), !c.touch);
        EXPECT_EQ(VehicleSettings::mobile_controller.get(), c.touch ? 0 : 2);
        EXPECT_EQ(AudioListener::of(engine).volume(), c.muted ? 0.0f : 1.0f);
        EXPECT_EQ(shown(menu->btnOn), c.muted);
        EXPECT_EQ(shown(menu->btnOff), !c.muted);
        // The whole list is compared, so the order of the requests counts as well as their
        // contents. It is cleared before each Start for that reason.
        EXPECT_EQ(
            ads->requests,
            (std::vector<R>{
                {"hideBanner", 1}, {"showBannerAd", 0}, {"hideBanner", 3}, {"hideBanner", 2}}));
    }
    EXPECT_EQ(Device::of(engine).sleep_timeout(), sleep_never);
}

TEST_F(MainMenuTest, SettingsButtonsStoreAndApply) {
    start();
    // The same rules as at start, now reached through the buttons: each call stores the value and
    // applies it at once, without another Start or a frame.
    menu->ControlButton(1);
    EXPECT_EQ(store().get("Control"), 1);
    EXPECT_TRUE(shown(menu->btnSteering));
    EXPECT_FALSE(shown(menu->btnTouch));
    EXPECT_EQ(VehicleSettings::mobile_controller.get(), VehicleSettings::touch_screen_buttons);
    menu->ControlButton(0);
    EXPECT_EQ(VehicleSettings::mobile_controller.get(), VehicleSettings::steering_wheel);
    EXPECT_TRUE(shown(menu->btnTouch));

    menu->SoundsButton(1);
    EXPECT_EQ(store().get("Sound"), 1);
    EXPECT_EQ(AudioListener::of(engine).volume(), 0.0f);
    EXPECT_TRUE(shown(menu->btnOn));
    EXPECT_FALSE(shown(menu->btnOff));
    menu->SoundsButton(0);
    EXPECT_EQ(AudioListener::of(engine).volume(), 1.0f);
    EXPECT_TRUE(shown(menu->btnOff));
    // Two control and two sound presses, one click each.
    EXPECT_EQ(click->play_count(), 4);
}

TEST_F(MainMenuTest, LevelButtonsStoreTheLevelAndShowTheModesLoadingPanel) {
    struct Case {
        // The three modes have different methods, so each case wraps its own in a captureless
        // lambda that fits this pointer.
        void (*button)(MySelection&, int);
        const char* key;
        const char* event;
        int panel;
    };
    start();
    for (const Case& c :
         {Case{[](MySelection&m, int l) { m.Levels(l); }, "LevelNo", "storyMode_LevelNo: 2", 4},
          Case{[](MySelection&m, int l) { m.LevelsNew(l); }, "LevelNoNew", "tractorMode_LevelNo: 2",
               5},
          Case{[](MySelection&m, int l) { m.Levelscago(l); }, "LevelNocargos",
               "LevelNocargos_LevelNo: 2", 8}}) {
        SCOPED_TRACE(c.key);
        // Emptied so that the event found below must come from this case's button.
        log.clear();
        c.button(*menu, 2);
        EXPECT_EQ(store().get(c.key), 2);
        // Comparing the full list shows that the loading panel replaced the panel before it and
        // did not open on top.
        EXPECT_EQ(panels_up(), std::vector<int>{c.panel});
        EXPECT_TRUE(log.contains(c.event));
    }
    EXPECT_EQ(click->play_count(), 3);
}

TEST_F(MainMenuTest, BirdsLandForSevenSecondsAndFlyForFive) {
    start();
    // Asks for the state anew at each call, so the checks below follow bird 0 through time.
    auto flying = [&] { return flock->state(0) == BirdFlock::BirdState::flying; };
    EXPECT_FALSE(flying());
    // Times add up from the start: at 6.9 s the bird is still down, at 7.1 flying, at 11.9 still
    // flying and at 12.1 down again. The changes thus fall at 7 and 7 + 5 = 12 seconds.
    seconds(6.9);
    EXPECT_FALSE(flying());
    seconds(0.2);
    EXPECT_TRUE(flying());
    seconds(4.8);
    EXPECT_TRUE(flying());
    seconds(0.2);
    EXPECT_FALSE(flying());
}

TEST_F(MainMenuTest, PlaySwingsTheCameraAfterATenthOfASecond) {
    start();
    menu->playcam();
    EXPECT_TRUE(log.contains("play1"));
    // After 0.05 s the camera has not moved; another 0.07 makes 0.12 s, past the tenth of a
    // second.
    seconds(0.05);
    EXPECT_EQ(menu->drvCam->orbit_x, 0.0f);
    seconds(0.07);
    EXPECT_EQ(menu->drvCam->orbit_x, -150.0f);
    EXPECT_EQ(menu->drvCam->orbit_y, -45.0f);
}

TEST_F(MainMenuTest, LinksOpenOnlyOverTheWeb) {
    start();
    Device& device = Device::of(engine);
    menu->RateUs();
    menu->Open_URL("https://example.org/privacy");
    // Neither this address nor the next uses a web scheme. Both are refused with one error line
    // each, which gives the two errors counted below, and neither reaches the device's list.
    menu->Open_URL("file:///etc/passwd");
    menu->Open_URL("javascript:alert(1)");
    EXPECT_EQ(device.opened_urls(),
              (std::vector<std::string>{
                  "https://play.google.com/store/apps/details?id=com.furrow.tractorfarming",
                  "https://example.org/privacy"}));
    EXPECT_EQ(errors(), 2u);
    // Quitting is only a request noted by the device, so the test carries on and can read it.
    menu->ExitGame();
    EXPECT_TRUE(device.quit_requested());
}

TEST_F(MainMenuTest, RatePanelShowsAndTheThanksCloseItAfterThreeSeconds) {
    start();
    menu->RatePAnl();
    EXPECT_TRUE(shown(menu->Ratepanl));
    EXPECT_TRUE(shown(menu->Star));
    // Starts the three-second wait: the panel is still up after 2.9 s and closed after 3.1 s,
    // together with the thanks inside it.
    menu->Thnaks();
    seconds(2.9);
    EXPECT_TRUE(shown(menu->Ratepanl));
    seconds(0.2);
    EXPECT_FALSE(shown(menu->Ratepanl));
    EXPECT_FALSE(shown(menu->Thankspanl));
}

TEST_F(MainMenuTest, APanelThatIsNotThereIsLoggedNotRead) {
    start();
    // The panels run from 0 to 8. An index past the end still hides the open panel, shows nothing
    // in its place and writes one error.
    menu->ButtonFunction(12);
    EXPECT_TRUE(panels_up().empty());
    EXPECT_EQ(errors(), 1u);
}

// The game's own menu scene, driven through its buttons.
class MenuSceneTest : public EngineTest {
protected:
    MenuSceneTest() : EngineTest(game_scene_dir()) {}
    // Returns true only when the object exists, has a button and that button accepts the press. A
    // wrong path thus shows up as a failed expectation, not as a null access.
    bool press(const char* path) {
        GameObject* o = engine.find(path);
        Button* b = o ? o->get_component<Button>() : nullptr;
        return b && b->press();
    }
    bool up(const char* path) const {
        GameObject* o = engine.find(path);
        // Looks at the whole chain of parents, so an active panel under a hidden one does not
        // count as up.
        return o && o->active_in_hierarchy();
    }
};

TEST_F(MenuSceneTest, PlayModeAndLevelButtonsLeadToTheLoadingPanel) {
    // Stored levels count from 0, so 1 makes Level2 the current one and leaves Level3 locked. It
    // must be stored before the scene is loaded.
    engine.store().set("LevelNo", 1);
    ASSERT_TRUE(engine.load_scene_now("MySelection"));
    frames(1);
    auto* menu = engine.find_component<MySelection>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Panel.size(), 9u);
    // With no levels completed and nothing fetched, only the default story mode is open.
    EXPECT_FALSE(engine.find("/Canvas/Panels/Modes/StoryMode/Lock")->active_self());
    EXPECT_TRUE(engine.find("/Canvas/Panels/Modes/TractorMode/Lock")->active_self());

    EXPECT_TRUE(press("/Canvas/Panels/Home/Play"));
    EXPECT_TRUE(up("/Canvas/Panels/Modes"));
    EXPECT_FALSE(up("/Canvas/Panels/Home"));
    EXPECT_TRUE(press("/Canvas/Panels/Modes/StoryMode"));
    EXPECT_TRUE(up("/Canvas/Panels/StoryLevels"));
    // Level 2 is the current one; level 3 is still locked.
    EXPECT_FALSE(press("/Canvas/Panels/StoryLevels/Content/Level3"));
    EXPECT_TRUE(press("/Canvas/Panels/StoryLevels/Content/Level2"));
    // The button named Level2 stores index 1, and the static levelNo must agree with the store.
    EXPECT_EQ(engine.store().get("LevelNo"), 1);
    EXPECT_EQ(levelSelection::levelNo.get(), 1);
    EXPECT_TRUE(up("/Canvas/Panels/StoryLoading"));
    EXPECT_FALSE(up("/Canvas/Panels/StoryLevels"));
    EXPECT_TRUE(log.contains("storyMode_LevelNo: 1"));
    // Nothing on the way from the home panel to the loading panel may log an error, which would
    // also reveal a reference the scene failed to fill.
    for (const LogLine& line : log.lines())
        EXPECT_NE(line.level, LogLevel::error) << line.message;
}

} // namespace
} // namespace furrow::testing
