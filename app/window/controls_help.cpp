/*
 * Adds a help panel to the frame's UI list while it is toggled on. Each frame checks the key
 * first, then rebuilds the rows and appends a dark backing and two columns of text.
 */
#include "app/window/controls_help.h"

#include "platform/input/input.h"
#include "platform/input/keyboard.h"
#include "platform/render/render.h"

#include <algorithm>
#include <string>
#include <utility>

namespace furrow {

ControlsHelpOverlay::ControlsHelpOverlay(Engine& engine) : engine_(engine) {}

std::span<const PhaseSlot> ControlsHelpOverlay::phases() const {
    static constexpr PhaseSlot slots[] = {{FramePhase::render, RenderSystem::ui_order + 50}};
    return slots;
}

void ControlsHelpOverlay::run(FramePhase) {
    if (Input::of(engine_).key_down(input_names::help_key)) shown_ = !shown_;
    if (!shown_) return;
    // Keys in one column and what they do in the next, as bound now (the settings change them).
    rows_ = Keyboard::of(engine_).help_rows();
    UiList& ui = RenderSystem::of(engine_).ui_list();
    // Sizes are for a 720-high screen: 1080 gives 1.5, and anything under 360 stays at 0.5.
    const float scale = std::max(0.5f, ui.screen.y / 720.0f);
    const float line_height = 26 * scale;
    const float width = 760 * scale;
    // The extra row leaves half a line free above and below: ten rows at scale 1 make 286, with 13
    // at each end.
    const float height = line_height * static_cast<float>(rows_.size() + 1);
    const float x = (ui.screen.x - width) / 2;
    const float y = (ui.screen.y - height) / 2;
    // With no items in the list the panel goes on canvas 1.
    int canvas = 0;
    for (const UiItem& item : ui.items)
        canvas = std::max(canvas, item.canvas);
    UiItem back;
    back.rect = {x, y, width, height};
    back.color = {0, 0, 0, 0.8f};
    back.canvas = canvas + 1;
    ui.items.push_back(back);
    // Must stay a reference: the items keep pointers to these strings after this call returns.
    const auto& columns = rows_;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto& [keys, action] = columns[i];
        for (const std::string* part : {&keys, &action}) {
            if (part->empty()) continue;
            const float indent = part == &keys ? 20 : 320;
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
