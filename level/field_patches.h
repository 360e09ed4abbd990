// Working one field patch: what the story and tractor field-work counters do alike.
#pragma once

#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace furrow::field_patches {

// Patches a level needs before it completes: the 67th finishes it.
inline constexpr int patches_to_complete = 67;
// Bar fill per patch.
inline constexpr float fill_per_patch = 0.015f;

// The counter's own fields.
struct Counter {
    Ref<Material>& newPartMat;
    Ref<Material>& wheatMat;
    Ref<Image>& progressBar;
    int& lvlMatCount;
};

// Counts the patch, fills the bar, colours the patch (and grows wheat on it in the story
// levels that have wheat) and switches its box collider off so it counts once. True when the
// count has reached the completion count.
bool work(Engine& engine, const Counter& counter, GameObject& patch);

} // namespace furrow::field_patches
