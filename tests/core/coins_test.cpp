/*
 * Checks coin sums at the edges of int. add clamps its result to the range, and credit puts the
 * same ceiling on a balance kept in an in-memory store, returning the new balance and logging only
 * when some coins did not fit.
 */
#include "core/coins.h"

#include "platform/core/log.h"
#include "platform/store/store.h"

#include <gtest/gtest.h>

#include <climits>

namespace furrow::coins {
namespace {

TEST(CoinsTest, SumsStopAtTheEndsOfTheRangeInsteadOfWrapping) {
    struct Case {
        int a;
        long long b;
        int sum;
    };
    const Case cases[] = {
        {150, 40, 190},          {INT_MAX, 190, INT_MAX}, {INT_MAX - 10, 10, INT_MAX},
        {INT_MIN, -1, INT_MIN},  {100, -200, -100},       {0, LLONG_MAX, INT_MAX},
        {0, LLONG_MIN, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(add(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

TEST(CoinsTest, ACreditAtTheLargestBalanceKeepsItAndSaysWhatWasLost) {
    LogCapture log;
    Store store(":memory:");
    EXPECT_EQ(credit(store, "totalBalance", 190), 190);
    EXPECT_TRUE(log.lines().empty());
    // There is room for 40 of the 190 coins, so the balance stops at INT_MAX and the log reports
    // 190 - 40 = 150 lost.
    store.set("totalBalance", INT_MAX - 40);
    EXPECT_EQ(credit(store, "totalBalance", 190), INT_MAX);
    EXPECT_EQ(store.get("totalBalance"), INT_MAX);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].message,
              "totalBalance is at its largest, 2147483647: 150 coins were not added");
}

} // namespace
} // namespace furrow::coins
