// `furrow inspect [SCENE]`: what a play-script writer can name. Without a scene, the scenes
// (in build order, then the others); with one, each object's path and, for each of its
// components, the declared fields with their values and the operations, all read from the
// components' own declarations.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace furrow {

struct InspectOptions {
    std::string scene;               // empty: list the scenes
    std::filesystem::path scene_dir; // empty: the game's scenes
    std::string path_prefix;         // empty: every object; else that object and those under it
    std::string component;           // empty: every component; else only objects with this class
};

// Returns exit_ok, or exit_failed when the scene is unknown or does not load.
int run_inspect_command(const InspectOptions& options, std::ostream& out, std::ostream& err);

} // namespace furrow
