#include "ads/analytics_events.h"

#include "platform/core/log.h"

#include <exception>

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

void firebaseAnylyticsEvents::sendEventLevels(const std::string& eventName, int eventCredential) {
    guarded([&] { log_info(eventName + std::to_string(eventCredential)); });
}

void firebaseAnylyticsEvents::sendEvent(const std::string& eventName) {
    guarded([&] { log_info(eventName); });
}

} // namespace furrow
