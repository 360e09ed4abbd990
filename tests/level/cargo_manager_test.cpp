/*
 * Checks what the cargo level manager does when a level starts and when it is finished. Each test
 * stores a level number, builds a rig with as many levels as the shipped cargo table has rows, and
 * runs one frame so that the manager's start can act on it. Finishing goes through Completed, and
 * its results are read from the panels, the volume and the store once its delay has passed.
 */
#include "tests/level/level_fixture.h"

#include "core/keys.h"

namespace furrow::testing {
namespace {

class CargoManagerTest : public ManagerTest {
protected:
    const int cargo_levels = use_table("cargo");

    GameManagecARGO* start(int level) {
        // The level must be in the store before the frame runs, because the manager picks its
        // level at start.
        store().set(keys::cargo_level, level);
        rig = build_rig(cargo_levels);
        manager = cargo(rig);
        frames(1);
        return manager;
    }

    LevelRig rig;
    GameManagecARGO* manager = nullptr;
};

TEST_F(CargoManagerTest, StartPlacesVehicleFarmerAndTrolleyForTheLevel) {
    for (int level = 0; level < cargo_levels; ++level) {
        SCOPED_TRACE(level);
        start(level);
        EXPECT_TRUE(same_pose(rig.Player[0], rig.VehiclePosition[level]));
        EXPECT_TRUE(same_pose(rig.farmer, rig.FarmerPosition[level]));
        EXPECT_TRUE(same_pose(rig.trolley, rig.TrollyPostion[level]));
        EXPECT_TRUE(active(rig.trolley));
        EXPECT_TRUE(active(rig.Levels[level]));
        EXPECT_TRUE(active(rig.Props[level]));
        EXPECT_TRUE(active(rig.info[level]));
    }
}

TEST_F(CargoManagerTest, ViewDistanceAndQualityByMemoryWithoutRain) {
    for_each_memory_band([&](const MemoryBand& band, int quality) {
        start(0);
        EXPECT_EQ(rig.myCamera->far_clip_plane, band.large ? 500 : 100);
        EXPECT_EQ(QualitySettings::of(engine).level(), quality);
        EXPECT_TRUE(active(rig.Rain)); // cargo levels have none to switch off
    });
}

TEST_F(CargoManagerTest, PayoutWithNoCheckpointLeavesTheVolume) {
    start(2);
    manager->Completed();
    seconds(5.1);
    EXPECT_TRUE(active(rig.Panel[2]));
    EXPECT_EQ(volume(), 1); // the payout failed before the sound went off
    EXPECT_EQ(store().get(keys::total_balance), 0);
    EXPECT_EQ(log.count(LogLevel::error, "Level complete: no CheckpointsNC has registered"), 1u);
}

TEST_F(CargoManagerTest, NoCheckpointPassedPays150) {
    // Gives the payout its target; as the test above shows, the balance stays 0 without one.
    checkpoint();
    start(2);
    manager->Completed();
    manager->Completed(); // a second finish of the same run pays nothing more
    seconds(5.1);
    EXPECT_EQ(store().get(keys::total_balance), 150);
    EXPECT_EQ(store().get("LevelNocARGO2"), 1);
}

} // namespace
} // namespace furrow::testing
