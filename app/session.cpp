#include "app/session.h"

#include "app/autopilot.h"
#include "level/story_level_manager.h"
#include "menu/level_selection.h"
#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/services/ad_network.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace furrow {
namespace {

// Where the player's taps land. The first-run screen and the menu are fixed
// screens; level buttons and the complete panel's buttons are found by what
// they are bound to.
constexpr std::string_view first_run_scene = "ClaimReward";
constexpr std::string_view menu_scene = "MySelection";
constexpr std::string_view policy_panel = "/Canvas/Policy";
constexpr std::string_view accept_button = "/Canvas/Policy/Accept";
constexpr std::string_view play_button = "/Canvas/Panels/Home/Play";
constexpr std::string_view story_mode_button = "/Canvas/Panels/Modes/StoryMode";
constexpr std::string_view story_mode_lock = "/Canvas/Panels/Modes/StoryMode/Lock";
constexpr std::size_t complete_panel = 2;
constexpr const char* balance_key = "totalBalance";
constexpr const char* played_key = "LevelPlayed";

// The session could not go on; the text says what it waited for.
struct Stuck : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string seconds_text(double seconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f s", seconds);
    return buffer;
}

bool is_active(const GameObject* object) {
    return object && object->active_in_hierarchy();
}

Button* pressable(GameObject* object) {
    Button* button = object ? object->get_component<Button>() : nullptr;
    return button && button->is_active_and_enabled() && button->interactable ? button : nullptr;
}

// The first binding of `button` that calls `operation` of `component`.
const ButtonBinding* binding_to(const Button& button, std::string_view component,
                                std::string_view operation) {
    for (const ButtonBinding& b : button.on_click.bindings)
        if (b.component == component && b.operation == operation) return &b;
    return nullptr;
}

// The first button in `root`'s subtree (active or not) bound to that operation.
GameObject* bound_button(GameObject& root, std::string_view component, std::string_view operation) {
    if (Button* b = root.get_component<Button>(); b && binding_to(*b, component, operation))
        return &root;
    for (std::size_t i = 0; i < root.child_count(); ++i)
        if (GameObject* found = bound_button(*root.child(i), component, operation)) return found;
    return nullptr;
}

struct PlayedLevel {
    int number = 0; // from 1, as the level buttons show it
    double game_seconds = 0;
    int coins = 0;
};

// The failed fetch of a start with no remote configuration service: the game goes on with
// its built-in values, as it does on a phone with no network.
bool expected_offline(const LogLine& line) {
    return line.level == LogLevel::error &&
           line.message.starts_with("FetchComplete was unsuccessful");
}
constexpr const char* offline_note =
    "expected: with no --remote-config-url the fetch fails and the game starts on its built-in "
    "values, as a start with no network does";

// Counts the game's log lines for the summary and echoes them when asked to.
class SessionLog {
public:
    SessionLog(std::ostream& out, const SessionOutput& output)
        : out_(out), output_(output),
          id_(game_log().add_sink([this](const LogLine& line) { seen(line); })) {}
    ~SessionLog() { game_log().remove_sink(id_); }
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // Where the log is kept and how many lines it has; which errors were expected.
    std::vector<std::string> summary() const {
        std::vector<std::string> out;
        out.push_back("log: " + std::to_string(lines_) + " lines" +
                      (output_.log_file.empty() ? " (not kept; --log FILE keeps them)"
                                                : " in " + output_.log_file.string()));
        if (expected_ > 0)
            out.push_back("  " + std::to_string(expected_) +
                          " error line \"FetchComplete was unsuccessful...\", " + offline_note);
        if (!unexpected_.empty())
            out.push_back("  " + std::to_string(unexpected_.size()) + " other error line" +
                          (unexpected_.size() > 1 ? "s" : "") +
                          ", the first: " + unexpected_.front());
        return out;
    }

private:
    void seen(const LogLine& line) {
        ++lines_;
        const bool expected = !output_.remote_config_given && expected_offline(line);
        if (expected)
            ++expected_;
        else if (line.level == LogLevel::error)
            unexpected_.push_back(line.message);
        if (!output_.verbose) return;
        out_ << format_log_line(line) << '\n';
        if (expected) out_ << "session: (" << offline_note << ")\n";
        out_.flush();
    }

    std::ostream& out_;
    SessionOutput output_;
    int id_;
    int lines_ = 0;
    int expected_ = 0;
    std::vector<std::string> unexpected_;
};

class Session {
public:
    Session(Engine& engine, const SessionTimings& timings, std::ostream& out)
        : engine_(engine), timings_(timings), out_(out),
          start_balance_(engine.store().get(balance_key)) {}

    void play() {
        boot();
        first_run_screen();
        choose_story_level();
        play_level();
        if (!next_level()) return;
        play_level();
        back_to_menu();
    }

    void summary(const SessionLog& log) const {
        out_ << "session summary\n";
        const int balance = engine_.store().get(balance_key);
        int from_levels = 0;
        std::string levels;
        if (first_run_reward_)
            item("first-run reward: " + std::to_string(*first_run_reward_) + " coins" +
                 (*first_run_reward_ == 0 ? " (not the first run: the policy was accepted before)"
                                          : ""));
        for (const PlayedLevel& level : levels_) {
            item("story level " + std::to_string(level.number) + ": " +
                 std::to_string(level.coins) + " coins, completed in " +
                 seconds_text(level.game_seconds) + " of game time");
            levels +=
                (levels.empty() ? "" : ", ") + std::string("story ") + std::to_string(level.number);
            from_levels += level.coins;
        }
        item("levels completed: " + std::to_string(levels_.size()) +
             (levels.empty() ? "" : " (" + levels + ")"));
        const int earned = balance - start_balance_;
        const int reward = first_run_reward_.value_or(0);
        std::string parts = std::to_string(reward) + " first-run reward + " +
                            std::to_string(from_levels) + " from levels";
        if (const int other = earned - reward - from_levels; other != 0)
            parts += " + " + std::to_string(other) + " elsewhere";
        item("coins: totalBalance " + std::to_string(balance) + "; earned this session " +
             std::to_string(earned) + " = " + parts);
        std::string scenes;
        for (const std::string& scene : scenes_)
            scenes += (scenes.empty() ? "" : " > ") + scene;
        item("scenes: " + scenes);
        for (const std::string& line : log.summary())
            item(line);
    }

private:
    void say(const std::string& line) const { out_ << "session: " << line << '\n' << std::flush; }
    void item(const std::string& line) const { out_ << "  " << line << '\n' << std::flush; }
    double now() const { return engine_.time().real_time_precise(); }
    std::string scene_name() const { return engine_.active_scene().name(); }

    // ------------------------------------------------------------ the frame loop

    void frame() {
        engine_.step();
        check_store();
        note_scene();
        close_ads();
    }

    // Progress that cannot be saved ends the session at once: nothing it waits for would come.
    void check_store() const {
        if (const std::string& failure = engine_.store().write_failure(); !failure.empty())
            throw Stuck("the game could not save its progress: " + failure);
    }

    // Runs frames until `done` holds; a limit that passes first ends the session.
    void until(const std::function<bool()>& done, const std::string& what, double limit) {
        const double end = now() + limit - 1e-6;
        while (!done()) {
            if (Device::of(engine_).quit_requested())
                throw Stuck("the game quit while the session waited for " + what);
            if (now() >= end)
                throw Stuck("waited " + seconds_text(limit) + " for " + what + " (in scene " +
                            scene_name() + ")");
            frame();
        }
    }
    void until(const std::function<bool()>& done, const std::string& what) {
        until(done, what, timings_.step_limit);
    }

    // A player looks at the screen for a moment before tapping.
    void glance(double seconds) {
        const double end = now() + seconds - 1e-6;
        while (now() < end)
            frame();
    }

    // A scene reloaded by its build index keeps its name, so a visit is also
    // told by the old scene's objects being gone.
    void note_scene() {
        const Scene& scene = engine_.active_scene();
        if (!scenes_.empty() && scene.name() == scenes_.back() &&
            (scene.roots().empty() || marker_))
            return;
        scenes_.push_back(scene.name());
        marker_.reset(scene.roots().empty() ? nullptr : scene.roots().front().get());
    }

    void until_scene(std::string_view name) {
        const std::size_t before = scenes_.size();
        until([&] { return scenes_.size() > before && scene_name() == name; },
              "scene " + std::string(name));
    }

    // The player closes a full-screen ad a moment after it opens.
    void close_ads() {
        AdNetwork& ads = AdNetwork::of(engine_);
        const FullScreenAd* top = nullptr;
        for (AdKind kind : {AdKind::interstitial, AdKind::app_open, AdKind::rewarded,
                            AdKind::rewarded_interstitial})
            if (const FullScreenAd* ad = ads.showing(kind)) top = ad;
        if (!top) {
            ad_since_ = -1;
            return;
        }
        if (ad_since_ < 0) ad_since_ = now();
        if (now() - ad_since_ < timings_.ad_glance - 1e-6) return;
        const std::string kind(kind_name(top->kind()));
        if (ads.close_showing()) say("closed the " + kind + " ad");
        ad_since_ = -1;
    }

    // Waits for the button to be on screen and pressable, then presses it.
    void press(const std::function<GameObject*()>& find, const std::string& what) {
        GameObject* object = nullptr;
        until([&] { return pressable(object = find()) != nullptr; }, what + " to be pressable");
        const std::string path = object->path();
        if (!pressable(object)->press()) throw Stuck("the " + what + " did not respond");
        say("pressed " + path);
    }
    void press(std::string_view path, const std::string& what) {
        press([&] { return engine_.find(path); }, what);
    }

    // ------------------------------------------------------------ the screens

    void boot() {
        const auto& scenes = engine_.build_list();
        if (scenes.empty()) throw Stuck("the build list names no start-up scene");
        if (!engine_.load_scene_now(scenes.front()))
            throw Stuck("the start-up scene did not load: " + engine_.last_load_error());
        note_scene();
    }

    // The policy waits for the player on the first run; later runs move on by themselves.
    void first_run_screen() {
        const int balance = engine_.store().get(balance_key);
        until_scene(first_run_scene);
        glance(timings_.glance);
        if (scene_name() == first_run_scene && is_active(engine_.find(policy_panel))) {
            press(accept_button, "accept button of the policy");
            say("accepted the policy");
        }
        until_scene(menu_scene);
        first_run_reward_ = engine_.store().get(balance_key) - balance;
    }

    levelSelection* story_level_list() const {
        for (levelSelection* list : engine_.find_components<levelSelection>())
            if (list->levelsPref == mode_level_key(AutoplayMode::story)) return list;
        return nullptr;
    }

    // The level a player taps: the one the list marks as current. When every
    // level has been played none is marked, and the first open one not yet
    // played (else the last open one) is taken.
    GameObject* current_level_button(const levelSelection& list, int& level) const {
        GameObject* content = list.levelsContent.get();
        if (!content) return nullptr;
        GameObject* unplayed = nullptr;
        GameObject* last = nullptr;
        int unplayed_level = -1;
        int last_level = -1;
        for (std::size_t i = 0; i < content->child_count(); ++i) {
            GameObject* button = content->child(i);
            Button* b = pressable(button);
            const ButtonBinding* binding = b ? binding_to(*b, "MySelection", "Levels") : nullptr;
            const double* number = binding ? binding->argument.as<double>() : nullptr;
            if (!number) continue;
            const int n = static_cast<int>(*number);
            const Image* image = button->get_component<Image>();
            if (image && list.activeImg && image->sprite == list.activeImg.get()) {
                level = n;
                return button;
            }
            if (!unplayed && engine_.store().get(played_key + std::to_string(n)) == 0)
                unplayed = button, unplayed_level = n;
            last = button, last_level = n;
        }
        level = unplayed ? unplayed_level : last_level;
        return unplayed ? unplayed : last;
    }

    void choose_story_level() {
        glance(timings_.glance);
        press(play_button, "Play button of the main menu");
        press(
            [&]() -> GameObject* {
                return is_active(engine_.find(story_mode_lock)) ? nullptr
                                                                : engine_.find(story_mode_button);
            },
            "story mode button, unlocked,");
        int level = -1;
        press(
            [&]() -> GameObject* {
                const levelSelection* list = story_level_list();
                return list ? current_level_button(*list, level) : nullptr;
            },
            "current level button of the story level list");
        say("chose story level " + std::to_string(level + 1));
        until_scene(mode_scene(AutoplayMode::story));
    }

    // Found afresh each time: a scene change takes the manager with it.
    GameManagertracOld& level_manager() {
        GameManagertracOld* manager = nullptr;
        until([&] { return (manager = engine_.find_component<GameManagertracOld>()) != nullptr; },
              "the story level manager");
        return *manager;
    }

    GameObject* complete_panel_of(const GameManagertracOld* manager) const {
        return manager && complete_panel < manager->core.Panel.size()
                   ? manager->core.Panel[complete_panel].get()
                   : nullptr;
    }

    void play_level() {
        // The manager starts the level in the first frame of its scene.
        frame();
        frame();
        level_manager();
        // Said as the level buttons show it; the store counts from 0.
        const int level = engine_.store().get(mode_level_key(AutoplayMode::story)) + 1;
        const int balance = engine_.store().get(balance_key);
        say("the autopilot plays story level " + std::to_string(level));
        const AutoplayResult result =
            autoplay_level(engine_, AutoplayGoal::complete, timings_.level_limit);
        check_store();
        note_scene();
        if (result.outcome != AutoplayResult::Outcome::completed)
            throw Stuck("waited for story level " + std::to_string(level) +
                        " to be completed: the autopilot " +
                        std::string(outcome_word(result.outcome)) +
                        (result.detail.empty() ? "" : " (" + result.detail + ")"));
        until(
            [&] {
                return is_active(complete_panel_of(engine_.find_component<GameManagertracOld>()));
            },
            "the complete panel of story level " + std::to_string(level));
        PlayedLevel played;
        played.number = level;
        played.game_seconds = result.game_seconds;
        played.coins = engine_.store().get(balance_key) - balance;
        levels_.push_back(played);
        say("story level " + std::to_string(level) + " completed in " +
            seconds_text(result.game_seconds) + " of game time, " + std::to_string(played.coins) +
            " coins paid");
    }

    // Presses the complete panel's button for the first of `operations` that
    // has one; a panel without any is as far as a player gets.
    void press_complete_panel(std::initializer_list<std::string_view> operations,
                              const std::string& what) {
        glance(timings_.glance);
        GameObject* root = complete_panel_of(&level_manager());
        if (!root) throw Stuck("the story level manager has no complete panel");
        for (std::string_view operation : operations)
            if (GameObject* button = bound_button(*root, "GameManagertracOld", operation)) {
                Ref<GameObject> target(button);
                press([&] { return target.get(); }, what + " (" + button->path() + ")");
                return;
            }
        throw Stuck("found no " + what + " on the complete panel " + root->path());
    }

    // False when the level was the last one and the game went to the level list instead.
    bool next_level() {
        const std::size_t before = scenes_.size();
        press_complete_panel({"Next"}, "Next button");
        const std::string story(mode_scene(AutoplayMode::story));
        until(
            [&] {
                return scenes_.size() > before &&
                       (scene_name() == story || scene_name() == menu_scene);
            },
            "the next story level");
        if (scene_name() == story) return true;
        say("that was the last story level; the game opened the level list");
        return false;
    }

    void back_to_menu() {
        press_complete_panel({"GoToLevels", "Home"}, "level list button");
        until_scene(menu_scene);
        glance(timings_.glance);
        say("back in the main menu");
    }

    Engine& engine_;
    SessionTimings timings_;
    std::ostream& out_;
    const int start_balance_;
    std::vector<std::string> scenes_;
    Ref<GameObject> marker_; // a root object of the scene last noted
    double ad_since_ = -1;
    std::vector<PlayedLevel> levels_;
    std::optional<int> first_run_reward_; // once the first-run screen is passed
};

} // namespace

int run_session(Engine& engine, const RunnerOptions& options, std::ostream& out,
                std::ostream& err) {
    SessionOutput output;
    output.verbose = options.verbose;
    output.log_file = options.log_file;
    output.remote_config_given = !options.remote_config_url.empty();
    return run_session(engine, SessionTimings{}, out, err, output);
}

int run_session(Engine& engine, const SessionTimings& timings, std::ostream& out, std::ostream& err,
                const SessionOutput& output) {
    SessionLog log(out, output);
    int code = exit_ok;
    try {
        Session session(engine, timings, out);
        try {
            session.play();
        } catch (const Stuck& stuck) {
            session.summary(log);
            out.flush();
            err << "furrow: session: " << stuck.what() << '\n';
            return exit_failed;
        }
        session.summary(log);
    } catch (const std::exception& e) {
        // Not the session's doing (a store that cannot be written).
        out.flush();
        err << "furrow: session failed: " << e.what() << '\n';
        code = exit_failed;
    }
    return code;
}

} // namespace furrow
