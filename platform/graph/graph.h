// A line graph: one series of Y values drawn as joined lines inside a rectangle,
// with a value range that can be shared with another graph, and an SVG picture
// of itself (and of other graphs' series) that a person can open.
#pragma once

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/reflection.h"

#include <filesystem>
#include <string>
#include <vector>

namespace furrow {

// One line of a graph: between two points in value space (x = index of the
// value, y = the value) once built, in the graph's rectangle once laid out
// (pixels from the bottom-left corner, y up).
struct GraphLine {
    Vec2 from;
    Vec2 to;
};

class LineGraph : public Component {
public:
    std::vector<float> y_values; // "yValues"
    float min_y = 0;             // "minY": the value at the bottom of the rectangle
    float max_y = 1;             // "maxY": the value at the top
    bool fit_range = true;       // "fitRange": new Y values refit the range to themselves
    bool include_zero = false;   // "includeZero": a fitted range reaches down (or up) to 0
    Vec2 size{480, 270};         // "size": the rectangle, in pixels
    std::string label;           // "label": the series name in a legend
    Color color{0.15f, 0.4f, 0.8f, 1};
    // The picture's x axis: its name, and a label per value (empty: numbered from 1).
    std::string x_label = "level";
    std::vector<std::string> x_ticks;

    // Replaces the Y values and, with `fit_range`, fits the range to them. A
    // flat series gets a span around its value so it is not drawn on an edge.
    void set_y_values(std::vector<float> values);
    // Both graphs take the range that covers both, so their lines compare.
    void sync_range(LineGraph& other);
    // The line list from the Y values: one line per pair of neighbours, or one
    // point-long line for a single value.
    void build_lines();
    // Places the built lines in the rectangle by the current range. Values
    // outside the range are drawn on its edge.
    void layout_lines();

    const std::vector<GraphLine>& lines() const { return lines_; }
    const std::vector<GraphLine>& laid_out_lines() const { return laid_out_; }

    // The laid-out series of this graph, with `other`'s on the same picture:
    // axes, tick labels, axis names, a legend. When the two ranges differ the
    // other series gets its own axis on the right.
    std::string svg(const LineGraph* other = nullptr, const std::string& title = {}) const;

    void BuildLines() { build_lines(); }
    void LayoutLines() { layout_lines(); }
    void declare(Declaration& d) override;

private:
    std::vector<GraphLine> lines_;
    std::vector<GraphLine> laid_out_;
};

} // namespace furrow
