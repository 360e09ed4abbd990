// Rendering data: textures, sprites, materials, cameras, lights and mesh
// renderers, kept headless with real state so a window can draw them later.
#pragma once

#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/render/culling.h"
#include "platform/render/draw_list.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace furrow {

// ---------------------------------------------------------------- assets

class Texture : public Asset {
public:
    int width = 0;
    int height = 0;
    // RGBA pixels, rows from the top, width x height x 4 bytes; empty: drawn
    // white. `version` rises on every change so a back-end uploads it again
    // only then.
    std::vector<std::uint8_t> pixels;
    std::uint64_t version = 0;
    void changed() { ++version; }
};

// The largest side of a texture a camera draws into: far above any the game asks for (a
// mirror's 256) and within what every GL driver allocates.
inline constexpr int max_render_texture_side = 4096;

// A texture a camera can draw into. Created on first use, released on demand. One larger
// than max_render_texture_side a side is never created: a back-end skips drawing into it.
class RenderTexture : public Texture {
public:
    RenderTexture() = default;
    RenderTexture(int w, int h) {
        width = w;
        height = h;
    }
    int depth = 16;            // depth buffer bits
    bool power_of_two = false; // sized for mip maps
    bool is_created() const { return created_; }
    bool size_allowed() const {
        return width > 0 && height > 0 && width <= max_render_texture_side &&
               height <= max_render_texture_side;
    }
    bool create() { return created_ = size_allowed(); }
    void release() { created_ = false; }

private:
    bool created_ = false;
};

// A picture for the UI: a texture, or just a name until a window draws it.
class Sprite : public Asset {
public:
    Ref<Texture> texture;
    // The corners a sliced image keeps unstretched, in the sprite's pixels:
    // left, bottom, right, top ("border" in the catalogue). A sprite pixel
    // spans one canvas unit.
    Vec4 border{0, 0, 0, 0};
};

// Which emission feeds realtime global lighting; the game switches it on for
// glowing props.
enum class EmissionFlags : unsigned {
    none = 0,
    realtime_emissive = 1,
    baked_emissive = 2,
    emissive_is_black = 4,
};

// Shader parameters by property name. Copyable: a renderer's own material is a
// copy of the shared one.
class Material : public Asset {
public:
    Material() = default;
    Material(const Material& other);

    // The shader's name ("Standard", "Unlit/...", "FX/MirrorReflection").
    const std::string& shader() const { return shader_; }
    void set_shader(std::string name) {
        shader_ = std::move(name);
        ++version_;
    }

    void set_texture(std::string_view property, Texture* texture);
    Texture* texture(std::string_view property) const;
    bool has_texture(std::string_view property) const; // set, even to none
    // Whether the material offers the property: any texture, colour or float of
    // that name has been given to it.
    bool has_property(std::string_view property) const;
    void set_texture_offset(std::string_view property, Vec2 offset);
    Vec2 texture_offset(std::string_view property) const; // (0, 0) when never set
    void set_texture_scale(std::string_view property, Vec2 scale);
    Vec2 texture_scale(std::string_view property) const; // (1, 1) when never set

    void set_color(std::string_view property, Color color);
    Color color(std::string_view property) const; // white when never set
    bool has_color(std::string_view property) const;
    void set_float(std::string_view property, float value);
    float get_float(std::string_view property) const; // 0 when never set
    bool has_float(std::string_view property) const;

    void enable_keyword(std::string_view keyword);
    void disable_keyword(std::string_view keyword);
    bool is_keyword_enabled(std::string_view keyword) const;

    EmissionFlags emission_flags() const { return emission_flags_; }
    void set_emission_flags(EmissionFlags flags) { emission_flags_ = flags; }

    // The values a draw item carries, worked out again only after a change
    // (the render pass reads them for every item of every frame).
    MaterialValues values() const;
    // Rises on every change of a property or keyword.
    std::uint64_t version() const { return version_; }

private:
    void refresh_values() const;

    std::string shader_ = "Standard";
    std::map<std::string, Ref<Texture>, std::less<>> textures_;
    std::map<std::string, Vec2, std::less<>> offsets_;
    std::map<std::string, Vec2, std::less<>> scales_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, bool, std::less<>> keywords_; // on or off
    EmissionFlags emission_flags_ = EmissionFlags::none;
    std::uint64_t version_ = 1;

    // The cache behind values(): textures are read through their handles at
    // each call, so a texture that went away reads as none.
    mutable std::uint64_t cached_version_ = 0;
    mutable MaterialValues cached_;
    mutable const Ref<Texture>* cached_main_ = nullptr;
    mutable const Ref<Texture>* cached_reflection_ = nullptr;
};

// ---------------------------------------------------------------- services

// The scene's look: skybox material and ambient light.
class RenderSettings : public EngineSystem {
public:
    explicit RenderSettings(Engine&) {}
    static RenderSettings& of(Engine& engine) { return engine.system<RenderSettings>(); }

    Ref<Material> skybox;
    Color ambient_light{0.2f, 0.2f, 0.2f, 1};
    // Distance fog: things far off fade into `fog_color`, the sky's horizon colour, lit by
    // the skybox's tint and exposure as the sky itself is.
    bool fog = false;
    Color fog_color{0.8f, 0.87f, 0.95f, 1};
    float fog_density = 0.0025f; // per metre
};

// Rendering quality: level 0 (fastest) to 3 (best), and how many lights are
// drawn per pixel.
class QualitySettings : public EngineSystem {
public:
    static constexpr int level_count = 4;
    explicit QualitySettings(Engine&) {}
    static QualitySettings& of(Engine& engine) { return engine.system<QualitySettings>(); }

    int level() const { return level_; }
    // Clamped to 0..3. `apply_expensive_changes` says whether costly switches
    // (anti-aliasing and the like) take effect at once; kept for the window.
    void set_level(int level, bool apply_expensive_changes = true);
    bool expensive_changes_applied() const { return apply_expensive_; }
    int level_changes() const { return changes_; } // calls of set_level

    int pixel_light_count() const { return pixel_lights_; }
    void set_pixel_light_count(int count) { pixel_lights_ = count < 0 ? 0 : count; }

    // The player's graphics choices: the 3D view drawn at this fraction of the
    // window and scaled up (the UI stays at full size), and whether the sun casts
    // shadows.
    float render_scale = 1;
    bool shadows = true;

private:
    int level_ = level_count - 1;
    bool apply_expensive_ = true;
    int changes_ = 0;
    int pixel_lights_ = 4;
};

// Values every shader can read, by property name.
class Shader : public EngineSystem {
public:
    explicit Shader(Engine&) {}
    static Shader& of(Engine& engine) { return engine.system<Shader>(); }

    // Set from render callbacks every frame: a name already known costs no
    // allocation.
    void set_global_matrix(std::string_view name, const Mat4& m) { put(matrices_, name, m); }
    Mat4 global_matrix(std::string_view name) const; // identity when never set
    bool has_global_matrix(std::string_view name) const;
    void set_global_float(std::string_view name, float v) { put(floats_, name, v); }
    float global_float(std::string_view name) const; // 0 when never set
    void set_global_color(std::string_view name, Color c) { put(colors_, name, c); }
    Color global_color(std::string_view name) const; // black when never set

private:
    template <class Map, class V> static void put(Map& map, std::string_view name, const V& v) {
        if (auto it = map.find(name); it != map.end())
            it->second = v;
        else
            map.emplace(std::string(name), v);
    }
    std::map<std::string, Mat4, std::less<>> matrices_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Color, std::less<>> colors_;
};

// ---------------------------------------------------------------- components

enum class CameraClearFlags { skybox = 1, solid_color = 2, depth = 3, nothing = 4 };

// A camera. View space is right-handed and looks down its -z axis: the
// object's forward (+z) becomes -z, its up stays +y, so the projection
// matrices of math.h apply unchanged.
class Camera : public Component {
public:
    float near_clip_plane = 0.3f;
    float far_clip_plane = 1000;
    float field_of_view = 60; // vertical, degrees
    bool orthographic = false;
    float orthographic_size = 5; // half the view height
    CameraClearFlags clear_flags = CameraClearFlags::skybox;
    Color background_color{0.19f, 0.3f, 0.47f, 0};
    int culling_mask = -1; // one bit per layer
    Ref<RenderTexture> target_texture;
    float depth = 0; // cameras render in rising depth
    // Where on its target it draws: x, y from the bottom left, width, height (0..1).
    Vec4 rect{0, 0, 1, 1};

    // The screen's width over height until set; a target texture's own shape
    // when it has one.
    float aspect() const;
    void set_aspect(float aspect) { aspect_ = aspect; }
    void reset_aspect() { aspect_ = 0; }

    // From the object's pose, until set by hand (a mirrored view).
    Mat4 world_to_camera_matrix() const;
    void set_world_to_camera_matrix(const Mat4& m);
    void reset_world_to_camera_matrix() { custom_view_ = false; }
    Mat4 camera_to_world_matrix() const { return world_to_camera_matrix().inverse(); }
    // Where the view looks from: the object's position, or for a view set by
    // hand, the point that view takes to its origin.
    Vec3 eye_position() const;

    // From the settings above, until set by hand (an oblique projection).
    Mat4 projection_matrix() const;
    void set_projection_matrix(const Mat4& m);
    void reset_projection_matrix() { custom_projection_ = false; }
    // This camera's projection with its near plane replaced by a plane in
    // view space (a, b, c, d: a x + b y + c z + d = 0, normal facing away from
    // the camera), so nothing on the near side of the plane is drawn.
    Mat4 calculate_oblique_matrix(Vec4 clip_plane) const;

    // Renders once now (a camera that is switched off renders only this way).
    // Headless it runs the per-camera callbacks and records the render.
    void render();

    struct RenderRecord {
        std::int64_t frame = 0;
        Mat4 world_to_camera;
        Mat4 projection;
        RenderTexture* target = nullptr;
        bool inverted_culling = false;
        int objects = 0; // renderers drawn
    };
    int render_count() const { return render_count_; }
    const RenderRecord& last_render() const { return last_; }

    static Camera* main(Engine& engine); // the first live camera tagged "MainCamera"

    void OnEnable() override;
    void OnDisable() override;
    void declare(Declaration& d) override;

private:
    friend class RenderSystem;
    float aspect_ = 0;
    bool custom_view_ = false;
    bool custom_projection_ = false;
    Mat4 view_;
    Mat4 projection_;
    int render_count_ = 0;
    RenderRecord last_;
};

// The skybox a camera clears to, instead of the scene's.
class Skybox : public Component {
public:
    Ref<Material> material;
    void declare(Declaration& d) override { d.field("material", material); }
};

// Lens flares seen by a camera; data only.
class FlareLayer : public Component {};

enum class LightType { spot = 0, directional = 1, point = 2, area = 3 };

// A light. "Enabled" is the component's own flag.
class Light : public Component {
public:
    LightType light_type = LightType::point;
    Color color = Color::white();
    float intensity = 1;
    float range = 10;
    float spot_angle = 30;
    bool shadows = false; // the sun casts the shadow map

    void OnEnable() override;
    void OnDisable() override;
    void declare(Declaration& d) override;
};

enum class PrimitiveShape { none, cube, sphere, capsule, cylinder, plane, quad };

// Draws the object as a primitive shape, or as a mesh made by code, with a
// list of materials. With neither it draws nothing, but its object still gets
// the per-camera callbacks.
class MeshRenderer : public Component {
public:
    PrimitiveShape shape = PrimitiveShape::none;
    Ref<Mesh> mesh;                       // drawn instead of the shape when set
    std::vector<Ref<Material>> materials; // "materials" in scene data
    bool cast_shadows = true;

    // The material in the first slot: the shared asset, until material() has
    // given this renderer its own copy.
    Material* shared_material() const;
    void set_shared_material(Material* material);
    // This renderer's own copy of its first material, made on first use from
    // the shared one; changes to it touch no other renderer and not the asset.
    Material* material();
    // The same for every slot.
    std::vector<Material*> shared_materials() const;
    Material* material_at(std::size_t slot);

    // Emissive colour fed to realtime global illumination.
    Color realtime_emissive = Color::black();
    void set_realtime_emissive(Color c) { realtime_emissive = c; }

    // Whether `camera` would draw it: enabled, active, and on a layer the
    // camera's culling mask includes.
    bool visible_to(const Camera& camera) const;
    // Whether it draws anything: a mesh, or a shape other than none.
    bool has_geometry() const { return mesh || shape != PrimitiveShape::none; }
    // Its shape's or mesh's box in the world, kept until the object moves or
    // the mesh changes (empty without geometry).
    const Aabb& world_bounds() const;

    ~MeshRenderer() override;
    void OnEnable() override;
    void OnDisable() override;
    void declare(Declaration& d) override;

private:
    friend class RenderSystem;
    bool owns(const Material* m) const;
    std::vector<std::unique_ptr<Material>> own_;
    int listed_at_ = -1;           // its slot in the render system's list while enabled
    std::uint64_t pass_stamp_ = 0; // the last camera pass that collected it
    // Whether it is its object's only renderer, as the render system last
    // worked out (after any renderer or component came or went).
    bool only_renderer_ = true;
    // What world_bounds() was worked out from.
    mutable Aabb bounds_;
    mutable Mat4 bounds_world_;
    mutable const Mesh* bounds_mesh_ = nullptr;
    mutable std::uint64_t bounds_version_ = 0;
    mutable PrimitiveShape bounds_shape_ = PrimitiveShape::none;
    mutable bool bounds_kept_ = false;
};

// Applies scene-wide render settings (skybox, ambient light) when the scene
// holding it starts.
class SceneRenderSettings : public Component {
public:
    Ref<Material> skybox;
    Color ambient_light{0.2f, 0.2f, 0.2f, 1};
    bool fog = false;
    Color fog_color{0.8f, 0.87f, 0.95f, 1};
    float fog_density = 0.0025f;

    void Awake() override;
    void declare(Declaration& d) override;
};

// Runs the render passes every frame and owns what they produce.
//
// Render phase, order 0: the frame's DrawList is rebuilt, each enabled camera
// in order of depth, with the per-camera callbacks (OnPreCull on the camera's
// object, then OnWillRenderObject on every object it draws). A camera pass is
// recorded after its callbacks, so a camera rendered from a callback (a
// mirror's reflection) lands before the pass that shows its texture; at the
// end, passes into render textures are moved ahead of the screen passes,
// keeping their order otherwise. The UiList is emptied (its screen size set)
// here too.
// Render phase, order 100 (later): the canvases append to ui_list(); that
// system belongs to the UI part and only appends.
// Present phase, order 0: both lists go to the engine's RenderBackend, or to
// the null back-end kept here when the engine has none (headless).
//
// The lists, and everything the pass uses on the way, keep their storage from
// frame to frame: once the scene has been drawn, a frame allocates nothing.
class RenderSystem : public EngineSystem {
public:
    explicit RenderSystem(Engine& engine) : engine_(engine) {}
    static RenderSystem& of(Engine& engine) { return engine.system<RenderSystem>(); }

    static constexpr int render_order = 0;
    static constexpr int ui_order = 100; // where the canvases fill the UI list

    std::span<const PhaseSlot> phases() const override {
        static constexpr PhaseSlot slots[] = {{FramePhase::render, render_order},
                                              {FramePhase::present, 0}};
        return slots;
    }
    void run(FramePhase phase) override;

    // The cameras' passes into the draw list (the render phase's work).
    void render();
    // Hands the lists to the back-end (the present phase's work).
    void present();

    // One camera's pass: OnPreCull on its object, then OnWillRenderObject on
    // every object it would draw, then its CameraPass, items and lights.
    // Nested renders (a camera rendered from a callback) are allowed up to a
    // small depth.
    void render_camera(Camera& camera);

    // This frame's lists; they stay as they are until the next render phase.
    const DrawList& draw_list() const { return draw_list_; }
    UiList& ui_list() { return ui_list_; }
    const UiList& ui_list() const { return ui_list_; }
    // Whether anything reads the lists' items: a back-end, or the null one recording. When
    // nothing does, the passes gather no items and the canvases list nothing.
    bool lists_read() const { return engine_.render_backend() || null_backend_.recording(); }
    // What the lists went to when the engine had no back-end.
    const NullRenderBackend& null_backend() const { return null_backend_; }
    NullRenderBackend& null_backend() { return null_backend_; }

    // The camera whose pass is running, or null outside passes.
    Camera* current_camera() const { return current_.get(); }
    // Drawing with front and back faces swapped (mirrored views).
    bool invert_culling() const { return invert_culling_; }
    void set_invert_culling(bool invert) { invert_culling_ = invert; }
    int render_count() const { return renders_; } // camera renders since start
    int frame_passes() const { return passes_; }  // frames rendered
    // Rises each time a renderer is switched on or off (or torn down): whoever
    // keeps its own list of the live renderers knows when to gather it again.
    std::uint64_t renderer_changes() const { return renderer_changes_; }

    // The screen in pixels, for cameras that draw to it.
    Vec2 screen_size{1280, 720};

    static constexpr int max_nesting = 4;

private:
    friend class Camera;
    friend class MeshRenderer;
    friend class Light;
    // Records the pass's items from the first `listed` slots of the list:
    // those in the camera's view, and shadow casters outside it that the
    // sun's shadow volume holds.
    void record_pass(Camera& camera, std::size_t listed, int& objects);
    // The slots of renderers whose object has a component that listens for
    // OnWillRenderObject (and whether each renderer is its object's only
    // one), worked out again only after a renderer or a component came or went.
    void refresh_listeners();
    // Whether `r` is the first of its object's renderers to reach this
    // stamp's pass (and marks it).
    static bool first_of_object(MeshRenderer& r, std::uint64_t stamp);
    void list_renderer(MeshRenderer& r);
    void unlist_renderer(MeshRenderer& r);
    void compact_renderers();

    // Live cameras, renderers and lights, in the order they were switched on.
    // A renderer switched off leaves a hole in its slot (it must not shift the
    // list while a pass walks it); the holes close before the next frame's passes.
    std::vector<Ref<Camera>> cameras_;
    std::vector<MeshRenderer*> renderers_;
    std::size_t renderer_holes_ = 0;
    std::uint64_t renderer_changes_ = 0;
    std::vector<Ref<Light>> lights_;

    Engine& engine_;
    Ref<Camera> current_;
    int nesting_ = 0;
    bool invert_culling_ = false;
    int renders_ = 0;
    int passes_ = 0;
    std::uint64_t pass_stamp_ = 0;

    DrawList draw_list_;
    UiList ui_list_;
    NullRenderBackend null_backend_;
    std::vector<Camera*> camera_order_;
    std::vector<std::uint32_t> listeners_;                      // slots in renderers_
    std::array<std::vector<std::uint32_t>, max_nesting> calls_; // a pass's calls, per nesting level
    std::uint64_t listeners_renderers_ = ~std::uint64_t{0};
    std::uint64_t listeners_components_ = 0;
};

// The draw list's records of a primitive shape, a camera's clear and a light, as the render
// pass writes them.
DrawShape draw_shape(PrimitiveShape shape);
DrawClear draw_clear(CameraClearFlags flags);
DrawLight draw_light(const Light& light);

} // namespace furrow
