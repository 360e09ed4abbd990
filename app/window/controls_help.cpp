#include "app/window/controls_help.h"

#include "platform/input/input.h"
#include "platform/render/render.h"

#include <algorithm>
#include <string>
#include <utility>

namespace furrow {

ControlsHelpOverlay::ControlsHelpOverlay(Engine& engine) : engine_(engine) {}

const std::vector<std::string>& ControlsHelpOverlay::lines() {
    static const std::vector<std::string> text = {
        "Controls (F1 hides this)",
        "W / Up, S / Down        walk, throttle and brake",
        "A / Left, D / Right     walk sideways, steer",
        "Space                   jump, handbrake",
        "Left Shift              run",
        "Right mouse held        look around",
        "H                       horn",
        "C                       chase or cab view",
        "R                       put the vehicle back on the route",
        "Escape                  pause, or back",
        "M                       minimap on or off",
        "Left mouse, fingers     buttons and on-screen controls",
        "Gamepad: left stick move and steer, right stick look,",
        "  triggers throttle and brake, A jump or handbrake, Y reset, Start pause",
    };
    return text;
}

std::span<const PhaseSlot> ControlsHelpOverlay::phases() const {
    static constexpr PhaseSlot slots[] = {{FramePhase::render, RenderSystem::ui_order + 50}};
    return slots;
}

void ControlsHelpOverlay::run(FramePhase) {
    if (Input::of(engine_).key_down(input_names::help_key)) shown_ = !shown_;
    if (!shown_) return;
    UiList& ui = RenderSystem::of(engine_).ui_list();
    const float scale = std::max(0.5f, ui.screen.y / 720.0f);
    const float line_height = 26 * scale;
    const float width = 760 * scale;
    const float height = line_height * static_cast<float>(lines().size() + 1);
    const float x = (ui.screen.x - width) / 2;
    const float y = (ui.screen.y - height) / 2;
    int canvas = 0;
    for (const UiItem& item : ui.items)
        canvas = std::max(canvas, item.canvas);
    UiItem back;
    back.rect = {x, y, width, height};
    back.color = {0, 0, 0, 0.8f};
    back.canvas = canvas + 1;
    ui.items.push_back(back);
    // Keys in one column and what they do in the next: the font is proportional, so the
    // spaces that line them up in the text do not line them up on screen.
    static const std::vector<std::pair<std::string, std::string>> columns = [] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const std::string& line : lines()) {
            const std::size_t text = line.find_first_not_of(' ');
            const std::size_t gap = line.find("  ", text);
            if (text == std::string::npos || gap == std::string::npos) {
                out.emplace_back(line, "");
                continue;
            }
            out.emplace_back(line.substr(0, gap), line.substr(line.find_first_not_of(' ', gap)));
        }
        return out;
    }();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto& [keys, action] = columns[i];
        for (const std::string* part : {&keys, &action}) {
            if (part->empty()) continue;
            const float indent = part == &keys ? 20 : 270;
            UiItem t;
            t.kind = UiItem::Kind::text;
            t.rect = {x + indent * scale, y + line_height * (static_cast<float>(i) + 0.5f),
                      width - indent * scale, line_height};
            t.color = Color::white();
            t.text = part;
            t.font_size = 18 * scale;
            t.canvas = canvas + 1;
            ui.items.push_back(t);
        }
    }
}

} // namespace furrow
