#include "environment/uv_scroller.h"

#include "platform/render/render.h"

namespace furrow {

FURROW_COMPONENT(Animationtexture);

void Animationtexture::declare(Declaration& d) {
    d.field("Animationspeed", Animationspeed).field("uvOffset", uvOffset);
}

void Animationtexture::LateUpdate() {
    // The offset runs on while the renderer is off, so the texture does not
    // jump back when it shows again.
    uvOffset = uvOffset + Animationspeed * engine().time().delta_time();
    auto* renderer = get_component<MeshRenderer>();
    if (renderer && renderer->enabled())
        renderer->material()->set_texture_offset("_MainTex", uvOffset);
}

} // namespace furrow
