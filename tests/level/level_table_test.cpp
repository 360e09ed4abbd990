// What a level manager reads from its scene's table row: the task and its members, the
// trolley point counted among the rows with a trolley, and rows it cannot use.
#include "tests/support/engine_fixture.h"

#include "level/level_table.h"

#include <gtest/gtest.h>

namespace furrow::testing {
namespace {

class LevelTableTest : public EngineTest {
protected:
    LevelRow row_of(const FieldValue::List& rows, int level) {
        engine.active_scene().set_table(FieldValue(rows));
        return level_row(*make("Manager"), level);
    }
    static FieldValue row(FieldValue::Map members) { return FieldValue(std::move(members)); }
};

TEST_F(LevelTableTest, ReadsTheTaskAndCountsTrolleyPoints) {
    const FieldValue::List rows = {
        row({{"task", "trolley"}, {"trolley", FieldValue::List{0, 1, 0}}, {"load", "Wood"}}),
        row({{"task", "plough"}, {"progress_bar", true}}),
        row({{"task", "water_tank"}, {"trolley", FieldValue::List{0, 1, 0}}}),
        row({{"task", "harvester"}, {"harvester_at", 1}, {"second_vehicle", true}}),
        row({{"task", "trolley"}, {"trolley", FieldValue::List{0, 1, 0}}, {"animals", true}}),
    };
    struct Case {
        int level;
        const char* task;
        int trolley_point, harvester_at;
        bool progress_bar, second_vehicle, animals;
        const char* load;
    };
    const Case cases[] = {
        {0, "trolley", 0, -1, false, false, false, "Wood"},
        {1, "plough", -1, -1, true, false, false, ""},
        {2, "water_tank", 1, -1, false, false, false, ""},
        {3, "harvester", -1, 1, false, true, false, ""},
        {4, "trolley", 2, -1, false, false, true, ""},
        {5, "drive", -1, -1, false, false, false, ""}, // past the table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        const LevelRow r = row_of(rows, c.level);
        EXPECT_EQ(r.task, c.task);
        EXPECT_EQ(r.trolley_point, c.trolley_point);
        EXPECT_EQ(r.harvester_at, c.harvester_at);
        EXPECT_EQ(r.progress_bar, c.progress_bar);
        EXPECT_EQ(r.second_vehicle, c.second_vehicle);
        EXPECT_EQ(r.animals, c.animals);
        EXPECT_EQ(r.load, c.load);
    }
}

// A member of the wrong kind, or a task the managers do not know, is named in the log with
// the row as a player counts it, and read as absent; the level still starts.
TEST_F(LevelTableTest, WrongKindsAreLoggedAndReadAsAbsent) {
    const FieldValue::List rows = {
        row({{"task", "water tank"}}),
        row({{"task", 3}, {"progress_bar", "yes"}, {"harvester_at", -1}, {"load", true}}),
    };
    EXPECT_EQ(row_of(rows, 0).task, "drive");
    EXPECT_TRUE(log.contains("level table row 1: no task \"water tank\" (drive, milking, "
                             "plough, trolley, water_tank, harvester)"));
    const LevelRow r = row_of(rows, 1);
    EXPECT_EQ(r.task, "drive");
    EXPECT_FALSE(r.progress_bar);
    EXPECT_EQ(r.harvester_at, -1);
    EXPECT_EQ(r.load, "");
    EXPECT_TRUE(log.contains("level table row 2: \"task\" must be a text"));
    EXPECT_TRUE(log.contains("level table row 2: \"progress_bar\" must be true or false"));
    EXPECT_TRUE(log.contains("level table row 2: \"harvester_at\" must be a whole number from 0"));
    EXPECT_TRUE(log.contains("level table row 2: \"load\" must be a text"));
}

} // namespace
} // namespace furrow::testing
