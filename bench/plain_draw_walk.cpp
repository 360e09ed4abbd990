#include "bench/plain_draw_walk.h"

namespace furrow::bench {

void PlainDrawWalk::gather(Engine& engine, const DrawList& drawn) {
    std::vector<Camera*> cameras;
    engine.for_each_object([&](GameObject& o) {
        for (const auto& c : o.components())
            if (auto* camera = component_cast<Camera>(c.get())) cameras.push_back(camera);
    });
    ordered_.clear();
    for (const CameraPass& pass : drawn.passes)
        for (Camera* c : cameras)
            if (static_cast<std::uint64_t>(c->instance_id()) == pass.camera)
                ordered_.emplace_back(c);
    changes_ = RenderSystem::of(engine).renderer_changes();
    renderers_.clear();
    for (MeshRenderer* r : engine.find_components<MeshRenderer>())
        if (r->is_active_and_enabled()) renderers_.push_back(r);
    lights_.clear();
    for (Light* l : engine.find_components<Light>())
        if (l->is_active_and_enabled()) lights_.emplace_back(l);
    settings_ = &RenderSettings::of(engine);
    quality_ = &QualitySettings::of(engine);
}

bool PlainDrawWalk::stale(Engine& engine, const DrawList& drawn) const {
    if (changes_ != RenderSystem::of(engine).renderer_changes()) return true;
    if (ordered_.size() != drawn.passes.size()) return true;
    for (std::size_t i = 0; i < ordered_.size(); ++i) {
        const Camera* camera = ordered_[i].get();
        if (!camera || static_cast<std::uint64_t>(camera->instance_id()) != drawn.passes[i].camera)
            return true;
    }
    return false;
}

void PlainDrawWalk::walk(DrawList& list) const {
    list.clear();
    for (const Ref<Camera>& ref : ordered_) {
        Camera* camera = ref.get();
        if (!camera) continue;
        CameraPass& pass = list.passes.emplace_back();
        pass.camera = static_cast<std::uint64_t>(camera->instance_id());
        pass.view = camera->world_to_camera_matrix();
        pass.projection = camera->projection_matrix();
        pass.eye = camera->eye_position();
        pass.viewport = camera->rect;
        pass.clear = draw_clear(camera->clear_flags);
        pass.background = camera->background_color;
        const Skybox* own = camera->get_component<Skybox>();
        const Material* sky = own && own->enabled() ? own->material.get() : settings_->skybox.get();
        if (sky) {
            if (sky->has_color("_Tint")) pass.sky_tint = sky->color("_Tint");
            if (sky->has_float("_Exposure")) pass.sky_exposure = sky->get_float("_Exposure");
        }
        pass.ambient = settings_->ambient_light;
        pass.pixel_light_count = quality_->pixel_light_count();
        pass.shadows = quality_->shadows;
        pass.near_clip = camera->near_clip_plane;
        pass.far_clip = camera->far_clip_plane;
        pass.culling_mask = camera->culling_mask;
        pass.target = camera->target_texture.get();
        pass.first_light = static_cast<std::uint32_t>(list.lights.size());
        for (const Ref<Light>& ref : lights_)
            if (const Light* light = ref.get(); light && light->intensity > 0)
                list.lights.push_back(draw_light(*light));
        pass.light_count = static_cast<std::uint32_t>(list.lights.size()) - pass.first_light;
        // The view's six planes, and the sun's shadow volume for casters
        // outside them.
        const Frustum view(pass.projection * pass.view);
        const DrawLight* sun = shadow_light_of(list, pass);
        const Frustum shadow_volume = sun ? Frustum(shadow_matrix(pass, *sun)) : Frustum();
        pass.first_item = static_cast<std::uint32_t>(list.items.size());
        const auto mask = static_cast<unsigned>(camera->culling_mask);
        for (MeshRenderer* r : renderers_) {
            const GameObject& o = r->game_object();
            const int layer = o.layer();
            if (layer < 0 || layer > 31 || !((mask >> layer) & 1u)) continue;
            const Mesh* mesh = r->mesh.get();
            if (!mesh && r->shape == PrimitiveShape::none) continue;
            const Mat4 world = o.local_to_world();
            const Aabb bounds =
                transformed(mesh ? mesh_bounds(*mesh) : shape_bounds(draw_shape(r->shape)), world);
            const Material* m = r->shared_material();
            const MaterialValues values = m ? m->values() : MaterialValues{};
            const bool in_view = view.intersects(bounds);
            if (!in_view && (!sun || !r->cast_shadows || values.transparent ||
                             !shadow_volume.intersects(bounds)))
                continue;
            if (pass.target &&
                (values.reflection == pass.target || values.main_texture == pass.target))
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
}

bool PlainDrawWalk::same_counts(const DrawList& a, const DrawList& b) {
    return a.passes.size() == b.passes.size() && a.items.size() == b.items.size() &&
           a.lights.size() == b.lights.size();
}

} // namespace furrow::bench
