#include "app/profile_command.h"

#include "app/runner.h"
#include "devtools/performance_profiler.h"
#include "devtools/test_run_core.h"
#include "platform/core/engine.h"
#include "platform/graph/graph.h"

#include <chrono>
#include <cstdio>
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

std::string fixed(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

float at(const std::vector<float>& list, std::size_t i) {
    return i < list.size() ? list[i] : 0;
}

bool write_csv(const std::filesystem::path& file, const PerformanceProfiler& p) {
    std::ofstream csv(file, std::ios::binary | std::ios::trunc);
    csv << "level,copies,fps_1,fps_2\n";
    for (int i = 0; i < p._iNumberOfLevels; ++i) {
        const auto level = static_cast<std::size_t>(i);
        csv << i + 1 << "," << p.spawn_count(i) << "," << fixed(at(p._lstTarget1FrameRate, level))
            << "," << fixed(at(p._lstTarget2FrameRate, level)) << "\n";
    }
    return static_cast<bool>(csv);
}

std::string target_name(const Ref<GameObject>& target, const char* fallback) {
    return target ? target->name() : fallback;
}

} // namespace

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
    for (const TestRunCore* core : engine.find_components<TestRunCore>())
        for (std::size_t i = 0; i < core->_prpProfilierTarget.size(); ++i)
            if (const PerformanceProfiler* p = core->_prpProfilierTarget[i].get();
                p && i < core->_strProfileDescription.size())
                descriptions.emplace(p, core->_strProfileDescription[i]);

    std::error_code ec;
    std::filesystem::create_directories(options.out_dir, ec);
    if (ec) {
        err << "profile: cannot create " << options.out_dir.string() << ": " << ec.message()
            << "\n";
        return exit_failed;
    }

    // Both series on one picture, on one range so their heights compare.
    GameObject* plot = engine.create_object("ProfilePlot");
    auto* graph1 = plot->add_component<LineGraph>();
    auto* graph2 = plot->add_component<LineGraph>();
    graph1->color = {0.15f, 0.4f, 0.8f, 1};
    graph2->color = {0.88f, 0.44f, 0.13f, 1};
    for (LineGraph* g : {graph1, graph2})
        g->include_zero = true;

    struct Row {
        std::string profile;
        int level, copies;
        float fps1, fps2;
    };
    std::vector<Row> rows;
    std::set<std::string> taken;
    int failures = 0;
    int profiled = 0;
    for (PerformanceProfiler* profiler : profilers) {
        const std::string name = profiler->game_object().name();
        if (profiler->_bSkip) {
            out << "skipped " << name << "\n";
            continue;
        }
        const auto started = std::chrono::steady_clock::now();
        profiler->StartProfiling();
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
        if (!write_csv(csv, *profiler)) {
            err << "profile: cannot write " << csv.string() << "\n";
            ++failures;
        }
        graph1->label = target_name(profiler->_trnProfileTarget1, "target 1");
        graph2->label = target_name(profiler->_trnProfileTarget2, "target 2");
        plot_series(graph1, profiler->_lstTarget1FrameRate, graph2, profiler->_lstTarget2FrameRate,
                    true);
        std::string title = name;
        if (auto d = descriptions.find(profiler); d != descriptions.end() && !d->second.empty())
            title += ": " + d->second;
        if (!graph1->write_svg(svg, graph2, title)) {
            err << "profile: cannot write " << svg.string() << "\n";
            ++failures;
        }
        for (int i = 0; i < profiler->_iNumberOfLevels; ++i) {
            const auto level = static_cast<std::size_t>(i);
            rows.push_back({name, i + 1, profiler->spawn_count(i),
                            at(profiler->_lstTarget1FrameRate, level),
                            at(profiler->_lstTarget2FrameRate, level)});
        }
        out << "wrote " << csv.string() << " and " << svg.string() << "\n";
    }
    if (profiled == 0) {
        err << "profile: every profiler in \"" << options.scene << "\" is skipped\n";
        return exit_failed;
    }

    char line[160];
    std::snprintf(line, sizeof line, "\n%-28s %6s %8s %14s %14s\n", "profile", "level", "copies",
                  "fps 1", "fps 2");
    out << line;
    for (const Row& r : rows) {
        std::snprintf(line, sizeof line, "%-28s %6d %8d %14.1f %14.1f\n", r.profile.c_str(),
                      r.level, r.copies, static_cast<double>(r.fps1), static_cast<double>(r.fps2));
        out << line;
    }
    return failures == 0 ? exit_ok : exit_failed;
}

int run_profile_command(const std::string& scene, const std::filesystem::path& out_dir) {
    ProfileCommandOptions options;
    options.scene = scene;
    options.out_dir = out_dir;
    return run_profile_command(options, std::cout, std::cerr);
}

} // namespace furrow
