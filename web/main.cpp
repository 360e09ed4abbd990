// The game in a web page. The page's address holds the command line (index.html turns
// `?level=story,1&autoplay` into `--level story 1 --autoplay`); the saved progress lives in
// IndexedDB, loaded before the first scene; the browser calls one frame per animation frame.
#include "app/autopilot.h"
#include "app/runner.h"
#include "app/window/window_frontend.h"
#include "platform/core/engine.h"
#include "platform/core/shared_state.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/services/ad_face.h"
#include "platform/services/remote_config.h"
#include "platform/store/store.h"
#include "platform/ui/layout.h"
#include "platform/web/persist.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

namespace furrow {
namespace {

// Lives for the page: the browser's loop keeps nothing on main's stack.
struct Page {
    RunnerOptions options;
    std::unique_ptr<WindowFrontend> window;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<PlayLoop> play;
    std::unique_ptr<AutoplayFrames> autoplay;
    int balance_before = 0;
    double autoplay_start = 0;
    bool started = false;
    bool over = false;
};

Page* page = nullptr;

void end_page(int code) {
    page->over = true;
    emscripten_cancel_main_loop();
    // The page shows that the game is over (and the tests read the outcome from it).
    EM_ASM(
        {
            Module.furrowExit = $0;
            if (Module.furrowEnded) Module.furrowEnded($0);
        },
        code);
    std::cout << "furrow: the run ended with code " << code << std::endl;
}

// Sets the run up once the saved progress is in; false when it cannot start.
bool start() {
    RunnerOptions& options = page->options;
    reset_shared_state();
    EngineOptions engine_options;
    engine_options.frame_time = 1.0 / options.fps;
    engine_options.real_clock = on_real_clock(options);
    page->engine = std::make_unique<Engine>(engine_options);
    Engine& engine = *page->engine;
    Device::of(engine).set_launch_urls(opens_links(options));
    page->window = make_window_frontend();
    if (auto code = page->window->open(engine, options, std::cerr)) {
        end_page(*code);
        return false;
    }
    try {
        engine.set_store(
            std::make_unique<Store>(options.store ? *options.store : Store::default_path()));
    } catch (const StoreError& e) {
        std::cerr << "furrow: " << e.what() << '\n';
        end_page(exit_usage);
        return false;
    }
    RemoteConfigClient::set_default_url(options.remote_config_url);
    AdFace::of(engine);
    if (!options.autoplay.empty()) {
        const auto mode = autoplay_mode(options.autoplay[0]);
        // The number counts from 1, as the level buttons show it; the store keeps it from 0.
        const int level =
            options.autoplay.size() > 1 ? std::atoi(options.autoplay[1].c_str()) - 1 : -1;
        if (!mode || level < 0) {
            std::cerr << "furrow: in the page --autoplay takes MODE LEVEL\n";
            end_page(exit_usage);
            return false;
        }
        choose_level(engine, *mode, level);
        if (!engine.load_scene_now(mode_scene(*mode))) {
            std::cerr << "furrow: the level scene did not load: " << engine.last_load_error()
                      << '\n';
            end_page(exit_failed);
            return false;
        }
        page->balance_before = engine.store().get("totalBalance");
        page->autoplay_start = engine.time().time_precise();
        page->autoplay = std::make_unique<AutoplayFrames>(engine);
        return true;
    }
    page->play = std::make_unique<PlayLoop>(engine, options, std::cerr);
    if (auto code = page->play->start()) {
        end_page(*code);
        return false;
    }
    return true;
}

void frame() {
    if (page->over) return;
    if (!page->started) {
        if (!web::persistent_loaded()) return;
        page->started = true;
        if (!start()) return;
    }
    if (page->autoplay) {
        if (page->autoplay->step()) return;
        Engine& engine = *page->engine;
        const bool completed = page->autoplay->completed();
        std::cout << page->options.autoplay[0] << ' ' << page->options.autoplay[1] << ": "
                  << (completed ? "completed" : "failed") << " after "
                  << engine.time().time_precise() - page->autoplay_start << " s, "
                  << engine.store().get("totalBalance") - page->balance_before << " coins"
                  << std::endl;
        end_page(completed ? exit_ok : exit_failed);
        return;
    }
    if (!page->play->frame()) end_page(exit_ok);
}

} // namespace
} // namespace furrow

// For the page's tests: a value of the saved progress, and the writes that reached IndexedDB.
extern "C" EMSCRIPTEN_KEEPALIVE int furrow_store_get(const char* key) {
    using furrow::page;
    if (!page || !page->engine) return 0;
    return page->engine->store().get(key);
}

extern "C" EMSCRIPTEN_KEEPALIVE int furrow_store_saves() {
    return furrow::web::persisted_count();
}

namespace {
std::string answer; // what the last call below returned, kept until the next
} // namespace

// The active scene's name, "" before the first.
extern "C" EMSCRIPTEN_KEEPALIVE const char* furrow_scene() {
    using furrow::page;
    answer = page && page->engine ? page->engine->active_scene().name() : "";
    return answer.c_str();
}

// An object by its path: "" when there is none, else "active x y width height" or
// "inactive", the rectangle in the canvas's pixels when it is on a live canvas.
extern "C" EMSCRIPTEN_KEEPALIVE const char* furrow_object(const char* path) {
    using namespace furrow;
    answer.clear();
    if (!page || !page->engine) return answer.c_str();
    GameObject* object = page->engine->find(path);
    if (!object) return answer.c_str();
    if (!object->active_in_hierarchy()) {
        answer = "inactive";
        return answer.c_str();
    }
    answer = "active";
    if (const auto rect = UiSystem::of(*page->engine).screen_rect(*object))
        for (float v : {rect->x, rect->y, rect->width, rect->height})
            answer += ' ' + std::to_string(v);
    return answer.c_str();
}

// The game's input this frame: an axis's value, whether a key is held.
extern "C" EMSCRIPTEN_KEEPALIVE double furrow_axis(const char* name) {
    using namespace furrow;
    return page && page->engine ? Input::of(*page->engine).axis(name) : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE int furrow_key(const char* name) {
    using namespace furrow;
    return page && page->engine && Input::of(*page->engine).key(name) ? 1 : 0;
}

// A remote setting as the game reads it: "remote TEXT", "default TEXT" or "static TEXT".
extern "C" EMSCRIPTEN_KEEPALIVE const char* furrow_setting(const char* key) {
    using namespace furrow;
    answer.clear();
    if (!page || !page->engine) return answer.c_str();
    const ConfigValue value = RemoteConfigClient::of(*page->engine).get_value(key);
    answer = value.source() == ConfigValue::Source::Remote    ? "remote "
             : value.source() == ConfigValue::Source::Default ? "default "
                                                              : "static ";
    answer += value.as_string();
    return answer.c_str();
}

int main(int argc, char** argv) {
    using namespace furrow;
    page = new Page;
    if (auto code = parse_command_line(argc, argv, page->options, std::cout, std::cerr))
        return *code;
    // An autoplayed level repeats exactly: one fixed step an animation frame.
    if (!page->options.autoplay.empty()) page->options.fps_given = true;
    // The saved progress is Store::default_path() under this folder.
    setenv("XDG_DATA_HOME", "/data", 1);
    web::mount_persistent("/data");
    emscripten_set_main_loop(frame, 0, 0);
    return exit_ok;
}
