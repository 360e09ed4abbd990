// The start-up's remote configuration against a real HTTP server on loopback.
#include "ads/ad_manager.h"
#include "ads/startup_remote_config.h"
#include "platform/services/crash_reporting.h"
#include "platform/services/remote_config_server.h"
#include "platform/ui/ui.h"
#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include <unistd.h>

namespace furrow::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// The second line carries the fetch status, so a fetch that is still pending produces a different
// text from this one.
constexpr const char* failure_text = "FetchComplete was unsuccessful\nLastFetchStatus: Failure";

// The class-wide values as the ad manager finds them when it is started.
struct Values {
    // Member order matters: now(), initial and the case tables fill this struct by position. For
    // example {true, true, false, 2, 0, 0, 0, 0} means fetched, ads stopped, no extra ads, version
    // 2 and four zeros. A member added or moved here must be added or moved in all of them.
    bool dataFetched, StopShowingAllAds, WantToShowExtraIntersitialAds;
    double versionToStopAds, BannersCombinationVal, trollyModePlacement, tractorModePlacement,
        storyModePlacement;
    bool operator==(const Values&) const = default;

    // Copies the class-wide values as they are at this moment, so a snapshot stays fixed when they
    // change later.
    static Values now() {
        return {remoteConfig::dataFetched,
                remoteConfig::StopShowingAllAds,
                remoteConfig::WantToShowExtraIntersitialAds,
                remoteConfig::versionToStopAds,
                remoteConfig::BannersCombinationVal,
                remoteConfig::trollyModePlacement,
                remoteConfig::tractorModePlacement,
                remoteConfig::storyModePlacement};
    }
};
// Lets a failed comparison print the values by name.
std::ostream& operator<<(std::ostream& out, const Values& v) {
    return out << "{fetched " << v.dataFetched << ", stop " << v.StopShowingAllAds << ", extra "
               << v.WantToShowExtraIntersitialAds << ", version " << v.versionToStopAds
               << ", banners " << v.BannersCombinationVal << ", trolly " << v.trollyModePlacement
               << ", tractor " << v.tractorModePlacement << ", story " << v.storyModePlacement
               << "}";
}

// The placements 1 and 2 tell a failed fetch from a good one that left those keys out: the first
// keeps them, the second turns them into 0.
const Values initial{false, false, false, 0, 0, 1, 2, 0};

// Joins a real loopback server, the engine's client, an ad manager and a status text. The tests
// arrange the server, call start() and then run_start_up(), and compare what the ad manager saw
// when it was started with what was logged.
class RemoteConfigTest : public EngineTest {
protected:
    RemoteConfigTest() {
        // The ad network never answers here, so only this start-up's own lines are logged.
        AdNetwork::of(engine).set_latency(3600);
        client.set_url(server.url());
        // Shorter than the five seconds run_start_up() waits, so a request that gets no answer
        // still ends within the test.
        client.set_timeout(2);
        // The snapshot is taken inside the manager's start, which proves the order: values written
        // later would be missing from it. The text is copied too, because a good fetch hides the
        // status object in the same step.
        manager->on_init_ads = [this] {
            at_init = Values::now();
            text_at_init = status->text;
        };
    }

    // The start-up object as a scene builds it: settings in place before it wakes.
    remoteConfig* start(bool with_ads_field = true) {
        // The object is inactive while the component is added and its fields are set, so the
        // start-up cannot run before its text and manager are in place.
        GameObject* object = make("RemoteConfig");
        object->set_active(false);
        auto* config = object->add_component<remoteConfig>();
        config->fetchText = status;
        if (with_ads_field) config->ads = manager;
        object->set_active(true);
        return config;
    }
    // Frames until the ad manager is started, for a few real seconds at most,
    // then a few more to see that nothing follows.
    void run_start_up() {
        // The deadline uses the real clock because the answer comes over a real socket, while
        // frames run on virtual time. If the manager is never started, the loop ends at the
        // deadline and the caller's count check fails. The count must be 0 on entry, or the loop
        // does not wait at all.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (manager->init_ads_calls == 0 && std::chrono::steady_clock::now() < deadline) {
            frames(1);
            std::this_thread::sleep_for(1ms);
        }
        // A second start of the ads, or a late log line, would show up in these extra frames.
        frames(10);
    }
    // Keeps the order of logging, which the matchers compare as well as the content.
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const auto& line : log.lines())
            if (line.level == LogLevel::error) out.push_back(line.message);
        return out;
    }
    std::vector<std::string> infos() const {
        std::vector<std::string> out;
        for (const auto& line : log.lines())
            if (line.level == LogLevel::info) out.push_back(line.message);
        return out;
    }

    // Members are built before the constructor body runs, so the server already has its url when
    // the client is pointed at it.
    RemoteConfigServer server;
    RemoteConfigClient& client = RemoteConfigClient::of(engine);
    AdmobAdManager* manager = make_with<AdmobAdManager>("AdManager");
    Text* status = make_with<Text>("FetchText");
    // Stays empty until the ad manager is started. An empty optional never equals a Values, so a
    // start that did not happen fails the comparison too.
    std::optional<Values> at_init;
    std::string text_at_init;
};

TEST_F(RemoteConfigTest, SuccessfulFetchWritesAllSevenValuesThenStartsAds) {
    server.set_bool("StopShowingAllAds", true);
    server.set_bool("WantToShowExtraIntersitialAds", true);
    server.set_number("versionToStopAds", 1.2);
    server.set_number("BannersCombinationVal", 1);
    server.set_number("trollyModePlacement", 2);
    server.set_number("tractorModePlacement", 0);
    server.set_number("storyModePlacement", 1);
    start();
    run_start_up();

    EXPECT_EQ(manager->init_ads_calls, 1);
    // In order: fetched, stop and extra are true, then version 1.2, banners 1, trolly 2, tractor 0
    // and story 1. Trolly, tractor and story all differ from their initial 1, 2 and 0, so none can
    // pass by being left alone.
    EXPECT_EQ(at_init, (Values{true, true, true, 1.2, 1, 2, 0, 1}));
    EXPECT_EQ(server.requests(), 1);
    EXPECT_TRUE(errors().empty());
    // The time is read back from the client, so the expected line does not depend on when the test
    // runs.
    const std::string loaded = "Remote data loaded and ready for use. Last fetch time " +
                               date_time_text(client.info().last_fetch_time) + ".";
    EXPECT_THAT(infos(),
                ElementsAre("Intializing Remote Config", "Remote config dependency check done",
                            "RemoteConfig configured and ready!", "Fetching data...", loaded));
    // The status line says "Loading Scene" and is hidden in the same step.
    EXPECT_EQ(text_at_init, "Loading Scene");
    EXPECT_FALSE(status->game_object().active_self());
    EXPECT_TRUE(CrashReporting::report_uncaught_exceptions_as_fatal());
    // The four local defaults are registered with the service.
    EXPECT_EQ(client.get_value("config_test_string").as_string(), "default local string");
    EXPECT_EQ(client.get_value("config_test_int").as_double(), 1.0);
    EXPECT_EQ(client.get_value("config_test_float").as_double(), 1.0);
    EXPECT_EQ(client.get_value("config_test_bool").source(), ConfigValue::Source::Default);
}

// Keys the server leaves out, or sends as something unreadable, read false or 0
// and replace the initial values; the fetch itself still counts as good.
TEST_F(RemoteConfigTest, PartialAndUnreadableDeliveriesReadAsFalseOrZero) {
    struct Case {
        const char* name;
        const char* body;
        Values expected;
    };
    // In the wrong types case "maybe" and 5 both read false, and "abc", the array, null and the
    // object read 0. The text "2" still reads as the number 2, so a quoted number is accepted.
    const Case cases[] = {
        {"only story placement",
         R"({"storyModePlacement": 1})",
         {true, false, false, 0, 0, 0, 0, 1}},
        {"version as a whole number",
         R"({"StopShowingAllAds": true, "versionToStopAds": 2})",
         {true, true, false, 2, 0, 0, 0, 0}},
        {"wrong types",
         R"({"StopShowingAllAds": "maybe", "WantToShowExtraIntersitialAds": 5,
             "versionToStopAds": "abc", "BannersCombinationVal": [1],
             "trollyModePlacement": null, "tractorModePlacement": {"a": 1},
             "storyModePlacement": "2"})",
         {true, false, false, 0, 0, 0, 0, 2}},
        {"empty object", "{}", {true, false, false, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The values are class-wide and would otherwise carry over from the previous case, where
        // dataFetched ended up true.
        reset_shared_state();
        manager->init_ads_calls = 0;
        // The previous good fetch hid this object, so it must be shown again for the check that it
        // gets hidden to mean anything.
        status->game_object().set_active(true);
        at_init.reset();
        log.clear();
        server.set_raw_body(c.body);

        remoteConfig* config = start();
        run_start_up();
        EXPECT_EQ(manager->init_ads_calls, 1);
        EXPECT_EQ(at_init, c.expected);
        EXPECT_TRUE(errors().empty());
        EXPECT_FALSE(status->game_object().active_self());
        engine.destroy(&config->game_object());
        frames(1);
    }
}

TEST_F(RemoteConfigTest, EveryFailedFetchStartsAdsWithTheInitialValues) {
    // The server lives only inside the block below. Once it is gone nothing listens at its
    // address, so a connection there is refused.
    std::string refused_url;
    {
        RemoteConfigServer gone;
        refused_url = gone.url();
    }
    struct Case {
        const char* name;
        // Runs after the loop has restored a working server and client, so each case changes only
        // the one thing that makes its fetch fail.
        std::function<void()> arrange;
        const char* reason; // logged beside the game's own line
    };
    // The oversized body is 2 << 20, or 2097152, characters long. The malformed one lacks its
    // closing brace, and the array is valid JSON but has the wrong outer type.
    const Case cases[] = {
        {"server down", [&] { client.set_url(refused_url); }, "the connection was refused"},
        {"http 500", [&] { server.fail(); }, "HTTP 500"},
        {"body too large", [&] { server.set_raw_body(std::string(2 << 20, '1')); },
         "the body is too large"},
        {"malformed json", [&] { server.set_raw_body(R"({"storyModePlacement": 1)"); },
         "the response is not JSON"},
        {"not an object", [&] { server.set_raw_body(R"([{"storyModePlacement": 1}])"); },
         "the response is not a JSON object"},
        {"time-out",
         [&] {
             // The server does not answer, so the short time-out is what ends the fetch and keeps
             // the case quick.
             server.hang();
             client.set_timeout(0.2);
         },
         "timed out after 0.2 s"},
        {"no url", [&] { client.set_url(""); }, "no remote configuration url is set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_shared_state();
        manager->init_ads_calls = 0;
        at_init.reset();
        log.clear();
        status->text.clear();
        // Undoes a fail() or hang() from an earlier case. The good body below carries story 1 and
        // trolly 0, both unlike the initial 0 and 1, so a value that slipped through a failed
        // fetch would be seen.
        server.serve();
        server.set_raw_body(R"({"storyModePlacement": 1, "trollyModePlacement": 0})");
        client.set_url(server.url());
        client.set_timeout(2);
        c.arrange();

        remoteConfig* config = start();
        run_start_up();
        EXPECT_EQ(manager->init_ads_calls, 1);
        EXPECT_EQ(at_init, initial);
        // Checked again after the extra frames, because a late write would not show in the
        // snapshot taken when ads started.
        EXPECT_EQ(Values::now(), initial);
        EXPECT_THAT(errors(), ElementsAre(failure_text));
        EXPECT_EQ(text_at_init, failure_text);
        // The failure message stays on screen.
        EXPECT_EQ(status->text, failure_text);
        EXPECT_TRUE(status->game_object().active_self());
        const std::string reason = "remote configuration: the fetch failed: ";
        EXPECT_THAT(infos(),
                    ElementsAre("Intializing Remote Config", "Remote config dependency check done",
                                "RemoteConfig configured and ready!", "Fetching data...",
                                ::testing::StartsWith(reason + c.reason)));
        const auto& lines = log.lines();
        // Guards the size() - 2 below, which would wrap around to a huge index on a shorter log.
        ASSERT_GE(lines.size(), 2u);
        // A result of 0 from rfind with position 0 means the line begins with the reason. The
        // client's line comes directly before the game's own, which is last.
        EXPECT_EQ(lines[lines.size() - 2].message.rfind(reason, 0), 0u);
        EXPECT_EQ(lines.back().message, failure_text);
        engine.destroy(&config->game_object());
        frames(1);
    }
}

TEST_F(RemoteConfigTest, FailedDependencyCheckTakesTheFetchFailurePath) {
    server.set_number("storyModePlacement", 1);
    // The server has a good value ready, so the initial values seen later show that it was never
    // asked. Neither the configuration steps nor the crash reporting setting is reached, but ads
    // still start.
    client.simulate_dependency_status(DependencyStatus::UnavailableMissing);
    start();
    run_start_up();

    EXPECT_EQ(manager->init_ads_calls, 1);
    EXPECT_EQ(at_init, initial);
    EXPECT_THAT(errors(), ElementsAre("Could not resolve all remote config dependencies: "
                                      "UnavailableMissing",
                                      failure_text));
    EXPECT_THAT(infos(), ElementsAre("Remote config dependency check done"));
    EXPECT_EQ(status->text, failure_text);
    EXPECT_EQ(server.requests(), 0);
    EXPECT_FALSE(CrashReporting::report_uncaught_exceptions_as_fatal());
}

TEST_F(RemoteConfigTest, FetchStillPendingShowsPending) {
    // Another fetch is on its way when the start-up asks: it leaves just
    // before the start-up's own request, in the same frame (on the virtual
    // clock a fetch from an earlier frame would already be back).
    server.hang();
    client.set_timeout(0.5);
    // The sink runs while the line is being logged, which puts its fetch ahead of the start-up's
    // own. The start-up then finds a fetch already under way and reports Pending.
    const int sink = game_log().add_sink([this](const LogLine& line) {
        if (line.message == "Fetching data...") client.fetch(0, {});
    });
    start();
    run_start_up();
    // The sink holds a pointer to this fixture, so it must not outlast the test.
    game_log().remove_sink(sink);

    const char* pending = "FetchComplete was unsuccessful\nLastFetchStatus: Pending";
    EXPECT_EQ(manager->init_ads_calls, 1);
    EXPECT_THAT(errors(), ElementsAre(pending));
    EXPECT_EQ(status->text, pending);
    EXPECT_EQ(at_init, initial);
}

TEST_F(RemoteConfigTest, UnfinishedTaskIsLoggedAndStartsNothing) {
    remoteConfig* config = start();
    // A default-made task has not completed. The callback is called directly, before any frame has
    // run, so the start-up's own fetch cannot add lines or start the ads.
    config->FetchComplete(FetchTask{});
    EXPECT_THAT(errors(), ElementsAre("Retrieval hasn't finished."));
    EXPECT_EQ(manager->init_ads_calls, 0);
}

TEST_F(RemoteConfigTest, EmptyAdsFieldStartsTheInstanceAndNoManagerAtAllIsHarmless) {
    server.set_number("storyModePlacement", 1);
    // The fixture's manager registered itself as the instance. The empty field below relies on
    // that to reach the same manager.
    ASSERT_EQ(AdmobAdManager::instance.get().get(), manager);
    remoteConfig* config = start(/*with_ads_field=*/false);
    run_start_up();
    EXPECT_EQ(manager->init_ads_calls, 1);
    engine.destroy(&config->game_object());
    frames(1);

    // No manager anywhere: the start-up still ends, on both paths.
    AdmobAdManager::instance = Ref<AdmobAdManager>();
    // Both outcomes end by starting the ads, so each must cope with having no manager.
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failed fetch" : "good fetch");
        log.clear();
        fail ? server.fail() : server.serve();
        remoteConfig* lone = start(false);
        // run_start_up() is no use here: the count is already 1 from the first half, so it would
        // not wait. The log is watched instead, for at most 200 frames; a good fetch writes five
        // lines.
        for (int i = 0; i < 200 && log.lines().size() < 5; ++i) {
            frames(1);
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(log.count(LogLevel::error, failure_text), fail ? 1u : 0u);
        // Still 1 from the first half, so the manager object that remains in the scene was not
        // started again.
        EXPECT_EQ(manager->init_ads_calls, 1);
        engine.destroy(&lone->game_object());
        frames(1);
    }
}

TEST_F(RemoteConfigTest, StartUpObjectRemovedWhileFetchingIsNeverCalledBack) {
    server.set_number("storyModePlacement", 1);
    remoteConfig* config = start();
    frames(2); // dependency check and defaults done: the fetch is on its way
    ASSERT_TRUE(log.contains("Fetching data..."));
    // The component goes while its request is still open, so the answer arrives with nobody left
    // to receive it.
    engine.destroy(&config->game_object());
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Waits in real time, without running frames, until the server has seen the request. Otherwise
    // the test could pass merely because nothing had been sent.
    while (server.requests() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    // These frames give the client the chance to deliver the answer. A callback would start the
    // ads or turn the story placement from 0 into 1.
    for (int i = 0; i < 20; ++i) {
        frames(1);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(manager->init_ads_calls, 0);
    EXPECT_EQ(Values::now(), initial);
}

// The start-up scene as scene data wires it: the status text and the ad manager by path.
class RemoteConfigSceneTest : public EngineTest {
protected:
    // The base class needs the scene folder, so the files are written before any member of this
    // class exists. That is why the helpers are static.
    RemoteConfigSceneTest() : EngineTest(write_scenes()) {
        RemoteConfigClient::of(engine).set_url(server.url());
        RemoteConfigClient::of(engine).set_timeout(2);
    }
    ~RemoteConfigSceneTest() override { std::filesystem::remove_all(dir()); }

    // The process id keeps test processes that run at the same time from sharing, or deleting,
    // each other's folder.
    static std::filesystem::path dir() {
        return std::filesystem::temp_directory_path() /
               ("furrow_remote_config_" + std::to_string(::getpid()));
    }
    // The build list names the scene, and the scene's fields refer to other objects by their path
    // from the root.
    static std::filesystem::path write_scenes() {
        std::filesystem::create_directories(dir());
        std::ofstream(dir() / "build.json") << R"(["Start"])";
        std::ofstream(dir() / "Start.json") << R"({"objects": [
            {"name": "AdManager", "components": [{"type": "AdmobAdManager"}]},
            {"name": "Canvas", "children": [
                {"name": "FetchText", "components": [{"type": "Text"}]}]},
            {"name": "RemoteConfig", "components": [{"type": "remoteConfig",
                "fields": {"fetchText": "/Canvas/FetchText", "ads": "/AdManager"}}]}]})";
        return dir();
    }

    RemoteConfigServer server;
};

TEST_F(RemoteConfigSceneTest, SceneDataWiresTheStatusTextAndAdManager) {
    // A failed fetch leaves its message on the text, so one run proves both links: the text shows
    // fetchText was wired and the count shows ads was.
    server.fail();
    ASSERT_TRUE(engine.load_scene_now("Start")) << engine.last_load_error();
    auto* manager = engine.find("/AdManager")->get_component<AdmobAdManager>();
    auto* text = engine.find("/Canvas/FetchText")->get_component<Text>();
    // Stops here if either component is missing, since the loop and the checks use both pointers.
    ASSERT_TRUE(manager && text);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (manager->init_ads_calls == 0 && std::chrono::steady_clock::now() < deadline) {
        engine.step();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(manager->init_ads_calls, 1);
    EXPECT_EQ(text->text, failure_text);
}

} // namespace
} // namespace furrow::testing
