// What the loading screens show of a background scene load, and when they let it in.
#pragma once

#include <string>

namespace furrow {
class AsyncLoad;
class Engine;
class Image;
class Text;
} // namespace furrow

namespace furrow::loading_progress {

// The load's raw progress (0 to 0.9 while held back) as a 0..1 fraction.
float fraction(float raw);
// The fraction as a whole percentage with " %" after it: nearest integer of fraction × 100 in
// single precision, halves to the even one (0.125 gives "12 %", 0.135 gives "14 %").
std::string percent_label(float fraction);
// A held-back load stands at exactly 0.9 once the scene is ready to switch in.
bool ready(float raw);

// One frame of a loading screen: `progress` from the load, the percentage on `label` and the
// fill of `bar` (either may be null), and the switch let in once the scene is ready.
void show_frame(AsyncLoad& load, float& progress, Text* label, Image* bar);

// A frame's share of readying the window's pictures and shaders (RenderBackend::prepare_some):
// true once all are ready, and always without a window. On the virtual clock all at once.
bool prepare_some(Engine& engine);

} // namespace furrow::loading_progress
