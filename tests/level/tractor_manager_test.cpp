/*
 * Tests the tractor mode's manager in the same way as the story one: settings go into the store, a
 * rig is built from the "tractor" table, and one frame starts the manager before the checks read
 * the rig. The tests concentrate on the start, since that is where vehicles, controls, view
 * distance and the stored level are applied.
 */
#include "tests/level/level_fixture.h"

#include "core/keys.h"
#include "platform/vehicle/vehicle_settings.h"

namespace furrow::testing {
namespace {

class TractorManagerTest : public ManagerTest {
protected:
    const int tractor_levels = use_table("tractor");

    GameManagerTractorMode* start(int level) {
        // This mode keeps its level under a key of its own, which must be set before the manager
        // starts.
        store().set(keys::tractor_level, level);
        rig = build_rig(tractor_levels);
        manager = tractor(rig);
        frames(1);
        return manager;
    }

    LevelRig rig;
    GameManagerTractorMode* manager = nullptr;
};

TEST_F(TractorManagerTest, StartPlacesBothVehiclesAndPlaysWithOne) {
    store().set(keys::steering_picture, 1);
    store().set(keys::horn, 2);
    for (int level = 0; level < tractor_levels; ++level) {
        SCOPED_TRACE(level);
        start(level);
        // Both vehicles are placed at the level's point, even though one of them is hidden; the
        // table row then decides which one is shown.
        EXPECT_TRUE(same_pose(rig.Player[0], rig.VehiclePosition[level]));
        EXPECT_TRUE(same_pose(rig.Player[1], rig.VehiclePosition[level]));
        EXPECT_EQ(active(rig.Player[0]), !row_says(level, "second_vehicle"));
        EXPECT_EQ(active(rig.Player[1]), row_says(level, "second_vehicle"));
        EXPECT_TRUE(same_pose(rig.farmer, rig.FarmerPosition[level]));
        EXPECT_TRUE(active(rig.Levels[level]));
        EXPECT_TRUE(active(rig.info[level]));
        EXPECT_EQ(active(rig.progressbBar), row_says(level, "progress_bar"));
        EXPECT_EQ(rig.steringimage->sprite, rig.steringSprites[1]);
        EXPECT_EQ(rig.horn->clip, rig.hornclip[2]);
    }
}

TEST_F(TractorManagerTest, ControlsAndSoundAtStartLeaveTheButtonsAlone) {
    store().set(keys::control, 1);
    store().set(keys::sound, 1);
    start(0);
    EXPECT_EQ(VehicleSettings::mobile_controller.get(), VehicleSettings::touch_screen_buttons);
    EXPECT_EQ(volume(), 0);
    // Control 1 is applied to the vehicle settings, yet both buttons stay active as the rig built
    // them. They change only once ControlButton is called below.
    EXPECT_TRUE(active(rig.btnSteering));
    EXPECT_TRUE(active(rig.btnTouch));
    manager->core.ControlButton(2);
    EXPECT_EQ(store().get(keys::control), 2);
    EXPECT_FALSE(active(rig.btnSteering));
    EXPECT_TRUE(active(rig.btnTouch));
    EXPECT_EQ(VehicleSettings::mobile_controller.get(), VehicleSettings::steering_wheel);
}

TEST_F(TractorManagerTest, ViewDistanceRainAndQualityByMemory) {
    for_each_memory_band([&](const MemoryBand& band, int quality) {
        start(0);
        // The shorter distance is 80 here, where the story mode uses 100; rain is shown only in
        // the large bands.
        EXPECT_EQ(rig.myCamera->far_clip_plane, band.large ? 500 : 80);
        EXPECT_EQ(active(rig.Rain), band.large);
        EXPECT_EQ(QualitySettings::of(engine).level(), quality);
    });
}

TEST_F(TractorManagerTest, OutOfRangeLevelPlaysTheFirstLevel) {
    // The table has five levels, so the valid indices are 0 to 4 and 9 falls back to entry 0, with
    // a single error naming this mode's key.
    start(9);
    EXPECT_TRUE(active(rig.Levels[0]));
    EXPECT_TRUE(same_pose(rig.Player[0], rig.VehiclePosition[0]));
    EXPECT_EQ(log.count(LogLevel::error, "Stored value 9 under \"LevelNoNew\" is outside the 5 "
                                         "entries; entry 0 is used"),
              1u);
}

} // namespace
} // namespace furrow::testing
