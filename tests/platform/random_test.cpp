// The engine's random source.
#include "platform/core/random.h"

#include "tests/support/engine_fixture.h"

#include <set>

namespace furrow::testing {
namespace {

// Checks that the random source repeats its draws after the same seed and keeps to its bounds,
// which differ between integers and floats.
class RandomTest : public EngineTest {
protected:
    Random& random = Random::of(engine);
};

TEST_F(RandomTest, SameSeedSameDraws) {
    random.seed(7);
    std::vector<float> first;
    for (int i = 0; i < 5; ++i)
        first.push_back(random.range(0.0f, 10.0f));
    random.seed(7);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(random.range(0.0f, 10.0f), first[static_cast<std::size_t>(i)]);
}

TEST_F(RandomTest, IntegerRangeExcludesItsUpperEnd) {
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i)
        seen.insert(random.range(2, 6));
    // With 2000 draws over four values, a missing one would be practically impossible by chance.
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4, 5}));
    // Equal ends give that value, although the upper end is otherwise excluded.
    EXPECT_EQ(random.range(3, 3), 3);
    for (int i = 0; i < 200; ++i) {
        const int r = random.range(5, 2); // reversed: (2, 5]
        EXPECT_TRUE(r > 2 && r <= 5) << r;
    }
}

TEST_F(RandomTest, FloatRangeStaysWithinBothEnds) {
    for (int i = 0; i < 2000; ++i) {
        const float r = random.range(0.25f, 2.0f);
        // Unlike the integer range, the float range may return its upper end.
        ASSERT_TRUE(r >= 0.25f && r <= 2.0f) << r;
        const float v = random.value();
        ASSERT_TRUE(v >= 0 && v <= 1) << v;
    }
    EXPECT_EQ(random.range(1.5f, 1.5f), 1.5f);
}

} // namespace
} // namespace furrow::testing
