// The desktop's HTTP GET: libcurl's multi interface, polled so a stop is seen quickly.
#include "platform/services/http_get.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace furrow {
namespace {

// Passed to libcurl as a raw pointer, so it has to outlive the transfer; http_get keeps it on its
// stack and cleans up the easy handle before returning.
struct Collected {
    std::string body;
    std::size_t max_body = 0;
};

// Called by libcurl for each piece of the body. With max_body 10 and 8 bytes held, a piece of 2
// still fits, while a piece of 3 returns 0; a count other than n makes libcurl end the transfer
// with CURLE_WRITE_ERROR, which http_get words as a body too large.
std::size_t collect_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& collected = *static_cast<Collected*>(user);
    const std::size_t n = size * count;
    if (collected.body.size() + n > collected.max_body) return 0; // aborts the transfer
    collected.body.append(data, n);
    return n;
}

} // namespace

bool http_client_ready() {
    // The static runs the global start-up once and keeps its answer for the whole process, even
    // when several threads ask. A libcurl built without http counts as not ready.
    static const bool ready = [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return false;
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        if (!info || !info->protocols) return false;
        for (const char* const* p = info->protocols; *p; ++p)
            if (std::string_view(*p) == "http") return true;
        return false;
    }();
    return ready;
}

HttpGetResult http_get(const std::string& url, double timeout, std::size_t max_body,
                       const std::atomic<bool>& stopping) {
    HttpGetResult out;
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (!easy || !multi) {
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        out.failure_reason = "the HTTP client could not start";
        return out;
    }
    Collected collected;
    collected.max_body = max_body;
    char error[CURL_ERROR_SIZE] = {};
    // libcurl reads 0 as no limit of ours, so tiny values are raised to 1 ms: 2.0 gives 2000,
    // 0.0001 rounds to 0 and becomes 1.
    const long timeout_ms = std::max(1L, static_cast<long>(std::lround(timeout * 1000.0)));
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Only web addresses: a configured "file://" or other scheme must not read anything.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Calls come from worker threads, where libcurl must not use signals for its time-outs.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout_ms);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
    // The local test server is never reached through a proxy from the environment.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &collected);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
    curl_multi_add_handle(multi, easy);

    // Polled in short slices so a client that goes away is not held up by a
    // server that never answers.
    CURLcode result = CURLE_OK;
    bool finished = false;
    int running = 1;
    while (!finished && !stopping) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                result = msg->data.result;
                finished = true;
            }
        }
        // Sleeps until there is socket activity or 50 ms have passed, which bounds how long a
        // raised stop flag goes unnoticed here.
        if (!finished) curl_multi_poll(multi, nullptr, 0, 50, nullptr);
    }

    long code = 0;
    // The response code belongs to the easy handle, so it is read before the cleanup. The handle
    // must also leave the multi handle before either is destroyed.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);

    // Checked before the result: a stop wins even over a transfer that has just finished, and its
    // body is dropped.
    if (stopping) {
        out.failure_reason = "stopped";
        return out;
    }
    if (result != CURLE_OK) {
        if (result == CURLE_OPERATION_TIMEDOUT) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.1f", timeout);
            out.failure_reason = std::string("timed out after ") + seconds + " s";
        } else if (result == CURLE_WRITE_ERROR) {
            out.failure_reason =
                "the body is too large (over " + std::to_string(max_body) + " bytes)";
        } else if (result == CURLE_COULDNT_CONNECT) {
            out.failure_reason = std::string("the connection was refused (") +
                                 (error[0] ? error : curl_easy_strerror(result)) + ")";
        } else
            out.failure_reason = error[0] ? error : curl_easy_strerror(result);
        return out;
    }
    // Any HTTP status counts as transferred, 404 and 500 included; the caller judges the code.
    out.transferred = true;
    out.status = code;
    out.body = std::move(collected.body);
    return out;
}

} // namespace furrow
