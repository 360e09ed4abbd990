// A plain walk that writes a frame's draw records: every live camera,
// renderer, light and mirror, gathered beforehand; per frame it settles which
// cameras draw by the rules the game runs on (a camera draws while it is
// switched on, in order of depth; a mirror in a camera's view redraws its
// reflection for that camera when its own rate says so, the mirrored view
// worked out the way the mirror does it; passes into textures go first).
// Per pass it works out the pass record (view, projection, eye, sky, fog,
// settings) and per light its record, and per renderer the layer test, the
// world matrix, its world box worked out afresh, the view's and the sun's
// culling and the material values, into reused arrays. No callbacks, no lists
// kept up to date, nothing safe to hand on: what any engine must do to say
// what a frame draws, and the baseline the render pass is held against.
#pragma once

#include "environment/mirror_reflection.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"

#include <cstdint>
#include <vector>

namespace furrow::bench {

class PlainDrawWalk {
public:
    // Every camera, mirror, renderer and light that is live now.
    void gather(Engine& engine);
    // Whether what was gathered may no longer stand: a renderer was switched
    // on or off since. A walk of a stale gathering could reach a renderer
    // that is gone.
    bool stale(Engine& engine) const;
    // The records of the frame as it stands now, into `list` (cleared
    // first; its storage is reused).
    void walk(DrawList& list);

    // Whether two lists hold as many passes, items and lights.
    static bool same_counts(const DrawList& a, const DrawList& b);

private:
    // The view of one pass: a camera's own, or a mirror's reflection of it.
    struct View {
        Mat4 view;
        Mat4 projection;
        Vec3 eye;
        bool mirrored = false;
        bool pixel_lights = true;
    };
    void write_pass(const Camera& camera, const View& view, DrawList& list) const;

    // Cameras, mirrors and lights by handle (one may go without a renderer
    // changing); the renderers as they were when the render system's count of
    // changes read `changes_`.
    std::vector<Ref<Camera>> cameras_;
    std::vector<Ref<MirrorReflection>> mirrors_;
    std::vector<MeshRenderer*> renderers_;
    std::vector<Ref<Light>> lights_;
    std::vector<Camera*> order_; // this frame's drawing cameras, by depth
    std::uint64_t changes_ = 0;
    const RenderSettings* settings_ = nullptr;
    const QualitySettings* quality_ = nullptr;
};

} // namespace furrow::bench
