// Keys rebound in the menu's settings are kept: the next run of the game, on the same store,
// drives the tractor with the new key, and the key it replaced does nothing.
#include "menu/key_settings.h"

#include "core/keys.h"
#include "platform/input/input.h"
#include "platform/input/keyboard.h"
#include "platform/store/store.h"
#include "platform/vehicle/vehicle_controller.h"
#include "tests/support/engine_fixture.h"

#include <filesystem>

namespace furrow::testing {
namespace {

// Runs two engines one after the other on a single store file, which is why it does not build on
// the one-engine fixture. The file is all that links the two runs: shared state is reset between
// them, so a binding seen in the second must have been read from the store. The file is removed
// before and after the test, so no binding leaks in or out.
class KeySettingsRestart : public ::testing::Test {
protected:
    std::filesystem::path store_path =
        std::filesystem::path(::testing::TempDir()) / "key_settings_restart.db";
    // Removing a file that is not there is no error, so this also works on the first run.
    void SetUp() override { std::filesystem::remove(store_path); }
    void TearDown() override { std::filesystem::remove(store_path); }

    static EngineOptions options() {
        EngineOptions o;
        o.scene_dir = game_scene_dir();
        return o;
    }
};

// The inner block is the first run of the game. Its engine and store are destroyed at the closing
// brace, before the second run opens the same file.
TEST_F(KeySettingsRestart, ARebindingDrivesTheNextRun) {
    {
        reset_shared_state();
        Engine engine(options());
        // The store is put in place before the scene is loaded, so the scene starts with the
        // file's contents.
        engine.set_store(std::make_unique<Store>(store_path.string()));
        ASSERT_TRUE(engine.load_scene_now("MySelection")) << engine.last_load_error();
        engine.run_frames(2);
        auto* settings = engine.find("/Settings")->get_component<KeySettings>();
        ASSERT_TRUE(settings);
        engine.find("/Canvas/Panels/Settings")->set_active(true);
        settings->Open();
        // From here the keyboard waits for a key. The next press becomes the binding and must not
        // also act as a control, hence the zero axis below.
        settings->Pick(static_cast<int>(KeyAction::forward));
        Keyboard::of(engine).press("I", true);
        engine.run_frames(1);
        Keyboard::of(engine).press("I", false);
        engine.run_frames(1);
        EXPECT_EQ(Keyboard::of(engine).key_of(KeyAction::forward), "I");
        EXPECT_EQ(Input::of(engine).axis("Vertical"), 0) << "the chosen key did not drive";
        // What is stored is the key's code, not its letter, under a key numbered by the action;
        // forward is number 0.
        EXPECT_EQ(engine.store().get(keys::word_number(keys::key_binding, 0)),
                  keyboard_key_code("I"));
    }
    // Clears static state left by the first run, so the second can learn of the new key only from
    // the file.
    reset_shared_state();
    Engine engine(options());
    engine.set_store(std::make_unique<Store>(store_path.string()));
    engine.store().set(keys::tractor_level, 0);
    ASSERT_TRUE(engine.load_scene_now("TractorMode")) << engine.last_load_error();
    engine.run_frames(2);
    EXPECT_EQ(Keyboard::of(engine).key_of(KeyAction::forward), "I");
    EXPECT_EQ(Keyboard::of(engine).help_rows()[1].first, "I / Up");
    engine.find("/Canvas/DrivingControls")->set_active(true);
    GameObject* tractor = engine.find("/Tractor");
    auto* vehicle = tractor->get_component<VehicleController>();
    ASSERT_TRUE(vehicle && vehicle->driven());

    const Vec3 start = tractor->position();
    Keyboard::of(engine).press("W", true);
    // One second with the old key held. The axis must stay at zero, and the tractor may shift by
    // less than 0.3, which leaves room for slight movement without throttle.
    engine.run_frames(60);
    EXPECT_EQ(Input::of(engine).axis("Vertical"), 0) << "W is bound to nothing now";
    EXPECT_LT(std::abs(tractor->position().z - start.z), 0.3f);
    Keyboard::of(engine).press("W", false);
    Keyboard::of(engine).press("I", true);
    // Two seconds with the new key, enough for the throttle to pass 0.9 and the tractor to cover
    // more than one unit.
    engine.run_frames(120);
    EXPECT_GT(vehicle->throttle(), 0.9f);
    EXPECT_GT(tractor->position().z - start.z, 1.0f) << "forward is +z";
    // Static state outlasts this test, so it is reset for whatever runs next in the process.
    reset_shared_state();
}

class KeySettingsScene : public EngineTest {
protected:
    KeySettingsScene() : EngineTest(game_scene_dir()) {}
};

// Waiting for a key ends with the list: closed, or the scene gone, the next key is the game's.
TEST_F(KeySettingsScene, AWaitForAKeyEndsWithTheList) {
    ASSERT_TRUE(engine.load_scene_now("MySelection")) << engine.last_load_error();
    frames(2);
    engine.find("/Canvas/Panels/Settings")->set_active(true);
    auto* settings = engine.find("/Settings")->get_component<KeySettings>();
    settings->Open();
    settings->Pick(static_cast<int>(KeyAction::horn));
    EXPECT_TRUE(Keyboard::of(engine).capturing());
    // First way out of the wait: closing the list ends the capture with no key chosen.
    settings->Close();
    EXPECT_FALSE(Keyboard::of(engine).capturing());

    settings->Open();
    // Second way out: the scene is replaced while the wait is still on. The capture must be over
    // as soon as the load returns, before any frame has run.
    settings->Pick(static_cast<int>(KeyAction::horn));
    engine.store().set(keys::tractor_level, 0);
    ASSERT_TRUE(engine.load_scene_now("TractorMode")) << engine.last_load_error();
    EXPECT_FALSE(Keyboard::of(engine).capturing());
    // Had the wait survived, H would have been swallowed as a new binding. Instead it sounds the
    // horn, and its binding is unchanged.
    Keyboard::of(engine).press("H", true);
    frames(1);
    EXPECT_TRUE(Input::of(engine).button("Horn"));
    EXPECT_EQ(Keyboard::of(engine).key_of(KeyAction::horn), "H");

    // Picking an action that does not exist waits for nothing.
    ASSERT_TRUE(engine.load_scene_now("MySelection"));
    frames(2);
    settings = engine.find("/Settings")->get_component<KeySettings>();
    // The two values just outside the valid range, one at each end.
    for (int bad : {-1, static_cast<int>(key_action_count)}) {
        settings->Pick(bad);
        EXPECT_FALSE(Keyboard::of(engine).capturing()) << bad;
    }
}

} // namespace
} // namespace furrow::testing
