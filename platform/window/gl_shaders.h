// The GL back-end's shader programs and the per-instance layout they read;
// shared with the render benchmark's bare loop so both draw alike.
#pragma once

#include "platform/window/meshes.h"

#include "platform/window/gl_api.h"

#include <cstdint>
#include <string>

namespace furrow::gl {

inline constexpr int max_lights = 8;
inline constexpr int shadow_size = 2048;        // the sun's shadow map, texels a side
inline constexpr float shadow_half_extent = 40; // metres either side of its centre

// Per instance: object-to-world (16 floats), normal matrix (9), colour (4),
// emission (rgb and whether it is on), main texture scale and offset (4).
inline constexpr int instance_floats = 16 + 9 + 4 + 4 + 4;

// The lit surface shader. Attributes 0-3 come from the mesh, 4-13 per instance.
extern const char* const lit_vertex;
extern const char* const lit_fragment;
extern const char* const depth_vertex;
extern const char* const depth_fragment;
extern const char* const sky_vertex;
extern const char* const sky_fragment;
extern const char* const ui_vertex;
extern const char* const ui_fragment;

// One item's instance record.
void write_instance(float* out, const DrawItem& item);
// The sun's view and projection for a camera pass's shadow map: a square in
// front of the camera, moved in whole texels so shadow edges do not crawl.
Mat4 shadow_matrix(const CameraPass& pass, const DrawLight& light);

// The lit program's uniforms for a camera pass (the program in use): camera,
// lights (the shadow map's sun marked, null without one), ambient, fog and the
// viewport in pixels. Texture units: 0 main texture, 1 shadow map, 2 reflection.
void set_pass_uniforms(GLuint program, const DrawList& scene, const CameraPass& pass,
                       const Mat4& light_matrix, const DrawLight* shadow_light, Vec4 viewport);

// Compiles and links; throws std::runtime_error with the driver's log.
GLuint program(const char* vertex, const char* fragment, const std::string& name);

// A 1x1 texture of one RGBA pixel: the plain colour drawn where no picture is bound.
GLuint solid_texture(std::uint32_t rgba);

struct GpuMesh {
    GLuint vao = 0, vertices = 0, indices = 0;
    GLsizei index_count = 0;
};
GpuMesh upload(const MeshData& data);
void update(GpuMesh& mesh, const MeshData& data);
void release(GpuMesh& mesh);
// Points attributes 4-13 of the bound vertex array at `buffer` from `offset`
// (in instances).
void bind_instances(GLuint buffer, std::size_t first_instance);

} // namespace furrow::gl
