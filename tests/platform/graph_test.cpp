// The line graph: value ranges, the line list and its layout, and the SVG picture.
#include "platform/graph/graph.h"
#include "tests/support/engine_fixture.h"

#include <gmock/gmock.h>

namespace furrow::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The tests feed values to a LineGraph and follow them through its stages: set_y_values() fits the
// range, build_lines() joins neighbouring values, layout_lines() scales those lines to the size,
// and svg() writes the picture. The range is read again at layout, so it can change after the
// lines are built. A second graph is there for the tests that share a range or draw two series.
class GraphTest : public EngineTest {
protected:
    LineGraph* graph = make_with<LineGraph>("graph");
    LineGraph* other = make_with<LineGraph>("other");
};

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(GraphTest, NewValuesFitTheRange) {
    struct Case {
        std::vector<float> values;
        bool include_zero;
        float min, max;
    };
    // Including zero stretches the range to reach it from either side. A flat series gets room: 5
    // and 5 become 4 to 6, while zeros with zero included become 0 to 1.
    const Case cases[] = {
        {{3, 1, 2}, false, 1, 3}, {{3, 1, 2}, true, 0, 3},
        {{-4, -2}, true, -4, 0},  {{5, 5}, false, 4, 6}, // a flat series is not drawn on an edge
        {{0, 0}, true, 0, 1},
    };
    for (const Case& c : cases) {
        // Has to be set before the values, because the range is fitted inside set_y_values().
        graph->include_zero = c.include_zero;
        graph->set_y_values(c.values);
        EXPECT_EQ(graph->min_y, c.min) << ::testing::PrintToString(c.values);
        EXPECT_EQ(graph->max_y, c.max) << ::testing::PrintToString(c.values);
    }
}

TEST_F(GraphTest, SetRangeIsKeptWhenNotFittingOrWithoutValues) {
    graph->min_y = -1;
    graph->max_y = 9;
    // An empty series has no minimum or maximum to fit, so the range set by hand stays.
    graph->set_y_values({});
    EXPECT_EQ(graph->max_y, 9);
    graph->fit_range = false;
    // Both values lie far outside -1 to 9, so any fitting would show at once.
    graph->set_y_values({100, 200});
    EXPECT_EQ(graph->min_y, -1);
    EXPECT_EQ(graph->max_y, 9);
}

TEST_F(GraphTest, SyncRangeGivesBothTheRangeCoveringBoth) {
    graph->set_y_values({0, 10});
    other->set_y_values({5, 20});
    // The ranges 0 to 10 and 5 to 20 join into 0 to 20, and both graphs are changed, not just the
    // one called.
    graph->sync_range(*other);
    for (const LineGraph* g : {graph, other}) {
        EXPECT_EQ(g->min_y, 0);
        EXPECT_EQ(g->max_y, 20);
    }
}

TEST_F(GraphTest, LinesJoinNeighboursAndAreLaidOutByTheRange) {
    graph->size = {100, 50};
    graph->set_y_values({0, 5, 10});
    graph->build_lines();
    // Three values give two lines. Their ends are still in graph units, with the index as x and
    // the value as y.
    ASSERT_EQ(graph->lines().size(), 2u);
    EXPECT_EQ(graph->lines()[1].from, (Vec2{1, 5}));
    EXPECT_EQ(graph->lines()[1].to, (Vec2{2, 10}));

    graph->layout_lines();
    ASSERT_EQ(graph->laid_out_lines().size(), 2u);
    EXPECT_EQ(graph->laid_out_lines()[0].from, (Vec2{0, 0}));
    // Three values across a width of 100 lie 50 apart, and 5 is halfway up the range 0 to 10, so y
    // is half of 50.
    EXPECT_EQ(graph->laid_out_lines()[0].to, (Vec2{50, 25}));
    EXPECT_EQ(graph->laid_out_lines()[1].to, (Vec2{100, 50}));

    // A wider range, set after building, moves the same lines down.
    graph->max_y = 20;
    // No rebuild is needed: the value 10 is now half of the range 0 to 20 and lands at 25 instead
    // of 50.
    graph->layout_lines();
    EXPECT_EQ(graph->laid_out_lines()[1].to, (Vec2{100, 25}));
}

TEST_F(GraphTest, EdgeSeriesStayInsideTheRectangle) {
    graph->size = {100, 50};
    graph->fit_range = false;
    graph->min_y = 0;
    graph->max_y = 10;
    // Unclamped, these would be laid out at -25 and 150; they are held at the edges 0 and 50.
    graph->set_y_values({-5, 30});
    graph->build_lines();
    graph->layout_lines();
    EXPECT_EQ(graph->laid_out_lines()[0].from.y, 0);
    EXPECT_EQ(graph->laid_out_lines()[0].to.y, 50);

    graph->set_y_values({4}); // one value: a point in the middle
    graph->build_lines();
    graph->layout_lines();
    // A single value has no neighbour but still yields one line, starting at half the width and at
    // 4/10 of the height, which is 20.
    ASSERT_EQ(graph->laid_out_lines().size(), 1u);
    EXPECT_EQ(graph->laid_out_lines()[0].from, (Vec2{50, 20}));

    graph->set_y_values({});
    graph->build_lines();
    graph->layout_lines();
    EXPECT_TRUE(graph->laid_out_lines().empty());
}

TEST_F(GraphTest, SvgHoldsAxesLabelsAndBothSeries) {
    graph->label = "plain <prop>";
    other->label = "animated";
    graph->set_y_values({60, 50, 40});
    other->set_y_values({55, 30, 10});
    // Sync comes before layout so that both series are scaled to the same range, 10 to 60.
    graph->sync_range(*other);
    for (LineGraph* g : {graph, other}) {
        g->build_lines();
        g->layout_lines();
    }
    const std::string svg = graph->svg(other, "Props & children");
    EXPECT_THAT(svg, HasSubstr("<svg xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_EQ(occurrences(svg, "<polyline class=\"series\""), 2u);
    EXPECT_THAT(svg, HasSubstr("data-label=\"plain &lt;prop&gt;\""));
    EXPECT_THAT(svg, HasSubstr("data-label=\"animated\""));
    EXPECT_THAT(svg, HasSubstr("Props &amp; children"));
    EXPECT_THAT(svg, HasSubstr(">frames per second</text>"));
    EXPECT_THAT(svg, HasSubstr(">level</text>"));
    // Two series of three values, with one circle for each value.
    EXPECT_EQ(occurrences(svg, "<circle"), 6u);
    // Both graphs kept the default colour; the picture still tells them apart.
    EXPECT_EQ(occurrences(svg, "stroke=\"#2666cc\" stroke-width=\"2\""), 1u);
    // Synced ranges share the left axis; the tick labels run min to max.
    EXPECT_EQ(occurrences(svg, "class=\"y-ticks\""), 1u);
    EXPECT_THAT(svg, HasSubstr(">10</text>"));
    EXPECT_THAT(svg, HasSubstr(">60</text>"));

    // Unsynced, the second series gets its own axis.
    other->set_y_values({1, 2, 3});
    // Setting values fits the second graph's range again, so it no longer matches the first and a
    // shared axis would mislabel it.
    EXPECT_EQ(occurrences(graph->svg(other), "class=\"y-ticks\""), 2u);
}

// Ticks sit at round values, whatever the range; thousands are grouped.
TEST_F(GraphTest, SvgTicksAreRoundNumbers) {
    // Each `absent` text is a raw end of the data, which would appear if ticks were placed at the
    // minimum or maximum instead of at round values.
    const struct {
        std::vector<float> values;
        std::vector<const char*> ticks;
        const char* absent;
    } cases[] = {
        {{0, 1234567}, {">0</text>", ">500 000</text>", ">1 000 000</text>"}, "1234567"},
        {{0.13f, 0.71f}, {">0.2</text>", ">0.6</text>"}, ">0.13"},
        {{-3, 17}, {">0</text>", ">15</text>"}, ">-3</text>"},
    };
    for (const auto& c : cases) {
        graph->include_zero = false;
        graph->set_y_values(c.values);
        // Called right after the values are set, with no build or layout step before it.
        const std::string svg = graph->svg();
        for (const char* tick : c.ticks)
            EXPECT_THAT(svg, HasSubstr(tick)) << c.values.back();
        EXPECT_THAT(svg, Not(HasSubstr(c.absent))) << c.values.back();
    }
}

} // namespace
} // namespace furrow::testing
