// A frame of the story field level drawn by the GL back-end at 1280x720,
// against a bare GL loop of its own drawing only what a view culler keeps
// with a flat colour. Both finish the frame on the GPU (llvmpipe under Xvfb)
// before the clock stops and are timed by the CPU of every thread, the
// software GPU's included, so a busy shared machine moves them less than a
// wall clock would; the UI is left out of both.
#include "bench/bench_table.h"
#include "core/keys.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "platform/window/gl_backend.h"
#include "platform/window/gl_shaders.h"
#include "platform/window/window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace {

FURROW_BENCH_GOAL("render frame", 1.5);

// Story level 3 (index 2) works the field: the most renderers of the mode.
constexpr int field_level = 2;

std::filesystem::path game_scene_dir() {
    return std::filesystem::path(FURROW_SCENE_DIR);
}

struct Setup {
    std::unique_ptr<furrow::Window> window;
    std::unique_ptr<furrow::GlRenderBackend> backend;
    std::unique_ptr<furrow::Engine> engine;
    // Consecutive frames' lists, drawn in turn: the mirror and the minimap
    // redraw their textures only every few frames, so one frame alone would
    // show either all of that work or none of it.
    std::vector<furrow::DrawList> frames;
    std::string error;
};

constexpr int kept_frames = 4;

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
        for (int i = 0; i < kept_frames; ++i) {
            made.engine->run_frames(1);
            made.frames.push_back(furrow::RenderSystem::of(*made.engine).draw_list());
        }
        return made;
    }();
    return s;
}

// Frames drawn by ours in a second of wall clock, the median of five runs of
// thirty frames after a warm-up.
double frames_per_second(Setup& s) {
    const furrow::UiList no_ui;
    std::size_t next = 0;
    auto frame = [&] {
        s.backend->present(s.frames[next++ % s.frames.size()], no_ui);
        glFinish();
    };
    for (int i = 0; i < 10; ++i)
        frame();
    std::vector<double> rates;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 30; ++i)
            frame();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        rates.push_back(30 / took.count());
    }
    std::sort(rates.begin(), rates.end());
    return rates[2];
}

void render_frame_ours(benchmark::State& state) {
    Setup& s = setup();
    if (!s.window) {
        state.SkipWithError(("no window: " + s.error).c_str());
        return;
    }
    const furrow::UiList no_ui;
    std::size_t next = 0;
    for (auto _ : state) {
        s.backend->present(s.frames[next++ % s.frames.size()], no_ui);
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu"] = 1;
    state.counters["instances"] = s.backend->stats().instances;
    state.counters["passes"] = s.backend->stats().passes;
    state.counters["calls"] = s.backend->stats().draw_calls;
}
BENCHMARK(render_frame_ours)
    ->Name("render frame/ours")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// A bare GL loop written plainly: one flat-colour program of its own, one
// instance buffer of bare matrices made before the clock starts, and per pass
// one instanced call per mesh over what a view culler keeps (the items whose
// world box meets the pass's view), with the sun's depth pass drawn first
// over the same items where the pass has one. No textures, no lights, no
// sorting, no per-frame writes: the floor that ours is held against, over
// the same consecutive frames.
void render_frame_baseline(benchmark::State& state) {
    using namespace furrow;
    Setup& s = setup();
    if (!s.window) {
        state.SkipWithError(("no window: " + s.error).c_str());
        return;
    }
    auto compile = [](GLenum kind, const char* source) {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in mat4 i_model;
uniform mat4 u_view_projection;
void main() { gl_Position = u_view_projection * i_model * vec4(a_position, 1.0); }
)");
    const GLuint fs = compile(GL_FRAGMENT_SHADER, R"(#version 330 core
out vec4 o_color;
void main() { o_color = vec4(0.4, 0.6, 0.3, 1.0); }
)");
    const GLuint flat = glCreateProgram();
    glAttachShader(flat, vs);
    glAttachShader(flat, fs);
    glLinkProgram(flat);
    glDeleteShader(vs);
    glDeleteShader(fs);
    const GLint view_projection = glGetUniformLocation(flat, "u_view_projection");

    struct BareMesh {
        GLuint vao = 0, vertices = 0, indices = 0;
        GLsizei index_count = 0;
    };
    std::map<std::pair<int, const Mesh*>, BareMesh> meshes;
    GLuint instance_buffer = 0;
    glGenBuffers(1, &instance_buffer);
    auto mesh_of = [&](const DrawItem& item) -> BareMesh& {
        const auto key = std::make_pair(static_cast<int>(item.shape),
                                        item.shape == DrawShape::mesh ? item.mesh : nullptr);
        auto [it, added] = meshes.try_emplace(key);
        if (!added) return it->second;
        const MeshData data =
            item.shape == DrawShape::mesh ? mesh_data(*item.mesh) : primitive_mesh(item.shape);
        BareMesh& m = it->second;
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vertices);
        glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
        std::vector<float> positions;
        for (const MeshVertex& v : data.vertices)
            positions.insert(positions.end(), {v.position.x, v.position.y, v.position.z});
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positions.size() * sizeof(float)),
                     positions.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
        glGenBuffers(1, &m.indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        m.index_count = static_cast<GLsizei>(data.indices.size());
        glBindBuffer(GL_ARRAY_BUFFER, instance_buffer);
        for (GLuint c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(1 + c);
            glVertexAttribPointer(1 + c, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                                  reinterpret_cast<const void*>(c * 4 * sizeof(float)));
            glVertexAttribDivisor(1 + c, 1);
        }
        return m;
    };

    struct Run {
        const BareMesh* mesh;
        GLint first;
        GLsizei count;
    };
    struct Pass {
        Mat4 view_projection, light_matrix;
        bool shadow = false;
        int width = 1280, height = 720;
        GLuint fbo = 0, color = 0, depth = 0;
        std::vector<Run> runs;
    };
    // The same consecutive frames as ours, each frame's passes made up front.
    std::vector<float> matrices;
    std::vector<std::vector<Pass>> frames;
    for (const DrawList& list : s.frames) {
        std::vector<Pass>& passes = frames.emplace_back();
        for (const CameraPass& cp : list.passes) {
            Pass p;
            p.view_projection = cp.projection * cp.view;
            const Frustum view(p.view_projection);
            std::map<const BareMesh*, std::vector<const DrawItem*>> by_mesh;
            for (std::uint32_t i = cp.first_item; i < cp.first_item + cp.item_count; ++i) {
                const DrawItem& item = list.items[i];
                if (item.shape == DrawShape::mesh && !item.mesh) continue;
                if (!view.intersects({item.bounds_min, item.bounds_max})) continue;
                by_mesh[&mesh_of(item)].push_back(&item);
            }
            for (const auto& [mesh, items] : by_mesh) {
                const auto first = static_cast<GLint>(matrices.size() / 16);
                for (const DrawItem* item : items)
                    matrices.insert(matrices.end(), &item->world.m[0][0],
                                    &item->world.m[0][0] + 16);
                p.runs.push_back({mesh, first, static_cast<GLsizei>(items.size())});
            }
            if (const DrawLight* sun = shadow_light_of(list, cp)) {
                p.shadow = true;
                p.light_matrix = shadow_matrix(cp, *sun);
            }
            if (cp.target) {
                p.width = cp.target->width;
                p.height = cp.target->height;
            }
            glGenFramebuffers(1, &p.fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, p.fbo);
            glGenRenderbuffers(1, &p.color);
            glBindRenderbuffer(GL_RENDERBUFFER, p.color);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, p.width, p.height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      p.color);
            glGenRenderbuffers(1, &p.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, p.depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, p.width, p.height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      p.depth);
            passes.push_back(std::move(p));
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(matrices.size() * sizeof(float)),
                 matrices.data(), GL_STATIC_DRAW);

    GLuint shadow_fbo = 0, shadow_map = 0;
    glGenTextures(1, &shadow_map);
    glBindTexture(GL_TEXTURE_2D, shadow_map);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadow_map_size, shadow_map_size, 0,
                 GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glGenFramebuffers(1, &shadow_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_map, 0);
    glDrawBuffer(GL_NONE);

    auto draw = [&](const Pass& p, const Mat4& vp) {
        glUniformMatrix4fv(view_projection, 1, GL_FALSE, &vp.m[0][0]);
        for (const Run& r : p.runs) {
            glBindVertexArray(r.mesh->vao);
            glDrawElementsInstancedBaseInstance(GL_TRIANGLES, r.mesh->index_count, GL_UNSIGNED_INT,
                                                nullptr, r.count, static_cast<GLuint>(r.first));
        }
    };
    glUseProgram(flat);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    std::size_t next = 0;
    for (auto _ : state) {
        const std::vector<Pass>& passes = frames[next++ % frames.size()];
        for (const Pass& p : passes) {
            if (p.shadow) {
                glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
                glViewport(0, 0, shadow_map_size, shadow_map_size);
                glClear(GL_DEPTH_BUFFER_BIT);
                draw(p, p.light_matrix);
            }
            glBindFramebuffer(GL_FRAMEBUFFER, p.fbo);
            glViewport(0, 0, p.width, p.height);
            glClearColor(0.5f, 0.7f, 0.9f, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            draw(p, p.view_projection);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, passes.empty() ? 0 : passes.back().fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, 1280, 720, 0, 0, 1280, 720, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu"] = 1;
    for (std::vector<Pass>& passes : frames)
        for (Pass& p : passes) {
            glDeleteFramebuffers(1, &p.fbo);
            glDeleteRenderbuffers(1, &p.color);
            glDeleteRenderbuffers(1, &p.depth);
        }
    for (auto& [key, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vertices);
        glDeleteBuffers(1, &m.indices);
    }
    glDeleteBuffers(1, &instance_buffer);
    glDeleteFramebuffers(1, &shadow_fbo);
    glDeleteTextures(1, &shadow_map);
    glDeleteProgram(flat);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
}
BENCHMARK(render_frame_baseline)
    ->Name("render frame/baseline")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// llvmpipe reads its thread count when the process first opens the display,
// so the two-thread row runs this program again with LP_NUM_THREADS=2 and
// reads the child's frame rate (a weak phone's GPU and CPU stand-in).
constexpr double two_thread_goal = 30; // frames per second, at least

void render_frame_two_threads(benchmark::State& state) {
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        state.SkipWithError("cannot find this program to run it again");
        return;
    }
    const std::string command = "LP_NUM_THREADS=2 '" +
                                std::string(exe, static_cast<std::size_t>(n)) +
                                "' --frame-rate-child 2>/dev/null";
    double fps = 0;
    for (auto _ : state) {
        FILE* child = popen(command.c_str(), "r");
        if (!child) break;
        char line[256] = {};
        while (std::fgets(line, sizeof line, child))
            std::sscanf(line, "frames/s %lf", &fps);
        pclose(child);
    }
    if (fps <= 0) {
        state.SkipWithError("the two-thread run drew no frames");
        return;
    }
    state.counters["fps"] = fps;
    furrow::bench::report_figure_at_least("render frame, 2 threads", fps, two_thread_goal);
}
BENCHMARK(render_frame_two_threads)
    ->Name("render frame, 2 threads")
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(1);

} // namespace

namespace furrow::bench {

int frame_rate_child() {
    Setup& s = setup();
    if (!s.window) {
        std::fprintf(stderr, "no window: %s\n", s.error.c_str());
        return 1;
    }
    std::printf("frames/s %.2f\n", frames_per_second(s));
    return 0;
}

} // namespace furrow::bench
