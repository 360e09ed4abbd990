// One HTTP GET for the remote-configuration client, on whatever client the platform has
// (libcurl on the desktop, the browser's fetch in the page).
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace furrow {

struct HttpGetResult {
    bool transferred = false; // an answer came; else `failure_reason` says why not
    long status = 0;
    std::string body;
    std::string failure_reason; // "timed out after 2.0 s", "the connection was refused (...)"
};

// Whether the platform's HTTP client can start at all.
bool http_client_ready();

// Blocks the calling (worker) thread until the answer, the time-out or `stopping`. Only http
// and https; no redirects; a body over `max_body` bytes is a failure.
HttpGetResult http_get(const std::string& url, double timeout_seconds, std::size_t max_body,
                       const std::atomic<bool>& stopping);

} // namespace furrow
