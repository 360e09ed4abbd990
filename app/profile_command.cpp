/*
 * Loads a scene, runs its PerformanceProfiler components one at a time by stepping the engine, and
 * turns each result into a CSV file, a two-panel SVG and a printed table. Two LineGraph components
 * on a helper object are reused for each profile, while finished figures are copied into tables
 * that are printed after the last profile. A file that cannot be opened is counted and the run
 * goes on, but a scene that does not load, has no profilers or overruns its time ends the command
 * at once.
 */
#include "app/profile_command.h"

#include "app/runner.h"
#include "devtools/performance_profiler.h"
#include "devtools/test_run_core.h"
#include "platform/core/engine.h"
#include "platform/graph/graph.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <system_error>
#include <vector>

namespace furrow {
namespace {

// Object names come from scene data: keep them from reaching outside the
// output folder or making odd file names.
std::string file_stem(const std::string& name, std::set<std::string>& taken) {
    // Each byte outside the plain set becomes an underscore, so different names can give the same
    // stem. `taken` lasts for the whole run and keeps them apart: "Red Cow" gives Red_Cow, and a
    // later "Red.Cow" gives Red_Cow-2.
    std::string stem;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        stem += plain ? c : '_';
    }
    if (stem.empty()) stem = "profile";
    std::string unique = stem;
    for (int n = 2; taken.contains(unique); ++n)
        unique = stem + "-" + std::to_string(n);
    taken.insert(unique);
    return unique;
}

// The largest float takes 41 characters in this format, so a frame rate fits the buffer; snprintf
// cuts anything longer.
std::string fixed(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// A frame-rate list may be shorter than the number of levels; missing entries read as 0 instead of
// running past the end.
float at(const std::vector<float>& list, std::size_t i) {
    return i < list.size() ? list[i] : 0;
}

// A column name from a series name: letters, digits, '-' and '_' only.
std::string column(const std::string& label) {
    std::string out = "fps_";
    for (char c : label) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        out += plain ? c : '_';
    }
    return out;
}

bool write_csv(const std::filesystem::path& file, const PerformanceProfiler& p,
               const std::string& label1, const std::string& label2) {
    std::ofstream csv(file, std::ios::binary | std::ios::trunc);
    csv << "level,copies," << column(label1) << "," << column(label2) << "\n";
    for (int i = 0; i < p._iNumberOfLevels; ++i) {
        const auto level = static_cast<std::size_t>(i);
        // Levels are stored from 0 and printed from 1, so index 0 becomes level 1 with the copies
        // of spawn_count(0).
        csv << i + 1 << "," << p.spawn_count(i) << "," << fixed(at(p._lstTarget1FrameRate, level))
            << "," << fixed(at(p._lstTarget2FrameRate, level)) << "\n";
    }
    return static_cast<bool>(csv);
}

std::string target_name(const Ref<GameObject>& target, const char* fallback) {
    return target ? target->name() : fallback;
}

// Takes the first match in the text, so it relies on the opening <svg> tag carrying the attribute
// before any other element does. The 2 skips the equals sign and the quote, and atof stops at the
// closing quote: width="640.0" gives 640. A missing attribute gives 0.
double svg_size(const std::string& svg, const char* attribute) {
    const std::size_t at = svg.find(std::string(attribute) + "=\"");
    return at == std::string::npos ? 0 : std::atof(svg.c_str() + at + std::strlen(attribute) + 2);
}

// A graph's own drawing as a group moved down by `y`: its content without the <svg> around
// it, its background sized to the panel rather than to the whole drawing.
std::string panel_group(const std::string& svg, double y) {
    // The first '>' is taken as the end of the opening <svg> tag, so the drawing must start with
    // that tag and not with an XML declaration. A drawing without both tags gives an empty string,
    // and its panel is left out.
    const std::size_t open_end = svg.find('>');
    const std::size_t close = svg.rfind("</svg>");
    if (open_end == std::string::npos || close == std::string::npos || close < open_end) return {};
    std::string body = svg.substr(open_end + 1, close - open_end - 1);
    const std::string full_rect = "<rect width=\"100%\" height=\"100%\"";
    // The size is read from `svg` because `body` has already lost the opening tag that holds it.
    if (const std::size_t at = body.find(full_rect); at != std::string::npos)
        body.replace(at, full_rect.size(),
                     "<rect width=\"" + fixed(svg_size(svg, "width")) + "\" height=\"" +
                         fixed(svg_size(svg, "height")) + "\"");
    return "<g class=\"panel\" transform=\"translate(0 " + fixed(y) + ")\">" + body + "</g>\n";
}

// One panel per series, one above the other, each on its own range: a plain prop at two
// million frames a second would flatten every other curve on a shared axis. One flat drawing
// with each panel a group, which every converter draws as two panels (nested <svg> elements
// are drawn as one by some).
std::string panels(const std::string& top, const std::string& bottom) {
    // The wider panel sets the width and the heights add up: panels of 640x300 and 600x200 make a
    // 640x500 drawing, with the second moved down by 300. The namespace and font are set on the
    // outer tag because panel_group drops each panel's own.
    const double width = std::max(svg_size(top, "width"), svg_size(bottom, "width"));
    const double top_height = svg_size(top, "height");
    const double height = top_height + svg_size(bottom, "height");
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + fixed(width) + "\" height=\"" +
           fixed(height) + "\" viewBox=\"0 0 " + fixed(width) + " " + fixed(height) +
           "\" font-family=\"sans-serif\" font-size=\"12\">\n" + panel_group(top, 0) +
           panel_group(bottom, top_height) + "</svg>\n";
}

bool write_text(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

} // namespace

// Only names the folder; run_profile_command creates it.
std::filesystem::path default_profile_out() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    return (ec ? std::filesystem::path("/tmp") : dir) / "furrow-profile";
}

int run_profile_command(const ProfileCommandOptions& options, std::ostream& out,
                        std::ostream& err) {
    EngineOptions engine_options;
    engine_options.real_clock = options.real_clock;
    engine_options.scene_dir = options.scene_dir;
    Engine engine(engine_options);
    if (!engine.load_scene_now(options.scene)) {
        err << "profile: cannot load scene \"" << options.scene
            << "\": " << engine.last_load_error() << "\n";
        return exit_failed;
    }
    engine.step(); // Start runs before the first profile

    const std::vector<PerformanceProfiler*> profilers =
        engine.find_components<PerformanceProfiler>();
    if (profilers.empty()) {
        err << "profile: scene \"" << options.scene << "\" has no PerformanceProfiler\n";
        return exit_failed;
    }
    // Descriptions come from the harness that lists the profilers, if any.
    std::map<const PerformanceProfiler*, std::string> descriptions;
    // The two lists are paired by index, and a profiler without a matching description is passed
    // over. emplace keeps the first description when a profiler is listed twice.
    for (const TestRunCore* core : engine.find_components<TestRunCore>())
        for (std::size_t i = 0; i < core->_prpProfilierTarget.size(); ++i)
            if (const PerformanceProfiler* p = core->_prpProfilierTarget[i].get();
                p && i < core->_strProfileDescription.size())
                descriptions.emplace(p, core->_strProfileDescription[i]);

    std::error_code ec;
    // A folder that already exists is no error, so a repeated run writes over the files of the
    // same names.
    std::filesystem::create_directories(options.out_dir, ec);
    if (ec) {
        err << "profile: cannot create " << options.out_dir.string() << ": " << ec.message()
            << "\n";
        return exit_failed;
    }

    GameObject* plot = engine.create_object("ProfilePlot");
    auto* graph1 = plot->add_component<LineGraph>();
    auto* graph2 = plot->add_component<LineGraph>();
    graph1->color = {0.15f, 0.4f, 0.8f, 1};
    graph2->color = {0.88f, 0.44f, 0.13f, 1};
    for (LineGraph* g : {graph1, graph2}) {
        g->include_zero = true;
        g->x_label = "copies spawned";
    }

    struct Row {
        int level, copies;
        float fps1, fps2;
    };
    // Holds copies of one profile's figures until the end, so the tables come out together after
    // the progress lines. An overrun returns before that point: the files of earlier profiles stay
    // on disk, but no table is printed.
    struct Table {
        std::string title, label1, label2;
        std::vector<Row> rows;
    };
    std::vector<Table> tables;
    std::set<std::string> taken;
    int failures = 0;
    int profiled = 0;
    for (PerformanceProfiler* profiler : profilers) {
        const std::string name = profiler->game_object().name();
        // A skipped profiler takes no file stem and is no failure, unless every profiler is
        // skipped.
        if (profiler->_bSkip) {
            out << "skipped " << name << ": its _bSkip is set in scene " << options.scene << "\n";
            continue;
        }
        // The limit is measured in wall time even when the engine runs on the virtual clock, whose
        // time says nothing about a hang.
        const auto started = std::chrono::steady_clock::now();
        profiler->StartProfiling();
        // Profiling advances only as the engine steps. The limit is checked between steps, so a
        // single long step can overshoot it, and a step that never returns is not caught.
        while (profiler->is_profiling()) {
            engine.step();
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
            if (spent.count() > options.max_seconds_per_profile) {
                err << "profile: " << name << " did not finish within "
                    << options.max_seconds_per_profile << " s\n";
                return exit_failed;
            }
        }
        ++profiled;

        const std::string stem = file_stem(name, taken);
        const std::filesystem::path csv = options.out_dir / (stem + ".csv");
        const std::filesystem::path svg = options.out_dir / (stem + ".svg");
        Table table;
        table.label1 = target_name(profiler->_trnProfileTarget1, "target 1");
        table.label2 = target_name(profiler->_trnProfileTarget2, "target 2");
        table.title = name;
        // An empty description is left out, so the title does not end in a bare colon.
        if (auto d = descriptions.find(profiler); d != descriptions.end() && !d->second.empty())
            table.title += ": " + d->second;
        // A CSV failure does not stop the SVG from being tried; either one makes the exit code
        // exit_failed.
        if (!write_csv(csv, *profiler, table.label1, table.label2)) {
            err << "profile: cannot write " << csv.string() << "\n";
            ++failures;
        }
        // The graphs still hold the previous profile's settings, so labels, ticks and series must
        // all be replaced before svg() draws them.
        graph1->label = table.label1;
        graph2->label = table.label2;
        // Ticks show the copies spawned at each level, not the level number, to match the axis
        // label.
        std::vector<std::string> copies;
        for (int i = 0; i < profiler->_iNumberOfLevels; ++i)
            copies.push_back(std::to_string(profiler->spawn_count(i)));
        for (LineGraph* g : {graph1, graph2})
            g->x_ticks = copies;
        plot_series(graph1, profiler->_lstTarget1FrameRate, graph2, profiler->_lstTarget2FrameRate,
                    false);
        if (!write_text(svg,
                        panels(graph1->svg(nullptr, table.title + " (" + table.label1 + ")"),
                               graph2->svg(nullptr, table.title + " (" + table.label2 + ")")))) {
            err << "profile: cannot write " << svg.string() << "\n";
            ++failures;
        }
        for (int i = 0; i < profiler->_iNumberOfLevels; ++i) {
            const auto level = static_cast<std::size_t>(i);
            // Uses the same padding with 0 as the CSV, so the table and the file agree for each
            // level.
            table.rows.push_back({i + 1, profiler->spawn_count(i),
                                  at(profiler->_lstTarget1FrameRate, level),
                                  at(profiler->_lstTarget2FrameRate, level)});
        }
        tables.push_back(std::move(table));
        out << "wrote " << csv.string() << " and " << svg.string() << "\n";
    }
    // Profilers were found but none ran, which would otherwise look like a success with no files.
    if (profiled == 0) {
        err << "profile: every profiler in \"" << options.scene << "\" is skipped\n";
        return exit_failed;
    }

    // A table per profile, its columns named as the plot's legend.
    for (const Table& t : tables) {
        const std::string fps1 = "fps " + t.label1;
        const std::string fps2 = "fps " + t.label2;
        // A column is at least 12 wide and grows with its heading: "fps Cow" is padded to 12,
        // while "fps Big Tractor" takes 15. The width is cast to int because the * in a printf
        // format reads an int.
        const int w1 = static_cast<int>(std::max<std::size_t>(12, fps1.size()));
        const int w2 = static_cast<int>(std::max<std::size_t>(12, fps2.size()));
        char line[256];
        out << "\n" << t.title << "\n";
        std::snprintf(line, sizeof line, "%6s %8s %*s %*s\n", "level", "copies", w1, fps1.c_str(),
                      w2, fps2.c_str());
        out << line;
        for (const Row& r : t.rows) {
            std::snprintf(line, sizeof line, "%6d %8d %*.1f %*.1f\n", r.level, r.copies, w1,
                          static_cast<double>(r.fps1), w2, static_cast<double>(r.fps2));
            out << line;
        }
    }
    return failures == 0 ? exit_ok : exit_failed;
}

// The clock, the scene folder and the time limit keep the defaults of ProfileCommandOptions.
int run_profile_command(const std::string& scene, const std::filesystem::path& out_dir) {
    ProfileCommandOptions options;
    options.scene = scene;
    options.out_dir = out_dir;
    return run_profile_command(options, std::cout, std::cerr);
}

} // namespace furrow
