#include "app/window/window_frontend.h"

#include "app/editor_view.h"
#include "app/input_recorder.h"
#include "app/log_echo.h"
#include "app/window/controls_help.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/device/device.h"
#include "platform/physics/body_interpolation.h"
#include "platform/render/render.h"
#include "platform/ui/layout.h"
#include "platform/window/gl_backend.h"
#include "platform/window/sdl_audio_sink.h"
#include "platform/window/sdl_input.h"
#include "platform/window/window.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace furrow {
namespace {

// Reads the window's events at the very start of every frame, before the
// clocks advance, and paces real-clock frames where the display does not.
class WindowEventSystem : public EngineSystem {
public:
    explicit WindowEventSystem(Engine& engine) : engine_(engine) {}

    void attach(Window* window, bool real_clock, bool exit_on_close, SdlInput* input = nullptr) {
        window_ = window;
        input_ = input;
        real_clock_ = real_clock;
        exit_on_close_ = exit_on_close;
        next_frame_ = {};
    }

    std::span<const PhaseSlot> phases() const override { return slots_; }

    void run(FramePhase phase) override {
        if (phase != FramePhase::begin_frame || !window_) return;
        if (real_clock_ && !window_->paced_by_display()) pace();
        events_.clear();
        window_->poll(events_);
        RenderSystem::of(engine_).screen_size = {static_cast<float>(window_->width()),
                                                 static_cast<float>(window_->height())};
        if (events_.quit) {
            // The game's own way out; runs that do not watch for it (scripts,
            // the autopilot) end here.
            Device::of(engine_).quit();
            if (exit_on_close_) {
                std::cout << "furrow: the window was closed" << std::endl;
                std::exit(exit_ok);
            }
        }
        if (events_.focus_lost && input_) input_->release_all();
        if (events_.focus_lost) engine_.set_application_paused(true);
        if (events_.focus_gained) engine_.set_application_paused(false);
        // The level editor takes the mouse and keys while it edits.
        if (auto* editor = engine_.find_system<EditorView>(); editor && editor->is_open()) {
            // A click quicker than a frame still reaches it as a press, where it landed.
            const bool clicked = !events_.left_presses.empty();
            editor->feed({clicked ? events_.left_presses.front() : events_.mouse,
                          events_.left_held || clicked, clicked, events_.ctrl, events_.shift,
                          events_.key_names, events_.text});
            if (!editor->playing()) return;
        }
        // A click is a press where it lands: the hit test decides what takes it.
        for (const Vec2 click : events_.clicks)
            UiSystem::press_at(engine_, click);
    }

private:
    // 60 frames a second; a late frame starts the count again rather than
    // hurrying the next ones.
    void pace() {
        using clock = std::chrono::steady_clock;
        constexpr auto period = std::chrono::nanoseconds(1'000'000'000 / 60);
        const auto now = clock::now();
        if (next_frame_ == clock::time_point{}) next_frame_ = now;
        if (now < next_frame_) std::this_thread::sleep_until(next_frame_);
        next_frame_ += period;
        if (next_frame_ < now) next_frame_ = now + period;
    }

    Engine& engine_;
    Window* window_ = nullptr;
    SdlInput* input_ = nullptr;
    bool real_clock_ = false;
    bool exit_on_close_ = false;
    WindowEvents events_;
    std::chrono::steady_clock::time_point next_frame_{};
    static constexpr std::array<PhaseSlot, 1> slots_{{{FramePhase::begin_frame, -100}}};
};

class SdlWindowFrontend : public WindowFrontend {
public:
    std::optional<int> open(Engine& engine, const RunnerOptions& options,
                            std::ostream& err) override {
        WindowFailure failure = WindowFailure::none;
        std::string error;
        window_ = Window::open({}, failure, error);
        if (!window_) {
            err << "furrow: " << error << "; run with --headless to play without a window\n";
            return exit_usage;
        }
        try {
            backend_ = std::make_unique<GlRenderBackend>(*window_);
        } catch (const std::exception& e) {
            err << "furrow: " << e.what() << '\n';
            window_.reset();
            return exit_usage;
        }
        if (!backend_->font_error().empty())
            err << "furrow: texts are not drawn: " << backend_->font_error() << '\n';
        if (!backend_->art_error().empty())
            err << "furrow: pictures are drawn plain: " << backend_->art_error() << '\n';
        engine.set_render_backend(backend_.get());
        // Frames and fixed steps do not line up: bodies are drawn between steps.
        engine.system<BodyInterpolation>();
        // The sound device beside any --audio-out file; without one (no card,
        // SDL's dummy driver) the game plays on silently, and says so here.
        {
            LogEcho echo(err);
            sound_ = SdlAudioSink::open();
        }
        if (sound_) AudioSystem::of(engine).add_sink(sound_.get());
        const bool plays_the_game = options.script.empty() && options.autoplay.empty() &&
                                    !options.session && options.screenshots_dir.empty();
        // Keys, mouse, fingers and game controllers feed the virtual input; a button pressed
        // on the screen goes into a recording too.
        input_ = std::make_unique<SdlInput>(engine);
        input_->pointers().on_press = [&engine](const GameObject& button) {
            if (InputRecorder* recorder = InputRecorder::find(engine)) recorder->note_press(button);
        };
        window_->set_input(input_.get());
        Input::of(engine).add_source(input_.get());
        engine.system<ControlsHelpOverlay>();
        engine.system<WindowEventSystem>().attach(window_.get(), on_real_clock(options),
                                                  !plays_the_game, input_.get());
        return std::nullopt;
    }

    void close(Engine& engine) override {
        if (sound_) AudioSystem::of(engine).remove_sink(sound_.get());
        sound_.reset();
        engine.set_render_backend(nullptr);
        if (input_) {
            Input::of(engine).remove_source(input_.get());
            if (window_) window_->set_input(nullptr);
            input_.reset();
        }
        if (auto* events = engine.find_system<WindowEventSystem>())
            events->attach(nullptr, false, false);
    }

private:
    std::unique_ptr<Window> window_;
    std::unique_ptr<GlRenderBackend> backend_;
    std::unique_ptr<SdlAudioSink> sound_;
    std::unique_ptr<SdlInput> input_;
};

} // namespace

std::unique_ptr<WindowFrontend> make_window_frontend() {
    return std::make_unique<SdlWindowFrontend>();
}

} // namespace furrow
