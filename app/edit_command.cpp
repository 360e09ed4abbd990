// `furrow edit`: the level editor in the game's window.
#include "app/autopilot.h"
#include "app/edit_commands.h"
#include "app/editor_view.h"
#include "app/runner.h"
#include "platform/device/device.h"

#include <ostream>

namespace furrow {

int run_editor(Engine& engine, const RunnerOptions& options, std::ostream& err,
               const std::function<bool()>& stop) {
    std::string scene = options.edit_scene;
    if (!scene.empty() && !options.edit_level.empty()) {
        err << "furrow: edit takes a level (MODE N) or a scene (--scene NAME), not both\n";
        return exit_usage;
    }
    if (scene.empty()) {
        const std::vector<std::string> words = options.edit_level.empty()
                                                   ? std::vector<std::string>{"story", "1"}
                                                   : options.edit_level;
        const auto mode = autoplay_mode(words[0]);
        int n = 0;
        try {
            n = std::stoi(words[1]);
        } catch (const std::exception&) {
        }
        std::string error;
        const int count = mode ? level_count_in_scene(engine, *mode, error) : 0;
        if (!mode || n < 1 || n > count) {
            err << "furrow: edit takes MODE N: MODE story, tractor or cargo, N from 1"
                << (count > 0 ? " to " + std::to_string(count) : std::string()) << '\n';
            return exit_usage;
        }
        scene = mode_scene(*mode);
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
        err << "furrow: unsaved edits lost: " << e.what() << '\n';
    }
    engine.system<EditorView>().close();
    end_edit_session();
    return exit_ok;
}

} // namespace furrow
