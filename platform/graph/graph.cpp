/*
 * Turns a list of values into line segments, fits them to a rectangle and writes one or two such
 * graphs as an SVG picture. Data moves in stages: set_y_values stores the values and may fit the
 * range, build_lines makes segments in index and value units, layout_lines scales them to the
 * component's size, and svg draws the result. No stage runs the next, so a change of values, range
 * or size shows in the drawn line only after the later stages run again. The tick labels, in
 * contrast, are worked out from the current range inside svg.
 */
#include "platform/graph/graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace furrow {

FURROW_COMPONENT(LineGraph);

void LineGraph::declare(Declaration& d) {
    d.field("yValues", y_values).field("minY", min_y).field("maxY", max_y);
    d.field("fitRange", fit_range).field("includeZero", include_zero).field("size", size);
    d.field("label", label).field("color", color);
    d.operation("BuildLines", &LineGraph::BuildLines)
        .operation("LayoutLines", &LineGraph::LayoutLines);
}

// An empty list is stored too, but the range then keeps its earlier limits, since there is no
// first value to start from.
void LineGraph::set_y_values(std::vector<float> values) {
    y_values = std::move(values);
    if (!fit_range || y_values.empty()) return;
    float lo = y_values.front();
    float hi = lo;
    for (float v : y_values) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // Stretches the range just far enough to take in zero: 30..60 becomes 0..60, and -5..-2
    // becomes -5..0.
    if (include_zero) {
        lo = std::min(lo, 0.0f);
        hi = std::max(hi, 0.0f);
    }
    // Equal limits would leave a span of zero and nothing to scale by. With include_zero they can
    // be equal only when both are 0, giving 0..1; otherwise a flat 60 gets 59..61 and runs through
    // the middle.
    if (lo == hi) {
        if (include_zero) {
            hi = lo + 1; // all zeros
        } else {
            lo -= 1;
            hi += 1;
        }
    }
    min_y = lo;
    max_y = hi;
}

// Gives both graphs the union of their ranges: 20..60 and 0..50 both become 0..60. Equal ranges
// also make svg draw a single y axis. Call it before layout_lines on each graph, because points
// already laid out are not moved.
void LineGraph::sync_range(LineGraph& other) {
    const float lo = std::min(min_y, other.min_y);
    const float hi = std::max(max_y, other.max_y);
    min_y = other.min_y = lo;
    max_y = other.max_y = hi;
}

void LineGraph::build_lines() {
    lines_.clear();
    // A lone value has no neighbour to join, so it becomes a segment of zero length; without it
    // the point would never reach the picture.
    if (y_values.size() == 1) {
        lines_.push_back({{0, y_values[0]}, {0, y_values[0]}});
        return;
    }
    // Starts at 1 so that each step can look back one value; n values give n - 1 segments, and an
    // empty list gives none.
    for (std::size_t i = 1; i < y_values.size(); ++i)
        lines_.push_back(
            {{static_cast<float>(i - 1), y_values[i - 1]}, {static_cast<float>(i), y_values[i]}});
}

void LineGraph::layout_lines() {
    laid_out_.clear();
    // The last index sits on the right edge; a single point in the middle.
    float last_index = 0;
    for (const GraphLine& line : lines_)
        last_index = std::max({last_index, line.from.x, line.to.x});
    // Maps the range onto the height with y growing upwards from the bottom edge. With a width of
    // 480 and five values, index 1 lands at 1 / 4 * 480 = 120.
    const float span = max_y - min_y;
    auto place = [&](Vec2 p) {
        const float x = last_index > 0 ? p.x / last_index * size.x : size.x / 2;
        float y = span != 0 ? (p.y - min_y) / span * size.y : size.y / 2;
        // The test is negated because every comparison with NaN is false. It has to come before
        // the std::min below, which would let a NaN through.
        if (!(y >= 0)) y = 0; // below the range, or not a number
        y = std::min(y, size.y);
        return Vec2{x, y};
    };
    for (const GraphLine& line : lines_)
        laid_out_.push_back({place(line.from), place(line.to)});
}

// ---------------------------------------------------------------- the picture

namespace {

// Works in a single pass, so the ampersand of an entity just written is not escaped again. The
// result fits both element text and attributes in double quotes; a single quote passes unchanged.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// A round step near span / count: 1, 2 or 5 times a power of ten.
double round_step(double span, int count) {
    // Also catches NaN, and keeps zero and negative spans away from the logarithm. Callers divide
    // by the step, so it must not be 0.
    if (!(span > 0)) return 1;
    // A span of 60 over 5 gives raw 12 and power 10; 1 * 10 is too small, so the step is 20. The
    // factor 1.0001 stops a rounding error from pushing a raw step that is just about 2 up to 5.
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * power * 1.0001) return m * power;
    // Reached when raw is above 5 times the power: raw 9 gives 10.
    return 10 * power;
}

// Tick labels with as many decimals as the step needs, thousands grouped by spaces.
std::string tick_text(double v, double step) {
    // A step of 0.5 needs one decimal and 0.02 needs two. Taking off 1e-9 keeps a step of 0.1,
    // whose logarithm may come out a hair off, from gaining a second decimal.
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string text = buf;
    const std::size_t digits_end =
        text.find('.') == std::string::npos ? text.size() : text.find('.');
    const std::size_t digits_start = text[0] == '-' ? 1 : 0;
    // Built afresh rather than by inserting into the string, which GCC's
    // overlap check misreads.
    std::string grouped(text, 0, digits_start);
    // Counts digits back from the decimal point, so 12500 becomes "12 500". The first digit never
    // gets a space before it, which keeps 500 and -500 whole.
    for (std::size_t at = digits_start; at < digits_end; ++at) {
        if (at > digits_start && (digits_end - at) % 3 == 0) grouped.push_back(' ');
        grouped.push_back(text[at]);
    }
    grouped.append(text, digits_end, std::string::npos);
    return grouped;
}

std::string hex(Color c) {
    auto channel = [](float f) {
        // Clamping holds each channel to two hex digits, which the 8-byte buffer relies on: seven
        // characters and the terminator. A channel of 0.5 becomes 128, or 80 in hex.
        return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255));
    };
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", channel(c.r), channel(c.g), channel(c.b));
    return buf;
}

// A target rather than an exact count: round_step mostly rounds up, so a span of 60 gets four
// ticks, at 0, 20, 40 and 60.
constexpr int tick_count = 5;

} // namespace

// Both graphs need their lines built and laid out beforehand, as this only reads them. A null
// other draws this graph alone.
std::string LineGraph::svg(const LineGraph* other, const std::string& title) const {
    const double w = size.x > 0 ? size.x : 480;
    const double h = size.y > 0 ? size.y : 270;
    const bool second_axis = other && (other->min_y != min_y || other->max_y != max_y);
    const double left = 90, top = 64, bottom = 60, right = second_axis ? 90 : 30;
    // Wide enough for the title at about 8 pixels a character.
    const double width = std::max(left + w + right, 40.0 + 8.0 * static_cast<double>(title.size()));
    const double height = top + h + bottom;
    auto sx = [&](double x) { return left + x; };
    // SVG measures y downwards, so heights are flipped here: with h at 270, height 0 is at 334 and
    // height 270 at 64.
    auto sy = [&](double y) { return top + h - y; };

    std::ostringstream out;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << number(width) << "\" height=\""
        << number(height) << "\" viewBox=\"0 0 " << number(width) << " " << number(height)
        << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    out << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    if (!title.empty())
        out << "<text class=\"title\" x=\"" << number(width / 2)
            << "\" y=\"24\" text-anchor=\"middle\" font-size=\"15\">" << escape(title)
            << "</text>\n";

    // Axes and grid.
    out << "<g class=\"axes\" stroke=\"#333333\" fill=\"none\">\n"
        << "<line x1=\"" << number(sx(0)) << "\" y1=\"" << number(sy(0)) << "\" x2=\""
        << number(sx(w)) << "\" y2=\"" << number(sy(0)) << "\"/>\n"
        << "<line x1=\"" << number(sx(0)) << "\" y1=\"" << number(sy(0)) << "\" x2=\""
        << number(sx(0)) << "\" y2=\"" << number(sy(h)) << "\"/>\n";
    if (second_axis)
        out << "<line x1=\"" << number(sx(w)) << "\" y1=\"" << number(sy(0)) << "\" x2=\""
            << number(sx(w)) << "\" y2=\"" << number(sy(h)) << "\"/>\n";
    out << "</g>\n";

    // Two graphs left in the same colour would read as one line.
    auto colour_of = [&](const LineGraph& g, int index) {
        return index == 2 && g.color == color ? std::string("#e07020") : hex(g.color);
    };
    // Ticks at round values inside the range, each at its own height.
    auto y_ticks = [&](const LineGraph& g, bool on_right) {
        const double lo = g.min_y;
        const double span = static_cast<double>(g.max_y) - lo;
        const double step = round_step(span, tick_count);
        out << "<g class=\"y-ticks\" fill=\"" << (on_right ? colour_of(g, 2) : "#333333")
            << "\">\n";
        // Begins at the first multiple of the step inside the range: 17..62 has step 10 and starts
        // at 20. The small tolerances keep a limit that is itself a multiple from being lost to
        // rounding, at either end.
        for (double value = std::ceil(lo / step - 1e-9) * step; value <= g.max_y + step * 1e-6;
             value += step) {
            const double y = span > 0 ? (value - lo) / span * h : h / 2;
            // Grid lines follow the left axis alone, so two scales don't draw two grids; the one
            // that would cover the bottom axis is skipped.
            if (!on_right && y > 0.5)
                out << "<line x1=\"" << number(sx(0)) << "\" y1=\"" << number(sy(y)) << "\" x2=\""
                    << number(sx(w)) << "\" y2=\"" << number(sy(y)) << "\" stroke=\"#dddddd\"/>\n";
            // A value within rounding error of zero is printed as plain 0, which avoids a label of
            // "-0".
            out << "<text x=\"" << number(on_right ? sx(w) + 6 : sx(0) - 6) << "\" y=\""
                << number(sy(y) + 4) << "\" text-anchor=\"" << (on_right ? "start" : "end") << "\">"
                << tick_text(std::abs(value) < step * 1e-6 ? 0 : value, step) << "</text>\n";
        }
        out << "</g>\n";
    };
    y_ticks(*this, false);
    if (second_axis) y_ticks(*other, true);

    // One tick per value along the bottom (its label, or numbered from 1); at most about ten.
    std::size_t points = y_values.size();
    if (other) points = std::max(points, other->y_values.size());
    if (points > 0) {
        // Rounds up so that no more than ten ticks appear: 10 points label each one, 25 points
        // every third.
        const std::size_t every = std::max<std::size_t>(1, (points + 9) / 10);
        out << "<g class=\"x-ticks\" fill=\"#333333\">\n";
        for (std::size_t i = 0; i < points; i += every) {
            const double x = points > 1 ? w * static_cast<double>(i) / (points - 1) : w / 2;
            out << "<text x=\"" << number(sx(x)) << "\" y=\"" << number(sy(0) + 18)
                << "\" text-anchor=\"middle\">"
                << (i < x_ticks.size() ? escape(x_ticks[i]) : std::to_string(i + 1)) << "</text>\n";
        }
        out << "</g>\n";
    }
    out << "<text class=\"x-label\" x=\"" << number(sx(w / 2)) << "\" y=\"" << number(height - 14)
        << "\" text-anchor=\"middle\">" << escape(x_label) << "</text>\n";
    out << "<text class=\"y-label\" transform=\"translate(16 " << number(sy(h / 2))
        << ") rotate(-90)\" text-anchor=\"middle\">frames per second</text>\n";

    // The series, each scaled from its own rectangle into this one.
    auto series = [&](const LineGraph& g, int index) {
        const std::string stroke = colour_of(g, index);
        // A graph laid out 240 wide is stretched by 2 to fill a plot of 480, so the two components
        // may differ in size.
        const double kx = g.size.x > 0 ? w / g.size.x : 1;
        const double ky = g.size.y > 0 ? h / g.size.y : 1;
        const std::string name = g.label.empty() ? "series " + std::to_string(index) : g.label;
        out << "<polyline class=\"series\" data-label=\"" << escape(name) << "\" stroke=\""
            << stroke << "\" stroke-width=\"2\" fill=\"none\" points=\"";
        // Neighbouring segments share an end, so the first gives both its points and the rest only
        // their far end.
        const auto& lines = g.laid_out_lines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i == 0)
                out << number(sx(lines[i].from.x * kx)) << "," << number(sy(lines[i].from.y * ky));
            out << " " << number(sx(lines[i].to.x * kx)) << "," << number(sy(lines[i].to.y * ky));
        }
        out << "\"/>\n";
        out << "<g class=\"points\" fill=\"" << stroke << "\">\n";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i == 0)
                out << "<circle cx=\"" << number(sx(lines[i].from.x * kx)) << "\" cy=\""
                    << number(sy(lines[i].from.y * ky)) << "\" r=\"3\"/>\n";
            out << "<circle cx=\"" << number(sx(lines[i].to.x * kx)) << "\" cy=\""
                << number(sy(lines[i].to.y * ky)) << "\" r=\"3\"/>\n";
        }
        out << "</g>\n";
        // The legend entry, above the plot.
        const double lx = left + (index - 1) * 200.0;
        out << "<g class=\"legend\"><line x1=\"" << number(lx) << "\" y1=\"44\" x2=\""
            << number(lx + 24) << "\" y2=\"44\" stroke=\"" << stroke
            << "\" stroke-width=\"3\"/><text x=\"" << number(lx + 30) << "\" y=\"48\">"
            << escape(name) << "</text></g>\n";
    };
    series(*this, 1);
    if (other) series(*other, 2);
    out << "</svg>\n";
    return out.str();
}

} // namespace furrow
