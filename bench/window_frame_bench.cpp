// A frame of the story field level drawn by the GL back-end at 1280x720,
// against a bare GL loop drawing the same triangles with the same shaders and
// textures from buffers made once (no sorting, no per-frame uploads, the
// render-texture passes into plain framebuffers). Both finish the frame on the GPU (llvmpipe
// under Xvfb) before the clock stops; the UI is left out of both.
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

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

FURROW_BENCH_GOAL("render frame", 1.25);

// Story level 3 (index 2) works the field: the most renderers of the mode.
constexpr int field_level = 2;

std::filesystem::path game_scene_dir() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "scenes";
}

struct Setup {
    std::unique_ptr<furrow::Window> window;
    std::unique_ptr<furrow::GlRenderBackend> backend;
    std::unique_ptr<furrow::Engine> engine;
    std::string error;
};

// One window and one loaded level for both benchmarks.
Setup& setup() {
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
        made.engine->store().set(furrow::keys::story_level, field_level);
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
        glFinish();
    }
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
// call per shape, everything uploaded before the clock starts.
void render_frame_baseline(benchmark::State& state) {
    using namespace furrow;
    Setup& s = setup();
    if (!s.window) {
        state.SkipWithError(("no window: " + s.error).c_str());
        return;
    }
    const DrawList& list = RenderSystem::of(*s.engine).draw_list();
    const GLuint lit = gl::program(gl::lit_vertex, gl::lit_fragment, "lit");
    const GLuint depth = gl::program(gl::depth_vertex, gl::depth_fragment, "depth");
    const GLuint sky = gl::program(gl::sky_vertex, gl::sky_fragment, "sky");
    std::array<gl::GpuMesh, 6> meshes;
    const DrawShape shapes[6] = {DrawShape::cube,     DrawShape::sphere, DrawShape::capsule,
                                 DrawShape::cylinder, DrawShape::plane,  DrawShape::quad};
    for (int i = 0; i < 6; ++i)
        meshes[static_cast<std::size_t>(i)] = gl::upload(primitive_mesh(shapes[i]));

    const GLuint white = [] {
        GLuint t = 0;
        const std::uint32_t pixel = 0xFFFFFFFFu;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        return t;
    }();
    // The same pictures the back-end shows, uploaded once (as they are stored,
    // upside down for GL: the cost is the same).
    ArtShelf art(ArtShelf::default_dir());
    std::map<std::string, GLuint> pictures;
    auto texture_of = [&](const DrawItem& item) {
        const Texture* t = item.material.main_texture;
        if (!t || !t->pixels.empty()) return white;
        auto [it, added] = pictures.emplace(t->name(), white);
        if (added)
            if (const PixelImage* image = art.find(t->name())) {
                glGenTextures(1, &it->second);
                glBindTexture(GL_TEXTURE_2D, it->second);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->width, image->height, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, image->rgba.data());
                glGenerateMipmap(GL_TEXTURE_2D);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            }
        return it->second;
    };
    struct Run {
        const gl::GpuMesh* mesh;
        GLuint texture;
        std::size_t first, count;
    };
    std::map<const Mesh*, gl::GpuMesh> code_meshes;
    struct Pass {
        GLuint buffer = 0;
        GLuint target = 0, target_color = 0, target_depth = 0; // a render texture's
        int width = 1280, height = 720;
        std::vector<Run> runs;
        const CameraPass* source = nullptr;
        const DrawLight* sun = nullptr;
        Mat4 light_matrix, sky_inverse;
        bool shadow = false;
    };
    std::vector<Pass> passes;
    for (const CameraPass& cp : list.passes) {
        Pass p;
        std::map<std::pair<const gl::GpuMesh*, GLuint>, std::vector<const DrawItem*>> by_mesh;
        for (std::uint32_t i = cp.first_item; i < cp.first_item + cp.item_count; ++i) {
            const DrawItem& item = list.items[i];
            if (((static_cast<unsigned>(cp.culling_mask) >> item.layer) & 1u) == 0) continue;
            const gl::GpuMesh* mesh = &meshes[static_cast<std::size_t>(item.shape) % 6];
            if (item.shape == DrawShape::mesh) {
                if (!item.mesh) continue;
                auto it = code_meshes.find(item.mesh);
                if (it == code_meshes.end())
                    it = code_meshes.emplace(item.mesh, gl::upload(mesh_data(*item.mesh))).first;
                mesh = &it->second;
            }
            by_mesh[{mesh, texture_of(item)}].push_back(&item);
        }
        if (cp.target) {
            p.width = cp.target->width;
            p.height = cp.target->height;
            glGenFramebuffers(1, &p.target);
            glBindFramebuffer(GL_FRAMEBUFFER, p.target);
            glGenRenderbuffers(1, &p.target_color);
            glBindRenderbuffer(GL_RENDERBUFFER, p.target_color);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, p.width, p.height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      p.target_color);
            glGenRenderbuffers(1, &p.target_depth);
            glBindRenderbuffer(GL_RENDERBUFFER, p.target_depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, p.width, p.height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      p.target_depth);
        }
        std::vector<float> data;
        std::size_t at = 0;
        for (auto& [key, items] : by_mesh) {
            p.runs.push_back({key.first, key.second, at, items.size()});
            for (const DrawItem* item : items) {
                data.resize((at + 1) * gl::instance_floats);
                gl::write_instance(&data[at * gl::instance_floats], *item);
                ++at;
            }
        }
        glGenBuffers(1, &p.buffer);
        glBindBuffer(GL_ARRAY_BUFFER, p.buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)),
                     data.data(), GL_STATIC_DRAW);
        p.source = &cp;
        for (std::uint32_t i = cp.first_light; i < cp.first_light + cp.light_count; ++i)
            if (list.lights[i].type == DrawLightType::directional && list.lights[i].shadows) {
                p.light_matrix = gl::shadow_matrix(cp, list.lights[i]);
                p.sun = &list.lights[i];
                p.shadow = !data.empty() && !cp.target;
                break;
            }
        Mat4 rotation = cp.view;
        rotation.at(0, 3) = rotation.at(1, 3) = rotation.at(2, 3) = 0;
        p.sky_inverse = (cp.projection * rotation).inverse();
        passes.push_back(std::move(p));
    }

    GLuint shadow_fbo = 0, shadow_map = 0, fbo = 0, color = 0, depth_rb = 0, sky_vao = 0;
    glGenVertexArrays(1, &sky_vao);
    glGenTextures(1, &shadow_map);
    glBindTexture(GL_TEXTURE_2D, shadow_map);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, gl::shadow_size, gl::shadow_size, 0,
                 GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glGenFramebuffers(1, &shadow_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_map, 0);
    glDrawBuffer(GL_NONE);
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
    const GLint dvp = glGetUniformLocation(depth, "u_view_projection");
    const GLint sky_inv = glGetUniformLocation(sky, "u_inverse_view_projection");
    const GLint sky_tint = glGetUniformLocation(sky, "u_tint");
    const GLint sky_exposure = glGetUniformLocation(sky, "u_exposure");
    const GLint sky_has_sun = glGetUniformLocation(sky, "u_has_sun");
    const GLint sky_sun_direction = glGetUniformLocation(sky, "u_sun_direction");
    const GLint sky_sun_color = glGetUniformLocation(sky, "u_sun_color");

    auto draw = [&](const Pass& p) {
        for (const Run& r : p.runs) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, r.texture);
            glBindVertexArray(r.mesh->vao);
            gl::bind_instances(p.buffer, r.first);
            glDrawElementsInstanced(GL_TRIANGLES, r.mesh->index_count, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(r.count));
        }
    };
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (const Pass& p : passes) {
            if (p.shadow) {
                glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
                glViewport(0, 0, gl::shadow_size, gl::shadow_size);
                glClear(GL_DEPTH_BUFFER_BIT);
                glUseProgram(depth);
                glUniformMatrix4fv(dvp, 1, GL_FALSE, &p.light_matrix.m[0][0]);
                draw(p);
            }
            glBindFramebuffer(GL_FRAMEBUFFER, p.target ? p.target : fbo);
            glViewport(0, 0, p.width, p.height);
            if (p.target) glClear(GL_DEPTH_BUFFER_BIT);
            glDisable(GL_DEPTH_TEST);
            glUseProgram(sky);
            glUniformMatrix4fv(sky_inv, 1, GL_FALSE, &p.sky_inverse.m[0][0]);
            glUniform3f(sky_tint, p.source->sky_tint.r * 2, p.source->sky_tint.g * 2,
                        p.source->sky_tint.b * 2);
            glUniform1f(sky_exposure, p.source->sky_exposure);
            glUniform1i(sky_has_sun, p.sun ? 1 : 0);
            if (p.sun) {
                const Vec3 d = p.sun->direction.normalized();
                glUniform3f(sky_sun_direction, d.x, d.y, d.z);
                glUniform3f(sky_sun_color, p.sun->color.r * p.sun->intensity,
                            p.sun->color.g * p.sun->intensity, p.sun->color.b * p.sun->intensity);
            }
            glBindVertexArray(sky_vao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glEnable(GL_DEPTH_TEST);
            glUseProgram(lit);
            gl::set_pass_uniforms(lit, list, *p.source, p.light_matrix, p.shadow ? p.sun : nullptr,
                                  {0, 0, 1280, 720});
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, shadow_map);
            draw(p);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, 1280, 720, 0, 0, 1280, 720, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    for (Pass& p : passes) {
        glDeleteBuffers(1, &p.buffer);
        glDeleteFramebuffers(1, &p.target);
        glDeleteRenderbuffers(1, &p.target_color);
        glDeleteRenderbuffers(1, &p.target_depth);
    }
    for (auto& [mesh, gpu] : code_meshes)
        gl::release(gpu);
    for (auto& m : meshes)
        gl::release(m);
    glDeleteFramebuffers(1, &fbo);
    glDeleteFramebuffers(1, &shadow_fbo);
    glDeleteRenderbuffers(1, &color);
    glDeleteRenderbuffers(1, &depth_rb);
    glDeleteTextures(1, &shadow_map);
    glDeleteTextures(1, &white);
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
