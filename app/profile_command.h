// `furrow profile`: runs the profilers of the profiling scene on the real clock
// and writes each profile's frame rates as CSV and as an SVG plot.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace furrow {

// Outside the source tree, so a profile leaves the checkout clean: TMPDIR/furrow-profile.
std::filesystem::path default_profile_out();

struct ProfileCommandOptions {
    std::string scene = "Profiling";
    std::filesystem::path out_dir = default_profile_out();
    std::filesystem::path scene_dir; // empty: the game's scenes
    // Frame rates mean something only on the wall clock; tests use the
    // virtual one so their figures repeat.
    bool real_clock = true;
    // A profile that has not finished after this many wall-clock seconds is
    // given up, so a bad scene cannot hang the command.
    double max_seconds_per_profile = 300;
};

// Runs every profiler of the scene that is not skipped, one after the other,
// writes OUT/NAME.csv (level, copies, then the frame rate of each target, named
// after it) and OUT/NAME.svg (one panel per target) for each, and prints a table
// per profile to `out`. Returns exit_ok, or exit_failed when the scene
// does not load, has nothing to profile, a profile overruns or a file cannot
// be written.
int run_profile_command(const ProfileCommandOptions& options, std::ostream& out, std::ostream& err);

// The same with the defaults, printing to the console.
int run_profile_command(const std::string& scene, const std::filesystem::path& out_dir);

} // namespace furrow
