#include "ads/analytics_events.h"

#include "platform/core/log.h"

#include <charconv>
#include <cstring>
#include <exception>
#include <string>

namespace furrow {
namespace {

// A sender never lets an error reach its caller.
template <class Send> void guarded(Send send) {
    try {
        send();
    } catch (const std::exception& e) {
        log_error(std::string("Analytics: Error in Analytics :") + e.what());
    } catch (...) {
        log_error("Analytics: Error in Analytics :");
    }
}

} // namespace

void firebaseAnylyticsEvents::sendEventLevels(std::string_view eventName, int eventCredential) {
    guarded([&] {
        // Joined in place: a level's end logs it in the middle of play.
        char line[128];
        if (eventName.size() + 12 > sizeof line) {
            log_info(std::string(eventName) + std::to_string(eventCredential));
            return;
        }
        std::memcpy(line, eventName.data(), eventName.size());
        char* end = line + eventName.size();
        end = std::to_chars(end, line + sizeof line, eventCredential).ptr;
        log_info(std::string_view(line, static_cast<std::size_t>(end - line)));
    });
}

void firebaseAnylyticsEvents::sendEvent(std::string_view eventName) {
    guarded([&] { log_info(eventName); });
}

} // namespace furrow
