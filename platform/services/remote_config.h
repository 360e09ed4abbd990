// The remote-configuration service: values fetched over HTTP as one JSON object of
// key → value, layered over defaults registered by the game.
#pragma once

#include "platform/core/engine.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace furrow {

// The result of the start-up dependency check. Anything but Available means the
// service cannot be used this run.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdaterequired,
    UnavailableUpdating,
    UnavailableOther,
};
std::string_view status_name(DependencyStatus status);

// What the last fetch came to. Pending: a fetch was asked for while another was
// still on its way.
enum class LastFetchStatus { Success, Failure, Pending };
std::string_view status_name(LastFetchStatus status);

// One value as the service keeps it: as text, read as whatever type the caller
// asks for. A value that does not read as that type reads as false or 0, so one
// bad value never spoils the others.
class ConfigValue {
public:
    enum class Source { Static, Default, Remote };

    ConfigValue() = default; // held nowhere: reads as false, 0 and ""
    ConfigValue(bool b) : text_(b ? "true" : "false"), source_(Source::Default) {}
    ConfigValue(std::int32_t i) : text_(std::to_string(i)), source_(Source::Default) {}
    ConfigValue(double d);
    ConfigValue(std::string s) : text_(std::move(s)), source_(Source::Default) {}
    ConfigValue(const char* s) : ConfigValue(std::string(s)) {}

    // true for "true", "1", "yes", "on", "t", "y" (any case); false for anything else.
    bool as_bool() const;
    // The whole text as a finite number, else 0.
    double as_double() const;
    const std::string& as_string() const { return text_; }
    Source source() const { return source_; }

private:
    friend class RemoteConfigClient;
    std::string text_;
    Source source_ = Source::Static;
};

using ConfigValues = std::map<std::string, ConfigValue, std::less<>>;

struct FetchInfo {
    LastFetchStatus last_fetch_status = LastFetchStatus::Success;
    // When the last successful fetch ended; the epoch before any.
    std::chrono::system_clock::time_point last_fetch_time{};
    // Why the last fetch failed, for people reading a run ("HTTP 500", "timed out").
    std::string failure_reason;
};

// A fetch on its way. Completed once its completion has run on the main thread.
class FetchTask {
public:
    FetchTask() = default;
    bool is_completed() const { return state_ && state_->completed; }
    // The status this fetch ended with (Pending until it completes).
    LastFetchStatus status() const { return state_ ? state_->status : LastFetchStatus::Pending; }

private:
    friend class RemoteConfigClient;
    struct State {
        bool completed = false;
        LastFetchStatus status = LastFetchStatus::Pending;
    };
    std::shared_ptr<State> state_;
};

// The time as the runtime writes a date by default, in UTC: "1/15/2024 3:04:05 PM".
std::string date_time_text(std::chrono::system_clock::time_point time);

// The client of one engine (engine.system<RemoteConfigClient>()). Every
// completion runs on the main thread through the engine's dispatch queue, never
// inside the call that started it. The HTTP request runs on a worker thread.
class RemoteConfigClient : public EngineSystem {
public:
    static constexpr double standard_timeout = 10.0; // seconds

    explicit RemoteConfigClient(Engine& engine);
    ~RemoteConfigClient() override;
    static RemoteConfigClient& of(Engine& engine) { return engine.system<RemoteConfigClient>(); }

    // The process-wide server for clients that were given none of their own: the
    // runner's --remote-config-url. Not reset between tests; tests set their own
    // client's url instead.
    static void set_default_url(std::string url);
    static std::string default_url();

    // This client's server and time-out; an empty url falls back to the default, a
    // time-out of 0 to the standard one.
    void set_url(std::string url) { url_ = std::move(url); }
    std::string url() const { return url_.empty() ? default_url() : url_; }
    void set_timeout(double seconds) { timeout_ = seconds; }
    double timeout() const { return timeout_ > 0 ? timeout_ : standard_timeout; }

    // Makes the dependency check answer this status (tests and play scripts);
    // Available goes back to the real check.
    void simulate_dependency_status(DependencyStatus status) { simulated_status_ = status; }

    // The service's operations, each completing on the main thread.
    void check_and_fix_dependencies(std::function<void(DependencyStatus)> done);
    void set_defaults(ConfigValues defaults, std::function<void()> done);
    // Asks the server unless the last successful fetch is younger than the
    // cache expiry; zero always asks.
    FetchTask fetch(double cache_expiry_seconds, std::function<void(FetchTask)> done);
    // Makes the last fetched values the active ones; true when there were
    // fetched values not yet active.
    void activate(std::function<void(bool)> done);

    // The active value, else the registered default, else a static value.
    ConfigValue get_value(std::string_view key) const;
    const FetchInfo& info() const { return info_; }
    // Requests sent to a server so far.
    int requests() const { return requests_; }

    // A response body as values: one JSON object of key to boolean, number or text (other
    // values read as not delivered). False with the reason when the body is no such object.
    static bool parse_values(std::string_view body, ConfigValues& values, std::string& reason);

private:
    struct Response {
        bool ok = false;
        ConfigValues values;
        std::string failure_reason;
    };
    static Response request(const std::string& url, double timeout,
                            const std::atomic<bool>& stopping);
    void complete(FetchTask task, LastFetchStatus status, std::string reason,
                  const std::function<void(FetchTask)>& done);

    Engine& engine_;
    std::string url_;
    double timeout_ = 0;
    DependencyStatus simulated_status_ = DependencyStatus::Available;

    ConfigValues defaults_;
    ConfigValues fetched_;
    ConfigValues active_;
    bool fetched_unactivated_ = false;
    FetchInfo info_;
    bool in_flight_ = false;
    int requests_ = 0;

    // Worker threads end at once when the client goes; a shared token lets a
    // completion that is still queued see that its client is gone.
    std::atomic<bool> stopping_{false};
    std::shared_ptr<const char> alive_ = std::make_shared<const char>(0);
    std::vector<std::thread> workers_;
};

} // namespace furrow
