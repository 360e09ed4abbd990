#include "app/input_recorder.h"
#include "platform/core/number_text.h"

#include "core/keys.h"
#include "menu/level_selection.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/physics/body_interpolation.h"
#include "platform/store/store.h"
#include "platform/vehicle/vehicle_controller.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace furrow {
namespace {

// The shortest text that reads back as the same number, so the replay gets exactly the
// frame lengths and axis values the run had.
template <class T> std::string number(T v) {
    char buf[40];
    const auto [end, ec] = to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : "0";
}

// Quotes keep a name with a space together as one word of the script line.
std::string quoted_name(std::string_view name) {
    return name.find(' ') == std::string_view::npos ? std::string(name)
                                                    : "\"" + std::string(name) + "\"";
}

// Frame lengths per `frame` line: short lines keep a recording readable.
constexpr std::size_t frames_per_line = 8;

// A stored key as the store commands take it: a key the game does not keep goes raw, and one
// that is not a plain word is quoted.
std::string store_key_words(const std::string& key) {
    std::string word = key;
    if (key.empty() || key.find_first_of(" \"\\") != std::string::npos) {
        word = "\"";
        for (const char c : key) {
            if (c == '"' || c == '\\') word += '\\';
            word += c;
        }
        word += '"';
    }
    return keys::is_game_key(key) ? word : "raw " + word;
}

} // namespace

std::string recording_problem(std::string_view script) {
    if (script.starts_with("\xEF\xBB\xBF")) script.remove_prefix(3);
    if (!script.starts_with(recording_head)) return {};
    // Written last, so a file cut anywhere lacks it; checks added after it by hand are fine.
    for (std::size_t pos = 0; pos < script.size();) {
        const std::size_t end = std::min(script.find('\n', pos), script.size());
        std::string_view line = script.substr(pos, end - pos);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line == recording_end_line) return {};
        pos = end + 1;
    }
    return "the recording was cut short: it has no line \"" + std::string(recording_end_line) +
           "\"";
}

bool InputRecorder::start(const std::filesystem::path& file, std::string& error) {
    out_.open(file, std::ios::trunc);
    if (!out_) {
        error = "cannot write " + file.string() + " (" + std::strerror(errno) + ")";
        return false;
    }
    file_ = file;
    error_.clear();
    return true;
}

void InputRecorder::line(const std::string& text) {
    if (!error_.empty()) return;
    out_ << text << '\n';
    check_written();
}

void InputRecorder::check_written() {
    if (out_ || !error_.empty()) return;
    const int code = errno;
    error_ = "cannot write " + file_.string() +
             (code ? std::string(" (") + std::strerror(code) + ")" : "");
}

void InputRecorder::header() {
    line(std::string(recording_head) + ": replay with furrow --headless --script " +
         file_.filename().string());
    line("device memory " + std::to_string(Device::of(engine_).memory_mb()));
    if (engine_.find_system<BodyInterpolation>()) line("interpolate");
    for (const auto& [key, value] : engine_.store().entries())
        line("store set " + store_key_words(key) + " " + std::to_string(value));
    // Not a stored value, but the story walker's route arrow follows it.
    if (const int level = levelSelection::levelNo.get(); level != 0)
        line("set levelSelection.levelNo " + std::to_string(level));
    line("load " + engine_.active_scene().name());
}

// Queued until the next run(), which writes it ahead of that frame's length.
void InputRecorder::note_press(const GameObject& button) {
    if (recording()) presses_.push_back("press " + button.path());
}

void InputRecorder::flush_frames() {
    if (frames_.empty()) return;
    std::string text = "frame";
    for (double dt : frames_)
        text += " " + number(dt);
    line(text);
    frames_.clear();
    out_.flush(); // a run killed outright still leaves a replayable start
    check_written();
}

void InputRecorder::run(FramePhase) {
    if (!recording()) return;
    if (!started_) {
        header();
        started_ = true;
    }
    const Input& in = Input::of(engine_);
    std::vector<std::string> changes = std::move(presses_);
    // A moved-from vector has no guaranteed contents; clearing it keeps old presses from being
    // written twice.
    presses_.clear();
    for (const input_names::AxisName& a : input_names::axes) {
        const float v = in.axis(a.name);
        auto it = axes_.find(a.name);
        // An axis not seen before counts as 0, so axes at rest write nothing on the first frame.
        if ((it == axes_.end() ? 0.0f : it->second) == v) continue;
        axes_[std::string(a.name)] = v;
        changes.push_back("axis " + quoted_name(a.name) + " " + number(v));
    }
    // A press and release inside one frame (a quick tap of a key) leaves the state as it was
    // but still counts as a press in that frame: both edges are written.
    auto states = [&](std::span<const std::string_view> names, auto& seen, auto held, auto went,
                      const char* command) {
        for (std::string_view name : names) {
            const bool h = held(name);
            auto it = seen.find(name);
            // A name not seen before counts as up, so a key already held when recording begins is
            // written as down.
            const bool before = it != seen.end() && it->second;
            const std::string prefix = std::string(command) + " " + std::string(name);
            // With equal states, the order of the edges follows from the state: a key up before
            // and after went down then up, a held one went up then down.
            if (before != h)
                changes.push_back(prefix + (h ? " down" : " up"));
            else if (went(name, true) && went(name, false))
                for (const char* edge : h ? std::array{" up", " down"} : std::array{" down", " up"})
                    changes.push_back(prefix + edge);
            seen[std::string(name)] = h;
        }
    };
    states(
        input_names::buttons, buttons_, [&](std::string_view n) { return in.button(n); },
        [&](std::string_view n, bool down) { return down ? in.button_down(n) : in.button_up(n); },
        "button");
    states(
        input_names::keys, keys_, [&](std::string_view n) { return in.key(n); },
        [&](std::string_view n, bool down) { return down ? in.key_down(n) : in.key_up(n); }, "key");
    if (!changes.empty()) {
        // Pending lengths belong to frames before this change. With 0.016 and 0.017 waiting,
        // "frame 0.016 0.017" is written, then the change, and this frame's own length starts the
        // next list.
        flush_frames();
        for (const std::string& c : changes)
            line(c);
    }
    frames_.push_back(engine_.clock().last_frame_time());
    if (frames_.size() >= frames_per_line) flush_frames();
}

void InputRecorder::finish() {
    if (!recording()) return;
    flush_frames();
    if (started_) {
        line("# Where the run ended.");
        line("expect scene " + engine_.active_scene().name());
        for (const auto& [key, value] : engine_.store().entries())
            line("expect store " + store_key_words(key) + " " + std::to_string(value));
        for (VehicleController* v : engine_.find_components<VehicleController>()) {
            const Vec3 p = v->game_object().position();
            line("expect position " + v->game_object().path() + " (" + number(p.x) + "," +
                 number(p.y) + "," + number(p.z) + ") 0.01");
        }
    }
    // A replay refuses a recording without this line: the file was cut short.
    line(std::string(recording_end_line));
    out_.close();
    check_written();
}

} // namespace furrow
