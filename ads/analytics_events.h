// The event log: what the player does, written as named information lines.
#pragma once

#include <string_view>

namespace furrow {

// Class-wide only: there are no instances.
class firebaseAnylyticsEvents {
public:
    firebaseAnylyticsEvents() = delete;

    // Logs the name followed at once by the number in decimal ("play" + 1 → "play1").
    static void sendEventLevels(std::string_view eventName, int eventCredential);
    // Logs the name alone.
    static void sendEvent(std::string_view eventName);
};

} // namespace furrow
