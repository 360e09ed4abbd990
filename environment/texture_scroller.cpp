/*
 * Start looks up the renderer, replacing any mesh set earlier, and Update advances the texture
 * offset.
 */
#include "environment/texture_scroller.h"

namespace furrow {

FURROW_COMPONENT(ScrollTextures);

void ScrollTextures::declare(Declaration& d) {
    d.field("scrollSpeed", scrollSpeed).field("offset", offset).field("mesh", mesh);
}

void ScrollTextures::Start() {
    mesh = get_component<MeshRenderer>();
}

void ScrollTextures::Update() {
    // A scrollSpeed of 5 adds 0.5 to the offset per second.
    offset += engine().time().delta_time() * scrollSpeed / 10;
    if (mesh) mesh->material()->set_texture_offset("_MainTex", {offset, 0});
}

} // namespace furrow
