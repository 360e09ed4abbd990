#include "flow/loading_progress.h"

#include "platform/core/engine.h"
#include "platform/render/draw_list.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

namespace furrow::loading_progress {

namespace {
constexpr float held_back = 0.9f;
}

float fraction(float raw) {
    // Raw 0.45 gives 0.5 and 0.9 gives 1; the clamp keeps progress past 0.9 from exceeding 1.
    return std::clamp(raw / held_back, 0.0f, 1.0f);
}

std::string percent_label(float fraction) {
    const float hundredths = fraction * 100.0f;
    // lrint rounds in the default mode, which sends halves to the even integer.
    return std::to_string(std::lrint(hundredths)) + " %";
}

bool ready(float raw) {
    return raw == held_back;
}

void show_frame(AsyncLoad& load, float& progress, Text* label, Image* bar) {
    const float raw = load.progress();
    progress = fraction(raw);
    if (label) label->text = percent_label(progress);
    if (bar) bar->set_fill_amount(progress);
    if (ready(raw)) load.set_allow_scene_activation(true);
}

bool prepare_some(Engine& engine) {
    RenderBackend* backend = engine.render_backend();
    if (!backend) return true;
    // On the virtual clock frames are not watched as they pass, and a screen held longer
    // would change what the run plays: all of it at once.
    if (engine.clock().is_virtual()) {
        backend->prepare();
        return true;
    }
    return backend->prepare_some();
}

} // namespace furrow::loading_progress
