// The GL back-end's shader programs, the per-instance record they read and
// the attribute locations both agree on. The sources are written once; a
// platform's first lines (its GLSL version, precision) come from
// `shader_prelude`, with the locations below as macros.
#pragma once

#include "platform/render/culling.h"
#include "platform/window/meshes.h"

#include "platform/window/gl_api.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace furrow::gl {

// Lights a camera pass shades with, and of those the most one item is lit
// by (their slots are packed 4 bits each in one word).
inline constexpr int max_lights = 16;
inline constexpr std::uint32_t max_item_lights = 8;
inline constexpr int shadow_size = shadow_map_size;

// Vertex attribute locations: 0-3 from the mesh, the rest per instance.
namespace attribute {
inline constexpr GLuint position = 0;
inline constexpr GLuint normal = 1;
inline constexpr GLuint uv = 2;
inline constexpr GLuint color = 3;
inline constexpr GLuint model = 4;         // four columns: 4-7
inline constexpr GLuint normal_matrix = 8; // three columns: 8-10
inline constexpr GLuint tint = 11;
inline constexpr GLuint uv_transform = 12;
inline constexpr GLuint first_instanced = model;
inline constexpr GLuint last_instanced = uv_transform;
} // namespace attribute

// One drawn item as the lit and depth shaders read it.
struct Instance {
    float model[16];        // object to world, column-major
    float normal_matrix[9]; // inverse transpose of the upper 3 x 3, column-major
    float tint[4];          // the material's colour
    float uv_transform[4];  // main texture scale (xy) and offset (zw)
};

// "#version ..." and the attribute locations as macros, put before every source.
extern const char* const shader_prelude;
extern const char* const lit_vertex;
extern const char* const lit_fragment;
extern const char* const depth_vertex;
extern const char* const depth_fragment;
extern const char* const sky_vertex;
extern const char* const sky_fragment;
extern const char* const ui_vertex;
extern const char* const ui_fragment;

// The lights a camera pass shades with, in their uniform slots: the first
// `max_lights` of the pass (only the sun's kind when the pass has no
// per-pixel lights).
struct PassLights {
    int count = 0;
    std::array<const DrawLight*, max_lights> slots{};
    // The pass's one directional light (null with none or several): it lights every item
    // outside the light loop.
    const DrawLight* sun = nullptr;
};
PassLights pass_lights(const DrawList& scene, const CameraPass& pass);

// One item's instance record.
void write_instance(Instance& out, const DrawItem& item);

// The lights whose range touches an item's bounds (the first `max_item_lights` of them): how
// many, their slots 4 bits each. Items drawn by the light loop are batched by these, which the
// loop reads as a uniform: software GL then loads each light once for the batch, not per pixel.
struct ItemLights {
    std::uint32_t count = 0, slots = 0;
};
ItemLights item_lights(const DrawItem& item, const PassLights& lights);
// How many of them the light loop holds: all but the pass's sun.
std::uint32_t loop_light_count(const ItemLights& reach, const PassLights& lights);

// The lit shader comes in variants that leave out what an item does not use: lighting
// (none for unlit materials, the sun alone for items only the pass's one directional light
// reaches, else the loop over the item's lights) times a mirror's picture mixed in or not
// times a picture to read or none. Each variant draws exactly what the full shader would for
// the items it is picked for.
constexpr int lit_variant_count = 24;
// The variant for an item; `textured` is false where its picture is the plain white one,
// `reflected` true where a mirror's picture is bound.
int lit_variant(const DrawItem& item, const PassLights& lights, bool textured, bool reflected);
// Whether the variant draws unlit.
constexpr bool lit_variant_unlit(int variant) {
    return variant < 4;
}
// How many lights the variant's loop runs over: 1, 2, 4 or 8 (enough for the item's lights
// but the sun, set per batch by set_loop_lights), 0 for the variants without the loop.
constexpr int lit_variant_loop_lights(int variant) {
    return variant < 8 ? 0 : 1 << (variant / 4 - 2);
}
constexpr bool lit_variant_loops(int variant) {
    return lit_variant_loop_lights(variant) > 0;
}
// The same variant without the mirror's picture.
constexpr int lit_variant_unreflected(int variant) {
    return variant & ~2;
}
// The lines that pick a variant, put before the lit fragment shader's source.
std::string lit_variant_defines(int variant);

// A lit program and its uniforms, looked up once.
struct LitProgram {
    GLuint id = 0;
    int loop_lights = 0; // lights in the loop, 0 without one
    GLint view_projection = -1, light_matrix = -1, eye = -1, ambient = -1, loop_position = -1,
          loop_direction = -1, loop_color = -1, loop_shape = -1, shadow_map = -1, main_texture = -1,
          reflection = -1, viewport = -1, sun_direction = -1, sun_color = -1, sun_shadow = -1,
          fog = -1, emission = -1;
    // `shadowed`: reads the shadow map (for the items a pass's map reaches). `pixel_fog`: fogs
    // each pixel, else each vertex, the fog's amount then interpolated over the triangle: the
    // fog changes so slowly with distance that over all but long triangles the two differ by
    // less than half a colour step (see needs_pixel_fog).
    static LitProgram make(int variant, bool shadowed, bool pixel_fog);
};

// Whether triangles whose longest edge is `edge` (world units) need their fog worked out per
// pixel. The fog's amount f = exp(-(density d)^2) bends by |f''| <= 2 density^2 at most, so
// over a triangle (inside a circle of radius edge / sqrt(3)) it is off the flat blend of its
// corners by at most (density edge)^2 / 3: under half a colour step, per vertex is as good.
constexpr bool needs_pixel_fog(float density, float edge) {
    return density * edge * density * edge / 3 > 1.0f / 512;
}

// The lit program's uniforms for a camera pass (the program in use): camera,
// lights (the shadow map's sun marked, null without one), ambient, fog and the
// viewport in pixels. Texture units: 0 main texture, 1 shadow map, 2 reflection.
void set_pass_uniforms(const LitProgram& lit, const CameraPass& pass, const PassLights& lights,
                       const Mat4& light_matrix, const DrawLight* shadow_light, Vec4 viewport);

// The loop's lights for a batch (the program in use): `reach` holds their count in its low
// word and their slots in the pass's lights, 4 bits each, in its high word (see item_lights).
void set_loop_lights(const LitProgram& lit, const PassLights& lights, std::uint64_t reach,
                     const DrawLight* shadow_light);

// Compiles and links, the prelude first; throws std::runtime_error with the
// driver's log.
GLuint program(const char* vertex, const char* fragment, const std::string& name);

// A 1x1 texture of one RGBA pixel: the plain colour drawn where no picture is bound.
GLuint solid_texture(std::uint32_t rgba);

struct GpuMesh {
    GLuint vao = 0, vertices = 0, indices = 0;
    GLsizei index_count = 0;
    float longest_edge = 0; // of its triangles, in its own units
};
GpuMesh upload(const MeshData& data);
void update(GpuMesh& mesh, const MeshData& data);
void release(GpuMesh& mesh);
// Points the instanced attributes of the bound vertex array at `buffer`
// (records of `Instance`) from `first_instance` on.
void bind_instances(GLuint buffer, std::size_t first_instance);

} // namespace furrow::gl
