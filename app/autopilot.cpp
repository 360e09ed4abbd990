#include "app/autopilot.h"

namespace furrow {

std::optional<AutoplayMode> autoplay_mode(std::string_view word) {
    if (word == "story") return AutoplayMode::story;
    if (word == "tractor") return AutoplayMode::tractor;
    if (word == "cargo") return AutoplayMode::cargo;
    return std::nullopt;
}

std::string_view mode_word(AutoplayMode mode) {
    switch (mode) {
    case AutoplayMode::story: return "story";
    case AutoplayMode::tractor: return "tractor";
    case AutoplayMode::cargo: return "cargo";
    }
    return "";
}

std::string_view mode_scene(AutoplayMode mode) {
    switch (mode) {
    case AutoplayMode::story: return "StoryMode";
    case AutoplayMode::tractor: return "TractorMode";
    case AutoplayMode::cargo: return "CargoMode";
    }
    return "";
}

std::string_view mode_level_key(AutoplayMode mode) {
    switch (mode) {
    case AutoplayMode::story: return "LevelNo";
    case AutoplayMode::tractor: return "LevelNoNew";
    case AutoplayMode::cargo: return "LevelNocargos";
    }
    return "";
}

AutoplayResult autoplay_level(Engine&, AutoplayGoal, double) {
    AutoplayResult result;
    result.detail = "the autopilot is not built yet";
    return result;
}

} // namespace furrow
