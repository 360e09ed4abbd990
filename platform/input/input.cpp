/*
 * Keeps virtual axes, buttons and keys by name. On begin_frame, run polls the sources, whose
 * writes through change mark presses and releases; end_of_frame wipes those marks but leaves held
 * states and axis values standing.
 */
#include "platform/input/input.h"

#include <algorithm>

namespace furrow {

float Input::axis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

void Input::set_axis(std::string_view name, float value) {
    axes_[std::string(name)] = value;
}

bool Input::held(const States& s, std::string_view name) {
    auto it = s.find(name);
    return it != s.end() && it->second.held;
}

bool Input::went(const States& s, std::string_view name, bool down) {
    auto it = s.find(name);
    return it != s.end() && (down ? it->second.down : it->second.up);
}

// Repeating the current state marks nothing, so a key reported held on many frames shows down
// once. A press and release in one frame leave both marks set and held false.
void Input::change(States& s, std::string_view name, bool held) {
    State& state = s[std::string(name)];
    if (state.held == held) return;
    state.held = held;
    (held ? state.down : state.up) = true;
}

void Input::clear() {
    axes_.clear();
    for (auto* states : {&buttons_, &keys_})
        for (auto& [name, state] : *states)
            change(*states, name, false);
}

void Input::add_source(InputSource* source) {
    if (source && std::find(sources_.begin(), sources_.end(), source) == sources_.end())
        sources_.push_back(source);
}

void Input::remove_source(InputSource* source) {
    std::erase(sources_, source);
}

void Input::run(FramePhase phase) {
    if (phase == FramePhase::begin_frame) {
        // A source may remove itself while polled.
        for (std::size_t i = 0; i < sources_.size(); ++i) {
            InputSource* source = sources_[i];
            source->poll(*this);
            // If A of {A, B} removes itself at 0, B slides into its place; stepping back, even
            // wrapping below 0, lets ++i land on B.
            if (i < sources_.size() && sources_[i] != source) --i;
        }
    } else {
        end_of_frame();
    }
}

void Input::end_of_frame() {
    for (auto* states : {&buttons_, &keys_})
        for (auto& [name, state] : *states)
            state.down = state.up = false;
}

} // namespace furrow
