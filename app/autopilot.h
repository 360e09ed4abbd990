// The autopilot: a playtest bot that plays the level of the active scene the
// way a player would, through the virtual axes and buttons only (the walker
// and the vehicle physics move everything; nothing is teleported).
#pragma once

#include "level/next_target.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace furrow {

enum class AutoplayMode { story, tractor, cargo };

// "story", "tractor", "cargo"; nothing for any other word.
std::optional<AutoplayMode> autoplay_mode(std::string_view word);
std::string_view mode_word(AutoplayMode mode);
// The mode's level scene ("StoryMode", ...) and the store key of its level
// number ("LevelNo", ...).
std::string_view mode_scene(AutoplayMode mode);
std::string_view mode_level_key(AutoplayMode mode);
// Chooses the level as its level button does: the number under the mode's key and, for a
// story level, the level list's number too (the story walker takes its route arrow by it).
void choose_level(Engine& engine, AutoplayMode mode, int level);

// What the autopilot aims for: the level's own task, or its "Fail" object.
enum class AutoplayGoal { complete, fail };

struct AutoplayResult {
    enum class Outcome { completed, failed, timed_out };
    Outcome outcome = Outcome::timed_out;
    // What it was trying to reach when the run ended ("checkpoint /Levels/Level0/Checkpoint").
    std::string detail;
    double game_seconds = 0; // scaled game time from the start of play to the end
    int coins_paid = 0;      // the rise of "totalBalance" during the level
};

// Whether the run ended as the goal wanted: completed, or failed for AutoplayGoal::fail.
bool reached(const AutoplayResult& result, AutoplayGoal goal);

// "completed", "failed", "timed out".
std::string_view outcome_word(AutoplayResult::Outcome outcome);

// Plays the level in the active scene (already loaded and started) until it
// completes (its complete panel is up), fails (its failed panel is up) or
// `time_limit` seconds of game time pass. Full-screen ads that open on the
// way are closed the way a player closes them.
AutoplayResult autoplay_level(Engine& engine, AutoplayGoal goal = AutoplayGoal::complete,
                              double time_limit = 600);

// The same play one frame at a time, for measuring a frame: each step sets the
// pilot's inputs and runs one engine frame, until the level completes or fails.
class AutoplayFrames {
public:
    explicit AutoplayFrames(Engine& engine, AutoplayGoal goal = AutoplayGoal::complete);
    ~AutoplayFrames();
    // One frame; false (and no frame) once the level has ended.
    bool step();
    // The pilot's half alone: sets this frame's inputs, or says the level has
    // ended; the caller then runs the frame.
    bool plan();
    // Whether the level's complete panel is up (its task done).
    bool completed() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Whether the active scene holds a level manager of any mode.
bool is_level_scene(Engine& engine);

// How many levels the mode's level manager in the active scene holds; 0 when
// the scene has none.
int level_count(Engine& engine, AutoplayMode mode);

// How many levels the mode's level scene holds, read from its data without making it the
// active scene (nothing runs and nothing is stored); -1 with `error` set when the scene does
// not load.
int level_count_in_scene(Engine& engine, AutoplayMode mode, std::string& error);

// Steering pieces of the autopilot (its targets and their order: level/next_target.h).

// Whether a point given in the vehicle's own space (+z forward, +x right) lies
// inside the full-lock turning circle on its side, so driving forward with
// any steering cannot reach it.
bool inside_turning_circle(Vec3 local, float radius);

} // namespace furrow
