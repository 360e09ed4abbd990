// A tiny HTTP server on loopback that serves remote-configuration values, for
// tests and play scripts: it answers with a JSON object, with HTTP 500, or not at all.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace httplib {
class Server;
}

namespace furrow {

class RemoteConfigServer {
public:
    enum class Mode {
        serve, // 200 with the values as a JSON object (or the raw body, if set)
        fail,  // 500 to every request
        hang,  // accepts and never answers, until the mode changes or the server stops
    };

    // Listens on 127.0.0.1 at a free port, ready when the constructor returns.
    // Throws std::runtime_error when no port can be bound.
    RemoteConfigServer();
    ~RemoteConfigServer();
    RemoteConfigServer(const RemoteConfigServer&) = delete;
    RemoteConfigServer& operator=(const RemoteConfigServer&) = delete;

    // The address a client is pointed at: "http://127.0.0.1:PORT/config".
    std::string url() const;

    // Values served. Text as a play script writes it: true/false become JSON
    // booleans, numbers JSON numbers, anything else a JSON string.
    void set(std::string key, std::string_view text);
    void set_bool(std::string key, bool value);
    void set_number(std::string key, double value);
    void set_string(std::string key, std::string value);
    void clear();
    // Served as it is instead of the values (malformed bodies, lists).
    void set_raw_body(std::string body);

    void set_mode(Mode mode);
    void serve() { set_mode(Mode::serve); }
    void fail() { set_mode(Mode::fail); }
    void hang() { set_mode(Mode::hang); }

    // Requests received so far (hanging ones included).
    int requests() const;
    // The body a serve-mode request gets now.
    std::string body() const;

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::string> values_; // key → JSON text of the value
    std::string raw_body_;
    bool raw_ = false;
    Mode mode_ = Mode::serve;
    int requests_ = 0;
    bool stopping_ = false;
};

} // namespace furrow
