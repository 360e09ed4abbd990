// A frame of the story field level drawn by the GL back-end at 1280x720,
// against a bare GL loop drawing the same batches with the same shaders,
// textures and state (faces turned for mirrors, the pond sampling its mirror's
// picture, see-through items blended last) from buffers made once: no sorting,
// no per-frame uploads. Both finish the frame on the GPU (llvmpipe under Xvfb)
// before the clock stops; the UI is left out of both.
#include "bench/bench_table.h"
#include "core/keys.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "platform/window/art_shelf.h"
#include "platform/window/gl_backend.h"
#include "platform/window/gl_shaders.h"
#include "platform/window/window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Times one finished frame from the same draw list two ways: the back-end's present call, and a
// hand-written GL loop that has sorted, batched and uploaded everything beforehand. Both take the
// window, GL context and loaded level from setup(), and neither steps the engine while timing, so
// the list stays as the set-up frames left it. The baseline first turns each camera pass into a
// buffer of instances and a list of runs, then replays those runs per iteration: shadow map, clear
// or sky, opaque runs, see-through runs. It deletes its GL objects at the end because the context
// outlives it.
FURROW_BENCH_GOAL("render frame", 1.25);

// Story level 3 (index 2) works the field: the most renderers of the mode.
constexpr int field_level = 2;

// Two steps up from this source file: the first parent is its folder, the second the one that
// holds scenes.
std::filesystem::path game_scene_dir() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "scenes";
}

// Members are destroyed in reverse order, so the engine goes first, then the back-end, and last
// the window the back-end was built on. A null window is the one sign of failure the benchmarks
// test, a scene that did not load included; error then holds the reason.
struct Setup {
    std::unique_ptr<furrow::Window> window;
    std::unique_ptr<furrow::GlRenderBackend> backend;
    std::unique_ptr<furrow::Engine> engine;
    std::string error;
};

// One window and one loaded level for both benchmarks.
Setup& setup() {
    // Runs once, for whichever benchmark asks first; a failure is kept too, so the second
    // benchmark skips with the same message instead of trying again.
    static Setup s = [] {
        Setup made;
        furrow::WindowFailure failure;
        made.window =
            furrow::Window::open({"Furrow bench", 1280, 720, false, false}, failure, made.error);
        if (!made.window) return made;
        made.backend = std::make_unique<furrow::GlRenderBackend>(*made.window);
        made.backend->set_swap(false);
        furrow::EngineOptions options;
        options.scene_dir = game_scene_dir();
        made.engine = std::make_unique<furrow::Engine>(options);
        // Stored before the scene loads, so that what reads the level while starting up finds this
        // one.
        made.engine->store().set(furrow::keys::story_level, field_level);
        // The same size as the window and as the baseline's own frame buffers, so both sides fill
        // equally many pixels.
        furrow::RenderSystem::of(*made.engine).screen_size = {1280, 720};
        if (!made.engine->load_scene_now("StoryMode")) {
            made.error = made.engine->last_load_error();
            made.window.reset();
            return made;
        }
        made.engine->run_frames(3); // the null back-end keeps the lists
        return made;
    }();
    return s;
}

void render_frame_ours(benchmark::State& state) {
    Setup& s = setup();
    if (!s.window) {
        state.SkipWithError(("no window: " + s.error).c_str());
        return;
    }
    const furrow::RenderSystem& render = furrow::RenderSystem::of(*s.engine);
    const furrow::UiList no_ui;
    for (auto _ : state) {
        s.backend->present(render.draw_list(), no_ui);
        // GL calls may only queue work; waiting here puts the drawing itself inside the measured
        // time.
        glFinish();
    }
    // A rate counter divides the iterations by the elapsed time, which gives frames per second.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["instances"] = s.backend->stats().instances;
    state.counters["passes"] = s.backend->stats().passes;
    state.counters["calls"] = s.backend->stats().draw_calls;
}
BENCHMARK(render_frame_ours)
    ->Name("render frame/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same passes by hand: per pass the shadow map, the sky and one instanced
// call per batch, everything uploaded before the clock starts.
void render_frame_baseline(benchmark::State& state) {
    using namespace furrow;
    Setup& s = setup();
    if (!s.window) {
        state.SkipWithError(("no window: " + s.error).c_str());
        return;
    }
    // A reference, not a copy: the passes built below keep pointers to its camera passes and
    // lights, so the engine must not run a frame until the last iteration is over.
    const DrawList& list = RenderSystem::of(*s.engine).draw_list();
    const GLuint lit = gl::program(gl::lit_vertex, gl::lit_fragment, "lit");
    const GLuint depth = gl::program(gl::depth_vertex, gl::depth_fragment, "depth");
    const GLuint sky = gl::program(gl::sky_vertex, gl::sky_fragment, "sky");
    std::array<gl::GpuMesh, 6> meshes;
    // mesh_of picks a mesh by the shape's number modulo 6, so this order has to follow those
    // numbers.
    const DrawShape shapes[6] = {DrawShape::cube,     DrawShape::sphere, DrawShape::capsule,
                                 DrawShape::cylinder, DrawShape::plane,  DrawShape::quad};
    for (int i = 0; i < 6; ++i)
        meshes[static_cast<std::size_t>(i)] = gl::upload(primitive_mesh(shapes[i]));

    const GLuint white = gl::solid_texture(0xFFFFFFFFu);
    // The same pictures the back-end shows, uploaded once (as they are stored,
    // upside down for GL: the cost is the same).
    ArtShelf art(ArtShelf::default_dir());
    std::map<std::string, GLuint> pictures;
    // The picture for an item, uploaded at its first use. An item with no texture, or whose
    // texture carries its own pixels, gets plain white. A name enters the map as white before the
    // shelf is asked, so a picture that is not found stays white and is not looked for again.
    auto texture_of = [&](const DrawItem& item) {
        const Texture* t = item.material.main_texture;
        if (!t || !t->pixels.empty()) return white;
        auto [it, added] = pictures.emplace(t->name(), white);
        if (added)
            if (const PixelImage* image = art.find(t->name())) {
                // it->second is the map's own entry, so the new texture name replaces the white
                // put there a moment ago.
                glGenTextures(1, &it->second);
                glBindTexture(GL_TEXTURE_2D, it->second);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, image->rgba.data());
                glGenerateMipmap(GL_TEXTURE_2D);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            }
        return it->second;
    };
    // Runs are keyed and ordered as the back-end batches them: mesh (the
    // primitives in shape order, then meshes made by code as first met),
    // texture, the mirror's texture, unlit, and faces turned over by a
    // mirroring matrix. The order matters: what is drawn first hides what follows.
    struct RunKey {
        // Left out of tie() because mesh_order already stands for it: one number belongs to one
        // mesh, 0 to 5 for the primitives and 6 upwards for meshes made by code.
        const gl::GpuMesh* mesh;
        int mesh_order;
        GLuint texture, reflection;
        bool unlit, flipped;
        auto tie() const { return std::tie(mesh_order, texture, reflection, unlit, flipped); }
        bool operator<(const RunKey& o) const { return tie() < o.tie(); }
    };
    // One instanced draw call. first and count are in instances within the pass's buffer, not in
    // floats or bytes.
    struct Run {
        RunKey key;
        std::size_t first, count;
    };
    struct CodeMesh {
        gl::GpuMesh gpu;
        int order;
    };
    // Shared by all passes, so a mesh seen by several cameras is uploaded once. Keys hold pointers
    // to the GpuMesh inside an entry, which works because a std::map does not move its entries
    // when others are added.
    std::map<const Mesh*, CodeMesh> code_meshes;
    struct Pass {
        GLuint buffer = 0;
        // Zero when the pass draws into the shared frame instead of a texture.
        GLuint target = 0, target_color = 0, target_depth = 0; // a render texture's
        int width = 1280, height = 720;
        std::vector<Run> runs;
        // An index into runs: those before it are opaque, those from it on are blended.
        std::size_t opaque_runs = 0; // the see-through ones follow, far to near
        const CameraPass* source = nullptr;
        const DrawLight* sun = nullptr;    // the sky's
        const DrawLight* shadow = nullptr; // the shadow map's
        // light_matrix is filled in only when shadow is set.
        Mat4 light_matrix, sky_inverse;
    };
    // Render textures are colour textures, so a mirror's picture is sampled
    // where its material shows it; black until its pass has drawn.
    std::map<const Texture*, GLuint> target_colors;
    const GLuint black = gl::solid_texture(0xFF000000u);
    // The mesh and its place in the order; none for a mesh item without a mesh.
    auto mesh_of = [&](const DrawItem& item) -> std::pair<const gl::GpuMesh*, int> {
        if (item.shape != DrawShape::mesh) {
            const int shape = static_cast<int>(item.shape) % 6;
            return {&meshes[static_cast<std::size_t>(shape)], shape};
        }
        if (!item.mesh) return {nullptr, 0};
        auto it = code_meshes.find(item.mesh);
        // The number is worked out before the entry goes in, so the first such mesh gets 6 + 0 = 6
        // and the next one 7.
        if (it == code_meshes.end())
            it = code_meshes
                     .emplace(item.mesh, CodeMesh{gl::upload(mesh_data(*item.mesh)),
                                                  6 + static_cast<int>(code_meshes.size())})
                     .first;
        return {&it->second.gpu, it->second.order};
    };
    auto key_of = [&](const DrawItem& item) {
        const Mat4& w = item.world;
        // The determinant of the matrix's upper 3x3 part, negative when an odd number of axes is
        // mirrored. A scale of (-1, 1, 1) gives -1 and turns the faces over; (-1, -1, 1) gives 1
        // and leaves them as they were.
        const float det = w.at(0, 0) * (w.at(1, 1) * w.at(2, 2) - w.at(1, 2) * w.at(2, 1)) -
                          w.at(0, 1) * (w.at(1, 0) * w.at(2, 2) - w.at(1, 2) * w.at(2, 0)) +
                          w.at(0, 2) * (w.at(1, 0) * w.at(2, 1) - w.at(1, 1) * w.at(2, 0));
        GLuint reflection = 0;
        if (item.material.reflection) {
            // Looked up while the passes are being built in list order, so a target is found only
            // once its own pass has been reached; an item in an earlier pass keeps black for the
            // whole run.
            auto it = target_colors.find(item.material.reflection);
            reflection = it == target_colors.end() ? black : it->second;
        }
        const auto [mesh, order] = mesh_of(item);
        return RunKey{mesh, order, texture_of(item), reflection, item.material.unlit, det < 0};
    };
    std::vector<Pass> passes;
    for (const CameraPass& cp : list.passes) {
        Pass p;
        if (cp.target) {
            p.width = cp.target->width;
            p.height = cp.target->height;
            glGenFramebuffers(1, &p.target);
            glBindFramebuffer(GL_FRAMEBUFFER, p.target);
            glGenTextures(1, &p.target_color);
            glBindTexture(GL_TEXTURE_2D, p.target_color);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.width, p.height, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
            // The texture has a single level, and GL's default filter expects mipmaps; without
            // this line it would count as incomplete and could not be sampled properly.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   p.target_color, 0);
            glGenRenderbuffers(1, &p.target_depth);
            glBindRenderbuffer(GL_RENDERBUFFER, p.target_depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, p.width, p.height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      p.target_depth);
            // Entered before this pass's items are keyed, and there for the passes that follow.
            target_colors[cp.target] = p.target_color;
        }
        std::map<RunKey, std::vector<const DrawItem*>> opaque;
        std::vector<std::pair<float, const DrawItem*>> see_through;
        for (std::uint32_t i = cp.first_item; i < cp.first_item + cp.item_count; ++i) {
            const DrawItem& item = list.items[i];
            // One mask bit per layer. With a mask of binary 101, layer 2 shifts down to 1 and is
            // kept, while layer 1 shifts down to binary 10, whose lowest bit is 0, and is skipped.
            if (((static_cast<unsigned>(cp.culling_mask) >> item.layer) & 1u) == 0) continue;
            // A mesh item without a mesh is dropped here, so draw never meets a null mesh. This
            // call also uploads a code-made mesh the first time it turns up, see-through items
            // included, which settles its number.
            if (!mesh_of(item).first) continue;
            if (item.material.transparent) {
                // The fourth column of the world matrix is the item's position. Squared distance
                // is enough, since it is used for ordering alone.
                const Vec3 at{item.world.at(0, 3), item.world.at(1, 3), item.world.at(2, 3)};
                see_through.emplace_back((at - cp.eye).sqr_length(), &item);
            } else {
                opaque[key_of(item)].push_back(&item);
            }
        }
        // Farthest first, because blending needs what lies behind to be drawn already. Items
        // equally far away keep the order of the list.
        std::stable_sort(see_through.begin(), see_through.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<float> data;
        std::size_t at = 0;
        // Appends one instance and either lengthens the last run or opens a new one. While opaque
        // items go in, opaque_runs is still 0, so only a change of key opens a run. Once it is
        // set, to 4 say, the first see-through item finds 4 runs and opens a fifth even if its key
        // equals the last one, which keeps blended items out of an opaque run.
        auto add = [&](const RunKey& key, const DrawItem& item) {
            if (p.runs.empty() || p.runs.back().key.tie() != key.tie() ||
                p.runs.size() == p.opaque_runs)
                p.runs.push_back({key, at, 0});
            ++p.runs.back().count;
            data.resize((at + 1) * gl::instance_floats);
            gl::write_instance(&data[at * gl::instance_floats], item);
            ++at;
        };
        // The map hands out its keys in sorted order, so items with equal keys arrive together and
        // each key becomes a single run.
        for (auto& [key, items] : opaque)
            for (const DrawItem* item : items)
                add(key, *item);
        p.opaque_runs = p.runs.size();
        // Distance decides the order here, so only neighbours with equal keys share a run: keys A,
        // A, B, A make three runs, since joining the last A to the first two would draw it before
        // B.
        for (const auto& [distance, item] : see_through)
            add(key_of(*item), *item);
        glGenBuffers(1, &p.buffer);
        glBindBuffer(GL_ARRAY_BUFFER, p.buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)),
                     data.data(), GL_STATIC_DRAW);
        p.source = &cp;
        // Only directional lights count. The first one is the sky's sun; the first one that casts
        // shadows fills the shadow map, and the two may be different lights. No shadow map is
        // drawn for a pass into a texture or for one with nothing opaque.
        for (std::uint32_t i = cp.first_light; i < cp.first_light + cp.light_count; ++i) {
            const DrawLight& l = list.lights[i];
            if (l.type != DrawLightType::directional) continue;
            if (!p.sun) p.sun = &l;
            if (l.shadows && !p.shadow && !cp.target && !opaque.empty()) {
                p.light_matrix = gl::shadow_matrix(cp, l);
                p.shadow = &l;
            }
        }
        // The camera's position is taken out so that the sky turns with the view but does not
        // shift as the camera moves. The inverse leads from clip space back to directions.
        Mat4 rotation = cp.view;
        rotation.at(0, 3) = rotation.at(1, 3) = rotation.at(2, 3) = 0;
        p.sky_inverse = (cp.projection * rotation).inverse();
        passes.push_back(std::move(p));
    }

    GLuint shadow_fbo = 0, shadow_map = 0, fbo = 0, color = 0, depth_rb = 0, sky_vao = 0;
    // The sky's three vertices read no buffers, yet a core context still needs a vertex array
    // bound to draw.
    glGenVertexArrays(1, &sky_vao);
    glGenTextures(1, &shadow_map);
    glBindTexture(GL_TEXTURE_2D, shadow_map);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, gl::shadow_size, gl::shadow_size, 0,
                 GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Sampling then returns the outcome of a depth comparison instead of the stored depth, and
    // with linear filtering neighbouring outcomes are blended.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glGenFramebuffers(1, &shadow_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_map, 0);
    // This framebuffer has depth only, so colour output is switched off for it.
    glDrawBuffer(GL_NONE);
    // The off-screen frame that passes without a texture target draw into; it is copied to the
    // window at the end of each iteration.
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1280, 720);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glGenRenderbuffers(1, &depth_rb);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 1280, 720);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_rb);
    // Locations are fixed once a program is linked, so they are asked for once, outside the timed
    // loop.
    const GLint dvp = glGetUniformLocation(depth, "u_view_projection");
    const GLint sky_inv = glGetUniformLocation(sky, "u_inverse_view_projection");
    const GLint sky_tint = glGetUniformLocation(sky, "u_tint");
    const GLint sky_exposure = glGetUniformLocation(sky, "u_exposure");
    const GLint sky_has_sun = glGetUniformLocation(sky, "u_has_sun");
    const GLint sky_sun_direction = glGetUniformLocation(sky, "u_sun_direction");
    const GLint sky_sun_color = glGetUniformLocation(sky, "u_sun_color");

    const GLint has_reflection = glGetUniformLocation(lit, "u_has_reflection");
    const GLint unlit = glGetUniformLocation(lit, "u_unlit");

    // Draws the runs from `from` up to but not including `to`, under the program the caller has
    // bound. The shadow pass needs no textures or material switches and leaves them alone.
    auto draw = [&](const Pass& p, std::size_t from, std::size_t to, bool shadow_pass) {
        // A mirrored camera does not affect the light's view, so the shadow pass ignores it.
        // Elsewhere the two turns cancel out: a flipped item seen by an inverted camera winds
        // clockwise again.
        const bool invert = !shadow_pass && p.source->invert_culling;
        for (std::size_t i = from; i < to; ++i) {
            const Run& r = p.runs[i];
            if (!shadow_pass) {
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, r.key.texture);
                glActiveTexture(GL_TEXTURE2);
                // Black is bound even when there is no reflection, so the unit does not keep the
                // texture of an earlier run.
                glBindTexture(GL_TEXTURE_2D, r.key.reflection ? r.key.reflection : black);
                glUniform1i(has_reflection, r.key.reflection ? 1 : 0);
                glUniform1i(unlit, r.key.unlit ? 1 : 0);
            }
            // Our meshes wind clockwise; a mirrored view or matrix turns them over.
            glFrontFace(r.key.flipped != invert ? GL_CCW : GL_CW);
            // Bound before the instance attributes are set, because GL keeps attribute pointers in
            // the vertex array that is bound at the time.
            glBindVertexArray(r.key.mesh->vao);
            gl::bind_instances(p.buffer, r.first);
            glDrawElementsInstanced(GL_TRIANGLES, r.key.mesh->index_count, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(r.count));
        }
    };
    // State shared by all iterations, set once. Whatever the loop changes for the sky or for
    // blending it puts back, since the next pass relies on it.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    for (auto _ : state) {
        // Cleared once per frame, not per pass: a later camera may clear depth only, or nothing,
        // and draw over what earlier ones left.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (const Pass& p : passes) {
            glEnable(GL_DEPTH_TEST);
            // All passes share one shadow map, so it is filled right before the pass that samples
            // it and overwritten by the next pass that has a shadow light.
            if (p.shadow) {
                glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
                glViewport(0, 0, gl::shadow_size, gl::shadow_size);
                glClear(GL_DEPTH_BUFFER_BIT);
                glUseProgram(depth);
                glUniformMatrix4fv(dvp, 1, GL_FALSE, &p.light_matrix.m[0][0]);
                glEnable(GL_POLYGON_OFFSET_FILL);
                // Pushes the stored depths slightly away from the light, so that lit surfaces do
                // not shadow themselves through rounding.
                glPolygonOffset(2.0f, 4.0f);
                // Only the opaque runs; see-through items cast no shadow.
                draw(p, 0, p.opaque_runs, true);
                glDisable(GL_POLYGON_OFFSET_FILL);
            }
            glBindFramebuffer(GL_FRAMEBUFFER, p.target ? p.target : fbo);
            glViewport(0, 0, p.width, p.height);
            const CameraPass& cp = *p.source;
            if (cp.clear == DrawClear::color) {
                glClearColor(cp.background.r, cp.background.g, cp.background.b, 1);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            } else if (cp.clear == DrawClear::depth) {
                glClear(GL_DEPTH_BUFFER_BIT);
            } else if (cp.clear == DrawClear::sky) {
                // Colour is left alone because the sky is painted over it. With the depth test off
                // nothing is written to depth either, so the cleared value stays and the items
                // drawn next pass the test against it.
                glClear(GL_DEPTH_BUFFER_BIT);
                glDisable(GL_DEPTH_TEST);
                // The winding is whatever the last draw call set, so culling could drop the sky's
                // triangle.
                glDisable(GL_CULL_FACE);
                glUseProgram(sky);
                glUniformMatrix4fv(sky_inv, 1, GL_FALSE, &p.sky_inverse.m[0][0]);
                glUniform3f(sky_tint, cp.sky_tint.r * 2, cp.sky_tint.g * 2, cp.sky_tint.b * 2);
                glUniform1f(sky_exposure, cp.sky_exposure);
                glUniform1i(sky_has_sun, p.sun ? 1 : 0);
                if (p.sun) {
                    const Vec3 d = p.sun->direction.normalized();
                    glUniform3f(sky_sun_direction, d.x, d.y, d.z);
                    glUniform3f(sky_sun_color, p.sun->color.r * p.sun->intensity,
                                p.sun->color.g * p.sun->intensity,
                                p.sun->color.b * p.sun->intensity);
                }
                glBindVertexArray(sky_vao);
                glDrawArrays(GL_TRIANGLES, 0, 3);
                glEnable(GL_DEPTH_TEST);
                glEnable(GL_CULL_FACE);
            }
            glUseProgram(lit);
            gl::set_pass_uniforms(
                lit, list, cp, p.light_matrix, p.shadow,
                {0, 0, static_cast<float>(p.width), static_cast<float>(p.height)});
            // Unit 1 is set here for the whole pass, while draw switches units 0 and 2 for each
            // run.
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, shadow_map);
            draw(p, 0, p.opaque_runs, false);
            if (p.runs.size() > p.opaque_runs) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                // See-through items are still tested against opaque depth but write none, so one
                // of them cannot hide another.
                glDepthMask(GL_FALSE);
                draw(p, p.opaque_runs, p.runs.size(), false);
                // Has to be back on before the next clear, because glClear leaves depth untouched
                // while depth writes are off.
                glDepthMask(GL_TRUE);
                glDisable(GL_BLEND);
            }
        }
        // Copies the finished frame to the window's own framebuffer at the same size, pixel for
        // pixel, so nearest filtering changes nothing.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, 1280, 720, 0, 0, 1280, 720, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Passes without a target hold zeros here, which GL's delete calls ignore.
    for (Pass& p : passes) {
        glDeleteBuffers(1, &p.buffer);
        glDeleteFramebuffers(1, &p.target);
        glDeleteTextures(1, &p.target_color);
        glDeleteRenderbuffers(1, &p.target_depth);
    }
    for (auto& [mesh, made] : code_meshes)
        gl::release(made.gpu);
    for (auto& m : meshes)
        gl::release(m);
    glDeleteFramebuffers(1, &fbo);
    glDeleteFramebuffers(1, &shadow_fbo);
    glDeleteRenderbuffers(1, &color);
    glDeleteRenderbuffers(1, &depth_rb);
    glDeleteTextures(1, &shadow_map);
    glDeleteTextures(1, &white);
    glDeleteTextures(1, &black);
    // Names without a picture all share the white texture deleted above, so those entries are
    // passed over.
    for (auto& [name, t] : pictures)
        if (t != white) glDeleteTextures(1, &t);
    glDeleteVertexArrays(1, &sky_vao);
    for (GLuint p : {lit, depth, sky})
        glDeleteProgram(p);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
BENCHMARK(render_frame_baseline)
    ->Name("render frame/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
