// A game controller through SDL's own virtual device: plugged in during play, its left stick
// and right trigger drive the tractor, and Start opens the pause panel with time stopped.
#include "platform/input/input.h"
#include "platform/store/store.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/window/sdl_input.h"
#include "tests/support/engine_fixture.h"

#include <SDL.h>

namespace furrow::testing {
namespace {

class SdlGamepad : public EngineTest {
protected:
    SdlGamepad() : EngineTest(game_scene_dir()) {}

    void SetUp() override {
        engine.set_store(std::make_unique<Store>(":memory:"));
        input = std::make_unique<SdlInput>(engine);
        Input::of(engine).add_source(input.get());
    }
    void TearDown() override {
        Input::of(engine).remove_source(input.get());
        if (joystick) SDL_JoystickClose(joystick);
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        input.reset();
    }
    // The window's part: SDL's events into the input, then a frame.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            SDL_Event e;
            while (SDL_PollEvent(&e))
                input->handle(e);
            engine.step();
        }
    }
    void plug_in() {
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(index, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(index);
        ASSERT_TRUE(joystick) << SDL_GetError();
    }

    std::unique_ptr<SdlInput> input;
    int index = -1;
    SDL_Joystick* joystick = nullptr;
};

TEST_F(SdlGamepad, SteersDrivesAndPauses) {
    engine.store().set("LevelNoNew", 0);
    ASSERT_TRUE(engine.load_scene_now("TractorMode")) << engine.last_load_error();
    frames(2);
    // Aboard, as the walker's switch-over leaves it.
    engine.find("/Canvas/DrivingControls")->set_active(true);
    GameObject* tractor = engine.find("/Tractor");
    auto* vehicle = tractor->get_component<VehicleController>();
    ASSERT_TRUE(vehicle && vehicle->driven());

    plug_in(); // during play
    frames(2);
    ASSERT_EQ(input->controllers(), 1u);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    const Vec3 start = tractor->position();
    frames(120);
    EXPECT_GT(vehicle->steering(), 0.9f);
    EXPECT_GT(vehicle->throttle(), 0.9f);
    EXPECT_FLOAT_EQ(Input::of(engine).axis("Horizontal"), 1);
    const Vec3 moved = tractor->position() - start;
    EXPECT_GT(moved.z, 1.0f) << "forward is +z";
    EXPECT_GT(moved.x, 0.2f) << "and it turned right";

    // Let go: the stick's zero reaches the axes once, then keys and scripts have them again.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 0);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    frames(2);
    EXPECT_EQ(Input::of(engine).axis("Horizontal"), 0);
    Input::of(engine).set_axis("Horizontal", -0.5f);
    frames(2);
    EXPECT_EQ(Input::of(engine).axis("Horizontal"), -0.5f);

    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 1);
    frames(2);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 0);
    frames(2);
    EXPECT_TRUE(engine.find("/Canvas/Panel1")->active_in_hierarchy());
    EXPECT_EQ(engine.time().time_scale(), 0);
    const Vec3 paused_at = tractor->position();
    frames(30);
    EXPECT_EQ(tractor->position().z, paused_at.z) << "time stands still";

    SDL_JoystickDetachVirtual(index);
    index = -1;
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    frames(2);
    EXPECT_EQ(input->controllers(), 0u);
}

// Y puts the driven tractor back at its start, upright; the right stick held off centre looks
// around as the right mouse button does, and let go it stops looking.
TEST_F(SdlGamepad, YResetsTheTractorAndTheRightStickLooks) {
    engine.store().set("LevelNoNew", 0);
    ASSERT_TRUE(engine.load_scene_now("TractorMode")) << engine.last_load_error();
    frames(2);
    engine.find("/Canvas/DrivingControls")->set_active(true);
    GameObject* tractor = engine.find("/Tractor");
    const Vec3 start = tractor->position();
    plug_in();
    frames(2);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    frames(120);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    frames(2);
    ASSERT_GT((tractor->position() - start).length(), 2.0f);

    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_Y, 1);
    frames(2);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_Y, 0);
    frames(1);
    EXPECT_LT((tractor->position() - start).length(), 0.3f);
    EXPECT_GT(tractor->up().y, 0.99f);

    const Input& in = Input::of(engine);
    EXPECT_FALSE(in.button(input_names::look_button));
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    frames(2);
    EXPECT_TRUE(in.button(input_names::look_button));
    EXPECT_GT(in.axis(input_names::look_x), 0);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTX, 0);
    frames(2);
    EXPECT_FALSE(in.button(input_names::look_button));
}

} // namespace
} // namespace furrow::testing
