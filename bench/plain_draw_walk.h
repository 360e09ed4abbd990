// A plain walk that writes a frame's draw records: the cameras the render pass
// drew, in its order, and every live renderer and light, gathered beforehand.
// Per pass it works out the pass record (view, projection, eye, sky,
// settings) and per light its record, and per renderer the layer test, the
// world matrix, its world box worked out afresh, the view's and the sun's
// culling and the material values, into reused arrays. No
// callbacks, no lists kept up to date, nothing safe to hand on: what any
// engine must do to say what a frame draws, and the baseline the render pass
// is held against.
#pragma once

#include "platform/core/engine.h"
#include "platform/render/render.h"

#include <cstdint>
#include <vector>

namespace furrow::bench {

class PlainDrawWalk {
public:
    // The cameras of `drawn`'s passes in their order (the mirror's reflection
    // cameras among them: they are switched off and rendered by hand), and
    // every renderer and light that is live now.
    void gather(Engine& engine, const DrawList& drawn);
    // Whether what was gathered may no longer stand: a renderer was switched
    // on or off since, or `drawn` has passes of other cameras. A walk of a
    // stale gathering could reach a renderer that is gone.
    bool stale(Engine& engine, const DrawList& drawn) const;
    // The records, into `list` (cleared first; its storage is reused).
    void walk(DrawList& list) const;

    // Whether two lists hold as many passes, items and lights.
    static bool same_counts(const DrawList& a, const DrawList& b);

private:
    // Cameras and lights by handle (one may go without a renderer changing);
    // the renderers as they were when the render system's count of changes
    // read `changes_`.
    std::vector<Ref<Camera>> ordered_;
    std::vector<MeshRenderer*> renderers_;
    std::vector<Ref<Light>> lights_;
    std::uint64_t changes_ = 0;
    const RenderSettings* settings_ = nullptr;
    const QualitySettings* quality_ = nullptr;
};

} // namespace furrow::bench
