// The page's HTTP GET: the browser's fetch, made synchronously from the worker thread that
// asks (the remote-configuration client's).
#include "platform/services/http_get.h"

#include <emscripten/fetch.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace furrow {

bool http_client_ready() {
    return true;
}

HttpGetResult http_get(const std::string& url, double timeout, std::size_t max_body,
                       const std::atomic<bool>& stopping) {
    HttpGetResult out;
    // Only web addresses, as on the desktop.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        out.failure_reason = "only http and https addresses are fetched";
        return out;
    }
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_SYNCHRONOUS;
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(1.0, std::round(timeout * 1000)));
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
    if (!fetch) {
        out.failure_reason = "the HTTP client could not start";
        return out;
    }
    if (stopping) {
        out.failure_reason = "stopped";
    } else if (fetch->status == 0) {
        // The browser tells a page no more than that the request did not go through.
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", timeout);
        out.failure_reason = fetch->readyState == 4
                                 ? "the request did not go through (refused, or not allowed "
                                   "from this page)"
                                 : std::string("timed out after ") + seconds + " s";
    } else if (fetch->numBytes > max_body) {
        out.failure_reason = "the body is too large (over " + std::to_string(max_body) + " bytes)";
    } else {
        out.transferred = true;
        out.status = fetch->status;
        out.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    }
    emscripten_fetch_close(fetch);
    return out;
}

} // namespace furrow
