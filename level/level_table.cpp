/*
 * Reads one row of the scene's table into a LevelRow with typed values. Small readers fetch a
 * member by name; an absent one gives the default, and one of the wrong kind gives the same
 * default after a log line. Nothing is cached, so each call reads the table again.
 */
#include "level/level_table.h"

#include "platform/core/log.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace furrow {

namespace {

// Levels count from 0 but the log counts rows from 1: level 0 is reported as row 1.
void wrong_kind(int level, std::string_view name, std::string_view want) {
    log_error("level table row " + std::to_string(level + 1) + ": \"" + std::string(name) +
              "\" must be " + std::string(want));
}

std::string text_of(const FieldValue& row, int level, std::string_view name, std::string fallback) {
    const FieldValue* v = row.member(name);
    if (!v) return fallback;
    if (const auto* s = v->as<std::string>()) return *s;
    wrong_kind(level, name, "a text");
    return fallback;
}

bool flag_of(const FieldValue& row, int level, std::string_view name) {
    const FieldValue* v = row.member(name);
    if (!v) return false;
    if (const auto* b = v->as<bool>()) return *b;
    wrong_kind(level, name, "true or false");
    return false;
}

// Numbers arrive as double, so a whole value is checked for: 2.0 gives 2, while 2.5 or -1 is
// logged and gives -1, the same as an absent member.
int index_of(const FieldValue& row, int level, std::string_view name) {
    const FieldValue* v = row.member(name);
    if (!v) return -1;
    if (const auto* d = v->as<double>(); d && *d >= 0 && *d == static_cast<int>(*d))
        return static_cast<int>(*d);
    wrong_kind(level, name, "a whole number from 0");
    return -1;
}

// Any value except null and false counts as a trolley, so an object or a text does too. Nothing is
// logged here.
bool has_trolley(const FieldValue& row) {
    const FieldValue* v = row.member("trolley");
    return v && !v->is_null() && !(v->as<bool>() && !*v->as<bool>());
}

} // namespace

LevelRow level_row(const GameObject& object, int level) {
    LevelRow out;
    const Scene* scene = object.scene();
    if (!scene || level < 0) return out;
    const FieldValue::List& rows = scene->table();
    if (static_cast<std::size_t>(level) >= rows.size()) return out;
    const FieldValue& row = rows[static_cast<std::size_t>(level)];
    out.task = text_of(row, level, "task", out.task);
    constexpr std::string_view tasks[] = {"drive",   "milking",    "plough",
                                          "trolley", "water_tank", "harvester"};
    // Only the task falls back to a drive; the other members of the row are still read below.
    if (std::find(std::begin(tasks), std::end(tasks), out.task) == std::end(tasks)) {
        log_error("level table row " + std::to_string(level + 1) + ": no task \"" + out.task +
                  "\" (drive, milking, plough, trolley, water_tank, harvester)");
        out.task = "drive";
    }
    out.progress_bar = flag_of(row, level, "progress_bar");
    out.second_vehicle = flag_of(row, level, "second_vehicle");
    out.animals = flag_of(row, level, "animals");
    out.load = text_of(row, level, "load", "");
    out.harvester_at = index_of(row, level, "harvester_at");
    // The trolley points are made for the rows with a trolley, in row order.
    if (has_trolley(row)) {
        // The point is the number of earlier rows with a trolley. If rows 0, 2 and 3 have one,
        // level 3 gets point 2, and level 1 keeps -1.
        out.trolley_point = 0;
        for (int i = 0; i < level; ++i)
            if (has_trolley(rows[static_cast<std::size_t>(i)])) ++out.trolley_point;
    }
    return out;
}

} // namespace furrow
