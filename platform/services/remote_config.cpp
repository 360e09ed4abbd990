/*
 * Fetches configuration values over HTTP and answers lookups from them, with registered defaults
 * underneath. A fetch runs its request and parsing on a worker thread, then posts the outcome to
 * the main thread, where the client's state changes. New values first wait in fetched_ and become
 * visible to get_value only after activate copies them to active_. Queued completions hold a weak
 * reference to alive_, so one that outlives its client does nothing. The destructor raises
 * stopping_ and joins the workers, which use the client's members until they end.
 */
#include "platform/services/remote_config.h"
#include "platform/core/number_text.h"

#include "platform/core/json_depth.h"
#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/services/http_get.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace furrow {

namespace {

// A body larger than this is not a set of configuration values.
constexpr std::size_t max_body = 1 << 20;

// A function-local static is built on first use, so the setting can be reached even while other
// globals are still being initialised.
std::string& default_url_setting() {
    static std::string url;
    return url;
}

// Numbers keep the text they had in the body, so 2 stays "2" and 1.5 stays "1.5".
bool value_text(const nlohmann::json& v, std::string& out) {
    if (v.is_boolean()) {
        out = v.get<bool>() ? "true" : "false";
    } else if (v.is_number()) {
        out = v.dump();
    } else if (v.is_string()) {
        out = v.get<std::string>();
    } else {
        return false; // null, lists and objects are not values
    }
    return true;
}

} // namespace

std::string_view status_name(DependencyStatus status) {
    switch (status) {
    case DependencyStatus::Available:
        return "Available";
    case DependencyStatus::UnavailableDisabled:
        return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
        return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing:
        return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission:
        return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdaterequired:
        return "UnavailableUpdaterequired";
    case DependencyStatus::UnavailableUpdating:
        return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther:
        return "UnavailableOther";
    }
    // Reached only by a number outside the enumeration, cast to the type.
    return "UnavailableOther";
}

std::string_view status_name(LastFetchStatus status) {
    switch (status) {
    case LastFetchStatus::Success:
        return "Success";
    case LastFetchStatus::Failure:
        return "Failure";
    case LastFetchStatus::Pending:
        return "Pending";
    }
    return "Failure";
}

ConfigValue::ConfigValue(double d) : source_(Source::Default) {
    // Shortest text that reads back as the same number: 1.0 gives "1".
    char buffer[64];
    auto [end, ec] = to_chars(buffer, buffer + sizeof buffer, d);
    text_ = ec == std::errc() ? std::string(buffer, end) : "0";
}

// Compares a lowercased copy, so "YES" is true while "2" and "1.0" are false. The unsigned char
// parameter matters because tolower is undefined for negative char values.
bool ConfigValue::as_bool() const {
    std::string t = text_;
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    return t == "1" || t == "true" || t == "t" || t == "yes" || t == "y" || t == "on";
}

double ConfigValue::as_double() const {
    double d = 0;
    const char* first = text_.data();
    const char* last = first + text_.size();
    auto [end, ec] = from_chars(first, last, d);
    // The number must use up the whole text: "12px" stops before the end and gives 0 rather than
    // 12. Infinity and NaN also read as 0.
    if (ec != std::errc() || end != last || !std::isfinite(d)) return 0;
    return d;
}

std::string date_time_text(std::chrono::system_clock::time_point time) {
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // Hours 0 and 12 both show as 12: 00:05 becomes 12:05 AM, 12:05 stays 12:05 PM, and 15 becomes
    // 3 PM.
    const int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d/%d/%d %d:%02d:%02d %s", tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_year + 1900, hour12, tm.tm_min, tm.tm_sec, tm.tm_hour < 12 ? "AM" : "PM");
    return buffer;
}

RemoteConfigClient::RemoteConfigClient(Engine& engine) : engine_(engine) {}

RemoteConfigClient::~RemoteConfigClient() {
    // The flag has to be up before the joins, since it is what makes a running http_get return
    // early. Joining here, while the members still exist, keeps the workers' use of this valid.
    stopping_ = true;
    for (auto& worker : workers_)
        if (worker.joinable()) worker.join();
}

void RemoteConfigClient::set_default_url(std::string url) {
    default_url_setting() = std::move(url);
}
std::string RemoteConfigClient::default_url() {
    return default_url_setting();
}

void RemoteConfigClient::check_and_fix_dependencies(std::function<void(DependencyStatus)> done) {
    // The status is settled now and only delivered later, so a simulated status set after this
    // call does not alter its answer. The real check is made only when the simulated one is
    // Available.
    DependencyStatus status = simulated_status_;
    if (status == DependencyStatus::Available && !http_client_ready())
        status = DependencyStatus::UnavailableMissing;
    std::weak_ptr<const char> alive = alive_;
    engine_.dispatch().post([alive, status, done = std::move(done)] {
        if (!alive.expired() && done) done(status);
    });
}

void RemoteConfigClient::set_defaults(ConfigValues defaults, std::function<void()> done) {
    // Values may arrive marked Static or Remote, for example when copied from get_value, so each
    // is marked as a default. The new set then replaces the earlier defaults whole rather than
    // merging with them.
    for (auto& [key, value] : defaults)
        value.source_ = ConfigValue::Source::Default;
    defaults_ = std::move(defaults);
    std::weak_ptr<const char> alive = alive_;
    engine_.dispatch().post([alive, done = std::move(done)] {
        if (!alive.expired() && done) done();
    });
}

void RemoteConfigClient::activate(std::function<void(bool)> done) {
    // Swaps the active set as a whole: a key absent from the newer fetch falls back to its
    // default, not to its earlier remote value. The swap is done before this returns; only the
    // callback waits. A second call without a new fetch in between reports false.
    const bool changed = fetched_unactivated_;
    if (changed) active_ = fetched_;
    fetched_unactivated_ = false;
    std::weak_ptr<const char> alive = alive_;
    engine_.dispatch().post([alive, changed, done = std::move(done)] {
        if (!alive.expired() && done) done(changed);
    });
}

ConfigValue RemoteConfigClient::get_value(std::string_view key) const {
    if (auto it = active_.find(key); it != active_.end()) return it->second;
    if (auto it = defaults_.find(key); it != defaults_.end()) return it->second;
    return {};
}

// Every outcome ends here, on the main thread, one frame or more after the call.
void RemoteConfigClient::complete(FetchTask task, LastFetchStatus status, std::string reason,
                                  const std::function<void(FetchTask)>& done) {
    // The client's info and the shared task state are both updated before the callback runs, so
    // inside it info() and is_completed() already show this outcome. Copies of a FetchTask share
    // one State, so the copy returned by fetch changes too.
    info_.last_fetch_status = status;
    info_.failure_reason = std::move(reason);
    // Why, for people reading a run; the game's own line about the failure follows.
    if (status != LastFetchStatus::Success)
        log_info("remote configuration: the fetch " +
                 std::string(status == LastFetchStatus::Pending ? "is pending" : "failed") + ": " +
                 info_.failure_reason);
    if (status == LastFetchStatus::Success)
        info_.last_fetch_time = std::chrono::system_clock::now();
    task.state_->status = status;
    task.state_->completed = true;
    if (done) done(task);
}

FetchTask RemoteConfigClient::fetch(double cache_expiry_seconds,
                                    std::function<void(FetchTask)> done) {
    FetchTask task;
    task.state_ = std::make_shared<FetchTask::State>();
    std::weak_ptr<const char> alive = alive_;
    // Used by the outcomes that need no request. Posting them keeps the callback out of the
    // caller's own call, and testing alive first matters because this may dangle by then.
    auto finish_later = [this, alive, task, done](LastFetchStatus status, std::string reason) {
        engine_.dispatch().post([this, alive, task, done, status, reason = std::move(reason)] {
            if (!alive.expired()) complete(task, status, reason, done);
        });
    };

    if (in_flight_) {
        finish_later(LastFetchStatus::Pending, "a fetch is already on its way");
        return task;
    }
    const auto now = std::chrono::system_clock::now();
    // The status starts as Success before any fetch, so the epoch test is what stops a new client
    // from counting as fresh. With an expiry of 3600, a success 600 seconds ago is fresh; after a
    // failure nothing is.
    const bool fresh =
        info_.last_fetch_status == LastFetchStatus::Success &&
        info_.last_fetch_time != std::chrono::system_clock::time_point{} &&
        now - info_.last_fetch_time < std::chrono::duration<double>(cache_expiry_seconds);
    if (cache_expiry_seconds > 0 && fresh) {
        finish_later(LastFetchStatus::Success, {});
        return task;
    }
    // The address and time-out are copied here on the main thread, so later setter calls do not
    // touch a request already under way.
    const std::string target = url();
    if (target.empty()) {
        finish_later(LastFetchStatus::Failure, "no remote configuration url is set");
        return task;
    }
    if (!Device::of(engine_).network_reachable()) {
        finish_later(LastFetchStatus::Failure, "no network");
        return task;
    }
    if (!http_client_ready()) {
        finish_later(LastFetchStatus::Failure, "the HTTP client could not start");
        return task;
    }

    // Set only after the early returns above, so pending, cached, offline and other refused calls
    // neither block the next fetch nor count as requests.
    in_flight_ = true;
    ++requests_;
    const double seconds = timeout();
    // The worker hands the task and completion straight back, so nothing of the
    // caller's is ever released on the worker thread.
    engine_.dispatch().expect();
    // Mutable so that the captured task and callback can be moved out. The worker settles the
    // expect() above exactly once, by post_expected or, when stopping, by abandon_expected; a new
    // exit path must do the same.
    workers_.emplace_back([this, alive, task, done = std::move(done), target, seconds]() mutable {
        Response response = request(target, seconds, stopping_);
        if (stopping_) {
            engine_.dispatch().abandon_expected();
            return;
        }
        engine_.dispatch().post_expected([this, alive, task = std::move(task),
                                          done = std::move(done),
                                          response = std::move(response)]() {
            if (alive.expired()) return;
            // Cleared before complete, so the callback may start another fetch without getting
            // Pending.
            in_flight_ = false;
            if (response.ok) {
                // A failed fetch leaves fetched_ and its flag alone, so values from an earlier
                // success can still be activated.
                fetched_ = response.values;
                fetched_unactivated_ = true;
                complete(task, LastFetchStatus::Success, {}, done);
            } else {
                complete(task, LastFetchStatus::Failure, response.failure_reason, done);
            }
        });
    });
    return task;
}

// Runs on a worker thread: touches nothing of the client but the stop flag.
RemoteConfigClient::Response RemoteConfigClient::request(const std::string& url, double timeout,
                                                         const std::atomic<bool>& stopping) {
    Response out;
    HttpGetResult got = http_get(url, timeout, max_body, stopping);
    if (!got.transferred) {
        out.failure_reason = std::move(got.failure_reason);
        return out;
    }
    const long code = got.status;
    const std::string& body = got.body;
    // Redirects are not followed, so a 302 ends as "HTTP 302". A 204 passes this test, but its
    // empty body then fails as not JSON.
    if (code < 200 || code > 299) {
        out.failure_reason = "HTTP " + std::to_string(code);
        return out;
    }
    out.ok = parse_values(body, out.values, out.failure_reason);
    return out;
}

bool RemoteConfigClient::parse_values(std::string_view body, ConfigValues& values,
                                      std::string& reason) {
    // A flat object of values needs no depth; a deep one is not worth building.
    if (json_too_deep_at(body, 32) != std::string::npos) {
        reason = "the response is not a JSON object of values (nested too deeply)";
        return false;
    }
    // The false argument turns exceptions off, so bad text comes back as a discarded value.
    nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded()) {
        reason = "the response is not JSON";
        return false;
    }
    if (!parsed.is_object()) {
        reason = "the response is not a JSON object";
        return false;
    }
    for (const auto& [key, value] : parsed.items()) {
        ConfigValue v;
        // The body {"a":2,"b":null} yields just a, as "2"; b then falls through to its default in
        // get_value.
        if (!value_text(value, v.text_)) continue; // that key reads as not delivered
        v.source_ = ConfigValue::Source::Remote;
        // emplace keeps an entry already in the map, so callers wanting only this body's values
        // pass an empty one, as request does.
        values.emplace(key, std::move(v));
    }
    return true;
}

} // namespace furrow
