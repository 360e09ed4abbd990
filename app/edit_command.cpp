// `furrow edit`: the level editor in the game's window.
#include "app/autopilot.h"
#include "app/edit_commands.h"
#include "app/editor_view.h"
#include "app/runner.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/device/device.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef FURROW_TOOLS_DIR
// A build that does not set the folder gets a relative path, which is looked up from the working
// directory.
#define FURROW_TOOLS_DIR "tools"
#endif

extern char** environ;

namespace furrow {

// Picks the scene, loads it, opens the editor view and steps the engine until the device asks to
// quit or stop returns true; an empty stop is allowed. Bad arguments return exit_usage, and a
// scene that cannot be loaded or opened returns exit_failed.
int run_editor(Engine& engine, const RunnerOptions& options, std::ostream& err,
               const std::function<bool()>& stop) {
    std::string scene = options.edit_scene;
    if (!scene.empty() && !options.edit_level.empty()) {
        err << "furrow: edit takes a level (MODE N) or a scene (--scene NAME), not both\n";
        return exit_usage;
    }
    if (scene.empty()) {
        // With no level named, story 1 is opened. A level that is given must have two words, as
        // both are indexed below.
        const std::vector<std::string> words = options.edit_level.empty()
                                                   ? std::vector<std::string>{"story", "1"}
                                                   : options.edit_level;
        const auto mode = autoplay_mode(words[0]);
        int n = 0;
        // A word that is no number, or one too large for an int, leaves n at 0, which the range
        // test below rejects.
        try {
            n = std::stoi(words[1]);
        } catch (const std::exception&) {
        }
        std::string error;
        // An unknown mode gives a count of 0 without being dereferenced, and the usage message
        // then leaves out the upper limit.
        const int count = mode ? level_count_in_scene(engine, *mode, error) : 0;
        if (!mode || n < 1 || n > count) {
            err << "furrow: edit takes MODE N: MODE story, tractor or cargo, N from 1"
                << (count > 0 ? " to " + std::to_string(count) : std::string()) << '\n';
            return exit_usage;
        }
        scene = mode_scene(*mode);
        // Levels count from 1 on the command line and from 0 here, so "story 3" chooses index 2.
        // The choice is made before the scene loads.
        choose_level(engine, *mode, n - 1);
    }
    if (!engine.load_scene_now(scene)) {
        err << "furrow: " << engine.last_load_error() << '\n';
        return exit_failed;
    }
    // The level's manager shows the chosen level on its first frames.
    engine.run_frames(2);
    try {
        engine.system<EditorView>().open(edit_session(engine));
    } catch (const EditError& e) {
        err << "furrow: " << e.what() << '\n';
        return exit_failed;
    }
    while (!Device::of(engine).quit_requested() && !(stop && stop()))
        engine.step();
    // Edits not saved when the window closed are kept beside the files, never written over them.
    try {
        if (EditSession* s = current_edit_session(engine))
            for (const auto& file : s->scene().save_recovery())
                err << "furrow: unsaved edits kept in " << file.string() << '\n';
    } catch (const EditError& e) {
        // A failed recovery is only reported: the view and session still close, and the result
        // stays exit_ok.
        err << "furrow: unsaved edits lost: " << e.what() << '\n';
    }
    // The view was opened on the session, so it is closed before the session ends.
    engine.system<EditorView>().close();
    end_edit_session();
    return exit_ok;
}

// Runs the scenery script on the folder and blocks until it finishes, returning normally only
// after exit status 0. The failures it detects are thrown as EditError, with a closing text that
// says the scene files are saved and gives the command to run by hand.
void dress_scene_folder(const std::filesystem::path& scene_dir) {
    const std::filesystem::path script =
        std::filesystem::path(FURROW_TOOLS_DIR) / "dress_levels.py";
    const std::string later = "; the scene files are saved: run python3 " + script.string() +
                              " --scenes " + scene_dir.string() + " before playing the level";
    if (!std::filesystem::exists(script))
        throw EditError("the levels' scenery was not made: no " + script.string() + later);
#ifdef __EMSCRIPTEN__
    // The page has no programs to start; its scene folder is a read-only copy anyway.
    throw EditError("the levels' scenery was not made: the browser build starts no programs" +
                    later);
#else
    const std::string folder = std::filesystem::absolute(scene_dir).string();
    const std::string python = "python3";
    const std::string script_text = script.string();
    const std::string flag = "--scenes";
    // The spawn call wants mutable pointers and a null at the end. They point into the named
    // strings above, which must outlive the call.
    char* argv[] = {const_cast<char*>(python.c_str()), const_cast<char*>(script_text.c_str()),
                    const_cast<char*>(flag.c_str()), const_cast<char*>(folder.c_str()), nullptr};
    // The script's output and errors come back through one pipe, shown as it printed them.
    // Close-on-exec, so no other program this one starts holds the pipe open; the copies
    // made for the script's output lose the flag.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw EditError(std::string("the levels' scenery was not made: ") + std::strerror(errno) +
                        later);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, python.c_str(), &actions, nullptr, argv, environ);
    // The parent's write end is closed next, on success and failure alike. If it stayed open, the
    // read loop below would never see the end of the pipe.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // posix_spawnp returns its error number instead of setting errno, so the message is built from
    // the result.
    if (spawned != 0) {
        ::close(fds[0]);
        throw EditError(std::string("the levels' scenery was not made: ") +
                        (spawned == ENOENT ? "python3 was not found"
                                           : "python3 could not be started (" +
                                                 std::string(std::strerror(spawned)) + ")") +
                        later);
    }
    std::string output;
    char buffer[4096];
    // The pipe is drained before waiting for the child, because a script that filled it would
    // block while this process waited for its exit. A read of 0 is the end; an interrupted read is
    // tried again, and another error keeps what has arrived so far.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::string last;
    // Logs each non-empty line and keeps the last for the error message. For "a\n\nb" the ends are
    // 1, 2 and 4: the empty middle line is skipped, and the missing final newline is covered by
    // the output's size.
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t end = std::min(output.find('\n', at), output.size());
        if (end > at) {
            last = output.substr(at, end - at);
            log_info("dress: " + last);
        }
        at = end + 1;
    }
    // The exit status means something only after a normal exit, so that is tested first; a script
    // killed by a signal counts as failed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const std::string why =
            "tools/dress_levels.py failed" + (last.empty() ? std::string() : ": " + last);
        throw EditError("the levels' scenery was not made: " + why + later);
    }
#endif
}

// Adds a level to the open mode scene and returns its index, counted from 0. The mode is found by
// comparing scene names, before anything is added, so a scene of another kind is refused
// unchanged.
int add_new_level(EditSession& session) {
    std::optional<AutoplayMode> mode;
    for (const AutoplayMode m : {AutoplayMode::story, AutoplayMode::tractor, AutoplayMode::cargo})
        if (mode_scene(m) == session.scene().scene_name()) mode = m;
    if (!mode)
        throw EditError(session.scene().scene_name() +
                        ": new levels are added to a mode's scene (StoryMode, TractorMode, "
                        "CargoMode)");
    const int row = session.new_level();
    // The new row is chosen before the rebuild, so the frames run afterwards show it and
    // find_level can pick it up.
    choose_level(session.engine(), *mode, row);
    session.rebuild();
    // The level's manager shows the chosen level on its first frames.
    session.engine().run_frames(2);
    session.find_level();
    // Confirms that the session now stands on the new row. The row has already been added when
    // this throws, and the message counts from 1: row 4 is reported as level 5.
    if (session.level_index() != row)
        throw EditError(session.scene().scene_name() + ": level " + std::to_string(row + 1) +
                        " was added but the scene shows " + session.level_path());
    return row;
}

} // namespace furrow
