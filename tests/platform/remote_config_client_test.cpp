// The remote-configuration client against a real HTTP server on loopback.
#include "platform/device/device.h"
#include "platform/services/remote_config.h"
#include "platform/services/remote_config_server.h"
#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

namespace furrow::testing {
namespace {

using namespace std::chrono_literals;

// Pairs the engine's client with a server of the test's own. Both members are built before the
// constructor's body runs, so the url is there to be handed over. The 2 second time-out is shorter
// than the 5 seconds finish waits, so a stuck request still ends as a failed task and not as a
// failed wait.
class RemoteConfigClientTest : public EngineTest {
protected:
    RemoteConfigClientTest() {
        client.set_url(server.url());
        client.set_timeout(2);
    }

    // Frames until the task completes, for a few real seconds at most.
    bool finish(const FetchTask& task) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!task.is_completed() && std::chrono::steady_clock::now() < deadline) {
            // Tasks complete during a frame, so sleeping alone would never see the end; the short
            // sleep after it gives the server real time to answer.
            frames(1);
            std::this_thread::sleep_for(1ms);
        }
        return task.is_completed();
    }
    FetchTask fetch_now() {
        // An expiry of 0 asks the server and not the cache.
        FetchTask task = client.fetch(0, {});
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
        EXPECT_TRUE(finish(task));
        return task;
    }
    // Activation also takes effect in a later frame; running one here lets callers read the new
    // values at once.
    void activate_now() {
        client.activate({});
        frames(1);
    }

    RemoteConfigServer server;
    RemoteConfigClient& client = RemoteConfigClient::of(engine);
};

TEST_F(RemoteConfigClientTest, CompletesOnTheMainThreadInALaterFrame) {
    server.set_bool("on", true);
    const auto main_thread = std::this_thread::get_id();
    // A default thread id belongs to no thread, so the comparison below fails if the callback
    // never ran.
    std::thread::id ran_on;
    int calls = 0;
    FetchTask task = client.fetch(0, [&](FetchTask) {
        ++calls;
        ran_on = std::this_thread::get_id();
    });
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(task.is_completed());
    ASSERT_TRUE(finish(task));
    // Extra frames after completion would show a callback that runs a second time.
    frames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ran_on, main_thread);
    EXPECT_EQ(task.status(), LastFetchStatus::Success);
    EXPECT_EQ(server.requests(), 1);
}

TEST_F(RemoteConfigClientTest, ReadsEachKindOfValueAfterActivation) {
    server.set_raw_body(R"({"flag": true, "whole": 2, "half": 1.5, "word": "text",
                            "list": [1], "nothing": null, "inner": {"a": 1}})");
    fetch_now();
    EXPECT_EQ(client.info().last_fetch_status, LastFetchStatus::Success);
    // Fetched values wait for activation.
    EXPECT_FALSE(client.get_value("flag").as_bool());
    activate_now();

    EXPECT_TRUE(client.get_value("flag").as_bool());
    EXPECT_EQ(client.get_value("whole").as_double(), 2.0);
    EXPECT_EQ(client.get_value("whole").as_string(), "2");
    EXPECT_EQ(client.get_value("half").as_double(), 1.5);
    EXPECT_EQ(client.get_value("word").as_string(), "text");
    // Text that is no number reads as 0, the same as a missing key; only source() tells the two
    // apart.
    EXPECT_EQ(client.get_value("word").as_double(), 0.0);
    EXPECT_EQ(client.get_value("word").source(), ConfigValue::Source::Remote);
    // Values that are not a boolean, number or text count as not delivered.
    for (const char* key : {"list", "nothing", "inner", "absent"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(client.get_value(key).source(), ConfigValue::Source::Static);
        EXPECT_FALSE(client.get_value(key).as_bool());
        EXPECT_EQ(client.get_value(key).as_double(), 0.0);
    }
}

TEST_F(RemoteConfigClientTest, ActivatedValuesCoverDefaultsKeyByKey) {
    bool registered = false;
    client.set_defaults({{"kept", ConfigValue("default local string")},
                         {"covered", ConfigValue(std::int32_t{1})},
                         {"ratio", ConfigValue(1.0)}},
                        [&] { registered = true; });
    EXPECT_FALSE(registered);
    frames(1);
    EXPECT_TRUE(registered);
    EXPECT_EQ(client.get_value("ratio").as_string(), "1");
    EXPECT_EQ(client.get_value("covered").source(), ConfigValue::Source::Default);

    // The server delivers only this key, so "kept" can still be read only from the defaults.
    server.set_number("covered", 7);
    fetch_now();
    bool changed = false;
    client.activate([&](bool c) { changed = c; });
    frames(1);
    EXPECT_TRUE(changed);
    EXPECT_EQ(client.get_value("covered").as_double(), 7.0);
    EXPECT_EQ(client.get_value("kept").as_string(), "default local string");

    // Nothing new fetched: activating again changes nothing.
    client.activate([&](bool c) { changed = c; });
    // changed is still true from the first activation, so finding it false also proves that this
    // callback ran.
    frames(1);
    EXPECT_FALSE(changed);
}

TEST_F(RemoteConfigClientTest, EveryFailureEndsAsFailureAndKeepsTheActiveValues) {
    server.set_bool("kept", true);
    fetch_now();
    activate_now();

    std::string refused_url;
    {
        // Starting a server and ending it at once gives a url whose port nobody listens on, which
        // makes the connection refused.
        RemoteConfigServer gone;
        refused_url = gone.url();
    }
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* reason;
    };
    // Each case breaks one thing. The sizes keep the two body limits apart: 2 << 20 is 2097152
    // bytes, twice the limit of 1048576, while 100000 brackets fit within it and fail on depth
    // alone.
    const Case cases[] = {
        {"http error", [&] { server.fail(); }, "HTTP 500"},
        {"not json", [&] { server.set_raw_body("{\"kept\": fal"); }, "not JSON"},
        {"not an object", [&] { server.set_raw_body("[true, 2]"); }, "not a JSON object"},
        {"refused", [&] { client.set_url(refused_url); }, "the connection was refused"},
        {"too large", [&] { server.set_raw_body(std::string(2 << 20, ' ')); },
         "the body is too large (over 1048576 bytes)"},
        {"too deep", [&] { server.set_raw_body(std::string(100000, '[')); }, "nested too deeply"},
        {"time-out",
         [&] {
             server.hang();
             client.set_timeout(0.2);
         },
         "timed out after 0.2 s"},
        {"no url", [&] { client.set_url(""); }, "no remote configuration url"},
        {"not a web address", [&] { client.set_url("file:///etc/hostname"); }, ""},
        {"no network", [&] { Device::of(engine).set_network_reachable(false); }, "no network"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the case before changed. Without it a hanging server, the 0.2 second
        // time-out or the missing network would carry over and hide the reason under test.
        server.serve();
        server.clear();
        client.set_url(server.url());
        client.set_timeout(2);
        Device::of(engine).set_network_reachable(true);
        c.arrange();

        FetchTask task = fetch_now();
        EXPECT_EQ(task.status(), LastFetchStatus::Failure);
        EXPECT_EQ(client.info().last_fetch_status, LastFetchStatus::Failure);
        EXPECT_THAT(client.info().failure_reason, ::testing::HasSubstr(c.reason));
        // The "file:" case gives an empty reason, which is found in every text; this line is what
        // demands a message there.
        EXPECT_FALSE(client.info().failure_reason.empty());
        // The reason reaches the log too, for people reading a run.
        ASSERT_FALSE(log.lines().empty());
        EXPECT_EQ(log.lines().back().message,
                  "remote configuration: the fetch failed: " + client.info().failure_reason);
        // Activating after a failed fetch must not drop the values: "kept" is still true from the
        // good fetch before the loop.
        activate_now();
        EXPECT_TRUE(client.get_value("kept").as_bool());
    }
}

TEST_F(RemoteConfigClientTest, CacheExpiryZeroAlwaysAsksTheServer) {
    server.set_number("n", 1);
    fetch_now();
    fetch_now();
    EXPECT_EQ(server.requests(), 2);
    // A fetch within a longer expiry is answered from the last good fetch.
    FetchTask cached = client.fetch(3600, {});
    // The last good fetch is far less than 3600 seconds old, so the request count stays at 2.
    ASSERT_TRUE(finish(cached));
    EXPECT_EQ(cached.status(), LastFetchStatus::Success);
    EXPECT_EQ(server.requests(), 2);
}

TEST_F(RemoteConfigClientTest, AFetchAskedForWhileOneIsOnItsWayIsPending) {
    // A server that never answers keeps the first fetch under way until its 0.3 second time-out,
    // leaving room for the second to overlap it.
    server.hang();
    client.set_timeout(0.3);
    FetchTask first = client.fetch(0, {});
    FetchTask second = client.fetch(0, {});
    ASSERT_TRUE(finish(second));
    EXPECT_EQ(second.status(), LastFetchStatus::Pending);
    ASSERT_TRUE(finish(first));
    EXPECT_EQ(first.status(), LastFetchStatus::Failure);
    // The first fetch ends last, so its Failure is what stays in info(), not the second one's
    // Pending.
    EXPECT_EQ(client.info().last_fetch_status, LastFetchStatus::Failure);
    EXPECT_EQ(client.requests(), 1);
}

TEST_F(RemoteConfigClientTest, DefaultUrlServesClientsWithoutTheirOwn) {
    server.set_number("n", 3);
    client.set_url("");
    RemoteConfigClient::set_default_url(server.url());
    FetchTask task = client.fetch(0, {});
    // The result is kept and asserted later: a failing ASSERT leaves the test at once, and the
    // default url, shared by all clients, would stay set for the tests after it.
    const bool done = finish(task);
    RemoteConfigClient::set_default_url("");
    ASSERT_TRUE(done);
    EXPECT_EQ(task.status(), LastFetchStatus::Success);
    client.set_timeout(0);
    EXPECT_EQ(client.timeout(), RemoteConfigClient::standard_timeout) << "no time-out of its own";
}

TEST_F(RemoteConfigClientTest, DependencyCheckAnswersLaterWithTheSimulatedStatus) {
    std::vector<DependencyStatus> seen;
    client.check_and_fix_dependencies([&](DependencyStatus s) { seen.push_back(s); });
    // Set between the two checks: the first must still report Available although its callback has
    // not run yet, so the status is taken when the check is asked for.
    client.simulate_dependency_status(DependencyStatus::UnavailableUpdating);
    client.check_and_fix_dependencies([&](DependencyStatus s) { seen.push_back(s); });
    EXPECT_TRUE(seen.empty());
    frames(1);
    EXPECT_THAT(seen, ::testing::ElementsAre(DependencyStatus::Available,
                                             DependencyStatus::UnavailableUpdating));
    EXPECT_EQ(status_name(DependencyStatus::UnavailableUpdating), "UnavailableUpdating");
}

// A client going away with a request in flight stops it, and its completion never runs.
TEST(RemoteConfigClientShutdown, EngineEndsWhileTheServerHangs) {
    // The server and the flag stand outside the inner block, so they outlive the engine, and the
    // callback's reference to called stays valid during its shutdown.
    RemoteConfigServer server;
    server.hang();
    bool called = false;
    {
        Engine engine;
        auto& client = RemoteConfigClient::of(engine);
        client.set_url(server.url()); // standard 10 s time-out
        client.fetch(0, [&](FetchTask) { called = true; });
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // Waits until the request has reached the server; otherwise the engine could end before
        // anything was in flight. No frames run here.
        while (server.requests() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(server.requests(), 1);
    }
    EXPECT_FALSE(called);
}

// True is "true" in either case, "1" or "yes"; the rest, even "2", is false. A number must be the
// whole text and finite: "2x" and " 2" give 0, and so does "1e999", which is too large for a
// double.
TEST(ConfigValueReading, TextReadsAsBooleanAndNumber) {
    struct Case {
        const char* text;
        bool as_bool;
        double as_double;
    };
    const Case cases[] = {
        {"true", true, 0},     {"TRUE", true, 0}, {"1", true, 1},    {"yes", true, 0},
        {"false", false, 0},   {"0", false, 0},   {"2", false, 2},   {"1.5", false, 1.5},
        {"-3e2", false, -300}, {"abc", false, 0}, {"", false, 0},    {"2x", false, 0},
        {" 2", false, 0},      {"inf", false, 0}, {"nan", false, 0}, {"1e999", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ConfigValue v{std::string(c.text)};
        EXPECT_EQ(v.as_bool(), c.as_bool);
        EXPECT_EQ(v.as_double(), c.as_double);
    }
    EXPECT_EQ(ConfigValue(2.0).as_string(), "2");
    EXPECT_EQ(ConfigValue(0.1).as_double(), 0.1);
    EXPECT_EQ(ConfigValue(false).as_string(), "false");
}

TEST(DateTimeText, WritesMonthDayYearAndTwelveHourClock) {
    using namespace std::chrono;
    // Midnight, so the added hours are the hour of the day: 15 gives 3 PM, while 0 and 12 both
    // print as 12. Minutes and seconds keep two digits; month, day and hour are not padded.
    const auto day = sys_days{2024y / January / 15};
    EXPECT_EQ(date_time_text(day + 15h + 4min + 5s), "1/15/2024 3:04:05 PM");
    EXPECT_EQ(date_time_text(day), "1/15/2024 12:00:00 AM");
    EXPECT_EQ(date_time_text(day + 12h + 30s), "1/15/2024 12:00:30 PM");
}

// Text that reads as a boolean or a number is sent as one; "2.0.1" is neither and stays text. Keys
// come out in alphabetical order, not in the order they were set: q was set last but stands before
// r.
TEST(RemoteConfigServerValues, ScriptTextBecomesTypedJson) {
    RemoteConfigServer server;
    server.set("b", "true");
    server.set("n", "2");
    server.set("r", "1.25");
    server.set("s", "2.0.1");
    server.set("q", "say \"hi\"");
    EXPECT_EQ(server.body(), R"({"b":true,"n":2,"q":"say \"hi\"","r":1.25,"s":"2.0.1"})");
}

} // namespace
} // namespace furrow::testing
