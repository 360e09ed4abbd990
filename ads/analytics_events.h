// The event log: what the player does, written as named information lines.
#pragma once

#include <string>

namespace furrow {

// Class-wide only: there are no instances.
class firebaseAnylyticsEvents {
public:
    firebaseAnylyticsEvents() = delete;

    // Logs the name followed at once by the number in decimal ("play" + 1 → "play1").
    static void sendEventLevels(const std::string& eventName, int eventCredential);
    // Logs the name alone.
    static void sendEvent(const std::string& eventName);
};

} // namespace furrow
