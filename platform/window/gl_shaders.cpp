/*
 * Keeps the GLSL text of the lit, depth, sky and UI programs, and the code that builds the
 * programs and feeds them. For a pass, pass_lights gives the lights slot numbers and picks the
 * sun; item_lights packs the slots that reach an item, and lit_variant turns those and the
 * material into a variant number that LitProgram::make compiles. set_pass_uniforms and
 * set_loop_lights then write to whichever program is in use, so it has to be bound before they are
 * called. Per item data goes another way: write_instance fills a record, and bind_instances points
 * the mesh's vertex array at a run of such records.
 */
#include "platform/window/gl_shaders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace furrow::gl {

// The desktop's GLSL; a platform with another dialect changes the first line.
const char* const shader_prelude = "#version 330 core\n"
                                   "#define LOC_POSITION 0\n"
                                   "#define LOC_NORMAL 1\n"
                                   "#define LOC_UV 2\n"
                                   "#define LOC_COLOR 3\n"
                                   "#define LOC_MODEL 4\n"
                                   "#define LOC_NORMAL_MATRIX 8\n"
                                   "#define LOC_TINT 11\n"
                                   "#define LOC_UV_TRANSFORM 12\n"
                                   "#define MAX_LIGHTS 16\n";
// The prelude spells the locations as text, which the C++ compiler cannot compare, so this checks
// the constants against the same numbers written again. A change has to be made in the constants,
// the prelude and here. The gaps are needed: the mat4 at 4 takes locations 4 to 7 and the mat3 at
// 8 takes 8 to 10, which puts the tint at 11.
static_assert(attribute::position == 0 && attribute::normal == 1 && attribute::uv == 2 &&
                  attribute::color == 3 && attribute::model == 4 && attribute::normal_matrix == 8 &&
                  attribute::tint == 11 && attribute::uv_transform == 12 && max_lights == 16,
              "the prelude's locations follow the attribute constants");
// 16 floats of model matrix, 9 of normal matrix, 4 of tint and 4 of texture transform make 33.
// bind_instances uses this size as its stride.
static_assert(sizeof(Instance) == 33 * 4, "the instance record is packed");

// With PIXEL_FOG 0 the fog is worked out at the corners and blended linearly across the triangle,
// which strays from the true curve on a large one; with 1 the fragment shader works it out for
// each pixel.
const char* const lit_vertex = R"(
layout(location = LOC_POSITION) in vec3 a_position;
layout(location = LOC_NORMAL) in vec3 a_normal;
layout(location = LOC_UV) in vec2 a_uv;
layout(location = LOC_COLOR) in vec4 a_color;
layout(location = LOC_MODEL) in mat4 i_model;
layout(location = LOC_NORMAL_MATRIX) in mat3 i_normal;
layout(location = LOC_TINT) in vec4 i_color;
layout(location = LOC_UV_TRANSFORM) in vec4 i_uv;
uniform mat4 u_view_projection;
uniform mat4 u_light_matrix;
#if !PIXEL_FOG
uniform vec3 u_eye;
uniform vec4 u_fog; // rgb colour; density squared times log2(e), 0 without fog
out float v_fog;    // how much of the colour shows through the fog
#endif
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_light_space;
void main() {
    vec4 world = i_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = i_normal * a_normal;
    v_uv = a_uv * i_uv.xy + i_uv.zw;
    v_color = a_color * i_color;
    v_light_space = u_light_matrix * world;
#if !PIXEL_FOG
    vec3 eye_to = world.xyz - u_eye;
    v_fog = exp2(-u_fog.w * dot(eye_to, eye_to));
#endif
    gl_Position = u_view_projection * world;
}
)";

// Compiled once per variant (see lit_variant_defines): LIGHTING 0 draws unlit, 1 lights by the
// pass's sun alone, 2 loops over the batch's lights; TEXTURED 0 leaves the white picture unread;
// REFLECTED 1 mixes in a mirror's picture; SHADOWED 0 (a pass without a shadow map, or items
// out of its reach) reads no map. Software GL shades every pixel on the CPU and runs the body
// of every branch for every pixel, taken or not, so what an item does not use is left out of
// its program rather than skipped by a uniform, and the light loop has no branch on the
// light's kind. Its interpolated inputs cost per pixel too: what is the same over an item is
// flat, and the light space position is only passed where a map is read.
const char* const lit_fragment = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_light_space;
#if !PIXEL_FOG
in float v_fog;
#endif
uniform vec3 u_eye;
uniform vec3 u_ambient;
#if LIGHTING == 2
// The batch's lights: a directional one as the way to it with w 0, a point or spot one as its
// position with w 1; shape is 1 / range (0 for a directional light), the cosine of the cone's
// outer edge (below -1 for a light without a cone) and 1 / the cosines' span from its outer to
// its inner edge, and whether it casts the shadow map's shadows.
uniform vec4 u_loop_position[LOOP_LIGHTS];
uniform vec3 u_loop_direction[LOOP_LIGHTS];
uniform vec3 u_loop_color[LOOP_LIGHTS];
uniform vec4 u_loop_shape[LOOP_LIGHTS];
#endif
uniform vec3 u_sun_direction;              // the pass's one directional light, for LIGHTING 1
uniform vec3 u_sun_color;
uniform int u_sun_shadow;                  // it casts the shadow map's shadows
uniform sampler2DShadow u_shadow_map;
uniform sampler2D u_main_texture;
uniform sampler2D u_reflection;
uniform vec4 u_viewport;          // pixels: x, y, width, height
uniform vec3 u_emission;          // the batch's, black where the emission keyword is off
uniform vec4 u_fog;               // rgb colour; density squared times log2(e), 0 without fog
out vec4 o_color;

#if SHADOWED
float shadow() {
    if (v_light_space.w <= 0.0) return 1.0; // behind a spot light
    vec3 p = v_light_space.xyz / v_light_space.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    // One filtered look-up: the map's linear filter blends the four nearest
    // comparisons, soft enough at this map's 4 cm texels.
    return texture(u_shadow_map, p);
}
#endif

void main() {
    // Textures are stored premultiplied; a mesh's colour is the one seen
    // where the texture is opaque, and its own alpha blends it.
#if TEXTURED
    vec4 texel = texture(u_main_texture, v_uv);
    if (texel.a > 0.0) texel.rgb /= texel.a;
    vec4 base = v_color * texel;
#else
    vec4 base = v_color;
#endif
    vec3 color = base.rgb;
#if LIGHTING > 0
    // Back faces are culled: every face drawn faces the eye.
    vec3 n = normalize(v_normal);
    vec3 light = u_ambient;
#if SHADOWED
    float sun_shadow = shadow();
#endif
    {
        // The pass's one directional light (none: no colour) lights every item.
        float ndl = max(dot(n, -u_sun_direction), 0.0);
        float fade = 1.0;
#if SHADOWED
        if (u_sun_shadow != 0) fade *= sun_shadow;
#endif
        light += u_sun_color * ndl * fade;
    }
#if LIGHTING == 2
    // A fixed count, unrolled: a loop of a varying count, or lights looked up by a varying
    // slot, cost software GL several times more. Slots past the batch's lights are dark. The
    // loop holds the item's other lights: points, spots and any second directional one.
    for (int i = 0; i < LOOP_LIGHTS; ++i) {
        vec4 at = u_loop_position[i];
        vec4 shape = u_loop_shape[i];
        vec3 d = at.xyz - v_world * at.w;
        float dist2 = max(dot(d, d), 1e-8);
        float inverse = inversesqrt(dist2);
        vec3 to_light = d * inverse;
        float dist = dist2 * inverse;
        float r = clamp(1.0 - dist * shape.x, 0.0, 1.0);
        // The cone's smooth edge, its width's reciprocal set once.
        float t = clamp((dot(-to_light, u_loop_direction[i]) - shape.y) * shape.z, 0.0, 1.0);
        float fade = r * r * (t * t * (3.0 - 2.0 * t));
#if SHADOWED
        fade *= mix(1.0, sun_shadow, shape.w);
#endif
        light += u_loop_color[i] * (max(dot(n, to_light), 0.0) * fade);
    }
#endif
    color *= light;
#endif
#if REFLECTED
    vec2 screen = (gl_FragCoord.xy - u_viewport.xy) / u_viewport.zw;
    color = mix(color, texture(u_reflection, screen).rgb, 0.7);
#endif
    color += u_emission;
    // exp(-(density * distance)^2) without the root; no fog leaves the colour as it is.
#if PIXEL_FOG
    vec3 eye_to = v_world - u_eye;
    color = mix(u_fog.rgb, color, exp2(-u_fog.w * dot(eye_to, eye_to)));
#else
    color = mix(u_fog.rgb, color, v_fog);
#endif
    o_color = vec4(color, base.a);
}
)";

// Reads the position and model matrix from the same locations as the lit shader, so the same
// vertex arrays and instance records serve both.
const char* const depth_vertex = R"(
layout(location = LOC_POSITION) in vec3 a_position;
layout(location = LOC_MODEL) in mat4 i_model;
uniform mat4 u_view_projection;
void main() {
    gl_Position = u_view_projection * i_model * vec4(a_position, 1.0);
}
)";

// No colour is written; the depth comes from the rasteriser, so an empty body is enough.
const char* const depth_fragment = R"(
void main() {}
)";

// One triangle made from the vertex number alone, with no buffer: numbers 0, 1 and 2 give (-1,-1),
// (3,-1) and (-1,3), which covers the whole screen. Its depth is exactly 1, so over a depth buffer
// cleared to 1 the depth test must let equal values pass.
const char* const sky_vertex = R"(
uniform mat4 u_inverse_view_projection; // rotation only: rays from the eye
out vec3 v_ray;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 far = u_inverse_view_projection * vec4(p, 1.0, 1.0);
    v_ray = far.xyz / far.w;
    gl_Position = vec4(p, 1.0, 1.0); // on the far plane: only where nothing was drawn
}
)";

// At ray.y = 0 the root is 0 and both halves give the horizon colour, so there is no seam. s128
// starts as s^16 and is squared three times to reach s^128; the disc's exponent is then 3 * 256 +
// 128 + 4 = 900. At s = 0.999, some 2.6 degrees off the sun, s^900 has already dropped to about
// 0.4.
const char* const sky_fragment = R"(
in vec3 v_ray;
// The skybox tint, doubled (grey 0.5 leaves colours as they are), times the exposure's
// brightening: about 1.3 is plain daylight, 8 a glaring noon, 0.35 nearly night.
uniform vec3 u_tint;
uniform vec3 u_sun_direction;
uniform vec3 u_sun_color;
out vec4 o_color;
void main() {
    vec3 ray = normalize(v_ray);
    vec3 horizon = vec3(0.80, 0.87, 0.95);
    vec3 zenith = vec3(0.24, 0.47, 0.86);
    vec3 ground = vec3(0.40, 0.38, 0.35);
    // The gradient rises as |y|^0.5 above the horizon and near |y|^0.4 below it (between its
    // square and fourth roots): square roots, since software GL works a power out as a
    // logarithm and an exponential, on every pixel, on both sides of a choice.
    bool up = ray.y >= 0.0;
    float root = sqrt(abs(ray.y));
    vec3 color = mix(horizon, up ? zenith : ground, up ? root : mix(sqrt(root), root, 0.6));
    // No sun: its colour is black.
    float s = max(dot(ray, -u_sun_direction), 0.0);
    // Its disc, s^900, and glow, s^12, by squaring: a power is a logarithm and an exponential.
    float s4 = s * s;
    s4 *= s4;
    float s8 = s4 * s4, s128 = s8 * s8;
    s128 *= s128;
    s128 *= s128;
    s128 *= s128;
    float s256 = s128 * s128;
    color += u_sun_color * (s256 * s256 * s256 * s128 * s4 * 2.0 + s8 * s4 * 0.12);
    o_color = vec4(color * u_tint, 1.0);
}
)";

// Turns pixels into clip space and flips y, as GL's y points up: on an 800 by 600 screen (400,
// 150) becomes (0, 0.5). The locations are its own and not the prelude's: 1 is the texture
// coordinate here but the normal in a mesh.
const char* const ui_vertex = R"(
layout(location = 0) in vec2 a_position; // screen pixels from the top left
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_position.x / u_screen.x * 2.0 - 1.0, 1.0 - a_position.y / u_screen.y * 2.0,
                       0.0, 1.0);
}
)";

// Coverage scales all four channels because the colour is premultiplied: opaque white at coverage
// 0.5 becomes 0.5 in each channel, alpha included.
const char* const ui_fragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform int u_coverage; // the texture holds glyph coverage in its red channel
out vec4 o_color;
// Colours and textures come premultiplied by their alpha (blended ONE, ONE_MINUS_SRC_ALPHA).
void main() {
    vec4 t = texture(u_texture, v_uv);
    o_color = u_coverage != 0 ? v_color * t.r : v_color * t;
}
)";

namespace {

// Returns a shader object that the caller must delete, or throws with the driver's log; the name
// serves only the message.
GLuint compile(GLenum kind, const char* source, const std::string& name) {
    const GLuint s = glCreateShader(kind);
    // The prelude's #version line becomes this platform's header.
    const std::string prelude = with_shader_header(shader_prelude);
    // GLSL wants the #version line before any other code, so the header goes first and the
    // variant's defines follow at the start of the source. GL joins the two strings as one text
    // and copies them during the call, so the local prelude need not live longer.
    const char* parts[] = {prelude.c_str(), source};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
        // The extra char leaves room for a terminator and keeps the buffer from being empty when
        // the log's length is 0.
        std::vector<char> log(static_cast<std::size_t>(length) + 1);
        glGetShaderInfoLog(s, length, nullptr, log.data());
        // Deleted before the throw, since the caller never receives the handle.
        glDeleteShader(s);
        throw std::runtime_error("shader " + name + " does not compile: " + log.data());
    }
    return s;
}

} // namespace

// Makes a one-texel texture that the caller owns, and leaves it bound to the active unit. The
// bytes are read in memory order, so on a little-endian machine red is the lowest byte: 0xFF0000FF
// is opaque red. With a single texel there is nothing to blend, so nearest filtering loses
// nothing.
GLuint solid_texture(std::uint32_t rgba) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return t;
}

// Compiles both stages, links them and returns a program the caller owns; a failed compile or link
// throws. No attribute is bound by name before the link, because the sources fix their locations
// themselves.
GLuint program(const char* vertex, const char* fragment, const std::string& name) {
    const GLuint v = compile(GL_VERTEX_SHADER, vertex, name);
    const GLuint f = compile(GL_FRAGMENT_SHADER, fragment, name);
    const GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only marks it; GL frees it together with the program. Neither
    // the good path nor the failing one has to clean the shaders up later.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<std::size_t>(length) + 1);
        glGetProgramInfoLog(p, length, nullptr, log.data());
        glDeleteProgram(p);
        throw std::runtime_error("shader " + name + " does not link: " + log.data());
    }
    return p;
}

namespace {

// Whether a point or spot light's sphere of reach touches the box, and for a
// spot, the box around its cone: the lamp and the cone's disc at the end of its
// reach. The shader lights nothing outside the cone, so a pool of light on the
// ground stays off the rest of a wide floor.
bool reaches(const DrawLight& l, const DrawItem& item) {
    // A directional light has no place or range to test.
    if (l.type == DrawLightType::directional) return true;
    // How far a coordinate lies outside an interval, 0 inside it: for 2 to 5, the value 1 gives 1,
    // 7 gives 2 and 3 gives 0. The three gaps together are the offset to the nearest point of the
    // box.
    auto gap = [](float v, float lo, float hi) { return v < lo ? lo - v : v > hi ? v - hi : 0.0f; };
    const float dx = gap(l.position.x, item.bounds_min.x, item.bounds_max.x);
    const float dy = gap(l.position.y, item.bounds_min.y, item.bounds_max.y);
    const float dz = gap(l.position.z, item.bounds_min.z, item.bounds_max.z);
    // Squares are compared to save a root. Equality counts as out of reach, because the shader's
    // fade falls to 0 exactly at the range.
    if (dx * dx + dy * dy + dz * dz >= l.range * l.range) return false;
    // spot_angle is the full cone in degrees, so half of it is the angle from the axis to the
    // edge.
    const float half = l.spot_angle * 0.5f * deg_to_rad;
    // Past 1.5 radians, about 86 degrees, the tangent below grows without limit and the cone's box
    // would exclude next to nothing. The negated comparison also sends a NaN angle this way, to
    // the sphere's answer.
    if (l.type != DrawLightType::spot || !(half < 1.5f)) return true; // near a half sphere
    const float length = l.direction.length();
    // Without a usable direction the cone cannot be placed, so the sphere's answer stands.
    if (length < 1e-6f) return true;
    const Vec3 d = l.direction * (1 / length);
    // The disc closes the cone at a distance of the range along the axis: range 10 and angle 60
    // give 10 * tan(30 degrees), about 5.8. Its flat end lies beyond the sphere's rounded one, so
    // the box holds the whole lit cone.
    const float radius = l.range * std::tan(half);
    const Vec3 end = l.position + d * l.range;
    const float ds[3] = {d.x, d.y, d.z}, ps[3] = {l.position.x, l.position.y, l.position.z},
                es[3] = {end.x, end.y, end.z},
                lo[3] = {item.bounds_min.x, item.bounds_min.y, item.bounds_min.z},
                hi[3] = {item.bounds_max.x, item.bounds_max.y, item.bounds_max.z};
    for (int k = 0; k < 3; ++k) {
        // A disc facing along d extends radius * sqrt(1 - d_k^2) on axis k: for a light pointing
        // straight down, the full radius in x and z and nothing in y. The max keeps rounding from
        // putting a negative number under the root.
        const float spread = radius * std::sqrt(std::max(0.0f, 1 - ds[k] * ds[k]));
        // On this axis the cone's box runs from the lamp to the disc's far side; if the two
        // intervals are apart on a single axis the boxes cannot meet. Touching counts as reaching.
        if (std::min(ps[k], es[k] - spread) > hi[k] || std::max(ps[k], es[k] + spread) < lo[k])
            return false;
    }
    return true;
}

} // namespace

// Gathers the pass's lights in list order, at most max_lights of them. The slots point into
// scene.lights, so the result holds only while that list is neither changed nor freed.
PassLights pass_lights(const DrawList& scene, const CameraPass& pass) {
    PassLights out;
    const std::size_t end =
        std::min<std::size_t>(pass.first_light + pass.light_count, scene.lights.size());
    // The end is cut to the list's length: first light 3 with a count of 5 in a list of 6 takes
    // lights 3, 4 and 5, and a start past the end takes none.
    for (std::size_t i = pass.first_light; i < end && out.count < max_lights; ++i) {
        const DrawLight& l = scene.lights[i];
        // Without per-pixel lights (a mirror's view) only the sun lights.
        if (pass.pixel_light_count <= 0 && l.type != DrawLightType::directional) continue;
        out.slots[static_cast<std::size_t>(out.count++)] = &l;
    }
    int directional = 0;
    for (int i = 0; i < out.count; ++i)
        if (const DrawLight* l = out.slots[static_cast<std::size_t>(i)];
            l->type == DrawLightType::directional && directional++ == 0)
            out.sun = l;
    // Two or more directional lights leave the pass without a sun. They then all go through the
    // loop, and set_pass_uniforms makes the sun black, so none of them is counted twice.
    if (directional > 1) out.sun = nullptr;
    return out;
}

void write_instance(Instance& out, const DrawItem& item) {
    // Copied as stored: the shader takes it four floats to a column, so the matrix has to be
    // stored column by column.
    std::memcpy(out.model, item.world.m.data(), sizeof out.model);
    // Normals go through the inverse transpose of the upper 3 x 3, here its
    // cofactors with the determinant's sign (the shader normalises).
    const Mat4& w = item.world;
    auto a = [&](int r, int c) { return w.at(r, c); };
    float cof[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Taking the next two rows and columns in a circle builds the cofactor's sign in, with
            // no separate plus and minus pattern: row 0, column 1 gives a12 * a20 - a10 * a22.
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cof[r][c] = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
        }
    const float det = a(0, 0) * cof[0][0] + a(0, 1) * cof[0][1] + a(0, 2) * cof[0][2];
    // The cofactors are the inverse transpose times the determinant, so only its sign matters to a
    // normal that is normalised later; not dividing also spares a flattened item with determinant
    // 0 from infinities. A mirroring scale of (-1, 1, 1) has cofactors (1, -1, -1), which would
    // turn the normals inside out; the sign makes them (-1, 1, 1).
    const float sign = det < 0 ? -1.0f : 1.0f;
    // Column-major: column c holds cof[0..2][c].
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out.normal_matrix[c * 3 + r] = cof[r][c] * sign;
    const MaterialValues& m = item.material;
    out.tint[0] = m.color.r;
    out.tint[1] = m.color.g;
    out.tint[2] = m.color.b;
    out.tint[3] = m.color.a;
    // Scale in the first two and offset in the last two, as the vertex shader reads them: a
    // coordinate of 0.5 with scale 2 and offset 0.25 becomes 1.25.
    out.uv_transform[0] = m.main_texture_scale.x;
    out.uv_transform[1] = m.main_texture_scale.y;
    out.uv_transform[2] = m.main_texture_offset.x;
    out.uv_transform[3] = m.main_texture_offset.y;
}

// Counts an item's lights other than the sun, which has its own uniforms. In a pass without a sun
// every packed light counts.
std::uint32_t loop_light_count(const ItemLights& reach, const PassLights& lights) {
    std::uint32_t loop = 0;
    for (std::uint32_t k = 0; k < reach.count; ++k)
        if (lights.slots[(reach.slots >> (4 * k)) & 15u] != lights.sun) ++loop;
    return loop;
}

// Packs the slot numbers of the lights that reach the item, four bits each, with the first in the
// lowest bits. When more than max_item_lights reach it, the earlier slots win, whatever their
// brightness or distance.
ItemLights item_lights(const DrawItem& item, const PassLights& lights) {
    ItemLights out;
    for (int i = 0; i < lights.count && out.count < max_item_lights; ++i)
        if (reaches(*lights.slots[static_cast<std::size_t>(i)], item)) {
            // Slots 0, 2 and 5 pack to 0x520 with a count of 3. Four bits hold 0 to 15, which is
            // why max_lights must not go above 16, and 32 bits have room for eight entries.
            out.slots |= static_cast<std::uint32_t>(i) << (4 * out.count);
            ++out.count;
        }
    return out;
}

// The result is lighting * 4 + 2 if reflected + 1 if textured, a number from 0 to 23 that
// lit_variant_defines takes apart again; the two must change together.
int lit_variant(const DrawItem& item, const PassLights& lights, bool textured, bool reflected) {
    // 0 unlit, 1 the sun alone, 2 and on the sun and a loop over 1, 2, 4 or 8 more lights.
    int lighting = 0;
    // Unlit items skip the reach test, so lights near them do not multiply their variants.
    if (!item.material.unlit) {
        const std::uint32_t loop = loop_light_count(item_lights(item, lights), lights);
        lighting = 1;
        // Steps up until the loop is long enough: three lights pass sizes 0, 1 and 2 and stop at
        // lighting 4, a loop of four with one dark slot. A textured item then gets 4 * 4 + 1 = 17.
        // Rounding up keeps the number of programs small, and 5 is the top whatever the count.
        while (lighting < 5 && loop > (lighting == 1 ? 0u : 1u << (lighting - 2)))
            ++lighting;
    }
    return lighting * 4 + (reflected ? 2 : 0) + (textured ? 1 : 0);
}

std::string lit_variant_defines(int variant) {
    const int loop = lit_variant_loop_lights(variant);
    // Variant 17 gives LIGHTING 2, since 17 / 4 = 4 is cut to 2, REFLECTED 0 and TEXTURED 1.
    // LOOP_LIGHTS may stay undefined without a loop, because the shader names it only under
    // LIGHTING == 2.
    return "#define LIGHTING " + std::to_string(std::min(variant / 4, 2)) + "\n#define REFLECTED " +
           std::to_string(variant / 2 % 2) + "\n#define TEXTURED " + std::to_string(variant % 2) +
           "\n" + (loop > 0 ? "#define LOOP_LIGHTS " + std::to_string(loop) + "\n" : "");
}

// Shadows and fog are not part of the variant number, so whoever keeps these programs must tell
// them apart by all three arguments. The id belongs to the caller, and a failed build throws from
// program().
LitProgram LitProgram::make(int variant, bool shadowed, bool pixel_fog) {
    LitProgram p;
    const std::string defines = lit_variant_defines(variant) + "#define SHADOWED " +
                                (shadowed ? "1" : "0") + "\n#define PIXEL_FOG " +
                                (pixel_fog ? "1" : "0") + "\n";
    // Both stages get the same defines because their interfaces must match: PIXEL_FOG decides
    // whether v_fog exists on either side, and an input without its output would not link.
    const std::string vertex = defines + lit_vertex, fragment = defines + lit_fragment;
    p.id = program(vertex.c_str(), fragment.c_str(), "lit " + std::to_string(variant));
    // A uniform the variant does not use has location -1, which GL ignores when it is set, so the
    // setters need not ask which variant they fill.
    auto loc = [&p](const char* name) { return glGetUniformLocation(p.id, name); };
    p.view_projection = loc("u_view_projection");
    p.light_matrix = loc("u_light_matrix");
    p.eye = loc("u_eye");
    p.ambient = loc("u_ambient");
    p.loop_lights = lit_variant_loop_lights(variant);
    p.loop_position = loc("u_loop_position");
    p.loop_direction = loc("u_loop_direction");
    p.loop_color = loc("u_loop_color");
    p.loop_shape = loc("u_loop_shape");
    p.shadow_map = loc("u_shadow_map");
    p.main_texture = loc("u_main_texture");
    p.reflection = loc("u_reflection");
    p.viewport = loc("u_viewport");
    p.sun_direction = loc("u_sun_direction");
    p.sun_color = loc("u_sun_color");
    p.sun_shadow = loc("u_sun_shadow");
    p.fog = loc("u_fog");
    p.emission = loc("u_emission");
    return p;
}

// Uniform values belong to a program, so each lit program drawn with in a pass needs this call
// while it is in use. The light matrix has to be the one the shadow map was drawn with.
void set_pass_uniforms(const LitProgram& lit, const CameraPass& pass, const PassLights& lights,
                       const Mat4& light_matrix, const DrawLight* shadow_light, Vec4 viewport) {
    // The view is applied first and the projection second, as vectors stand on the right.
    const Mat4 view_projection = pass.projection * pass.view;
    glUniformMatrix4fv(lit.view_projection, 1, GL_FALSE, &view_projection.m[0][0]);
    glUniformMatrix4fv(lit.light_matrix, 1, GL_FALSE, &light_matrix.m[0][0]);
    glUniform3f(lit.eye, pass.eye.x, pass.eye.y, pass.eye.z);
    glUniform3f(lit.ambient, pass.ambient.r, pass.ambient.g, pass.ambient.b);
    // The one directional light, outside the loop.
    if (const DrawLight* sun = lights.sun) {
        // The direction runs from the light into the scene; the shader negates it and needs unit
        // length for its cosine.
        const Vec3 d = sun->direction.normalized();
        glUniform3f(lit.sun_direction, d.x, d.y, d.z);
        glUniform3f(lit.sun_color, sun->color.r * sun->intensity, sun->color.g * sun->intensity,
                    sun->color.b * sun->intensity);
        // Compares addresses, so shadow_light must point into the same light list as the slots. If
        // another light cast the map, its shadows must not darken the sun.
        glUniform1i(lit.sun_shadow, sun == shadow_light ? 1 : 0);
    } else {
        // Without a sun the shader still does the sum; the black colour makes it add nothing.
        glUniform3f(lit.sun_direction, 0, -1, 0);
        glUniform3f(lit.sun_color, 0, 0, 0);
        glUniform1i(lit.sun_shadow, 0);
    }
    // The caller has to bind the main texture to unit 0, the shadow map to 1 and the reflection to
    // 2. They must stay apart: GL refuses to draw when samplers of different types share a unit.
    glUniform1i(lit.main_texture, 0);
    glUniform1i(lit.shadow_map, 1);
    glUniform1i(lit.reflection, 2);
    glUniform4f(lit.viewport, viewport.x, viewport.y, viewport.z, viewport.w);
    constexpr float log2_e = 1.44269504f;
    // The factor lets the shader use exp2 for exp: density 0.02 gives 0.0004 * 1.4427 = 0.000577,
    // and at distance 50 exp2(-1.44) leaves about 0.37 of the colour. A value of 0 gives exp2(0) =
    // 1, hence no fog.
    glUniform4f(lit.fog, pass.fog_color.r, pass.fog_color.g, pass.fog_color.b,
                pass.fog ? pass.fog_density * pass.fog_density * log2_e : 0.0f);
}

// Fills the loop's slots for one batch, from the same PassLights its reach was packed from. It
// writes all of the program's slots each time, so no light of an earlier batch lingers. The
// program must be in use.
void set_loop_lights(const LitProgram& lit, const PassLights& lights, std::uint64_t reach,
                     const DrawLight* shadow_light) {
    const int n = lit.loop_lights;
    std::array<float, max_item_lights * 4> positions{}, shapes{};
    std::array<float, max_item_lights * 3> directions{}, colors{};
    // The key is an ItemLights in one number, the count in the low half and the slots in the high:
    // 0x0000052000000003 means three lights, in slots 0, 2 and 5.
    const auto count = static_cast<std::uint32_t>(reach & 0xFFFFFFFFu);
    const auto slots = static_cast<std::uint32_t>(reach >> 32);
    for (std::size_t k = 0; k < max_item_lights; ++k) {
        // An unused slot: no colour, no cone to fade by.
        shapes[k * 4 + 1] = -3.0f;
        shapes[k * 4 + 2] = 1.0f;
    }
    // Counted apart from k, so skipping the sun leaves no gap and the lights fill the arrays from
    // the start.
    std::size_t i = 0;
    for (std::uint32_t k = 0; k < count && i < static_cast<std::size_t>(n); ++k) {
        const DrawLight& l = *lights.slots[(slots >> (4 * k)) & 15u];
        if (&l == lights.sun) continue; // lit outside the loop
        const Vec3 d = l.direction.normalized();
        const bool directional = l.type == DrawLightType::directional;
        // With w 0 the shader's subtraction of the surface point drops out, leaving the unit way
        // to the light at any place.
        const Vec3 at = directional ? -d : l.position;
        positions[i * 4] = at.x;
        positions[i * 4 + 1] = at.y;
        positions[i * 4 + 2] = at.z;
        positions[i * 4 + 3] = directional ? 0.0f : 1.0f;
        directions[i * 3] = d.x;
        directions[i * 3 + 1] = d.y;
        directions[i * 3 + 2] = d.z;
        colors[i * 3] = l.color.r * l.intensity;
        colors[i * 3 + 1] = l.color.g * l.intensity;
        colors[i * 3 + 2] = l.color.b * l.intensity;
        const float half = l.spot_angle * 0.5f * deg_to_rad;
        // A light without a cone: its edge below any cosine the shader meets, so the cone's fade
        // is 1.
        const bool cone = l.type == DrawLightType::spot;
        // The shader fades by (1 - distance / range) squared: range 10 at distance 5 gives 0.25. A
        // directional light's 0 switches the fade off, and the floor keeps a range of 0 from
        // dividing by zero.
        shapes[i * 4] = directional ? 0.0f : 1.0f / std::max(l.range, 1e-3f);
        // The fade runs from the cone's edge inwards to 80 percent of the half angle. The smaller
        // angle has the larger cosine, so the span is positive: a 60 degree cone has 0.866 and
        // 0.914, and a reciprocal of about 21.
        const float outer = std::cos(half), inner = std::cos(half * 0.8f);
        shapes[i * 4 + 1] = cone ? outer : -3.0f;
        // The floor covers a cone of angle 0, where both cosines are equal. Without a cone, even
        // the lowest cosine of -1 gives (-1 + 3) * 1 = 2, which the shader clamps to full light.
        shapes[i * 4 + 2] = cone ? 1.0f / std::max(inner - outer, 1e-6f) : 1.0f;
        shapes[i * 4 + 3] = &l == shadow_light ? 1.0f : 0.0f;
        ++i;
    }
    glUniform4fv(lit.loop_position, n, positions.data());
    glUniform3fv(lit.loop_direction, n, directions.data());
    glUniform3fv(lit.loop_color, n, colors.data());
    glUniform4fv(lit.loop_shape, n, shapes.data());
}

// Refills the buffers of a mesh whose GL objects already exist and describes their layout again.
// GL copies the data, so it need not outlive the call.
void update(GpuMesh& mesh, const MeshData& data) {
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    // The index buffer's binding is stored in the vertex array, so it has to be made while that
    // one is bound. The vertex buffer is instead remembered by each glVertexAttribPointer call
    // below.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    mesh.index_count = static_cast<GLsizei>(data.indices.size());
    // Started afresh, so that a refill with smaller triangles can lower it. It is measured in the
    // mesh's own space, before any item's scale.
    mesh.longest_edge = 0;
    for (std::size_t i = 0; i + 2 < data.indices.size(); i += 3) {
        const std::uint32_t t[3] = {data.indices[i], data.indices[i + 1], data.indices[i + 2]};
        // Checked before the positions are read, so an index past the vertices cannot read outside
        // the array.
        if (t[0] >= data.vertices.size() || t[1] >= data.vertices.size() ||
            t[2] >= data.vertices.size())
            continue;
        for (int e = 0; e < 3; ++e)
            mesh.longest_edge = std::max(
                mesh.longest_edge,
                (data.vertices[t[e]].position - data.vertices[t[(e + 1) % 3]].position).length());
    }
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    // With a buffer bound, GL takes this pointer argument as a byte offset into it.
    auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
    auto vertex = [&](GLuint location, GLint size, std::size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride, at(offset));
    };
    vertex(attribute::position, 3, offsetof(MeshVertex, position));
    vertex(attribute::normal, 3, offsetof(MeshVertex, normal));
    vertex(attribute::uv, 2, offsetof(MeshVertex, uv));
    vertex(attribute::color, 4, offsetof(MeshVertex, color));
    // These attributes step once per instance instead of once per vertex. They are only switched
    // on here; bind_instances must point them at a buffer before the mesh is drawn.
    for (GLuint a = attribute::first_instanced; a <= attribute::last_instanced; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    // Unbound so that a later index buffer binding does not change this mesh.
    glBindVertexArray(0);
}

// Creates the GL objects and lets update fill them; the caller hands the mesh to release when
// done.
GpuMesh upload(const MeshData& data) {
    GpuMesh mesh;
    glGenVertexArrays(1, &mesh.vao);
    glGenBuffers(1, &mesh.vertices);
    glGenBuffers(1, &mesh.indices);
    update(mesh, data);
    return mesh;
}

// Names that are 0 are skipped and the mesh is reset afterwards, so a second call does nothing.
void release(GpuMesh& mesh) {
    if (mesh.vao) glDeleteVertexArrays(1, &mesh.vao);
    if (mesh.vertices) glDeleteBuffers(1, &mesh.vertices);
    if (mesh.indices) glDeleteBuffers(1, &mesh.indices);
    mesh = {};
}

// Points the bound vertex array's instance attributes at the records from first_instance on, so
// the mesh's vertex array must be bound first. Shifting the offsets lets many batches share one
// buffer without a draw call that takes a base instance, which GL 3.3 lacks: instance 10 starts at
// byte 10 * 132 = 1320.
void bind_instances(GLuint buffer, std::size_t first_instance) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    const std::size_t base = first_instance * sizeof(Instance);
    auto at = [base](std::size_t offset) { return reinterpret_cast<const void*>(base + offset); };
    // A matrix attribute is fed as one vector per column at consecutive locations, here 16 bytes
    // apart.
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(attribute::model + c, 4, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(Instance, model) + c * 4 * sizeof(float)));
    // Columns of three floats follow each other every 12 bytes, without padding, just as
    // write_instance lays them out.
    for (GLuint c = 0; c < 3; ++c)
        glVertexAttribPointer(attribute::normal_matrix + c, 3, GL_FLOAT, GL_FALSE, stride,
                              at(offsetof(Instance, normal_matrix) + c * 3 * sizeof(float)));
    glVertexAttribPointer(attribute::tint, 4, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(Instance, tint)));
    glVertexAttribPointer(attribute::uv_transform, 4, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(Instance, uv_transform)));
}

} // namespace furrow::gl
