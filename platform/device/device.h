// The device and the application: memory, version, network, screen sleep,
// opening links and quitting.
#pragma once

#include "platform/core/engine.h"

#include <string>
#include <string_view>
#include <vector>

namespace furrow {

// The application's identifier in the stores, one constant for the whole game.
inline constexpr std::string_view package_identifier = "com.furrow.tractorfarming";

enum class NetworkReachability { not_reachable = 0, via_carrier = 1, via_local_area = 2 };

// A screen sleep time-out that keeps the screen on.
inline constexpr int sleep_never = -1;
inline constexpr int sleep_system_setting = -2;

class Device : public EngineSystem {
public:
    explicit Device(Engine& engine);
    static Device& of(Engine& engine) { return engine.system<Device>(); }

    // Memory size in MB: the machine's, unless set (tests, --device-memory).
    int memory_mb() const { return memory_mb_; }
    void set_memory_mb(int mb) { memory_mb_ = mb; }

    // The application's version text; the build's unless set.
    const std::string& version() const { return version_; }
    void set_version(std::string version) { version_ = std::move(version); }
    std::string_view identifier() const { return package_identifier; }

    NetworkReachability reachability() const { return reachability_; }
    bool network_reachable() const { return reachability_ != NetworkReachability::not_reachable; }
    void set_network_reachable(bool on) {
        reachability_ =
            on ? NetworkReachability::via_local_area : NetworkReachability::not_reachable;
    }

    int sleep_timeout() const { return sleep_timeout_; }
    void set_sleep_timeout(int timeout) { sleep_timeout_ = timeout; }

    // Opens a link for the player. Only http:// and https:// are accepted;
    // anything else is logged as an error and refused (false). Every accepted
    // link is logged and recorded; it is handed to the desktop only when
    // launching is switched on, never through a shell.
    bool open_url(std::string_view url);
    const std::vector<std::string>& opened_urls() const { return opened_; }
    void set_launch_urls(bool launch) { launch_ = launch; }
    bool launch_urls() const { return launch_; }

    // Asks the application to end; the runner stops at the end of the frame.
    void quit() { quit_requested_ = true; }
    bool quit_requested() const { return quit_requested_; }

private:
    int memory_mb_ = 0;
    std::string version_;
    NetworkReachability reachability_ = NetworkReachability::via_local_area;
    int sleep_timeout_ = sleep_system_setting;
    std::vector<std::string> opened_;
    bool launch_ = false;
    bool quit_requested_ = false;
};

// The machine's memory in MB, from /proc/meminfo; 0 when it cannot be read.
int read_system_memory_mb();

// True for an absolute http:// or https:// link with a host (scheme case-insensitive).
bool is_web_url(std::string_view url);

} // namespace furrow
