// The autopilot: a playtest bot that plays the level of the active scene the
// way a player would, through the virtual axes and buttons only (the walker
// and the vehicle physics move everything; nothing is teleported).
#pragma once

#include "platform/engine.h"

#include <optional>
#include <string>
#include <string_view>

namespace furrow {

enum class AutoplayMode { story, tractor, cargo };

// "story", "tractor", "cargo"; nothing for any other word.
std::optional<AutoplayMode> autoplay_mode(std::string_view word);
std::string_view mode_word(AutoplayMode mode);
// The mode's level scene ("StoryMode", ...) and the store key of its level
// number ("LevelNo", ...).
std::string_view mode_scene(AutoplayMode mode);
std::string_view mode_level_key(AutoplayMode mode);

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

// Plays the level in the active scene (already loaded and started) until it
// completes (its complete panel is up), fails (its failed panel is up) or
// `time_limit` seconds of game time pass. Full-screen ads that open on the
// way are closed the way a player closes them.
AutoplayResult autoplay_level(Engine& engine, AutoplayGoal goal = AutoplayGoal::complete,
                              double time_limit = 600);

} // namespace furrow
