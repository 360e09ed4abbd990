#include "platform/device/device.h"

#include "platform/core/log.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

extern char** environ;

namespace furrow {

#ifndef FURROW_VERSION
#define FURROW_VERSION "0.0.0"
#endif

int read_system_memory_mb() {
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("MemTotal:")) continue;
        // Skips the nine characters of "MemTotal:"; the value is in kB, so 16384000 gives 16000.
        std::istringstream fields(line.substr(9));
        long long kb = 0;
        if (fields >> kb && kb > 0) return static_cast<int>(kb / 1024);
        return 0;
    }
    return 0;
}

bool is_web_url(std::string_view url) {
    auto starts_with_nocase = [&](std::string_view prefix) {
        if (url.size() < prefix.size()) return false;
        // Only the link's side is lowercased, so prefixes must be passed in lowercase.
        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    std::size_t rest = 0;
    if (starts_with_nocase("https://"))
        rest = 8;
    else if (starts_with_nocase("http://"))
        rest = 7;
    else
        return false;
    // A host must follow; spaces and control characters have no place in a link.
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#')
        return false;
    // The unsigned cast lets UTF-8 bytes above 0x7f pass; as negative chars they would count as
    // control characters.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    return true;
}

Device::Device(Engine&) : memory_mb_(read_system_memory_mb()), version_(FURROW_VERSION) {}

namespace {

#ifdef __EMSCRIPTEN__
// In the page the browser opens the link, in a tab of its own that cannot reach back.
void launch(const std::string& url) {
    MAIN_THREAD_EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
}
#else
// Hands the link to the desktop's opener as one argument: no shell ever sees it.
void launch(const std::string& url) {
    char opener[] = "xdg-open";
    std::string arg = url;
    char* argv[] = {opener, arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) {
        log_error("could not start xdg-open for " + url);
        return;
    }
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}
#endif

} // namespace

bool Device::open_url(std::string_view url) {
    if (!is_web_url(url)) {
        log_error("refused to open \"" + std::string(url) + "\": only http and https links open");
        return false;
    }
    std::string link(url);
    log_info("open url: " + link);
    // Recorded even when launch_ is off, and true is returned whether or not the opener starts.
    opened_.push_back(link);
    if (launch_) launch(link);
    return true;
}

} // namespace furrow
