// F1 in the window: the controls listed over the game until F1 is pressed again.
#pragma once

#include "platform/core/engine.h"

#include <string>
#include <utility>
#include <vector>

namespace furrow {

// Drawn above every canvas, in every scene, so it needs no scene data.
class ControlsHelpOverlay : public EngineSystem {
public:
    explicit ControlsHelpOverlay(Engine& engine);
    bool shown() const { return shown_; }

    std::span<const PhaseSlot> phases() const override;
    void run(FramePhase phase) override;

private:
    Engine& engine_;
    bool shown_ = false;
    // This frame's rows; the UI list points at their texts until they are drawn.
    std::vector<std::pair<std::string, std::string>> rows_;
};

} // namespace furrow
