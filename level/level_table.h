// A mode's levels as its table (scenes/levels/MODE.json) writes them: the scene repeats its
// start points, info panels, props and level objects once per row, and the level manager
// reads here what the row asks of it at level start.
#pragma once

#include "platform/core/engine.h"

#include <string>

namespace furrow {

struct LevelRow {
    // "drive", "milking", "plough", "trolley", "water_tank" or "harvester".
    std::string task = "drive";
    bool progress_bar = false;   // the field-work bar shows
    bool second_vehicle = false; // the scene's second vehicle drives this level
    bool animals = false;        // the herd stands by the trolley
    std::string load;            // what the trolley carries: a manager field's name, or empty
    int trolley_point = -1;      // the level's start point among the trolley points, or -1
    int harvester_at = -1;       // the harvester's start point, or -1
};

// The row of `level` (from 0) in the table of the scene `object` is in. A level past the
// table, or a scene without one, reads as a plain drive; a member of the wrong kind is
// logged, naming the table row and the member, and read as absent.
LevelRow level_row(const GameObject& object, int level);

} // namespace furrow
