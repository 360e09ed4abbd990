// Events become one information line each, name and number joined as written.
#include "ads/analytics_events.h"
#include "platform/core/log.h"

#include <gtest/gtest.h>

namespace furrow {
namespace {

// The number follows the name with no separator, so "play" and 1 give "play1". The space in the
// other lines is the last character of the name passed in.
TEST(AnalyticsEventsTest, LevelEventsJoinNameAndNumber) {
    const struct {
        const char* name;
        int number;
        const char* line;
    } cases[] = {
        {"storyMode_LevelNo: ", 3, "storyMode_LevelNo: 3"},
        {"play", 1, "play1"},
        {"completed_trolly_Mode_levelNo: ", 5, "completed_trolly_Mode_levelNo: 5"},
        {"restart_tractor_Mode_levelNo: ", 0, "restart_tractor_Mode_levelNo: 0"},
    };
    // A new capture for each case keeps earlier lines out of the count of one.
    for (const auto& c : cases) {
        LogCapture log;
        firebaseAnylyticsEvents::sendEventLevels(c.name, c.number);
        // This stops the test when the log is empty, because the checks after it index the first
        // line.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, LogLevel::info);
        EXPECT_EQ(log.lines()[0].message, c.line);
    }
}

TEST(AnalyticsEventsTest, PlainEventIsTheName) {
    LogCapture log;
    firebaseAnylyticsEvents::sendEvent("garage_open");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].message, "garage_open");
}

} // namespace
} // namespace furrow
