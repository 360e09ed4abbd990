/*
 * Turns a brightness value into glow on a renderer's material, and switches the glow off at zero
 * or below. Start first darkens the material and then starts the inherited LightningManager
 * sequence; the base class's brightness hook, set_brightness, leads to ApplyIntensity.
 */
#include "environment/emissive_flashes.h"

namespace furrow {

FURROW_COMPONENT(MaterialEmissiveAnimator);

void MaterialEmissiveAnimator::declare(Declaration& d) {
    d.field("_bInstantiateNewMaterial", _bInstantiateNewMaterial);
    d.field("_rdrRenderer", _rdrRenderer).field("_colTargetColour", _colTargetColour);
    LightningFlashes::declare(d);
    d.operation("ApplyIntensity", &MaterialEmissiveAnimator::ApplyIntensity);
}

void MaterialEmissiveAnimator::Start() {
    ApplyIntensity(0);
    start_sequence(LightningManager());
}

void MaterialEmissiveAnimator::ApplyIntensity(float fBrightness) {
    MeshRenderer* renderer = _rdrRenderer.get();
    if (!renderer) return;
    Material* material =
        _bInstantiateNewMaterial ? renderer->material() : renderer->shared_material();
    if (!material) return;
    // The keyword, the flags, the material's colour and the renderer's value change together in
    // both branches, so nothing is left over from the last flash.
    if (fBrightness > 0) {
        const Color glow = _colTargetColour * fBrightness;
        material->enable_keyword("_EMISSION");
        material->set_emission_flags(EmissionFlags::realtime_emissive);
        renderer->set_realtime_emissive(glow);
        material->set_color("_EmissionColor", glow);
    } else {
        material->disable_keyword("_EMISSION");
        material->set_emission_flags(EmissionFlags::emissive_is_black);
        material->set_color("_EmissionColor", Color::black());
        renderer->set_realtime_emissive(Color::black());
    }
}

} // namespace furrow
