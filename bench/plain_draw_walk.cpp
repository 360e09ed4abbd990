/*
 * Turns live scene objects into the draw records of a frame. A gathering step fills lists of
 * cameras, mirrors, renderers and lights once, and the walk can then run over them repeatedly. It
 * must come first, because writing a pass reads the settings through pointers set there. The walk
 * picks and orders the cameras, works out mirrored views, and has each pass appended with its
 * lights and items. A pass marks its share of the common arrays by a first index and a count, so
 * passes are written one at a time.
 */
#include "bench/plain_draw_walk.h"

#include <algorithm>
#include <cmath>

namespace furrow::bench {

namespace {

// A mesh takes precedence over the primitive shape, the same choice write_pass makes for its
// items.
Aabb bounds_of(const MeshRenderer& r) {
    const Mesh* mesh = r.mesh.get();
    return transformed(mesh ? mesh_bounds(*mesh) : shape_bounds(draw_shape(r.shape)),
                       r.game_object().local_to_world());
}

} // namespace

void PlainDrawWalk::gather(Engine& engine) {
    // Switched off ones too: the minimap's camera is off between its redraws.
    cameras_.clear();
    mirrors_.clear();
    engine.for_each_object([&](GameObject& o) {
        for (const auto& c : o.components())
            if (auto* camera = component_cast<Camera>(c.get()))
                cameras_.emplace_back(camera);
            else if (auto* mirror = component_cast<MirrorReflection>(c.get()))
                mirrors_.emplace_back(mirror);
    });
    // Read before the renderers are listed, so any later change in the count makes stale() return
    // true.
    changes_ = RenderSystem::of(engine).renderer_changes();
    renderers_.clear();
    // Whether a renderer is switched on is settled here and not tested again in write_pass, which
    // also follows these raw pointers unchecked.
    for (MeshRenderer* r : engine.find_components<MeshRenderer>())
        if (r->is_active_and_enabled()) renderers_.push_back(r);
    lights_.clear();
    for (Light* l : engine.find_components<Light>())
        if (l->is_active_and_enabled()) lights_.emplace_back(l);
    settings_ = &RenderSettings::of(engine);
    quality_ = &QualitySettings::of(engine);
}

bool PlainDrawWalk::stale(Engine& engine) const {
    return changes_ != RenderSystem::of(engine).renderer_changes();
}

void PlainDrawWalk::walk(DrawList& list) {
    list.clear();
    // The cameras switched on, by depth, the first found first among equals.
    order_.clear();
    for (const Ref<Camera>& ref : cameras_) {
        Camera* camera = ref.get();
        if (!camera || !camera->is_active_and_enabled()) continue;
        // Insertion from the back, stopping at equal depth. Cameras A, B, C with depths 0, -1, 0
        // end up as B, A, C.
        auto at = order_.end();
        while (at != order_.begin() && (*(at - 1))->depth > camera->depth)
            --at;
        order_.insert(at, camera);
    }
    for (const Camera* camera : order_) {
        const View own{camera->world_to_camera_matrix(), camera->projection_matrix(),
                       camera->eye_position()};
        // Each mirror this camera sees whose reflection is due draws it first,
        // through the reflection camera it keeps for this camera.
        const Frustum seen(own.projection * own.view);
        for (const Ref<MirrorReflection>& ref : mirrors_) {
            const MirrorReflection* mirror = ref.get();
            if (!mirror || !mirror->is_active_and_enabled()) continue;
            const MeshRenderer* surface = mirror->get_component<MeshRenderer>();
            if (!surface || !surface->shared_material() || !surface->visible_to(*camera)) continue;
            // A surface without geometry has no box to test, so it is not culled here.
            if (surface->has_geometry() && !seen.intersects(bounds_of(*surface))) continue;
            if (!mirror->due_for(*camera)) continue;
            const Camera* reflection = mirror->reflection_camera_for(camera);
            if (!reflection) continue;
            // The plane mirrored about, its near plane cutting away what lies
            // behind the surface.
            const GameObject& o = mirror->game_object();
            const Vec3 pos = o.position();
            // The fourth plane value is minus the distance along the normal. With an upward
            // normal, a height of 2 and an offset of 0.1 it is -2.1, the plane y = 2.1.
            const Vec3 normal = mirror->returnReflection ? -o.up() : o.up();
            Mat4 mirroring;
            MirrorReflection::CalculateReflectionMatrix(
                mirroring,
                {normal.x, normal.y, normal.z, -normal.dot(pos) - mirror->m_ClipPlaneOffset});
            // World points are mirrored first and then seen through the camera's own view. The
            // projection stays empty for now because its clip plane has to be expressed in this
            // finished view.
            View mirrored{own.view * mirroring,
                          {},
                          mirroring.multiply_point(own.eye),
                          true,
                          !mirror->m_DisablePixelLights};
            // A point on the plane and its normal, both in view space. If the point is (0, 0, -5)
            // and the normal (0, 0, -1), the last value is -5, which describes z = -5.
            const Vec3 at = mirrored.view.multiply_point(pos + normal * mirror->m_ClipPlaneOffset);
            const Vec3 facing = mirrored.view.multiply_vector(normal).normalized();
            mirrored.projection =
                camera->calculate_oblique_matrix({facing.x, facing.y, facing.z, -at.dot(facing)});
            // The reflection camera supplies the target, mask and clear settings, while the
            // matrices and eye come from the mirrored view.
            write_pass(*reflection, mirrored, list);
        }
        write_pass(*camera, own, list);
    }
    list.move_texture_passes_first(); // as the render system orders them
}

void PlainDrawWalk::write_pass(const Camera& camera, const View& view, DrawList& list) const {
    // This reference stays valid because nothing below adds another pass.
    CameraPass& pass = list.passes.emplace_back();
    pass.camera = static_cast<std::uint64_t>(camera.instance_id());
    pass.view = view.view;
    pass.projection = view.projection;
    pass.eye = view.eye;
    pass.viewport = camera.rect;
    pass.clear = draw_clear(camera.clear_flags);
    pass.background = camera.background_color;
    const Skybox* own = camera.get_component<Skybox>();
    // An enabled Skybox on the camera decides alone: if it has no material, the global sky is not
    // used and the pass keeps its default tint and exposure.
    const Material* sky = own && own->enabled() ? own->material.get() : settings_->skybox.get();
    if (sky) {
        if (sky->has_color("_Tint")) pass.sky_tint = sky->color("_Tint");
        if (sky->has_float("_Exposure")) pass.sky_exposure = sky->get_float("_Exposure");
    }
    pass.ambient = settings_->ambient_light;
    if (settings_->fog) {
        // Exposure 1 gives about 0.74, and a negative exposure counts as 0, which turns the fog
        // black. A tint channel of 0.5 doubles to 1 and leaves the fog colour unchanged.
        const float dim = 1.25f * (1 - std::exp(-0.9f * std::max(pass.sky_exposure, 0.0f)));
        const Color tint{pass.sky_tint.r * 2, pass.sky_tint.g * 2, pass.sky_tint.b * 2, 1};
        pass.fog = true;
        pass.fog_density = settings_->fog_density;
        pass.fog_color = {settings_->fog_color.r * tint.r * dim,
                          settings_->fog_color.g * tint.g * dim,
                          settings_->fog_color.b * tint.b * dim, 1};
    }
    pass.pixel_light_count = view.pixel_lights ? quality_->pixel_light_count() : 0;
    pass.shadows = quality_->shadows;
    pass.near_clip = camera.near_clip_plane;
    pass.far_clip = camera.far_clip_plane;
    pass.culling_mask = camera.culling_mask;
    // Mirroring reverses the winding of triangles, so culling has to be turned round with it.
    pass.invert_culling = view.mirrored;
    pass.target = camera.target_texture.get();
    pass.first_light = static_cast<std::uint32_t>(list.lights.size());
    for (const Ref<Light>& ref : lights_)
        if (const Light* light = ref.get(); light && light->intensity > 0)
            list.lights.push_back(draw_light(*light));
    pass.light_count = static_cast<std::uint32_t>(list.lights.size()) - pass.first_light;
    // The view's six planes, and the sun's shadow volume for casters
    // outside them.
    const Frustum frustum(pass.projection * pass.view);
    // Needs the pass's light range and matrices, so it comes after both are filled in.
    const DrawLight* sun = shadow_light_of(list, pass);
    const Frustum shadow_volume = sun ? Frustum(shadow_matrix(pass, *sun)) : Frustum();
    pass.first_item = static_cast<std::uint32_t>(list.items.size());
    const auto mask = static_cast<unsigned>(camera.culling_mask);
    for (MeshRenderer* r : renderers_) {
        const GameObject& o = r->game_object();
        const int layer = o.layer();
        // The range test comes first because shifting by a negative amount or by 32 or more is
        // undefined. A mask of 5 admits layers 0 and 2.
        if (layer < 0 || layer > 31 || !((mask >> layer) & 1u)) continue;
        const Mesh* mesh = r->mesh.get();
        if (!mesh && r->shape == PrimitiveShape::none) continue;
        const Mat4 world = o.local_to_world();
        const Aabb bounds =
            transformed(mesh ? mesh_bounds(*mesh) : shape_bounds(draw_shape(r->shape)), world);
        const Material* m = r->shared_material();
        const MaterialValues values = m ? m->values() : MaterialValues{};
        const bool in_view = frustum.intersects(bounds);
        // An object out of view is still kept if it is an opaque caster inside the sun's shadow
        // volume; in_view then records that it is not itself seen.
        if (!in_view &&
            (!sun || !r->cast_shadows || values.transparent || !shadow_volume.intersects(bounds)))
            continue;
        // A texture can't be sampled while it is being drawn into, so renderers showing this
        // pass's target are left out. The null check keeps untextured materials from matching a
        // pass without a target.
        if (pass.target && (values.reflection == pass.target || values.main_texture == pass.target))
            continue;
        DrawItem& item = list.items.emplace_back();
        item.shape = mesh ? DrawShape::mesh : draw_shape(r->shape);
        item.mesh = mesh;
        item.world = world;
        item.material = values;
        item.source_material = m;
        item.layer = layer;
        item.renderer = static_cast<std::uint64_t>(r->instance_id());
        item.casts_shadows = r->cast_shadows;
        item.in_view = in_view;
        item.bounds_min = bounds.min;
        item.bounds_max = bounds.max;
    }
    pass.item_count = static_cast<std::uint32_t>(list.items.size()) - pass.first_item;
}

// Compares sizes only, so equal counts do not show that the records themselves agree.
bool PlainDrawWalk::same_counts(const DrawList& a, const DrawList& b) {
    return a.passes.size() == b.passes.size() && a.items.size() == b.items.size() &&
           a.lights.size() == b.lights.size();
}

} // namespace furrow::bench
