// `furrow --record FILE`: what a person does in a run, written as a play script that replays
// it headless on the virtual clock, frame for frame (docs/play-scripts.md, "Recordings").
#pragma once

#include "platform/core/engine.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace furrow {

// The first words of a recording and the line it ends with. A recording that starts with the
// one and lacks the other was cut short (a full disk, a killed run) and does not replay.
inline constexpr std::string_view recording_head = "# Recorded by furrow --record";
inline constexpr std::string_view recording_end_line = "# End of the recording.";
// Why the script cannot be replayed as a recording, or empty when it can (or is no recording).
std::string recording_problem(std::string_view script);

// Looks at the virtual input once a frame, after the devices fed it, and writes what changed
// (axes, buttons, keys), the buttons pressed on the screen and each frame's length. The script
// starts from the store and scene the run started with and ends with checks of where the run
// ended (scene, store, vehicle positions), so replaying it says whether it got there.
class InputRecorder : public EngineSystem {
public:
    explicit InputRecorder(Engine& engine) : engine_(engine) {}
    static InputRecorder* find(Engine& engine) { return engine.find_system<InputRecorder>(); }

    // Opens FILE for writing; false with `error` set when it cannot.
    bool start(const std::filesystem::path& file, std::string& error);
    bool recording() const { return out_.is_open(); }
    // A button on the screen ran its bindings this frame (a click, a finger).
    void note_press(const GameObject& button);
    // Writes the closing checks and the closing line and closes the file.
    void finish();
    // Why the file could not be written (a full disk, a file size limit); empty while every
    // line went through. Once set, nothing more is written.
    const std::string& error() const { return error_; }

    std::span<const PhaseSlot> phases() const override {
        // After Input polled the devices (begin_frame 10), before anything reads them.
        static constexpr PhaseSlot slots[] = {{FramePhase::begin_frame, 11}};
        return slots;
    }
    void run(FramePhase phase) override;

private:
    void header();
    void flush_frames();
    void line(const std::string& text);
    void check_written();

    Engine& engine_;
    std::ofstream out_;
    std::filesystem::path file_;
    bool started_ = false;
    std::string error_;
    std::vector<std::string> presses_;
    std::vector<double> frames_; // lengths of frames not written yet, in order
    std::map<std::string, float, std::less<>> axes_;
    std::map<std::string, bool, std::less<>> buttons_, keys_;
};

} // namespace furrow
