// The editing session the `edit` play-script commands and the window's editor share: one per
// engine and scene, opened by the first edit on the scene that is active.
#pragma once

#include "editor/edit_session.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

namespace furrow {

class Engine;

// The session on the engine's active scene, opened when there is none or the script loaded
// another scene since. Throws EditError when the scene cannot be opened.
EditSession& edit_session(Engine& engine);
// The session, or null when none is open on the engine.
EditSession* current_edit_session(Engine& engine);
// Ends the session (the engine is going away).
void end_edit_session();

struct RunnerOptions;
// `furrow edit`: loads the level or scene, opens the editor's view in the window and runs
// frames until the window closes. Returns the exit code.
// `stop` ends the editing as closing the window does (Ctrl+C in the terminal).
int run_editor(Engine& engine, const RunnerOptions& options, std::ostream& err,
               const std::function<bool()>& stop = {});

// The dressing step a save runs (EditSession::set_dresser): `python3 tools/dress_levels.py
// --scenes DIR` from the source tree the game was built from, with its output logged line by
// line. A missing python3 or script, or a failed run, throws EditError saying so.
void dress_scene_folder(const std::filesystem::path& scene_dir);

// A new level in the session's mode: the table's last row copied, saved and dressed, then
// chosen and built, so the session edits it from then on. Returns its place (from 0).
int add_new_level(EditSession& session);

// What running the autopilot on the edited level found, in a process of its own.
struct EditAutoplayResult {
    bool completed = false;
    std::string summary; // "completed in 41.2 s", or the autopilot's words for where it stuck
};
// Runs `furrow --autoplay` on the session's working copy of the scene (its level).
EditAutoplayResult autoplay_edited_level(EditSession& session, double seconds);

} // namespace furrow
