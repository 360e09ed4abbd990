// The minimap in a corner of the HUD: a camera looking straight down on the player draws the
// road and the field into a texture of its own, with the player's arrow turned to its heading
// and a dot at the next target (on the map's edge while it is further off). M hides and
// shows it; it is off while a panel has stopped the game, and while the rest of the driving
// HUD is away ("WELL DONE!" at the end of a level).
#pragma once

#include "level/next_target.h"
#include "level/target_pointer.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <cstdint>
#include <memory>

namespace furrow {

class Minimap : public Component {
public:
    Ref<Camera> view;       // the top-down camera; the map keeps it over the player
    Ref<GameObject> face;   // the map on the HUD, with the markers under it
    Ref<Image> picture;     // shows what the camera draws
    Ref<GameObject> marker; // the player's arrow, at the map's centre
    Ref<GameObject> goal;   // the next target's dot
    Ref<Text> patches;      // "12 patches left" on field levels, empty otherwise
    // The HUD's pointer, whose target the dot shows; may be empty: the map then finds its own.
    Ref<TargetPointer> pointer;
    // The HUD's plate group: the map is shown only while it is; may be empty.
    Ref<GameObject> hud;
    float height = 80;     // the camera's height above the player
    int textureSize = 256; // pixels a side
    // The top-down view is redrawn every this many frames (the markers move
    // every frame); the first frame it is shown always draws it.
    int framesPerDraw = 4;

    bool shown = true;   // run-time: M flips it
    Ref<GameObject> aim; // run-time: what the dot stands for, empty while there is none

    void declare(Declaration& d) override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void place(bool on, bool draw);
    TargetFinder* finder();
    NextTarget next();
    std::unique_ptr<TargetFinder> own_finder_; // without a pointer
    std::unique_ptr<RenderTexture> texture_;
    std::unique_ptr<Sprite> sprite_;
    int patches_left_ = 0;
    std::int64_t drawn_at_ = -1; // the frame the view was last drawn in; -1: not since shown
};

} // namespace furrow
