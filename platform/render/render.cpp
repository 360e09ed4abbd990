#include "platform/render/render.h"

#include "platform/animation/animation.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace furrow {

// ---------------------------------------------------------------- material

Material::Material(const Material& other)
    : Asset(other.name()), shader(other.shader), textures_(other.textures_),
      offsets_(other.offsets_), colors_(other.colors_), floats_(other.floats_),
      keywords_(other.keywords_), emission_flags_(other.emission_flags_) {}

void Material::set_texture(std::string_view property, Texture* texture) {
    textures_[std::string(property)] = texture;
}
Texture* Material::texture(std::string_view property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second.get();
}
bool Material::has_texture(std::string_view property) const {
    return textures_.find(property) != textures_.end();
}
void Material::set_texture_offset(std::string_view property, Vec2 offset) {
    offsets_[std::string(property)] = offset;
}
Vec2 Material::texture_offset(std::string_view property) const {
    auto it = offsets_.find(property);
    return it == offsets_.end() ? Vec2{} : it->second;
}
void Material::set_color(std::string_view property, Color color) {
    colors_[std::string(property)] = color;
}
Color Material::color(std::string_view property) const {
    auto it = colors_.find(property);
    return it == colors_.end() ? Color::white() : it->second;
}
bool Material::has_color(std::string_view property) const {
    return colors_.find(property) != colors_.end();
}
void Material::set_float(std::string_view property, float value) {
    floats_[std::string(property)] = value;
}
float Material::get_float(std::string_view property) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? 0.0f : it->second;
}
bool Material::has_float(std::string_view property) const {
    return floats_.find(property) != floats_.end();
}
void Material::enable_keyword(std::string_view keyword) {
    keywords_.emplace(keyword);
}
void Material::disable_keyword(std::string_view keyword) {
    if (auto it = keywords_.find(keyword); it != keywords_.end()) keywords_.erase(it);
}
bool Material::is_keyword_enabled(std::string_view keyword) const {
    return keywords_.find(keyword) != keywords_.end();
}

// ---------------------------------------------------------------- catalogue

namespace {

std::string read_size(const FieldValue& entry, const char* key, int& out) {
    const FieldValue* v = entry.member(key);
    if (!v) return {};
    const auto* d = v->as<double>();
    if (!d || *d < 0 || *d > 16384 || *d != static_cast<int>(*d))
        return std::string(key) + ": expected a whole number of pixels, 0 to 16384";
    out = static_cast<int>(*d);
    return {};
}

std::string configure_texture(Texture& texture, const FieldValue& entry, const Resolver&) {
    if (std::string e = only_keys(entry, {"width", "height"}); !e.empty()) return e;
    if (std::string e = read_size(entry, "width", texture.width); !e.empty()) return e;
    return read_size(entry, "height", texture.height);
}

std::string configure_sprite(Sprite& sprite, const FieldValue& entry, const Resolver& r) {
    if (std::string e = only_keys(entry, {"texture"}); !e.empty()) return e;
    if (const FieldValue* t = entry.member("texture"))
        if (std::string e = from_value(*t, r, sprite.texture); !e.empty()) return "texture: " + e;
    return {};
}

// A material declares the properties its shader offers, each with its default:
// a number is a float, a list of 3 or 4 numbers a colour, a name (or null) a texture.
std::string configure_material(Material& material, const FieldValue& entry, const Resolver& r) {
    if (std::string e = only_keys(entry, {"shader", "properties", "keywords"}); !e.empty())
        return e;
    if (const FieldValue* shader = entry.member("shader")) {
        const auto* s = shader->as<std::string>();
        if (!s || s->empty()) return "shader: expected a name";
        material.shader = *s;
    }
    if (const FieldValue* properties = entry.member("properties")) {
        const auto* map = properties->as<FieldValue::Map>();
        if (!map) return "properties: expected an object of property defaults";
        for (const auto& [name, value] : *map) {
            const std::string where = "properties." + name + ": ";
            if (value.as<double>()) {
                float f = 0;
                from_value(value, r, f);
                material.set_float(name, f);
            } else if (value.as<FieldValue::List>()) {
                Color c;
                if (std::string e = from_value(value, r, c); !e.empty()) return where + e;
                material.set_color(name, c);
            } else if (value.is_null() || value.as<std::string>()) {
                Ref<Texture> texture;
                if (std::string e = from_value(value, r, texture); !e.empty()) return where + e;
                material.set_texture(name, texture.get());
            } else {
                return where + "expected a number, a colour or a texture name";
            }
        }
    }
    if (const FieldValue* keywords = entry.member("keywords")) {
        const auto* list = keywords->as<FieldValue::List>();
        if (!list) return "keywords: expected a list of names";
        for (const FieldValue& k : *list) {
            const auto* s = k.as<std::string>();
            if (!s || s->empty()) return "keywords: expected a list of names";
            material.enable_keyword(*s);
        }
    }
    return {};
}

} // namespace

FURROW_ASSET_KIND(Texture, "textures", "texture", configure_texture);
FURROW_ASSET_KIND(Sprite, "sprites", "sprite", configure_sprite);
FURROW_ASSET_KIND(Material, "materials", "material", configure_material);

} // namespace furrow

namespace furrow {

FURROW_COMPONENT(Camera);
FURROW_COMPONENT(Skybox);
FURROW_COMPONENT(FlareLayer);
FURROW_COMPONENT(Light);
FURROW_COMPONENT(MeshRenderer);
FURROW_COMPONENT(SceneRenderSettings);

bool Material::has_property(std::string_view property) const {
    return has_texture(property) || has_color(property) || has_float(property) ||
           offsets_.find(property) != offsets_.end();
}

// ---------------------------------------------------------------- services

void QualitySettings::set_level(int level, bool apply_expensive_changes) {
    level_ = std::clamp(level, 0, level_count - 1);
    apply_expensive_ = apply_expensive_changes;
    ++changes_;
}

Mat4 Shader::global_matrix(std::string_view name) const {
    auto it = matrices_.find(name);
    return it == matrices_.end() ? Mat4::identity() : it->second;
}
bool Shader::has_global_matrix(std::string_view name) const {
    return matrices_.find(name) != matrices_.end();
}
float Shader::global_float(std::string_view name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}
Color Shader::global_color(std::string_view name) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? Color(0, 0, 0, 0) : it->second;
}

// ---------------------------------------------------------------- camera

float Camera::aspect() const {
    if (aspect_ > 0) return aspect_;
    if (const RenderTexture* t = target_texture.get(); t && t->width > 0 && t->height > 0)
        return static_cast<float>(t->width) / static_cast<float>(t->height);
    const Vec2 screen = RenderSystem::of(engine()).screen_size;
    return screen.y > 0 ? screen.x / screen.y : 1.0f;
}

Mat4 Camera::world_to_camera_matrix() const {
    if (custom_view_) return view_;
    // Scale is left out: a camera's view never stretches.
    const GameObject& o = game_object();
    Mat4 view = Mat4::trs(o.position(), o.rotation(), Vec3::one()).inverse();
    for (int col = 0; col < 4; ++col)
        view.at(2, col) = -view.at(2, col);
    return view;
}

void Camera::set_world_to_camera_matrix(const Mat4& m) {
    view_ = m;
    custom_view_ = true;
}

Mat4 Camera::projection_matrix() const {
    if (custom_projection_) return projection_;
    if (orthographic)
        return Mat4::orthographic(orthographic_size, aspect(), near_clip_plane, far_clip_plane);
    return Mat4::perspective(field_of_view, aspect(), near_clip_plane, far_clip_plane);
}

void Camera::set_projection_matrix(const Mat4& m) {
    projection_ = m;
    custom_projection_ = true;
}

Mat4 Camera::calculate_oblique_matrix(Vec4 plane) const {
    // Move the near plane onto the clip plane: take the clip-space corner
    // opposite the plane, and rebuild the third row so that the plane maps
    // to depth -1 while the far corner keeps depth 1.
    Mat4 p = projection_matrix();
    auto sign = [](float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); };
    const Vec4 corner = p.inverse() * Vec4{sign(plane.x), sign(plane.y), 1, 1};
    const float d = plane.dot(corner);
    if (std::fabs(d) < 1e-12f) return p;
    const float s = 2.0f / d;
    const Vec4 row3 = p.row(3);
    p.at(2, 0) = plane.x * s - row3.x;
    p.at(2, 1) = plane.y * s - row3.y;
    p.at(2, 2) = plane.z * s - row3.z;
    p.at(2, 3) = plane.w * s - row3.w;
    return p;
}

void Camera::render() {
    RenderSystem::of(engine()).render_camera(*this);
}

Camera* Camera::main(Engine& engine) {
    for (Camera* c : engine.find_components<Camera>())
        if (c->game_object().compare_tag("MainCamera")) return c;
    return nullptr;
}

void Camera::OnEnable() {
    RenderSystem::of(engine()).cameras_.emplace_back(this);
}
void Camera::OnDisable() {
    if (auto* system = engine().find_system<RenderSystem>())
        std::erase(system->cameras_, Ref<Camera>(this));
}

void Camera::declare(Declaration& d) {
    d.field("nearClipPlane", near_clip_plane).field("farClipPlane", far_clip_plane);
    d.field("fieldOfView", field_of_view).field("orthographic", orthographic);
    d.field("orthographicSize", orthographic_size).field("clearFlags", clear_flags);
    d.field("backgroundColor", background_color).field("cullingMask", culling_mask);
    d.field("targetTexture", target_texture).field("depth", depth);
}

// ---------------------------------------------------------------- light

void Light::declare(Declaration& d) {
    d.field("type", light_type).field("color", color).field("intensity", intensity);
    d.field("range", range).field("spotAngle", spot_angle);
}

// ---------------------------------------------------------------- mesh renderer

bool MeshRenderer::owns(const Material* m) const {
    for (const auto& own : own_)
        if (own.get() == m) return true;
    return false;
}

Material* MeshRenderer::shared_material() const {
    return materials.empty() ? nullptr : materials.front().get();
}

void MeshRenderer::set_shared_material(Material* material) {
    if (materials.empty())
        materials.emplace_back(material);
    else
        materials.front().reset(material);
}

Material* MeshRenderer::material() {
    return material_at(0);
}

Material* MeshRenderer::material_at(std::size_t slot) {
    if (slot >= materials.size()) {
        if (slot != 0) return nullptr;
        materials.resize(1);
    }
    Material* current = materials[slot].get();
    if (current && owns(current)) return current;
    // A renderer with nothing in the slot still gets a material of its own.
    auto copy = current ? std::make_unique<Material>(*current) : std::make_unique<Material>();
    copy->set_name((current ? current->name() : std::string("Default-Material")) + " (Instance)");
    Material* made = copy.get();
    own_.push_back(std::move(copy));
    materials[slot].reset(made);
    return made;
}

std::vector<Material*> MeshRenderer::shared_materials() const {
    std::vector<Material*> out;
    for (const auto& m : materials)
        out.push_back(m.get());
    return out;
}

bool MeshRenderer::visible_to(const Camera& camera) const {
    if (!is_active_and_enabled()) return false;
    const int layer = game_object().layer();
    if (layer < 0 || layer > 31) return false;
    return (static_cast<unsigned>(camera.culling_mask) >> layer) & 1u;
}

void MeshRenderer::OnEnable() {
    RenderSystem::of(engine()).renderers_.emplace_back(this);
}
void MeshRenderer::OnDisable() {
    if (auto* system = engine().find_system<RenderSystem>())
        std::erase(system->renderers_, Ref<MeshRenderer>(this));
}

void MeshRenderer::declare(Declaration& d) {
    d.field("shape", shape).field("materials", materials);
}

// ---------------------------------------------------------------- scene settings

void SceneRenderSettings::Awake() {
    RenderSettings& settings = RenderSettings::of(engine());
    settings.skybox = skybox;
    settings.ambient_light = ambient_light;
}

void SceneRenderSettings::declare(Declaration& d) {
    d.field("skybox", skybox).field("ambientLight", ambient_light);
}

// ---------------------------------------------------------------- passes

namespace {

// The object's live components, held weakly: a callback may remove or add some.
std::vector<Ref<Component>> live_components_of(const GameObject& o) {
    std::vector<Ref<Component>> out;
    for (const auto& c : o.components())
        if (c->is_active_and_enabled()) out.emplace_back(c.get());
    return out;
}

} // namespace

void RenderSystem::render() {
    // Poses are final before any camera looks at them.
    if (AnimationSystem* animation = engine_.find_system<AnimationSystem>())
        animation->run_ik_pass();
    std::erase_if(cameras_, [](const Ref<Camera>& c) { return !c; });
    std::vector<Ref<Camera>> order = cameras_;
    std::stable_sort(order.begin(), order.end(), [](const Ref<Camera>& a, const Ref<Camera>& b) {
        return a->depth < b->depth;
    });
    for (const Ref<Camera>& camera : order)
        if (camera && camera->is_active_and_enabled()) render_camera(*camera);
    ++passes_;
}

void RenderSystem::render_camera(Camera& camera) {
    // A camera rendered from inside a callback is fine (reflections); a chain
    // of them that never ends is cut off.
    if (nesting_ >= max_nesting) return;
    Ref<Camera> previous = current_;
    Ref<Camera> self(&camera);
    current_ = self;
    ++nesting_;

    for (const Ref<Component>& c : live_components_of(camera.game_object()))
        if (c && c->is_active_and_enabled()) c->OnPreCull();

    // One call per object, however many renderers it carries.
    std::erase_if(renderers_, [](const Ref<MeshRenderer>& r) { return !r; });
    std::vector<Ref<MeshRenderer>> drawn;
    std::unordered_set<const GameObject*> seen;
    if (self)
        for (const Ref<MeshRenderer>& r : renderers_)
            if (r->visible_to(*self) && seen.insert(&r->game_object()).second) drawn.push_back(r);
    int objects = 0;
    for (const Ref<MeshRenderer>& r : drawn) {
        if (!self) break;
        if (!r || !r->visible_to(*self)) continue;
        ++objects;
        for (const Ref<Component>& c : live_components_of(r->game_object()))
            if (c && c->is_active_and_enabled()) c->OnWillRenderObject();
    }

    if (Camera* cam = self.get()) {
        Camera::RenderRecord& record = cam->last_;
        record.frame = engine_.time().frame_count();
        record.world_to_camera = cam->world_to_camera_matrix();
        record.projection = cam->projection_matrix();
        record.target = cam->target_texture.get();
        record.inverted_culling = invert_culling_;
        record.objects = objects;
        ++cam->render_count_;
    }
    ++renders_;
    --nesting_;
    current_ = previous;
}

} // namespace furrow
