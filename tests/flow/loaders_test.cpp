// The splash, the three loading screens and the scene button, on the virtual clock (and the
// window's readying on the real one).
#include "ads/ad_manager.h"
#include "flow/level_loading.h"
#include "flow/loading_bar_screen.h"
#include "flow/loading_progress.h"
#include "flow/loading_screen.h"
#include "flow/scene_button.h"
#include "flow/splash_screen.h"
#include "platform/render/draw_list.h"
#include "tests/support/engine_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace furrow::testing {
namespace {

// "Here" is where the screens run, "Next" where they lead; "Loading" is the splash's target.
// One folder per test process: the suite's cases run as parallel processes.
class FlowScenes {
public:
    // Writes a build list and three scenes without objects, so a test sees only what it makes
    // itself. Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before an engine reads them.
    FlowScenes()
        : dir_(std::filesystem::temp_directory_path() /
               ("furrow_flow_tests_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "build.json") << R"(["Here", "Next", "Loading"])";
        for (const char* name : {"Here", "Next", "Loading"})
            std::ofstream(dir_ / (std::string(name) + ".json")) << R"({"objects": []})";
    }
    ~FlowScenes() {
        // The overload taking an error code reports a failed removal without throwing, which a
        // destructor must not do.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

// The folder is made on first use and removed at process exit. Every FlowTest in the process
// shares it, so tests must not change its files.
std::filesystem::path flow_scene_dir() {
    static const FlowScenes scenes;
    return scenes.dir();
}

class FlowTest : public EngineTest {
protected:
    // The base class needs the folder before any member of this class exists, which is why it
    // comes from a function and not from a field.
    FlowTest() : EngineTest(flow_scene_dir()) { engine.load_scene_now("Here"); }

    const std::string& scene() const { return engine.active_scene().name(); }

    // Makes a loader of any type that has SceneName and delay. Its Start runs only in the next
    // frame, so a test can still change either field after this returns.
    template <class L> L* loader(float delay) {
        L* l = make_with<L>("Loader");
        l->SceneName = "Next";
        l->delay = delay;
        return l;
    }
    // A label that outlives the loading scene, so what it showed last can be read.
    Text* surviving_label() {
        Text* t = make_with<Text>("Percent");
        engine.dont_destroy_on_load(&t->game_object());
        return t;
    }
};

// Raw progress counts as full at 0.9, so 0.45 shows 50 and 0.3 shows 33. A raw 1.0 would come to
// 111 percent and is held at 100.
TEST(LoadingProgress, PercentOfRawProgress) {
    struct Case {
        float raw;
        const char* label;
    };
    for (const Case& c : {Case{0.0f, "0 %"}, Case{0.45f, "50 %"}, Case{0.9f, "100 %"},
                          Case{0.3f, "33 %"}, Case{1.0f, "100 %"}}) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(loading_progress::percent_label(loading_progress::fraction(c.raw)), c.label);
    }
    EXPECT_TRUE(loading_progress::ready(0.9f));
    EXPECT_FALSE(loading_progress::ready(0.89f));
}

// 12.5 becomes 12 and 37.5 becomes 38, while rounding halves up would show 13 for the first and 63
// for 62.5.
TEST(LoadingProgress, HalvesGoToTheEvenPercent) {
    struct Case {
        float fraction;
        const char* label;
    };
    for (const Case& c : {Case{0.125f, "12 %"}, Case{0.135f, "14 %"}, Case{0.375f, "38 %"},
                          Case{0.625f, "62 %"}, Case{0.005f, "0 %"}}) {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(loading_progress::percent_label(c.fraction), c.label);
    }
}

TEST_F(FlowTest, LoadingShowsFullOnlyInTheFrameTheSceneSwitches) {
    Text* label = surviving_label();
    auto* l = loader<Loading>(0.5f);
    l->precentage_lbl = label;
    engine.time().set_time_scale(0); // as a level's pause panel leaves it
    int frames_run = 0;
    // The limit of 120 frames is about 2 s against a delay of 0.5 s, so a loader that never
    // switches fails the test and does not hang it.
    while (scene() == "Here" && frames_run < 120) {
        frames(1);
        ++frames_run;
        // Asked again after the frame, since that frame may have made the switch, and only then
        // may the label read full.
        if (scene() == "Here") {
            EXPECT_NE(label->text, "100 %") << "frame " << frames_run;
        }
    }
    EXPECT_EQ(scene(), "Next");
    EXPECT_EQ(label->text, "100 %");
    EXPECT_EQ(engine.time().time_scale(), 1.0f);
}

// A window back-end that is ready after a number of frames' shares.
class SlowToPrepare : public RenderBackend {
public:
    explicit SlowToPrepare(int shares) : left_(shares) {}
    void present(const DrawList&, const UiList&) override {}
    void prepare() override {
        ++whole;
        left_ = 0;
    }
    bool prepare_some() override {
        if (left_ == 0) return true;
        ++shares;
        return --left_ == 0;
    }
    bool ready() const { return left_ == 0; }
    int whole = 0, shares = 0;

private:
    int left_;
};

TEST_F(FlowTest, TheNextSceneWaitsUntilTheWindowIsReadyForIt) {
    // On the real clock the screen readies a share a frame and holds the switch till the last.
    {
        EngineOptions options;
        options.scene_dir = flow_scene_dir();
        options.real_clock = true;
        Engine real(options);
        SlowToPrepare backend(40);
        real.set_render_backend(&backend);
        ASSERT_TRUE(real.load_scene_now("Here"));
        auto* l = real.create_object("Loader")->add_component<Loading>();
        l->SceneName = "Next";
        l->delay = 0;
        // The load parses on a worker: frames go on until it is in, or 10 s have gone.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (real.active_scene().name() == "Here" && std::chrono::steady_clock::now() < give_up) {
            real.run_frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (real.active_scene().name() != "Here") {
                EXPECT_TRUE(backend.ready());
            }
        }
        EXPECT_EQ(real.active_scene().name(), "Next");
        EXPECT_EQ(backend.shares, 40);
        EXPECT_EQ(backend.whole, 0);
        real.set_render_backend(nullptr);
    }
    // On the virtual clock all at once, so the run plays as it did without a window.
    SlowToPrepare backend(40);
    engine.set_render_backend(&backend);
    loader<Loading>(0.5f);
    seconds(2);
    EXPECT_EQ(scene(), "Next");
    EXPECT_GE(backend.whole, 1);
    EXPECT_EQ(backend.shares, 0);
    engine.set_render_backend(nullptr);
}

TEST_F(FlowTest, BarScreenFillsTheBarAndLeavesTimeAlone) {
    Text* label = surviving_label();
    Image* bar = make_with<Image>("Bar");
    engine.dont_destroy_on_load(&bar->game_object());
    // Emptied first, so that the full bar checked below can only come from the loader.
    bar->set_fill_amount(0);
    auto* l = loader<Loading1>(0.5f);
    l->precentage_lbl = label;
    l->loadingImg = bar;
    seconds(2);
    EXPECT_EQ(scene(), "Next");
    EXPECT_EQ(label->text, "100 %");
    EXPECT_EQ(bar->fill_amount(), 1.0f);

    // Entered with time stopped, its delay never ends.
    engine.load_scene_now("Here");
    // Start still runs with time stopped and schedules the call, but the delay counts game time,
    // so it stays pending. Unlike Loading, this screen does not set the time scale back to 1.
    auto* stuck = loader<Loading1>(0.5f);
    engine.time().set_time_scale(0);
    seconds(3);
    EXPECT_EQ(scene(), "Here");
    EXPECT_FALSE(stuck->async_load());
    EXPECT_TRUE(stuck->is_invoking("LoadingEnable"));
}

TEST_F(FlowTest, LevelLoaderStartsInTheFrameItsDelayEndsTheOthersOneLater) {
    // A scene that is not there: the loads fail, so nothing switches and the loaders stay.
    auto* screen = loader<Loading>(1);
    auto* bar = loader<Loading1>(1);
    auto* level = loader<Loadinglevel>(1);
    // Replaced before the first frame, so no loader ever asks for the scene that exists.
    screen->SceneName = bar->SceneName = level->SceneName = "Missing";
    frames(1); // Start schedules LoadingEnable
    // Stops right after the frame in which the delayed call ran, the one frame where the level
    // loader differs from the other two.
    while (level->is_invoking("LoadingEnable"))
        frames(1);
    // async_load() tells that a load was asked for; it holds here even though the scene cannot be
    // found.
    EXPECT_TRUE(level->async_load());
    EXPECT_FALSE(screen->async_load());
    EXPECT_FALSE(bar->async_load());
    EXPECT_FALSE(screen->is_invoking("LoadingEnable")); // all three were due in that frame
    frames(1);
    EXPECT_TRUE(screen->async_load());
    EXPECT_TRUE(bar->async_load());
}

TEST_F(FlowTest, LoadingEnableCancelsEveryOtherScheduledCall) {
    auto* l = loader<Loadinglevel>(0.5f);
    l->SceneName = "Missing"; // stay in this scene to look
    frames(1);
    // Added after Start has scheduled its own call for 0.5 s. When that one runs it must drop this
    // later one, which at 0.55 s would otherwise still be waiting.
    l->invoke("LoadingEnable", 1.0);
    seconds(0.55);
    EXPECT_TRUE(l->async_load());
    EXPECT_FALSE(l->is_invoking("LoadingEnable"));
}

TEST_F(FlowTest, LevelLoaderAsksForAnInterstitialAndTheSideBannerFirst) {
    auto* ads = make_with<AdmobAdManager>("Ads");
    engine.dont_destroy_on_load(&ads->game_object());
    // The delay of 2 s keeps the scene in place while the requests made in the first frame are
    // examined.
    loader<Loadinglevel>(2);
    engine.time().set_time_scale(0);
    frames(1);
    EXPECT_EQ(engine.time().time_scale(), 1.0f);
    using R = AdmobAdManager::Request;
    // Comparing the whole list checks the order as well, and that nothing else was requested.
    EXPECT_EQ(ads->requests, (std::vector<R>{{"ShowAdmobInterstitialAd"}, {"showBannerAd", 2}}));
    seconds(2.1);
    EXPECT_EQ(scene(), "Next");
}

TEST_F(FlowTest, SplashOpensLoadingAfterFiveSecondsOfGameTime) {
    make_with<Welcom>("Splash");
    // Lets Start schedule the call before time stops. The ten stopped seconds then count for
    // nothing: this frame plus 4.9 s is still short of 5, and 0.2 s more passes it.
    frames(1);
    engine.time().set_time_scale(0);
    seconds(10);
    EXPECT_EQ(scene(), "Here");
    engine.time().set_time_scale(1);
    seconds(4.9);
    EXPECT_EQ(scene(), "Here");
    seconds(0.2);
    EXPECT_EQ(scene(), "Loading");
}

TEST_F(FlowTest, SceneButtonOpensItsSceneAtTheEndOfTheFrame) {
    auto* button = make_with<SceneLoader>("Button");
    button->_strSceneToLoad = "Next";
    // Called directly, outside a frame. The switch is only queued, so the caller goes on in its
    // own scene; after the next frame the button is gone with that scene and must not be used.
    button->LoadScene();
    EXPECT_EQ(scene(), "Here");
    frames(1);
    EXPECT_EQ(scene(), "Next");
}

} // namespace
} // namespace furrow::testing
