#include "app/screenshots_command.h"

#include "app/autopilot.h"
#include "app/script_runner.h"
#include "environment/sky_controller.h"
#include "platform/render/draw_list.h"
#include "platform/render/image.h"
#include "platform/store/store.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>

namespace furrow {
namespace {

// Frames a scene runs before its picture: its start-up has placed everything.
constexpr int settle_frames = 20;
// How long the start-up scene may take to hand over by itself (its ads first).
constexpr int handover_frames = 1200;

bool shoot(Engine& engine, const std::filesystem::path& file, std::ostream& out,
           std::ostream& err) {
    engine.run_frames(settle_frames);
    PixelImage image;
    std::string error;
    RenderBackend* backend = engine.render_backend();
    if (!backend || !backend->capture(image)) {
        err << "furrow: --screenshots needs a window run\n";
        return false;
    }
    if (!write_png(file, image, error)) {
        err << "furrow: " << error << '\n';
        return false;
    }
    out << file.string() << '\n';
    return true;
}

// The level's sky at the darkest moment of its night: the bottom of the darkening, the
// sun's colour run down to black.
void make_night(Engine& engine) {
    SkyController* sky = engine.find_component<SkyController>();
    if (!sky) return;
    sky->changeskyexp = 0.352f;
    sky->r = sky->g = sky->b = 0;
    engine.run_frames(3);
}

// The panels a player meets, each reached the way a player reaches it (with no ads in the
// way but the last); `DIR` stands for the
// screenshot directory. A script, so each step is checked as it goes.
constexpr std::string_view panel_script = R"(ads fill off
store set LevelNo 0
load StoryMode
frames 20
ads failshow interstitial
tap /Canvas/Ui/Pause
frames 120
screenshot "DIR/pause.png"
tap /Canvas/Panel1/Settings
frames 5
screenshot "DIR/settings.png"
load StoryMode
frames 20
ads failshow interstitial
enter PlayerController #Checkpoint
enter PlayerController #Finish
wait 6
frames 120
screenshot "DIR/complete.png"
store set LevelNo 4
load StoryMode
frames 20
ads failshow interstitial
enter PlayerController #Fail
frames 5
screenshot "DIR/failed.png"
load MySelection
frames 20
tap /Canvas/Panels/Home/RateUs
frames 5
screenshot "DIR/rate-us.png"
tap /Canvas/RatePanel/Stars/Star5
frames 5
screenshot "DIR/rate-us-thanks.png"
wait 3.5
tap /Canvas/Panels/Home/Quit
frames 5
screenshot "DIR/quit.png"
tap /Canvas/QuitPanel/Box/No
tap /Canvas/Panels/Home/Settings
frames 5
screenshot "DIR/menu-settings.png"
tap /Canvas/Panels/Settings/KeysOpen
frames 5
screenshot "DIR/keys.png"
tap /Canvas/Panels/Settings/Keys/Back
tap /Canvas/Panels/Settings/Back
ads fill on
ads latency 3
call MySelection.Levels 0
frames 40
screenshot "DIR/loading-ad.png"
)";

bool shoot_panels(Engine& engine, const std::filesystem::path& dir, std::ostream& out,
                  std::ostream& err) {
    std::string script(panel_script);
    for (std::size_t at = script.find("DIR"); at != std::string::npos; at = script.find("DIR", at))
        script.replace(at, 3, dir.string());
    std::ostringstream log;
    ScriptRun run(engine, log, err);
    if (run.run(script) != 0) {
        err << log.str();
        return false;
    }
    for (const char* name : {"pause", "settings", "complete", "failed", "rate-us", "rate-us-thanks",
                             "quit", "menu-settings", "keys", "loading-ad"})
        out << (dir / (std::string(name) + ".png")).string() << '\n';
    return true;
}

} // namespace

int run_screenshots(Engine& engine, const RunnerOptions& options, std::ostream& out,
                    std::ostream& err) {
    const std::filesystem::path dir = options.screenshots_dir;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        err << "furrow: cannot make " << dir.string() << ": " << ec.message() << '\n';
        return exit_usage;
    }
    bool all = true;
    for (const std::string& scene : engine.build_list()) {
        if (!engine.load_scene_now(scene)) {
            err << "furrow: " << scene << " did not load: " << engine.last_load_error() << '\n';
            all = false;
            continue;
        }
        if (!shoot(engine, dir / (scene + ".png"), out, err)) return exit_failed;
        // The start-up's ad manager outlives its scene and opens the next one on
        // a timer: let that happen now, or it lands on a later scene's picture.
        if (scene == engine.build_list().front())
            for (int i = 0; i < handover_frames && engine.active_scene().name() == scene; ++i)
                engine.run_frames(1);
    }
    // Each level as its level button starts it: the number under the mode's
    // key, then the mode's scene; files count levels from 1 as the buttons do.
    for (AutoplayMode mode : {AutoplayMode::story, AutoplayMode::tractor, AutoplayMode::cargo}) {
        choose_level(engine, mode, 0);
        if (!engine.load_scene_now(mode_scene(mode))) {
            err << "furrow: the " << mode_word(mode)
                << " level scene did not load: " << engine.last_load_error() << '\n';
            all = false;
            continue;
        }
        const int count = level_count(engine, mode);
        for (int level = 0; level < count; ++level) {
            choose_level(engine, mode, level);
            if (level > 0 && !engine.load_scene_now(mode_scene(mode))) {
                all = false;
                continue;
            }
            const std::string name =
                std::string(mode_word(mode)) + "-level-" + std::to_string(level + 1) + ".png";
            if (!shoot(engine, dir / name, out, err)) return exit_failed;
            // One night of each mode, on its second level (the first story level starts with
            // the tractor out of sight).
            if (level == std::min(1, count - 1)) {
                make_night(engine);
                const std::string night = std::string(mode_word(mode)) + "-level-" +
                                          std::to_string(level + 1) + "-night.png";
                if (!shoot(engine, dir / night, out, err)) return exit_failed;
            }
        }
    }
    if (!shoot_panels(engine, dir, out, err)) all = false;
    return all ? exit_ok : exit_failed;
}

} // namespace furrow
