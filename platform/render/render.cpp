#include "platform/render/render.h"

#include <algorithm>
#include <cmath>

namespace furrow {

// ---------------------------------------------------------------- material

namespace {
// A property set again (every frame, by an animator) finds its entry without
// making a string of its name.
template <class Map, class Value> void assign(Map& map, std::string_view property, Value&& value) {
    // A std::string is made only when the property is set for the first time.
    if (auto it = map.find(property); it != map.end())
        it->second = std::forward<Value>(value);
    else
        map.emplace(std::string(property), std::forward<Value>(value));
}
} // namespace

// The cached values are left out on purpose: their texture pointers lead into the other material's
// maps. The copy shares the textures but has its own entries for them.
Material::Material(const Material& other)
    : Asset(other.name()), shader_(other.shader_), textures_(other.textures_),
      offsets_(other.offsets_), scales_(other.scales_), colors_(other.colors_),
      floats_(other.floats_), keywords_(other.keywords_), emission_flags_(other.emission_flags_) {}

void Material::set_texture(std::string_view property, Texture* texture) {
    assign(textures_, property, texture);
    // Raising the version makes the cached values stale, so the next `values()` works them out
    // again. A setter that left this out would go unseen by the renderer.
    ++version_;
}
// Null means either that the property was never set or that its texture is null; `has_texture`
// tells the two apart.
Texture* Material::texture(std::string_view property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second.get();
}
bool Material::has_texture(std::string_view property) const {
    return textures_.find(property) != textures_.end();
}
void Material::set_texture_offset(std::string_view property, Vec2 offset) {
    assign(offsets_, property, offset);
    ++version_;
}
Vec2 Material::texture_offset(std::string_view property) const {
    auto it = offsets_.find(property);
    return it == offsets_.end() ? Vec2{} : it->second;
}
void Material::set_color(std::string_view property, Color color) {
    assign(colors_, property, color);
    ++version_;
}
// A colour that was never set reads as white, so callers that need another default ask `has_color`
// first, as `refresh_values` does for the emission colour.
Color Material::color(std::string_view property) const {
    auto it = colors_.find(property);
    return it == colors_.end() ? Color::white() : it->second;
}
bool Material::has_color(std::string_view property) const {
    return colors_.find(property) != colors_.end();
}
void Material::set_float(std::string_view property, float value) {
    assign(floats_, property, value);
    ++version_;
}
float Material::get_float(std::string_view property) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? 0.0f : it->second;
}
bool Material::has_float(std::string_view property) const {
    return floats_.find(property) != floats_.end();
}
void Material::enable_keyword(std::string_view keyword) {
    // Looked up first: an emplace makes its node before it finds the keyword is
    // there, and a lightning flash enables it every frame.
    assign(keywords_, keyword, true);
    ++version_;
}
void Material::disable_keyword(std::string_view keyword) {
    // Kept, switched off, so switching it on again makes nothing.
    if (auto it = keywords_.find(keyword); it != keywords_.end()) it->second = false;
    ++version_;
}
// An entry alone is not enough, since a disabled keyword stays in the map as false.
bool Material::is_keyword_enabled(std::string_view keyword) const {
    auto it = keywords_.find(keyword);
    return it != keywords_.end() && it->second;
}
void Material::set_texture_scale(std::string_view property, Vec2 scale) {
    assign(scales_, property, scale);
    ++version_;
}
// An unset scale is 1, 1 rather than zero, so the texture shows at its own size.
Vec2 Material::texture_scale(std::string_view property) const {
    auto it = scales_.find(property);
    return it == scales_.end() ? Vec2{1, 1} : it->second;
}

// Flattens the maps into one struct so that drawing does not look up names for each item. It is
// const because it changes only the cache.
void Material::refresh_values() const {
    MaterialValues v;
    v.color = color("_Color");
    auto main = textures_.find("_MainTex");
    // The address of the map's entry is kept, not the texture, so `values()` can ask the reference
    // anew each time.
    cached_main_ = main == textures_.end() ? nullptr : &main->second;
    v.main_texture_offset = texture_offset("_MainTex");
    v.main_texture_scale = texture_scale("_MainTex");
    v.emission = is_keyword_enabled("_EMISSION");
    // Falls back to black, as the white default of `color()` would make the material glow.
    v.emission_color = has_color("_EmissionColor") ? color("_EmissionColor") : Color::black();
    auto reflection = textures_.find("_ReflectionTex");
    cached_reflection_ = reflection == textures_.end() ? nullptr : &reflection->second;
    v.unlit = shader_.starts_with("Unlit/");
    // An alpha below 1 is enough, whatever the shader. The name is searched anywhere, so
    // "Unlit/Transparent" is both unlit and transparent.
    v.transparent = v.color.a < 1 || shader_.find("Transparent") != std::string::npos;
    cached_ = v;
    cached_version_ = version_;
}

MaterialValues Material::values() const {
    // The lookups run again only after a setter was called. The textures are still resolved on
    // each call, because a reference can become null without the version changing.
    if (cached_version_ != version_) refresh_values();
    MaterialValues v = cached_;
    v.main_texture = cached_main_ ? cached_main_->get() : nullptr;
    v.reflection = cached_reflection_ ? cached_reflection_->get() : nullptr;
    return v;
}

// ---------------------------------------------------------------- catalogue

namespace {

// Reads an optional pixel size. An empty string means success, and a missing key leaves `out` as
// it was.
std::string read_size(const FieldValue& entry, const char* key, int& out) {
    const FieldValue* v = entry.member(key);
    if (!v) return {};
    const auto* d = v->as<double>();
    // The range is tested before the cast, since converting a double that does not fit an int is
    // undefined. The last comparison refuses fractions: 12.5 becomes 12 and no longer matches.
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

// "border": [left, bottom, right, top], whole pixels of the sprite.
std::string read_border(const FieldValue& entry, Vec4& out) {
    const FieldValue* v = entry.member("border");
    if (!v) return {};
    const auto* list = v->as<FieldValue::List>();
    const char* expected = "border: expected [left, bottom, right, top] in whole pixels";
    if (!list || list->size() != 4) return expected;
    // The sides are gathered here first, so a bad entry leaves `out` untouched.
    float sides[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto* d = (*list)[i].as<double>();
        if (!d || *d < 0 || *d > 16384 || *d != static_cast<int>(*d)) return expected;
        sides[i] = static_cast<float>(*d);
    }
    out = {sides[0], sides[1], sides[2], sides[3]};
    return {};
}

// The readers return the first error they meet; what was read before it has already been stored in
// the asset.
std::string configure_sprite(Sprite& sprite, const FieldValue& entry, const Resolver& r) {
    if (std::string e = only_keys(entry, {"texture", "border"}); !e.empty()) return e;
    if (const FieldValue* t = entry.member("texture"))
        if (std::string e = from_value(*t, r, sprite.texture); !e.empty()) return "texture: " + e;
    return read_border(entry, sprite.border);
}

// A material declares the properties its shader offers, each with its default:
// a number is a float, a list of 3 or 4 numbers a colour, a name (or null) a texture.
std::string configure_material(Material& material, const FieldValue& entry, const Resolver& r) {
    if (std::string e = only_keys(entry, {"shader", "properties", "keywords"}); !e.empty())
        return e;
    if (const FieldValue* shader = entry.member("shader")) {
        const auto* s = shader->as<std::string>();
        if (!s || s->empty()) return "shader: expected a name";
        material.set_shader(*s);
    }
    if (const FieldValue* properties = entry.member("properties")) {
        const auto* map = properties->as<FieldValue::Map>();
        if (!map) return "properties: expected an object of property defaults";
        // The type of the value alone decides what kind of property it is, and the error text
        // carries the property's name so the entry can be found.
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
                // A null still makes an entry, so `has_texture` reports that the property is
                // offered even while it holds no texture.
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
    // Levels outside the range go to the nearest end, so -1 selects 0.
    level_ = std::clamp(level, 0, level_count - 1);
    apply_expensive_ = apply_expensive_changes;
    // Counts calls, not differences: setting the same level again also raises it.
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
// An unset global colour is zero in all four channels, alpha included, unlike a material's, which
// is white.
Color Shader::global_color(std::string_view name) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? Color(0, 0, 0, 0) : it->second;
}

// ---------------------------------------------------------------- camera

float Camera::aspect() const {
    // An aspect set by hand wins, then the size of the target texture, then the screen. A target
    // without a size is passed over, and a screen of zero height gives 1 instead of a division by
    // zero.
    if (aspect_ > 0) return aspect_;
    if (const RenderTexture* t = target_texture.get(); t && t->width > 0 && t->height > 0)
        return static_cast<float>(t->width) / static_cast<float>(t->height);
    const Vec2 screen = RenderSystem::of(engine()).screen_size;
    return screen.y > 0 ? screen.x / screen.y : 1.0f;
}

Mat4 Camera::world_to_camera_matrix() const {
    if (custom_view_) return view_;
    // Scale is left out: a camera's view never stretches.
    // A pose without scale is undone by its inverse rotation and the position
    // taken back through it: no general inverse needed.
    const GameObject& o = game_object();
    const Quat back = o.rotation().inverse();
    Mat4 view = Mat4::trs(-(back * o.position()), back, Vec3::one());
    // Flips z so that what lies ahead of the camera has a negative z in its space. For an
    // unrotated camera at (0, 0, -10), the world origin is first moved to z = 10 and then becomes
    // -10. The translation column has to be flipped along with the others.
    for (int col = 0; col < 4; ++col)
        view.at(2, col) = -view.at(2, col);
    return view;
}

namespace {

// The point an affine matrix takes to the origin: -A^-1 t for its 3x3 part A
// and translation t, by the rows' cross products (a mirrored view flips A's
// handedness, which this does not mind). A singular or projective matrix takes
// the general inverse.
Vec3 affine_origin_of(const Mat4& m) {
    // With any other bottom row the matrix is not affine, and the short way below would not hold.
    if (m.at(3, 0) != 0 || m.at(3, 1) != 0 || m.at(3, 2) != 0 || m.at(3, 3) != 1)
        return m.inverse().multiply_point({0, 0, 0});
    const Vec3 r0{m.at(0, 0), m.at(0, 1), m.at(0, 2)};
    const Vec3 r1{m.at(1, 0), m.at(1, 1), m.at(1, 2)};
    const Vec3 r2{m.at(2, 0), m.at(2, 1), m.at(2, 2)};
    const Vec3 c12 = r1.cross(r2), c20 = r2.cross(r0), c01 = r0.cross(r1);
    const float det = r0.dot(c12);
    if (std::fabs(det) < 1e-12f) return m.inverse().multiply_point({0, 0, 0});
    // For the view of an unrotated camera at (0, 0, -10), t is (0, 0, -10), c01 is (0, 0, 1) and
    // det is -1 because of the flipped z. The result is -(0, 0, -10) * -1 = (0, 0, -10), the
    // camera's position again.
    const Vec3 t{m.at(0, 3), m.at(1, 3), m.at(2, 3)};
    // A^-1 has the cross products as its columns, over the determinant.
    return -(c12 * t.x + c20 * t.y + c01 * t.z) * (1.0f / det);
}

// The inverse of a projection with the shape Mat4::perspective makes, worked
// out directly; any other takes the general inverse.
Mat4 projection_inverse(const Mat4& p) {
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            // Only the first three diagonal entries and the pair (2, 3) and (3, 2) may be
            // non-zero. An oblique matrix with tilted third row entries, or one with a non-zero
            // (3, 3), therefore goes the general way.
            const bool used =
                (row == col && row < 3) || (row == 2 && col == 3) || (row == 3 && col == 2);
            if (!used && p.at(row, col) != 0) return p.inverse();
        }
    // The matrix gives z' = c z + d w and w' = e z. Solved backwards, z = w' / e and w = z' / d -
    // c w' / (d e), which are the entries set below.
    const float a = p.at(0, 0), b = p.at(1, 1), c = p.at(2, 2), d = p.at(2, 3), e = p.at(3, 2);
    if (a == 0 || b == 0 || d == 0 || e == 0) return p.inverse();
    Mat4 r;
    r.at(0, 0) = 1 / a;
    r.at(1, 1) = 1 / b;
    r.at(2, 3) = 1 / e;
    r.at(3, 2) = 1 / d;
    r.at(3, 3) = -c / (d * e);
    return r;
}

} // namespace

Vec3 Camera::eye_position() const {
    // With a view set by hand the object may stand somewhere else entirely, so the eye is
    // recovered from the matrix.
    if (custom_view_) return affine_origin_of(view_);
    return game_object().position();
}

// From here on the view and the eye come from this matrix, and moving the camera's object no
// longer changes them.
void Camera::set_world_to_camera_matrix(const Mat4& m) {
    view_ = m;
    custom_view_ = true;
}

namespace {

// `field_of_view` is the vertical view of a screen at least as wide as it is tall. On a taller
// one (a phone held upright) the vertical view widens so the sideways view does not shrink
// to a slit: it keeps what a square screen sees across, up to a vertical view of 90 degrees
// (or the camera's own, when that is wider still).
float tall_screen_field_of_view(float field_of_view, float aspect) {
    if (aspect >= 1 || aspect <= 0) return field_of_view;
    const float half = std::tan(field_of_view * deg_to_rad * 0.5f);
    const float widened = std::min(half / aspect, std::max(half, 1.0f));
    return 2 * std::atan(widened) * rad_to_deg;
}

// How far up a tall screen the middle of the view sits, in half screen heights: a level look
// puts the horizon a third of the way down a phone held upright (the ground ahead below it
// rather than sky), and nowhere but the middle on a screen as wide as it is tall.
float tall_screen_lens_shift(float aspect) {
    if (aspect >= 1 || aspect <= 0) return 0;
    return std::min((1 - aspect) / 0.5f, 1.0f) / 3;
}

} // namespace

Mat4 Camera::projection_matrix() const {
    if (custom_projection_) return projection_;
    if (orthographic)
        return Mat4::orthographic(orthographic_size, aspect(), near_clip_plane, far_clip_plane);
    const float a = aspect();
    Mat4 m = Mat4::perspective(tall_screen_field_of_view(field_of_view, a), a, near_clip_plane,
                               far_clip_plane);
    m.at(1, 2) = -tall_screen_lens_shift(a);
    return m;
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
    // The clip-space corner is brought back into camera space, where `plane` must be given too.
    const Vec4 corner = projection_inverse(p) * Vec4{sign(plane.x), sign(plane.y), 1, 1};
    const float d = plane.dot(corner);
    // The corner lies on the plane, so no scale can put it at depth 1; the ordinary projection is
    // returned.
    if (std::fabs(d) < 1e-12f) return p;
    // The new third row is plane * s - row3. On the plane the first term is 0, so z = -w and the
    // depth is -1. At the corner plane.dot(corner) * s is 2 and w is 1, so z = 2 - 1 = 1, the far
    // depth.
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
    // Asked every frame (the listener's ear): the live cameras are few, and
    // only when several carry the tag does the scene order decide.
    Camera* found = nullptr;
    int tagged = 0;
    if (const RenderSystem* system = engine.find_system<RenderSystem>())
        for (const Ref<Camera>& ref : system->cameras_)
            if (Camera* c = ref.get();
                c && c->is_active_and_enabled() && c->game_object().compare_tag("MainCamera")) {
                found = c;
                ++tagged;
            }
    // With one tagged camera it is the answer, and with none `found` is still null. The search
    // through the scene below is paid for only when there is a choice to make.
    if (tagged < 2) return found;
    for (Camera* c : engine.find_components<Camera>())
        if (c->game_object().compare_tag("MainCamera")) return c;
    return nullptr;
}

void Camera::OnEnable() {
    // Added at the end, so the list keeps the order of switching on, which settles equal depths in
    // `render()`.
    RenderSystem::of(engine()).cameras_.emplace_back(this);
}
void Camera::OnDisable() {
    // Looked up with `find_system`, as the system may already be gone while the engine shuts down;
    // then there is no list to leave.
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

void Light::OnEnable() {
    RenderSystem::of(engine()).lights_.emplace_back(this);
}
void Light::OnDisable() {
    if (auto* system = engine().find_system<RenderSystem>())
        std::erase(system->lights_, Ref<Light>(this));
}

void Light::declare(Declaration& d) {
    d.field("type", light_type).field("color", color).field("intensity", intensity);
    d.field("range", range).field("spotAngle", spot_angle).field("shadows", shadows);
}

// ---------------------------------------------------------------- mesh renderer

bool MeshRenderer::owns(const Material* m) const {
    // Tells a material made for this renderer from a shared one, which decides whether
    // `material_at` has to copy.
    for (const auto& own : own_)
        if (own.get() == m) return true;
    return false;
}

Material* MeshRenderer::shared_material() const {
    return materials.empty() ? nullptr : materials.front().get();
}

// Replaces only the first slot and makes it when there is none. A material made earlier for this
// renderer stays in `own_`.
void MeshRenderer::set_shared_material(Material* material) {
    if (materials.empty())
        materials.emplace_back(material);
    else
        materials.front().reset(material);
}

Material* MeshRenderer::material() {
    return material_at(0);
}

// Gives the slot a material that belongs to this renderer alone, so that changing it leaves other
// users of the shared one as they were. Reading the slot without a copy is what `shared_material`
// is for.
Material* MeshRenderer::material_at(std::size_t slot) {
    if (slot >= materials.size()) {
        // Only slot 0 is made on demand; any other slot past the end gives null.
        if (slot != 0) return nullptr;
        materials.resize(1);
    }
    Material* current = materials[slot].get();
    // Already this renderer's own, so repeated calls return the same material and copy nothing.
    if (current && owns(current)) return current;
    // A renderer with nothing in the slot still gets a material of its own.
    auto copy = current ? std::make_unique<Material>(*current) : std::make_unique<Material>();
    // A copy of "Wood" is called "Wood (Instance)".
    copy->set_name((current ? current->name() : std::string("Default-Material")) + " (Instance)");
    Material* made = copy.get();
    // `own_` holds the copy for the renderer's lifetime, while the slot merely refers to it.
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
    // Shifting a 32-bit value by a negative amount or by 32 and more is undefined, so such layers
    // are not visible at all.
    if (layer < 0 || layer > 31) return false;
    // Bit n of the mask stands for layer n: a mask of 5 shows layers 0 and 2. The cast to unsigned
    // keeps the sign bit, layer 31, an ordinary bit.
    return (static_cast<unsigned>(camera.culling_mask) >> layer) & 1u;
}

const Aabb& MeshRenderer::world_bounds() const {
    const Mat4 world = game_object().local_to_world();
    const Mesh* m = mesh.get();
    const std::uint64_t version = m ? m->version : 0;
    if (bounds_kept_ && bounds_mesh_ == m && bounds_version_ == version && bounds_shape_ == shape &&
        bounds_world_ == world)
        return bounds_;
    const Aabb local = m                               ? mesh_bounds(*m)
                       : shape == PrimitiveShape::none ? Aabb{}
                                                       : shape_bounds(draw_shape(shape));
    bounds_ = transformed(local, world);
    bounds_world_ = world;
    bounds_mesh_ = m;
    bounds_version_ = version;
    bounds_shape_ = shape;
    bounds_kept_ = true;
    return bounds_;
}

// The system holds plain pointers to renderers, so one must not die while it still has a slot.
// After an ordinary OnDisable listed_at_ is already -1 and nothing happens here.
MeshRenderer::~MeshRenderer() {
    // Torn down without being switched off (the engine shutting down).
    if (listed_at_ >= 0)
        if (auto* system = engine().find_system<RenderSystem>()) system->unlist_renderer(*this);
}
void MeshRenderer::OnEnable() {
    RenderSystem::of(engine()).list_renderer(*this);
}
void MeshRenderer::OnDisable() {
    if (auto* system = engine().find_system<RenderSystem>()) system->unlist_renderer(*this);
}

void MeshRenderer::declare(Declaration& d) {
    d.field("shape", shape).field("mesh", mesh).field("materials", materials);
    d.field("castShadows", cast_shadows);
}

// ---------------------------------------------------------------- scene settings

void SceneRenderSettings::Awake() {
    RenderSettings& settings = RenderSettings::of(engine());
    settings.skybox = skybox;
    settings.ambient_light = ambient_light;
    settings.fog = fog;
    settings.fog_color = fog_color;
    settings.fog_density = std::max(fog_density, 0.0f);
}

void SceneRenderSettings::declare(Declaration& d) {
    d.field("skybox", skybox).field("ambientLight", ambient_light);
    d.field("fog", fog).field("fogColor", fog_color).field("fogDensity", fog_density);
}

// ---------------------------------------------------------------- passes

namespace {

// Calls a render callback on the object's live components. Removals wait for
// the end of the frame, so the list only grows while the callbacks run; what
// a callback adds waits for the next pass.
void call_live(const GameObject& o, void (Component::*callback)()) {
    const auto& components = o.components();
    const std::size_t n = components.size();
    // Goes by index, since a component added by a callback may make the list move its storage.
    // Whether a component is active is asked at its turn, as an earlier callback may have switched
    // it off.
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components[i].get();
        if (c->is_active_and_enabled()) (c->*callback)();
    }
}

} // namespace

DrawShape draw_shape(PrimitiveShape shape) {
    switch (shape) {
    case PrimitiveShape::cube:
        return DrawShape::cube;
    case PrimitiveShape::sphere:
        return DrawShape::sphere;
    case PrimitiveShape::capsule:
        return DrawShape::capsule;
    case PrimitiveShape::cylinder:
        return DrawShape::cylinder;
    case PrimitiveShape::plane:
        return DrawShape::plane;
    case PrimitiveShape::quad:
    // A shape of none would end as a quad here, but `record_pass` skips a renderer with neither
    // shape nor mesh before it asks.
    case PrimitiveShape::none:
        break;
    }
    return DrawShape::quad;
}

DrawClear draw_clear(CameraClearFlags flags) {
    switch (flags) {
    case CameraClearFlags::skybox:
        return DrawClear::sky;
    case CameraClearFlags::solid_color:
        return DrawClear::color;
    case CameraClearFlags::depth:
        return DrawClear::depth;
    case CameraClearFlags::nothing:
        break;
    }
    return DrawClear::nothing;
}

DrawLight draw_light(const Light& light) {
    DrawLight out;
    const GameObject& o = light.game_object();
    switch (light.light_type) {
    case LightType::directional:
        out.type = DrawLightType::directional;
        break;
    case LightType::spot:
        out.type = DrawLightType::spot;
        break;
    case LightType::point:
    // The draw list is given area lights as point lights at the object's position.
    case LightType::area:
        out.type = DrawLightType::point;
        break;
    }
    out.position = o.position();
    out.direction = o.forward();
    out.color = light.color;
    out.intensity = light.intensity;
    out.range = light.range;
    out.spot_angle = light.spot_angle;
    out.shadows = light.shadows;
    return out;
}

void RenderSystem::run(FramePhase phase) {
    if (phase == FramePhase::present)
        present();
    else
        render();
}

void RenderSystem::list_renderer(MeshRenderer& r) {
    // A renderer has at most one slot, and `listed_at_` is always its index in `renderers_`, or -1
    // when it has none.
    if (r.listed_at_ >= 0) return;
    r.listed_at_ = static_cast<int>(renderers_.size());
    renderers_.push_back(&r);
    ++renderer_changes_;
}

void RenderSystem::unlist_renderer(MeshRenderer& r) {
    if (r.listed_at_ < 0) return;
    // The slot is emptied rather than erased, so the other renderers keep their indices. This can
    // happen in a callback, while a pass is holding slot numbers.
    renderers_[static_cast<std::size_t>(r.listed_at_)] = nullptr;
    r.listed_at_ = -1;
    ++renderer_holes_;
    ++renderer_changes_;
}

// Closes the holes and keeps the order: A, null, B becomes A, B, and B's slot goes from 2 to 1. It
// must run only between passes, which is why `render()` calls it before the first camera.
void RenderSystem::compact_renderers() {
    std::size_t kept = 0;
    for (MeshRenderer* r : renderers_)
        if (r) {
            r->listed_at_ = static_cast<int>(kept);
            renderers_[kept++] = r;
        }
    renderers_.resize(kept);
    renderer_holes_ = 0;
    // A count that is not reached in practice, so the next `refresh_listeners` cannot take its
    // slot numbers for current.
    listeners_renderers_ = ~std::uint64_t{0}; // their slots moved
}

void RenderSystem::refresh_listeners() {
    const std::uint64_t components = engine_.component_changes();
    // Both counters must be unchanged: one follows renderers coming and going, the other
    // components on any object, which may add a listener to an object already listed.
    if (listeners_renderers_ == renderer_changes_ && listeners_components_ == components) return;
    listeners_renderers_ = renderer_changes_;
    listeners_components_ = components;
    listeners_.clear();
    const ComponentType& renderer_type = component_type<MeshRenderer>();
    for (std::size_t i = 0; i < renderers_.size(); ++i) {
        MeshRenderer* r = renderers_[i];
        if (!r) continue;
        // Holds until a second renderer turns up on the same object; `first_of_object` then needs
        // no stamps for it.
        r->only_renderer_ = true;
        bool listens = false;
        for (const auto& c : r->game_object().components()) {
            if (c.get() != r && &c->type() == &renderer_type) r->only_renderer_ = false;
            // Asks the type, not whether the component is switched on, so switching it does not
            // make the list stale; `call_live` checks that later.
            if (c->type().hooks & hook_will_render_object) listens = true;
        }
        // An object with several renderers gets a slot for each of them, which `first_of_object`
        // later brings down to one call.
        if (listens) listeners_.push_back(static_cast<std::uint32_t>(i));
    }
}

// True for the first renderer of an object asked with a given stamp. For renderers A and B and
// stamp 7, A finds no 7 and takes it, then B sees A's 7 and is not first. Each count needs a fresh
// stamp, or it would find the marks of the one before.
bool RenderSystem::first_of_object(MeshRenderer& r, std::uint64_t stamp) {
    // Only an object's fellow renderers read its stamp: the only renderer of
    // an object is first without one (and its memory stays clean).
    if (r.only_renderer_) return true;
    bool first = true;
    const ComponentType& renderer_type = component_type<MeshRenderer>();
    for (const auto& c : r.game_object().components())
        if (c.get() != &r && &c->type() == &renderer_type &&
            static_cast<MeshRenderer*>(c.get())->pass_stamp_ == stamp)
            first = false;
    r.pass_stamp_ = stamp;
    return first;
}

void RenderSystem::render() {
    if (renderer_holes_ > 0) compact_renderers();
    draw_list_.clear();
    draw_list_.render_scale = 1;
    if (const QualitySettings* quality = engine_.find_system<QualitySettings>())
        if (std::isfinite(quality->render_scale))
            draw_list_.render_scale = std::clamp(quality->render_scale, 0.25f, 1.0f);
    ui_list_.clear();
    ui_list_.screen = screen_size;
    std::erase_if(cameras_, [](const Ref<Camera>& c) { return !c; });
    // By depth, keeping the order they were switched on; an insertion sort,
    // as there are only a few and it needs no scratch memory.
    camera_order_.clear();
    for (const Ref<Camera>& c : cameras_) {
        Camera* camera = c.get();
        auto at = camera_order_.end();
        while (at != camera_order_.begin() && (*(at - 1))->depth > camera->depth)
            --at;
        camera_order_.insert(at, camera);
    }
    for (std::size_t i = 0; i < camera_order_.size(); ++i) {
        Camera* camera = camera_order_[i];
        if (camera->is_active_and_enabled()) render_camera(*camera);
    }
    draw_list_.move_texture_passes_first();
    ++passes_;
}

void RenderSystem::present() {
    // Presents what the last `render()` left in the lists. Without a backend the null backend
    // takes the call, so the frame runs the same way.
    RenderBackend* backend = engine_.render_backend();
    (backend ? *backend : static_cast<RenderBackend&>(null_backend_)).present(draw_list_, ui_list_);
}

void DrawList::move_texture_passes_first() {
    std::size_t next = 0;
    for (std::size_t i = 0; i < passes.size(); ++i) {
        if (!passes[i].target) continue;
        if (i != next)
            std::rotate(passes.begin() + static_cast<std::ptrdiff_t>(next),
                        passes.begin() + static_cast<std::ptrdiff_t>(i),
                        passes.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        ++next;
    }
}

void RenderSystem::render_camera(Camera& camera) {
    // A camera rendered from inside a callback is fine (reflections); a chain
    // of them that never ends is cut off.
    if (nesting_ >= max_nesting) return;
    Ref<Camera> previous = current_;
    Ref<Camera> self(&camera);
    current_ = self;
    ++nesting_;

    call_live(camera.game_object(), &Component::OnPreCull);

    // One call per object, however many renderers it carries: the first of
    // its renderers in the list that the camera sees makes the call. Only
    // objects with a component that listens get it: most scenery has none,
    // and with no listener nothing can change what is drawn. Who gets a call
    // is settled before the first call (a call may render another camera);
    // the listeners are worked out before each top-level pass, and a
    // renderer switched on by a callback is drawn from the next pass on.
    const std::size_t listed = renderers_.size();
    if (nesting_ == 1) refresh_listeners();
    std::vector<std::uint32_t>& calls = calls_[static_cast<std::size_t>(nesting_ - 1)];
    calls.clear();
    // A renderer outside the view gets no call (a mirror off screen renders
    // no reflection); one without geometry has no bounds and always gets it.
    const std::uint64_t stamp = ++pass_stamp_;
    const Frustum view(camera.projection_matrix() * camera.world_to_camera_matrix());
    auto seen = [&view](const MeshRenderer& r) {
        return !r.has_geometry() || view.intersects(r.world_bounds());
    };
    for (const std::uint32_t slot : listeners_)
        if (MeshRenderer* r = renderers_[slot];
            r && r->visible_to(camera) && seen(*r) && first_of_object(*r, stamp))
            calls.push_back(slot);
    for (std::size_t i = 0; i < calls.size() && self; ++i)
        if (MeshRenderer* r = renderers_[calls[i]]; r && r->visible_to(camera))
            call_live(r->game_object(), &Component::OnWillRenderObject);

    if (Camera* cam = self.get()) {
        int objects = 0;
        record_pass(*cam, listed, objects);
        Camera::RenderRecord& record = cam->last_;
        record.frame = engine_.time().frame_count();
        record.world_to_camera = draw_list_.passes.back().view;
        record.projection = draw_list_.passes.back().projection;
        record.target = cam->target_texture.get();
        record.inverted_culling = invert_culling_;
        record.objects = objects;
        ++cam->render_count_;
    }
    ++renders_;
    --nesting_;
    current_ = previous;
}

void RenderSystem::record_pass(Camera& camera, std::size_t listed, int& objects) {
    CameraPass& pass = draw_list_.passes.emplace_back();
    pass.camera = static_cast<std::uint64_t>(camera.instance_id());
    pass.view = camera.world_to_camera_matrix();
    pass.projection = camera.projection_matrix();
    pass.eye = camera.eye_position();
    pass.viewport = camera.rect;
    pass.clear = draw_clear(camera.clear_flags);
    pass.background = camera.background_color;
    const RenderSettings* settings = engine_.find_system<RenderSettings>();
    // The camera's own skybox, else the scene's.
    const Material* sky = nullptr;
    if (const Skybox* own = camera.get_component<Skybox>(); own && own->enabled())
        sky = own->material.get();
    if (!sky && settings) sky = settings->skybox.get();
    if (sky) {
        if (sky->has_color("_Tint")) pass.sky_tint = sky->color("_Tint");
        if (sky->has_float("_Exposure")) pass.sky_exposure = sky->get_float("_Exposure");
    }
    if (settings) pass.ambient = settings->ambient_light;
    if (settings && settings->fog) {
        // Lit as the sky's horizon is, by its tint and exposure: far off, the land fades into
        // the sky behind it, by day and by night.
        const float dim = 1.25f * (1 - std::exp(-0.9f * std::max(pass.sky_exposure, 0.0f)));
        const Color tint{pass.sky_tint.r * 2, pass.sky_tint.g * 2, pass.sky_tint.b * 2, 1};
        pass.fog = true;
        pass.fog_density = settings->fog_density;
        pass.fog_color = {settings->fog_color.r * tint.r * dim,
                          settings->fog_color.g * tint.g * dim,
                          settings->fog_color.b * tint.b * dim, 1};
    }
    if (const QualitySettings* quality = engine_.find_system<QualitySettings>()) {
        pass.pixel_light_count = quality->pixel_light_count();
        pass.shadows = quality->shadows;
    }
    pass.near_clip = camera.near_clip_plane;
    pass.far_clip = camera.far_clip_plane;
    pass.culling_mask = camera.culling_mask;
    pass.invert_culling = invert_culling_;
    pass.target = camera.target_texture.get();

    // Lights first: the sun's shadow volume decides which casters outside
    // the view are kept.
    std::erase_if(lights_, [](const Ref<Light>& l) { return !l; });
    auto& lights = draw_list_.lights;
    pass.first_light = static_cast<std::uint32_t>(lights.size());
    for (const Ref<Light>& ref : lights_) {
        const Light* light = ref.get();
        if (light->is_active_and_enabled() && light->intensity > 0)
            lights.push_back(draw_light(*light));
    }
    pass.light_count = static_cast<std::uint32_t>(lights.size()) - pass.first_light;

    auto& items = draw_list_.items;
    pass.first_item = static_cast<std::uint32_t>(items.size());
    // A headless run that reads no lists gathers no items.
    if (!lists_read()) return;
    const Frustum view(pass.projection * pass.view);
    const DrawLight* sun = shadow_light_of(draw_list_, pass);
    const Frustum shadow_volume = sun ? Frustum(shadow_matrix(pass, *sun)) : Frustum();
    const std::uint64_t stamp = ++pass_stamp_;
    for (std::size_t i = 0; i < listed; ++i) {
        MeshRenderer* listed_renderer = renderers_[i];
        // A callback may have switched it off or moved it to a culled layer.
        if (!listed_renderer || !listed_renderer->visible_to(camera)) continue;
        const MeshRenderer& r = *listed_renderer;
        if (!r.has_geometry()) {
            if (first_of_object(*listed_renderer, stamp)) ++objects;
            continue; // nothing to draw
        }
        const Aabb& bounds = r.world_bounds();
        const bool in_view = view.intersects(bounds);
        if (!in_view) {
            const Material* m = r.shared_material();
            const bool opaque = !m || !m->values().transparent;
            if (!sun || !r.cast_shadows || !opaque || !shadow_volume.intersects(bounds)) continue;
        } else if (first_of_object(*listed_renderer, stamp)) {
            ++objects;
        }
        const Material* m = r.shared_material();
        const MaterialValues values = m ? m->values() : MaterialValues{};
        // A surface showing this pass's own picture (a mirror in its
        // reflection) cannot be drawn into it.
        if (pass.target && (values.reflection == pass.target || values.main_texture == pass.target))
            continue;
        const Mesh* mesh = r.mesh.get();
        DrawItem& item = items.emplace_back();
        item.shape = mesh ? DrawShape::mesh : draw_shape(r.shape);
        item.mesh = mesh;
        item.world = r.game_object().local_to_world();
        item.material = values;
        item.source_material = m;
        item.layer = r.game_object().layer();
        item.renderer = static_cast<std::uint64_t>(r.instance_id());
        item.casts_shadows = r.cast_shadows;
        item.in_view = in_view;
        item.bounds_min = bounds.min;
        item.bounds_max = bounds.max;
    }
    pass.item_count = static_cast<std::uint32_t>(items.size()) - pass.first_item;
    pass.light_count = static_cast<std::uint32_t>(lights.size()) - pass.first_light;
}

} // namespace furrow
