// Builds meshes by code: boxes, cylinders, wheels, cones, spheres, turned
// shapes, extruded outlines and terrain grids, appended into one `Mesh` with an
// optional placement, so a model is a few calls.
//
// Sizes are in metres around the given centre. Every triangle's front faces
// outwards: (b - a) x (c - a) points out of the shape, which is clockwise seen
// from outside in the engine's left-handed world. Normals are per vertex
// (smooth on round sides, flat on faces and caps); uvs run 0..1 across each
// face unless a builder says otherwise.
#pragma once

#include "platform/core/math.h"
#include "platform/render/draw_list.h"

#include <functional>
#include <vector>

namespace furrow::mesh {

// Where appended parts go: a placement in the mesh's own space and a vertex
// colour (multiplied with the material's colour when drawn).
struct Place {
    Mat4 transform = Mat4::identity();
    Color color = Color::white();
};
Place at(Vec3 position, Vec3 rotation_degrees = {}, Vec3 scale = Vec3::one(),
         Color color = Color::white());
Place tinted(Color color);

enum class Axis { x, y, z };

// An axis-aligned box of `size` centred on `centre`.
void box(Mesh& mesh, Vec3 centre, Vec3 size, const Place& place = {});
// A round cylinder with closed ends along `axis`: `length` long, centred.
void cylinder(Mesh& mesh, Vec3 centre, float radius, float length, Axis axis, int segments = 16,
              const Place& place = {});
// A wheel turning about x: the ends show the wheel picture as it is (a disc
// filling the texture) and the tread samples the picture's outer ring, so one
// texture dresses the whole wheel.
void wheel(Mesh& mesh, Vec3 centre, float radius, float width, int segments = 20,
           const Place& place = {});
// A cone standing on y: base centre, radius and height; closed at the base.
void cone(Mesh& mesh, Vec3 base, float radius, float height, int segments = 16,
          const Place& place = {});
// A sphere of `radius`; `rings` latitude bands.
void sphere(Mesh& mesh, Vec3 centre, float radius, int segments = 16, int rings = 8,
            const Place& place = {});
// A shape turned about y from a profile of (radius, height) points, bottom to
// top; a profile point at radius 0 closes that end.
void lathe(Mesh& mesh, Vec3 base, const std::vector<Vec2>& profile, int segments = 16,
           const Place& place = {});
// A flat outline in x, z (counter-clockwise seen from above, convex or not)
// raised `height` up from `base`, with a closed top and bottom.
void extrusion(Mesh& mesh, Vec3 base, const std::vector<Vec2>& outline, float height,
               const Place& place = {});
// A triangular prism: a roof ridge along z. `size` is the footprint and the
// height from eaves to ridge.
void prism(Mesh& mesh, Vec3 centre, Vec3 size, const Place& place = {});

// A ground grid on x, z centred on `centre`, `cells` per side, lifted by
// `height(x, z)` (world x, z of the grid point). uvs repeat once per
// `uv_tile` metres, so a ground texture keeps its scale.
using HeightFunction = std::function<float(float x, float z)>;
void terrain(Mesh& mesh, Vec3 centre, Vec2 size, int cells_x, int cells_z,
             const HeightFunction& height, float uv_tile = 4, const Place& place = {});

// The engine's built-in shapes (`DrawShape`) in the sizes scene data expects:
// a unit cube, a sphere of diameter 1 (16 slices, 12 stacks), a capsule (24,
// 16) and a cylinder (24 slices) of diameter 1 and height 2 standing on y, a
// 10 x 10 plane of 10 x 10 cells facing up and a unit quad facing -z. Each face
// of the cube and the quad has uvs 0..1; the sphere and capsule wrap u around
// y and run v 0..1 bottom to top; the cylinder's side does the same and its
// caps map the disc onto the square. Front faces wind as the normals point.
// These replace what `mesh` held (empty for `DrawShape::mesh`).
void primitive(Mesh& mesh, DrawShape shape);
// The rounded shape under the sphere and capsule: `straight` extra height in
// the middle (0 for a sphere), `slices` around y and `stacks` bands from pole
// to pole.
void rounded(Mesh& mesh, float radius, float straight, int slices, int stacks);

// Appends `part` into `mesh` through `place`.
void append(Mesh& mesh, const Mesh& part, const Place& place = {});

// The axis-aligned bounds of the mesh's positions (zero when empty).
struct Bounds {
    Vec3 min, max;
};
Bounds bounds(const Mesh& mesh);

} // namespace furrow::mesh
