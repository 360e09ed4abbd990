/*
 * Runs a small HTTP server on the loopback address that answers GET requests with configuration
 * values as JSON. Setters store each value already written as JSON text, and body() joins them
 * when a request arrives. Requests are handled on the server's threads while setters run on the
 * caller's, so mutex_ guards the values, mode, count and stop flag. Changes of mode or stopping
 * are signalled through changed_ to wake hanging requests.
 */
#include "platform/services/remote_config_server.h"
#include "platform/core/number_text.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace furrow {

namespace {

// A hanging request gives up on its own after this, so a forgotten server never
// holds a process for long.
constexpr auto longest_hang = std::chrono::seconds(60);

} // namespace

RemoteConfigServer::RemoteConfigServer() : server_(std::make_unique<httplib::Server>()) {
    server_->Get(".*", [this](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(mutex_);
        ++requests_;
        if (mode_ == Mode::hang) {
            // The wait gives up the lock, so setters and other requests carry on. A request woken
            // by a new mode is answered by that mode; one that times out or is stopped gets 503.
            changed_.wait_for(lock, longest_hang,
                              [this] { return stopping_ || mode_ != Mode::hang; });
            if (stopping_ || mode_ == Mode::hang) {
                response.status = 503;
                return;
            }
        }
        if (mode_ == Mode::fail) {
            response.status = 500;
            response.set_content("remote configuration unavailable", "text/plain");
            return;
        }
        // body() takes mutex_ itself, so the handler lets go first.
        lock.unlock();
        response.status = 200;
        response.set_content(body(), "application/json");
    });

    // Binding comes before the thread starts, so the port in url() is known once construction
    // ends.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("remote configuration server: cannot bind 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() before the accept loop has begun would be lost, so wait for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

RemoteConfigServer::~RemoteConfigServer() {
    {
        // Set under the lock so a handler about to wait cannot miss it. Hanging handlers are woken
        // before the join, which could otherwise last as long as their wait.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string RemoteConfigServer::url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/config";
}

void RemoteConfigServer::set(std::string key, std::string_view text) {
    // Picks the JSON type from the text: "true" becomes a boolean, "1.5" a number, and "12px" or
    // "nan" a string.
    if (text == "true" || text == "false") {
        set_bool(std::move(key), text == "true");
        return;
    }
    double number = 0;
    auto [end, ec] = from_chars(text.data(), text.data() + text.size(), number);
    if (!text.empty() && ec == std::errc() && end == text.data() + text.size() &&
        std::isfinite(number)) {
        // Kept as written, so "2" is served as 2 and not 2.0.
        std::lock_guard lock(mutex_);
        values_[std::move(key)] = std::string(text);
        return;
    }
    set_string(std::move(key), std::string(text));
}

void RemoteConfigServer::set_bool(std::string key, bool value) {
    std::lock_guard lock(mutex_);
    values_[std::move(key)] = value ? "true" : "false";
}

void RemoteConfigServer::set_number(std::string key, double value) {
    std::lock_guard lock(mutex_);
    // JSON has no infinity or NaN, so those are served as 0.0.
    values_[std::move(key)] = nlohmann::json(std::isfinite(value) ? value : 0.0).dump();
}

void RemoteConfigServer::set_string(std::string key, std::string value) {
    std::lock_guard lock(mutex_);
    // dump adds the quotes and escapes, so the text 2 set here is served as "2", a string and not
    // a number.
    values_[std::move(key)] = nlohmann::json(std::move(value)).dump();
}

void RemoteConfigServer::clear() {
    std::lock_guard lock(mutex_);
    values_.clear();
    // The mode and the request count stay as they were.
    raw_ = false;
    raw_body_.clear();
}

void RemoteConfigServer::set_raw_body(std::string body) {
    std::lock_guard lock(mutex_);
    raw_body_ = std::move(body);
    // A flag of its own lets even an empty body be served raw. Stored values are kept but hidden
    // until clear(), which drops both.
    raw_ = true;
}

void RemoteConfigServer::set_mode(Mode mode) {
    {
        std::lock_guard lock(mutex_);
        mode_ = mode;
    }
    changed_.notify_all();
}

int RemoteConfigServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::string RemoteConfigServer::body() const {
    std::lock_guard lock(mutex_);
    if (raw_) return raw_body_;
    std::string out = "{";
    for (const auto& [key, value] : values_) {
        // Only the opening brace is there before the first entry, so a longer text means a comma
        // is due: {"a":true,"b":2}.
        if (out.size() > 1) out += ",";
        out += nlohmann::json(key).dump() + ":" + value;
    }
    return out + "}";
}

} // namespace furrow
