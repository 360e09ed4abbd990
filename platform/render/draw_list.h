// What one frame draws, as plain records: the render pass fills them from the
// cameras, lights and renderers, the canvases add the UI list, and a back-end
// consumes both. Headless the null back-end keeps them for tests; the window's
// GL back-end draws them.
//
// Pointers in the records (meshes, textures, materials, texts) are valid in
// the present phase, when a back-end gets the lists. The frame's removals come
// after it, so a list kept past the frame may point at something removed: read
// such a list's numbers and compare its pointers, never follow them. Instance
// ids (`renderer`, `camera`, `source`) stay meaningful for ever.
//
// The render system (platform/render/render.h) owns the lists and reuses
// their storage from frame to frame; a back-end must not keep pointers into
// them past present().
#pragma once

#include "platform/core/assets.h"
#include "platform/core/math.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace furrow {

class Material;
class Texture;
class RenderTexture;
class Sprite;
struct PixelImage;
struct Aabb;
class Mesh;
Aabb mesh_bounds(const Mesh& mesh);

// A mesh made by code: triangles over shared vertices. `version` rises on every
// change, so a back-end uploads it again only when it changed.
class Mesh : public Asset {
public:
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;          // one per position, or empty (flat shading)
    std::vector<Vec2> uvs;              // one per position, or empty
    std::vector<Color> colors;          // one per position, or empty (white)
    std::vector<std::uint32_t> indices; // three per triangle
    std::uint64_t version = 0;
    void changed() { ++version; }

private:
    // Its bounds as last worked out (see mesh_bounds in culling.h).
    friend Aabb mesh_bounds(const Mesh& mesh);
    mutable Vec3 bounds_min_, bounds_max_;
    mutable std::uint64_t bounds_version_ = 0;
    mutable bool bounds_kept_ = false;
};

enum class DrawShape : std::uint8_t { cube, sphere, capsule, cylinder, plane, quad, mesh };

// A material's values as a shader reads them, taken once per item.
struct MaterialValues {
    Color color = Color::white();          // "_Color"
    const Texture* main_texture = nullptr; // "_MainTex"; null: plain colour
    Vec2 main_texture_offset{0, 0};
    Vec2 main_texture_scale{1, 1};
    bool emission = false;                 // keyword "_EMISSION"
    Color emission_color = Color::black(); // "_EmissionColor"
    const Texture* reflection = nullptr;   // "_ReflectionTex" (a mirror's render texture)
    bool transparent = false;              // colour alpha below 1, or a transparent shader
    bool unlit = false;                    // shader "Unlit/..."
};

struct DrawItem {
    DrawShape shape = DrawShape::cube;
    const Mesh* mesh = nullptr; // for DrawShape::mesh
    Mat4 world;                 // object to world
    MaterialValues material;
    const Material* source_material = nullptr;
    int layer = 0;
    std::uint64_t renderer = 0; // the renderer's instance id
    bool casts_shadows = true;
    // False for a shadow caster outside the view: drawn into the shadow map only.
    bool in_view = true;
    // World-space bounds (a box around the drawn shape or mesh). A list
    // built by hand without them reaches everywhere: never culled, lit by
    // every light.
    Vec3 bounds_min{-1e30f, -1e30f, -1e30f}, bounds_max{1e30f, 1e30f, 1e30f};
};

enum class DrawLightType : std::uint8_t { directional, point, spot };

struct DrawLight {
    DrawLightType type = DrawLightType::point;
    Vec3 position;
    Vec3 direction{0, 0, 1}; // where it shines (directional and spot)
    Color color = Color::white();
    float intensity = 1;
    float range = 10;
    float spot_angle = 30; // degrees, whole cone
    bool shadows = false;  // the sun casts the shadow map
};

enum class DrawClear : std::uint8_t { sky, color, depth, nothing };

// One camera's pass over the scene. Items [first_item, first_item + item_count)
// of the list, lights likewise.
struct CameraPass {
    std::uint64_t camera = 0; // the camera's instance id
    Mat4 view;                // world to camera
    Mat4 projection;
    Vec3 eye;
    // Normalised viewport: x, y from the bottom left, width, height (0..1).
    Vec4 viewport{0, 0, 1, 1};
    DrawClear clear = DrawClear::sky;
    Color background = Color::black();
    // The sky: tint and exposure of the skybox material ("_Tint", "_Exposure").
    Color sky_tint{0.5f, 0.5f, 0.5f, 1};
    float sky_exposure = 1;
    Color ambient{0.2f, 0.2f, 0.2f, 1};
    bool fog = false;
    Color fog_color{0.6f, 0.7f, 0.8f, 1};
    float fog_density = 0;
    float near_clip = 0.3f;
    float far_clip = 1000;
    int culling_mask = -1;
    bool invert_culling = false;           // mirrored views swap faces
    int pixel_light_count = 4;             // lights drawn per pixel (0: vertex lights only)
    bool shadows = true;                   // the sun may cast its shadow map
    const RenderTexture* target = nullptr; // null: the screen
    std::uint32_t first_item = 0, item_count = 0;
    std::uint32_t first_light = 0, light_count = 0;
};

// Every camera pass of a frame, in the order they rendered (render texture
// passes before the screen passes that show them).
struct DrawList {
    // The screen passes are drawn at this fraction of the window and scaled
    // up; the UI stays at full size.
    float render_scale = 1;
    std::vector<CameraPass> passes;
    std::vector<DrawItem> items;
    std::vector<DrawLight> lights;
    void clear() {
        passes.clear();
        items.clear();
        lights.clear();
    }
    // Moves the passes into render textures ahead of the screen's, each group keeping its
    // order, so a texture is drawn before a pass that shows it.
    void move_texture_passes_first();
    std::span<const DrawItem> items_of(const CameraPass& pass) const {
        return std::span<const DrawItem>(items).subspan(pass.first_item, pass.item_count);
    }
    std::span<const DrawLight> lights_of(const CameraPass& pass) const {
        return std::span<const DrawLight>(lights).subspan(pass.first_light, pass.light_count);
    }
};

enum class TextAlign : std::uint8_t {
    upper_left,
    upper_center,
    upper_right,
    middle_left,
    middle_center,
    middle_right,
    lower_left,
    lower_center,
    lower_right
};

// One UI element on the screen, in drawing order (later ones on top).
// Rectangles are in screen pixels from the top left, y down.
struct UiItem {
    enum class Kind : std::uint8_t { image, text } kind = Kind::image;
    Vec4 rect;                         // x, y, width, height
    Color color = Color::white();      // image tint, or text colour
    const Sprite* sprite = nullptr;    // null: a plain rectangle
    float fill = 1;                    // horizontal fill from the left, 0..1
    const std::string* text = nullptr; // the Text component's own string
    const Asset* font = nullptr;       // null: the default font
    float font_size = 14;              // in screen pixels (canvas scale applied)
    TextAlign align = TextAlign::upper_left;
    std::uint64_t source = 0; // the component's instance id
    int canvas = 0;           // canvas sort order
    // A sliced image: its sprite's border in screen pixels (left, bottom,
    // right, top) that the corners keep; zero for one stretched picture.
    Vec4 slice{0, 0, 0, 0};
    // Degrees counter-clockwise as seen, about the rectangle's centre (the
    // rectangle is where it stands unturned).
    float rotation = 0;
};

struct UiList {
    Vec2 screen{1280, 720};
    std::vector<UiItem> items;
    void clear() { items.clear(); }
};

// Draws a frame's lists. The engine calls present() once a frame, in the
// present phase, after the render pass built the lists.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual void present(const DrawList& scene, const UiList& ui) = 0;
    // Called while a loading screen shows: readies what a level's first
    // frame would otherwise stall on (pictures decoded and uploaded, shader
    // variants compiled). Drawing nothing on screen.
    virtual void prepare() {}
    // A frame's share of prepare(), for a loading screen whose bar should keep moving: true
    // once everything is ready.
    virtual bool prepare_some() {
        prepare();
        return true;
    }
    // The last presented frame as a picture; false where nothing is drawn
    // (headless).
    virtual bool capture(PixelImage& /*out*/) { return false; }
};

// Draws nothing and keeps the last lists it was given, so a headless run can
// ask what would have been drawn. A run that reads no lists switches recording
// off: the passes then still run their callbacks and record each camera's
// pass, but gather no items, and the canvases list nothing. It keeps where they are, not a copy:
// the render system's lists stay as they are until its next render phase, so between frames they
// are the last ones presented.
class NullRenderBackend : public RenderBackend {
public:
    void present(const DrawList& scene, const UiList& ui) override {
        scene_ = &scene;
        ui_ = &ui;
        ++presents_;
    }
    const DrawList& last_scene() const { return scene_ ? *scene_ : none_.scene; }
    const UiList& last_ui() const { return ui_ ? *ui_ : none_.ui; }
    int presents() const { return presents_; }
    bool recording() const { return recording_; }
    void set_recording(bool on) { recording_ = on; }

private:
    struct Nothing {
        DrawList scene;
        UiList ui;
    };
    static inline const Nothing none_{};
    const DrawList* scene_ = nullptr;
    const UiList* ui_ = nullptr;
    int presents_ = 0;
    bool recording_ = true;
};

} // namespace furrow
