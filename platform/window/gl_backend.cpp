#include "platform/window/gl_backend.h"

#include "platform/core/log.h"
#include "platform/render/culling.h"
#include "platform/render/image.h"
#include "platform/render/render.h"
#include "platform/ui/image_quads.h"
#include "platform/window/art_shelf.h"
#include "platform/window/font.h"
#include "platform/window/gl_shaders.h"
#include "platform/window/window.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace furrow {
namespace {

// Counted in presented frames. Eviction looks on every 120th frame, so a mesh last used on frame
// 100 survives the check at 600 and goes at 720.
constexpr std::int64_t keep_unused_frames = 600;

// FURROW_GL_CHECKS=1 (the window tests set it) checks every draw against GL's own state.
bool gl_checks_wanted() {
    const char* value = std::getenv("FURROW_GL_CHECKS");
    return value && *value && std::string_view(value) != "0";
}

// A texture attached to the draw framebuffer (colour or depth), or 0.
GLuint attached(GLenum attachment) {
    GLint type = GL_NONE, name = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_TEXTURE) return 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return static_cast<GLuint>(name);
}

// The draw about to be made must not sample, on any of the program's first `units` units, a
// texture it renders into: WebGL refuses such a draw and desktop GL leaves it undefined. A
// fault here is the back-end's, so the check stops the run.
void check_no_feedback(int units, const char* draw) {
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    if (framebuffer == 0) return;
    const GLuint colour = attached(GL_COLOR_ATTACHMENT0), depth = attached(GL_DEPTH_ATTACHMENT);
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (int unit = 0; unit < units; ++unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        const auto texture = static_cast<GLuint>(bound);
        if (texture != 0 && (texture == colour || texture == depth)) {
            std::fprintf(stderr,
                         "furrow: GL check: the %s draw samples texture %u on unit %d while "
                         "rendering into it\n",
                         draw, texture, unit);
            std::abort();
        }
    }
    glActiveTexture(static_cast<GLenum>(active));
}

// The version and size are those of the last upload; texture_for compares them with the texture to
// decide whether to upload again.
struct Texture2D {
    GLuint id = 0;
    std::uint64_t version = 0;
    int width = 0, height = 0;
    std::int64_t used = 0;
};

// An fbo of 0 means the target has not been built or was released, and target_for then builds it.
struct Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;
    std::int64_t used = 0;
};

struct CachedMesh {
    gl::GpuMesh gpu;
    // All ones rather than 0, so that a new entry does not pass for an uploaded mesh whose version
    // is still 0.
    std::uint64_t version = ~0ull;
    std::int64_t used = 0;
};

// Items with equal keys are drawn in one instanced call.
struct BatchKey {
    const gl::GpuMesh* mesh = nullptr;
    GLuint texture = 0;
    GLuint reflection = 0;
    int variant = 0; // of the lit program
    // The lit program reads the shadow map. Not part of the batch's identity: a batch of items
    // some of which the map reaches reads it for all (a look-up elsewhere finds no shadow).
    bool shadowed = false;
    // Fogs each pixel (its triangles are long): likewise not part of its identity.
    bool pixel_fog = false;
    bool flipped = false; // a mirroring world matrix turns the faces over
    // The lights the light loop reads (count, then slots 4 bits each); 0 for other variants.
    std::uint64_t lights = 0;
    // The colour the material gives off (black without the emission keyword).
    std::array<float, 3> emission{};
    // Items are drawn in this order, whichever lit variant draws them: coplanar ones then
    // keep which of them shows.
    auto order() const {
        return std::make_tuple(mesh, texture, reflection, gl::lit_variant_unlit(variant), flipped);
    }
    bool operator==(const BatchKey& o) const {
        return order() == o.order() && variant == o.variant && lights == o.lights &&
               emission == o.emission;
    }
    bool operator<(const BatchKey& o) const { return order() < o.order(); }
};

struct Entry {
    BatchKey key;
    std::uint32_t item = 0;
    float depth = 0; // distance from the eye, for transparent ones
};

// Both numbers count instances, not floats: where the batch begins in the shared instance buffer
// and how many follow.
struct Batch {
    BatchKey key;
    std::size_t first = 0, count = 0;
};

// The determinant of the matrix's rotation and scale part. Its sign tells whether the matrix
// mirrors: a scale of (-1, 1, 1) gives -1, while (-1, -1, 1) gives 1, because two mirrorings make
// a turn.
float determinant3(const Mat4& w) {
    return w.at(0, 0) * (w.at(1, 1) * w.at(2, 2) - w.at(1, 2) * w.at(2, 1)) -
           w.at(0, 1) * (w.at(1, 0) * w.at(2, 2) - w.at(1, 2) * w.at(2, 0)) +
           w.at(0, 2) * (w.at(1, 0) * w.at(2, 1) - w.at(1, 1) * w.at(2, 0));
}

} // namespace

struct GlRenderBackend::Impl {
    // Each variant without the shadow map, then each with it; the same again fogging each pixel.
    std::array<gl::LitProgram, 4 * gl::lit_variant_count> lit;
    int lit_in_use = -1; // the program of `lit` bound, -1 for another program
    GLuint depth = 0, sky = 0, ui = 0;
    GLuint sky_vao = 0;
    GLint depth_view_projection = -1;
    GLint sky_inverse = -1, sky_tint = -1, sky_sun_direction = -1, sky_sun_color = -1;
    GLint ui_screen = -1, ui_texture = -1, ui_coverage = -1;

    std::array<gl::GpuMesh, 6> primitives{};
    std::unordered_map<int, CachedMesh> meshes;
    std::unordered_map<int, Texture2D> textures;
    std::unordered_map<int, Target> targets;
    std::unordered_set<int> refused_targets; // render textures too large to make, said once
    // Keyed by the atlas's own id. These and the pictures are not evicted; they stay until the
    // backend is destroyed.
    std::unordered_map<std::uint64_t, GLuint> atlases;
    // Painted pictures by catalogue name, uploaded once.
    ArtShelf art{ArtShelf::default_dir()};
    struct Picture {
        GLuint id = 0;
        int width = 0, height = 0;
        bool mipmapped = true; // a camera's target is not: it keeps its own filter
    };
    // Names without a picture are kept here too, with the white texture's id, so each name is
    // looked for once.
    std::unordered_map<std::string, Picture> pictures;
    GLuint white = 0, black = 0;
    // UI sprites sample with their edges clamped (a texture on a mesh repeats),
    // so a picture's left edge never bleeds into its right.
    GLuint ui_sampler = 0;

    // The screen picture.
    GLuint screen_fbo = 0, screen_color = 0, screen_depth = 0;
    int screen_w = 0, screen_h = 0;
    // The 3D view below full size (render scale under 1), scaled up onto the screen.
    Target scaled;
    // Whether prepare() has run, and the next picture it readies.
    bool prepared = false;
    std::size_t prepare_next = 0;
    // The sun's shadow map.
    GLuint shadow_fbo = 0, shadow_map = 0;

    GLuint instance_buffer = 0, ui_vao = 0, ui_buffer = 0;
    std::unique_ptr<GlyphFont> font;

    std::int64_t frame = 0;
    const bool gl_checks = gl_checks_wanted();
    std::vector<Entry> opaque, transparent, casters;
    std::vector<Batch> batches;
    std::vector<gl::Instance> instances;
    gl::PassLights pass_lights;
    // The colour texture the pass draws into: never bound while drawing it.
    GLuint drawing_into = 0;
    std::vector<float> ui_vertices;
    std::vector<GlyphQuad> glyphs;
    std::vector<std::uint8_t> scratch;

    // Points at the backend's own counters and must be set before the first draw.
    Stats* stats = nullptr;

    void init() {
        depth = gl::program(gl::depth_vertex, gl::depth_fragment, "depth");
        sky = gl::program(gl::sky_vertex, gl::sky_fragment, "sky");
        ui = gl::program(gl::ui_vertex, gl::ui_fragment, "ui");
        auto loc = [](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
        depth_view_projection = loc(depth, "u_view_projection");
        sky_inverse = loc(sky, "u_inverse_view_projection");
        sky_tint = loc(sky, "u_tint");
        sky_sun_direction = loc(sky, "u_sun_direction");
        sky_sun_color = loc(sky, "u_sun_color");
        ui_screen = loc(ui, "u_screen");
        ui_texture = loc(ui, "u_texture");
        ui_coverage = loc(ui, "u_coverage");

        const DrawShape shapes[6] = {DrawShape::cube,     DrawShape::sphere, DrawShape::capsule,
                                     DrawShape::cylinder, DrawShape::plane,  DrawShape::quad};
        for (int i = 0; i < 6; ++i)
            primitives[static_cast<std::size_t>(i)] = gl::upload(primitive_mesh(shapes[i]));
        white = gl::solid_texture(0xFFFFFFFFu);
        black = gl::solid_texture(0xFF000000u);
        glGenSamplers(1, &ui_sampler);
        glSamplerParameteri(ui_sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glSamplerParameteri(ui_sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(ui_sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(ui_sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenBuffers(1, &instance_buffer);
        glGenVertexArrays(1, &sky_vao);

        glGenVertexArrays(1, &ui_vao);
        glGenBuffers(1, &ui_buffer);
        glBindVertexArray(ui_vao);
        glBindBuffer(GL_ARRAY_BUFFER, ui_buffer);
        const GLsizei stride = 8 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(2 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(4 * sizeof(float)));
        glBindVertexArray(0);

        glGenFramebuffers(1, &shadow_fbo);
        glGenTextures(1, &shadow_map);
        glBindTexture(GL_TEXTURE_2D, shadow_map);
        // Unsigned ints: the one type WebGL 2 takes for a 24-bit depth texture.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, gl::shadow_size, gl::shadow_size, 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_map, 0);
        const GLenum no_colour = GL_NONE; // glDrawBuffer is not in ES
        glDrawBuffers(1, &no_colour);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    ~Impl() {
        for (auto& p : primitives)
            gl::release(p);
        for (auto& [id, m] : meshes)
            gl::release(m.gpu);
        for (auto& [id, t] : textures)
            glDeleteTextures(1, &t.id);
        for (auto& [id, t] : targets)
            release(t);
        if (scaled.fbo) release(scaled);
        for (auto& [id, t] : atlases)
            glDeleteTextures(1, &t);
        for (auto& [name, t] : pictures)
            if (t.id != white) glDeleteTextures(1, &t.id);
        glDeleteSamplers(1, &ui_sampler);
        const GLuint textures_left[] = {white, black, shadow_map, screen_color};
        glDeleteTextures(4, textures_left);
        glDeleteRenderbuffers(1, &screen_depth);
        const GLuint fbos[] = {screen_fbo, shadow_fbo};
        glDeleteFramebuffers(2, fbos);
        const GLuint buffers[] = {instance_buffer, ui_buffer};
        glDeleteBuffers(2, buffers);
        const GLuint vaos[] = {sky_vao, ui_vao};
        glDeleteVertexArrays(2, vaos);
        for (const gl::LitProgram& p : lit)
            if (p.id) glDeleteProgram(p.id);
        for (GLuint p : {depth, sky, ui})
            glDeleteProgram(p);
    }

    // Zeroing the struct is what tells target_for that the target has to be built again.
    static void release(Target& t) {
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteTextures(1, &t.color);
        glDeleteRenderbuffers(1, &t.depth);
        t = {};
    }

    // Leaves the new framebuffer and texture bound, so callers must bind what they need
    // afterwards. The contents are undefined until something clears or draws them.
    static void make_target(Target& t, int w, int h, bool color_texture) {
        glGenFramebuffers(1, &t.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glGenTextures(1, &t.color);
        glBindTexture(GL_TEXTURE_2D, t.color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // There is one level only. GL's default minifying filter expects mip maps, and the texture
        // would be incomplete with it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        (void)color_texture;
        // Depth is needed for testing but not sampled later, so a renderbuffer is enough.
        glGenRenderbuffers(1, &t.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        t.width = w;
        t.height = h;
    }

    void ensure_screen(int w, int h) {
        // A window can report a size of 0, for which GL could make no complete framebuffer.
        w = std::max(w, 1);
        h = std::max(h, 1);
        // Called on every frame, so the usual case of an unchanged size returns at once. A new
        // size discards the old picture, which is why present clears after this call.
        if (screen_fbo && w == screen_w && h == screen_h) return;
        if (screen_fbo) {
            glDeleteFramebuffers(1, &screen_fbo);
            glDeleteTextures(1, &screen_color);
            glDeleteRenderbuffers(1, &screen_depth);
        }
        Target t;
        make_target(t, w, h, true);
        screen_fbo = t.fbo;
        screen_color = t.color;
        screen_depth = t.depth;
        screen_w = w;
        screen_h = h;
    }

    // Null for a render texture of a size no driver should be asked for (said once).
    Target* target_for(const RenderTexture& rt) {
        if (rt.width > max_render_texture_side || rt.height > max_render_texture_side) {
            if (refused_targets.insert(rt.instance_id()).second)
                log_error("render texture \"" + rt.name() + "\" of " + std::to_string(rt.width) +
                          "x" + std::to_string(rt.height) + " is larger than " +
                          std::to_string(max_render_texture_side) + "x" +
                          std::to_string(max_render_texture_side) + "; nothing is drawn into it");
            return nullptr;
        }
        const int w = std::max(rt.width, 1), h = std::max(rt.height, 1);
        Target& t = targets[rt.instance_id()];
        if (t.fbo && (t.width != w || t.height != h)) release(t);
        if (!t.fbo) make_target(t, w, h, true);
        t.used = frame;
        return &t;
    }

    // RGBA rows from the top into the bound texture, mip-mapped and repeating.
    // Colours are stored multiplied by their alpha, so the mip maps and the
    // filter average what is seen: a see-through pixel's colour (black, mostly)
    // no longer darkens the edge beside it. The shaders blend accordingly.
    void upload_rgba(const std::uint8_t* pixels, int width, int height) {
        // GL's rows run from the bottom: v = 0 is the picture's lower edge.
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        scratch.resize(row * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* from = pixels + static_cast<std::size_t>(y) * row;
            std::uint8_t* to = &scratch[static_cast<std::size_t>(height - 1 - y) * row];
            for (std::size_t i = 0; i < row; i += 4) {
                const unsigned a = from[i + 3];
                for (std::size_t c = 0; c < 3; ++c)
                    to[i + c] = static_cast<std::uint8_t>((from[i + c] * a + 127) / 255);
                to[i + 3] = static_cast<std::uint8_t>(a);
            }
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     scratch.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        // In the 3D view, the nearer mip level only: blending two costs software GL twice the
        // fetches on every textured pixel, and the farm's soft pictures show no step between
        // levels. The UI's sampler keeps both for shrunk sprites.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }

    // The painted picture of a catalogue name; white (of no size) when there is none.
    const Picture& picture_of(const std::string& name) {
        if (auto it = pictures.find(name); it != pictures.end()) return it->second;
        Picture p{white, 0, 0};
        // The byte count must match the size exactly, as the upload reads width x height x 4 bytes
        // without a check of its own.
        if (const PixelImage* image = art.find(name);
            image && image->width > 0 && image->height > 0 &&
            image->rgba.size() == static_cast<std::size_t>(image->width) *
                                      static_cast<std::size_t>(image->height) * 4) {
            glGenTextures(1, &p.id);
            glBindTexture(GL_TEXTURE_2D, p.id);
            upload_rgba(image->rgba.data(), image->width, image->height);
            p.width = image->width;
            p.height = image->height;
        }
        return pictures.emplace(name, p).first->second;
    }
    GLuint picture(const std::string& name) { return picture_of(name).id; }

    // A sprite's texture and its size in pixels (0 when unknown).
    Picture sprite_picture(const Sprite& sprite) {
        // Render textures have no mip maps, so they are marked to keep their own filter. The
        // result is a copy, since this case has no entry among the pictures.
        if (const Texture* texture = sprite.texture.get())
            return {texture_for(texture), texture->width, texture->height,
                    !dynamic_cast<const RenderTexture*>(texture)};
        return picture_of(sprite.name());
    }

    // Resolves in order: no texture is white, a render texture is its target's colour, a texture
    // without pixels is a painted picture, and pixels that do not fit the stated size are white.
    // What remains is uploaded and cached.
    GLuint texture_for(const Texture* texture) {
        if (!texture) return white;
        if (const auto* rt = dynamic_cast<const RenderTexture*>(texture)) {
            // find rather than the index operator, so sampling does not create an empty target. To
            // be seen in the same frame, the pass that fills the render texture must come earlier
            // in the list.
            auto it = targets.find(rt->instance_id());
            // A render texture nothing has drawn into yet shows black.
            return it == targets.end() ? black : it->second.color;
        }
        // Negative sizes count as 0, so they cannot turn into a huge unsigned number.
        const std::size_t size = static_cast<std::size_t>(std::max(texture->width, 0)) *
                                 static_cast<std::size_t>(std::max(texture->height, 0)) * 4;
        // A catalogue texture without pixels of its own is the generator's picture.
        if (texture->pixels.empty()) return picture(texture->name());
        if (size == 0 || texture->pixels.size() != size) return white;
        Texture2D& t = textures[texture->instance_id()];
        t.used = frame;
        // While version and size are unchanged the pixels are not uploaded again, so code that
        // edits pixels in place must raise the version to have the change shown.
        if (t.id && t.version == texture->version && t.width == texture->width &&
            t.height == texture->height)
            return t.id;
        // A changed texture keeps its GL id; only the contents are replaced.
        if (!t.id) glGenTextures(1, &t.id);
        glBindTexture(GL_TEXTURE_2D, t.id);
        upload_rgba(texture->pixels.data(), texture->width, texture->height);
        t.version = texture->version;
        t.width = texture->width;
        t.height = texture->height;
        return t.id;
    }

    // Null means nothing to draw, either because the item has no mesh or because the mesh has no
    // indices; draw_pass skips such items.
    const gl::GpuMesh* mesh_for(const DrawItem& item) {
        if (item.shape != DrawShape::mesh) return &primitives[static_cast<std::size_t>(item.shape)];
        if (!item.mesh) return nullptr;
        CachedMesh& m = meshes[item.mesh->instance_id()];
        m.used = frame;
        // A new entry is uploaded whole; later versions refill the buffers it already has, so the
        // address used in batch keys stays the same.
        if (m.version != item.mesh->version || !m.gpu.vao) {
            const MeshData data = mesh_data(*item.mesh);
            if (!m.gpu.vao)
                m.gpu = gl::upload(data);
            else
                gl::update(m.gpu, data);
            m.version = item.mesh->version;
        }
        return m.gpu.index_count > 0 ? &m.gpu : nullptr;
    }

    GLuint atlas_texture(const FontAtlas& atlas) {
        // A new entry starts at 0, which marks it as not uploaded. An atlas is not changed after
        // baking, so one upload is enough.
        GLuint& t = atlases[atlas.id];
        if (t) return t;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED,
                     GL_UNSIGNED_BYTE, atlas.coverage.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return t;
    }

    // Forgets what no frame has used for a while (scenes come and go).
    void evict() {
        // The scan walks three maps, so it is not done on every frame.
        if (frame % 120 != 0) return;
        auto old = [&](std::int64_t used) { return frame - used > keep_unused_frames; };
        for (auto it = meshes.begin(); it != meshes.end();)
            if (old(it->second.used)) {
                gl::release(it->second.gpu);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        for (auto it = textures.begin(); it != textures.end();)
            if (old(it->second.used)) {
                glDeleteTextures(1, &it->second.id);
                it = textures.erase(it);
            } else {
                ++it;
            }
        for (auto it = targets.begin(); it != targets.end();)
            if (old(it->second.used)) {
                release(it->second);
                it = targets.erase(it);
            } else {
                ++it;
            }
    }

    void group(std::vector<Entry>& entries, std::size_t& next_instance, const DrawList& scene) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            gl::write_instance(instances[next_instance + i], scene.items[e.item]);
            if (i > 0 && batches.back().key == e.key) {
                ++batches.back().count;
                batches.back().key.shadowed |= e.key.shadowed;
                batches.back().key.pixel_fog |= e.key.pixel_fog;
            } else {
                batches.push_back({e.key, next_instance + i, 1});
            }
        }
        next_instance += entries.size();
    }

    void draw_batches(std::size_t from, std::size_t to, bool shadow_pass) {
        for (std::size_t b = from; b < to; ++b) {
            const Batch& batch = batches[b];
            glBindVertexArray(batch.key.mesh->vao);
            gl::bind_instances(instance_buffer, batch.first);
            if (!shadow_pass) {
                GLuint texture = batch.key.texture, reflection = batch.key.reflection;
                int variant = batch.key.variant;
                // Sampling the picture being drawn is undefined: a pass never
                // records what reads its own target, so this is a fault to show.
                if (drawing_into && (texture == drawing_into || reflection == drawing_into)) {
                    ++stats->feedback_binds;
#ifndef NDEBUG
                    log_error("GL back-end: a pass samples the texture it draws into");
#endif
                    if (texture == drawing_into) texture = white;
                    if (reflection == drawing_into) {
                        reflection = 0;
                        variant = gl::lit_variant_unreflected(variant);
                    }
                }
                const int program =
                    variant + gl::lit_variant_count *
                                  ((batch.key.shadowed ? 1 : 0) + (batch.key.pixel_fog ? 2 : 0));
                if (program != lit_in_use) {
                    lit_in_use = program;
                    const auto p = static_cast<std::size_t>(program);
                    // Made when first used: most scenes meet a few of them (the loading
                    // screen's warm-up makes the common ones).
                    if (!lit[p].id)
                        lit[p] = gl::LitProgram::make(program % gl::lit_variant_count,
                                                      program / gl::lit_variant_count % 2 == 1,
                                                      program >= 2 * gl::lit_variant_count);
                    glUseProgram(lit[p].id);
                    if (!uniforms_set[p]) {
                        uniforms_set[p] = true;
                        gl::set_pass_uniforms(lit[p], *uniforms_pass, pass_lights,
                                              uniforms_light_matrix, pass_shadow_light,
                                              uniforms_viewport);
                    }
                }
                glUniform3fv(lit[static_cast<std::size_t>(program)].emission, 1,
                             batch.key.emission.data());
                if (gl::lit_variant_loops(variant))
                    gl::set_loop_lights(lit[static_cast<std::size_t>(program)], pass_lights,
                                        batch.key.lights, pass_shadow_light);
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, texture);
                glActiveTexture(GL_TEXTURE2);
                glBindTexture(GL_TEXTURE_2D, reflection ? reflection : black);
                if (gl_checks) check_no_feedback(3, "mesh");
            }
            glFrontFace(batch.key.flipped != invert_ ? GL_CCW : GL_CW);
            glDrawElementsInstanced(GL_TRIANGLES, batch.key.mesh->index_count, GL_UNSIGNED_INT,
                                    nullptr, static_cast<GLsizei>(batch.count));
            ++stats->draw_calls;
            stats->instances += static_cast<int>(batch.count);
        }
    }

    bool invert_ = false;
    // The light whose shadows the pass's map holds, null without a map.
    const DrawLight* pass_shadow_light = nullptr;
    // The pass's uniforms, set in each program as the pass first uses it.
    const CameraPass* uniforms_pass = nullptr;
    Mat4 uniforms_light_matrix = Mat4::identity();
    Vec4 uniforms_viewport;
    std::array<bool, 4 * gl::lit_variant_count> uniforms_set{};
    // Every item fogs each pixel (the warm-up meets those programs too).
    bool force_pixel_fog = false;

    // `screen` is where screen passes go: the screen picture, or the smaller
    // one of a render scale under 1.
    void draw_pass(const DrawList& scene, const CameraPass& pass, const Target& screen) {
        GLuint fbo = screen.fbo;
        int tw = screen.width, th = screen.height;
        drawing_into = 0;
        if (pass.target) {
            Target* t = target_for(*pass.target);
            if (!t) return;
            fbo = t->fbo;
            tw = t->width;
            th = t->height;
            drawing_into = t->color;
        }
        const int vx = static_cast<int>(std::lround(pass.viewport.x * static_cast<float>(tw)));
        const int vy = static_cast<int>(std::lround(pass.viewport.y * static_cast<float>(th)));
        const int vw = static_cast<int>(std::lround(pass.viewport.z * static_cast<float>(tw)));
        const int vh = static_cast<int>(std::lround(pass.viewport.w * static_cast<float>(th)));
        if (vw <= 0 || vh <= 0) return;
        ++stats->passes;

        // The lights: the first directional light that casts shadows gets the
        // map (none for texture passes, or with shadows switched off).
        const DrawLight* sun = nullptr;
        const std::uint32_t light_end = std::min<std::uint32_t>(
            pass.first_light + pass.light_count, static_cast<std::uint32_t>(scene.lights.size()));
        for (std::uint32_t i = pass.first_light; i < light_end && !sun; ++i)
            if (scene.lights[i].type == DrawLightType::directional) sun = &scene.lights[i];
        const DrawLight* shadow_light = shadow_light_of(scene, pass);
        Mat4 light_matrix = Mat4::identity();
        if (shadow_light) light_matrix = shadow_matrix(pass, *shadow_light);
        const Frustum shadow_volume(light_matrix);
        pass_lights = gl::pass_lights(scene, pass);

        // Sort the pass's visible items into batches.
        opaque.clear();
        transparent.clear();
        casters.clear();
        const std::uint32_t item_end = std::min<std::uint32_t>(
            pass.first_item + pass.item_count, static_cast<std::uint32_t>(scene.items.size()));
        for (std::uint32_t i = pass.first_item; i < item_end; ++i) {
            const DrawItem& item = scene.items[i];
            if (item.layer < 0 || item.layer > 31 ||
                ((static_cast<unsigned>(pass.culling_mask) >> item.layer) & 1u) == 0)
                continue;
            const gl::GpuMesh* mesh = mesh_for(item);
            if (!mesh) continue;
            Entry e;
            e.item = i;
            e.key.mesh = mesh;
            e.key.texture = texture_for(item.material.main_texture);
            e.key.reflection = item.material.reflection ? texture_for(item.material.reflection) : 0;
            e.key.variant =
                gl::lit_variant(item, pass_lights, e.key.texture != white, e.key.reflection != 0);
            if (item.material.emission)
                e.key.emission = {item.material.emission_color.r, item.material.emission_color.g,
                                  item.material.emission_color.b};
            if (gl::lit_variant_loops(e.key.variant)) {
                const gl::ItemLights reach = gl::item_lights(item, pass_lights);
                e.key.lights = reach.count | std::uint64_t{reach.slots} << 32;
            }
            e.key.flipped = determinant3(item.world) < 0;
            if (pass.fog) {
                // The longest a triangle of the item can be: its mesh's longest edge stretched
                // by the world matrix's largest scale.
                float stretch = 0;
                for (int c = 0; c < 3; ++c)
                    stretch = std::max(
                        stretch, Vec3{item.world.at(0, c), item.world.at(1, c), item.world.at(2, c)}
                                     .length());
                e.key.pixel_fog =
                    gl::needs_pixel_fog(pass.fog_density, mesh->longest_edge * stretch);
            }
            e.key.pixel_fog = e.key.pixel_fog || force_pixel_fog;
            const Vec3 p{item.world.at(0, 3), item.world.at(1, 3), item.world.at(2, 3)};
            e.depth = (p - pass.eye).sqr_length();
            const bool in_shadow_volume =
                shadow_light && shadow_volume.intersects({item.bounds_min, item.bounds_max});
            // Only items the map reaches read it: elsewhere a look-up finds no shadow.
            e.key.shadowed = in_shadow_volume && !gl::lit_variant_unlit(e.key.variant);
            const bool caster =
                in_shadow_volume && item.casts_shadows && !item.material.transparent;
            if (!item.in_view) {
                if (caster) {
                    Entry c = e;
                    c.key.texture = c.key.reflection = 0;
                    c.key.variant = 0;
                    c.key.shadowed = false;
                    c.key.lights = 0;
                    c.key.emission = {};
                    c.key.pixel_fog = false;
                    casters.push_back(c);
                }
            } else if (item.material.transparent) {
                transparent.push_back(e);
            } else {
                opaque.push_back(e);
                if (caster) {
                    Entry c = e;
                    c.key.texture = c.key.reflection = 0;
                    c.key.variant = 0;
                    c.key.shadowed = false;
                    c.key.lights = 0;
                    c.key.emission = {};
                    c.key.pixel_fog = false;
                    casters.push_back(c);
                }
            }
        }
        std::stable_sort(opaque.begin(), opaque.end(),
                         [](const Entry& a, const Entry& b) { return a.key < b.key; });
        std::stable_sort(transparent.begin(), transparent.end(),
                         [](const Entry& a, const Entry& b) { return a.depth > b.depth; });
        std::stable_sort(casters.begin(), casters.end(),
                         [](const Entry& a, const Entry& b) { return a.key < b.key; });
        // No caster, no map drawn: nothing reads it.
        const bool shadowed = shadow_light && !casters.empty();
        if (!shadowed) {
            for (Entry& e : opaque)
                e.key.shadowed = false;
            for (Entry& e : transparent)
                e.key.shadowed = false;
        }
        const std::size_t total = opaque.size() + transparent.size() + casters.size();
        instances.resize(total);
        batches.clear();
        std::size_t next = 0;
        group(opaque, next, scene);
        const std::size_t opaque_batches = batches.size();
        group(transparent, next, scene);
        const std::size_t transparent_batches = batches.size();
        group(casters, next, scene);
        glBindBuffer(GL_ARRAY_BUFFER, instance_buffer);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(instances.size() * sizeof(gl::Instance)),
                     instances.data(), GL_STREAM_DRAW);

        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);

        if (shadow_light && !casters.empty()) {
            glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
            glViewport(0, 0, gl::shadow_size, gl::shadow_size);
            glDisable(GL_SCISSOR_TEST);
            glClear(GL_DEPTH_BUFFER_BIT);
            glUseProgram(depth);
            glUniformMatrix4fv(depth_view_projection, 1, GL_FALSE, &light_matrix.m[0][0]);
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(2.0f, 4.0f);
            invert_ = false;
            draw_batches(transparent_batches, batches.size(), true);
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(vx, vy, vw, vh);
        // Clears keep to the viewport; a scissored clear is slow in software
        // GL, so only a part of the target gets one.
        const bool whole = vx == 0 && vy == 0 && vw == tw && vh == th;
        if (whole) {
            glDisable(GL_SCISSOR_TEST);
        } else {
            glEnable(GL_SCISSOR_TEST);
            glScissor(vx, vy, vw, vh);
        }
        switch (pass.clear) {
        case DrawClear::color:
            glClearColor(pass.background.r, pass.background.g, pass.background.b, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case DrawClear::sky:
            // The sky goes in after the opaque items, on the far plane: its
            // shader then runs only where nothing else covers the screen.
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case DrawClear::depth:
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case DrawClear::nothing:
            break;
        }

        pass_shadow_light = shadowed ? shadow_light : nullptr;
        // The programs that read the map are used only when there is one.
        // Each program gets the pass's uniforms when a batch first uses it.
        uniforms_pass = &pass;
        uniforms_light_matrix = light_matrix;
        uniforms_viewport = {static_cast<float>(vx), static_cast<float>(vy), static_cast<float>(vw),
                             static_cast<float>(vh)};
        uniforms_set.fill(false);
        lit_in_use = -1;
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadow_map);
        invert_ = pass.invert_culling;
        draw_batches(0, opaque_batches, false);
        if (pass.clear == DrawClear::sky) {
            Mat4 rotation = pass.view;
            rotation.at(0, 3) = rotation.at(1, 3) = rotation.at(2, 3) = 0;
            const Mat4 inverse = (pass.projection * rotation).inverse();
            glUseProgram(sky);
            glUniformMatrix4fv(sky_inverse, 1, GL_FALSE, &inverse.m[0][0]);
            // Exposure brightens and darkens the whole sky.
            const float exposure =
                2 * 1.25f * (1 - std::exp(-0.9f * std::max(pass.sky_exposure, 0.0f)));
            glUniform3f(sky_tint, pass.sky_tint.r * exposure, pass.sky_tint.g * exposure,
                        pass.sky_tint.b * exposure);
            const Vec3 d = sun ? sun->direction.normalized() : Vec3{0, -1, 0};
            const Color c = sun ? sun->color * sun->intensity : Color{0, 0, 0, 1};
            glUniform3f(sky_sun_direction, d.x, d.y, d.z);
            glUniform3f(sky_sun_color, c.r, c.g, c.b);
            glDepthMask(GL_FALSE);
            glDisable(GL_CULL_FACE);
            glBindVertexArray(sky_vao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++stats->draw_calls;
            glEnable(GL_CULL_FACE);
            glDepthMask(GL_TRUE);
            lit_in_use = -1;
        }
        if (transparent_batches > opaque_batches) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            draw_batches(opaque_batches, transparent_batches, false);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
        invert_ = false;
        drawing_into = 0;
        glFrontFace(GL_CW);
        glDisable(GL_SCISSOR_TEST);
        glBindVertexArray(0);
    }

    // A turn of the UI's quads: counter-clockwise as seen, about a centre.
    struct Turn {
        float cos = 1, sin = 0;
        Vec2 centre;
    };

    // Appends two triangles, six vertices of eight floats, for draw_ui to upload later. The first
    // pair of uv belongs to the corner at x, y and the second to the opposite corner.
    void quad(float x, float y, float w, float h, Vec4 uv, Color c, const Turn* turn = nullptr) {
        float v[6][4] = {{x, y, uv.x, uv.y}, {x + w, y, uv.z, uv.y},     {x + w, y + h, uv.z, uv.w},
                         {x, y, uv.x, uv.y}, {x + w, y + h, uv.z, uv.w}, {x, y + h, uv.x, uv.w}};
        if (turn)
            for (auto& p : v) {
                // y runs down the screen, so counter-clockwise turns take x up.
                const float dx = p[0] - turn->centre.x, dy = p[1] - turn->centre.y;
                // With a turn of 90 degrees, cos 0 and sin 1, a point 1 to the right of the centre
                // moves to 1 above it, since a smaller y is higher on the screen.
                p[0] = turn->centre.x + dx * turn->cos + dy * turn->sin;
                p[1] = turn->centre.y - dx * turn->sin + dy * turn->cos;
            }
        // The shader blends premultiplied colours.
        const float r = c.r * c.a, g = c.g * c.a, b = c.b * c.a;
        for (const auto& p : v)
            ui_vertices.insert(ui_vertices.end(), {p[0], p[1], p[2], p[3], r, g, b, c.a});
    }

    void draw_ui(const UiList& list) {
        if (list.items.empty()) return;
        glBindFramebuffer(GL_FRAMEBUFFER, screen_fbo);
        glViewport(0, 0, screen_w, screen_h);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(ui);
        // The list's rectangles are in its screen's pixels; stretch them to ours.
        const float sw = list.screen.x > 0 ? list.screen.x : static_cast<float>(screen_w);
        const float sh = list.screen.y > 0 ? list.screen.y : static_cast<float>(screen_h);
        glUniform2f(ui_screen, sw, sh);
        glUniform1i(ui_texture, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(ui_vao);
        glBindBuffer(GL_ARRAY_BUFFER, ui_buffer);

        // Runs of items with the same texture go out in one call.
        struct Run {
            GLuint texture;
            bool coverage;
            bool clamped; // through the UI's sampler (mip-mapped pictures)
            std::size_t first, count;
        };
        std::vector<Run> runs;
        ui_vertices.clear();
        auto add_run = [&](GLuint texture, bool coverage, bool clamped, std::size_t before) {
            const std::size_t now = ui_vertices.size() / 8;
            if (now == before) return;
            if (!runs.empty() && runs.back().texture == texture && runs.back().coverage == coverage)
                runs.back().count += now - before;
            else
                runs.push_back({texture, coverage, clamped, before, now - before});
        };
        for (const UiItem& item : list.items) {
            const std::size_t before = ui_vertices.size() / 8;
            const Vec4 r = item.rect;
            if (item.kind == UiItem::Kind::image) {
                // A sprite shows its texture, else the picture painted under its name.
                Picture p{white, 0, 0};
                if (item.sprite) p = sprite_picture(*item.sprite);
                // The sliced border's share of the sprite; none when its size is unknown.
                Vec4 uv_border{0, 0, 0, 0};
                Vec4 slice = item.slice;
                if (p.width > 0 && p.height > 0 && item.sprite) {
                    const Vec4 b = item.sprite->border;
                    const float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
                    uv_border = {b.x / w, b.y / h, b.z / w, b.w / h};
                } else {
                    slice = {0, 0, 0, 0};
                }
                const Turn turn{std::cos(item.rotation * deg_to_rad),
                                std::sin(item.rotation * deg_to_rad),
                                {r.x + r.z / 2, r.y + r.w / 2}};
                // Sprites' textures are uploaded bottom row first: v = 1 is the top.
                for (const ImageQuad& q : image_quads(r, slice, uv_border, item.fill))
                    quad(q.rect.x, q.rect.y, q.rect.z, q.rect.w, q.uv, item.color,
                         item.rotation != 0 ? &turn : nullptr);
                add_run(p.id, false, p.mipmapped, before);
            } else {
                if (!item.text || item.text->empty() || !font) continue;
                glyphs.clear();
                const FontAtlas& atlas =
                    font->layout(*item.text, r, item.font_size, item.align, glyphs);
                for (const GlyphQuad& g : glyphs) {
                    // Clip to the text's rectangle.
                    float x0 = g.rect.x, y0 = g.rect.y, x1 = g.rect.x + g.rect.z,
                          y1 = g.rect.y + g.rect.w;
                    Vec4 uv = g.uv;
                    const float cx0 = std::max(x0, r.x), cy0 = std::max(y0, r.y);
                    const float cx1 = std::min(x1, r.x + r.z), cy1 = std::min(y1, r.y + r.w);
                    if (cx1 <= cx0 || cy1 <= cy0) continue;
                    auto lerp_u = [&](float x) {
                        return uv.x + (uv.z - uv.x) * (x - x0) / (x1 - x0);
                    };
                    auto lerp_v = [&](float y) {
                        return uv.y + (uv.w - uv.y) * (y - y0) / (y1 - y0);
                    };
                    const Vec4 clipped{lerp_u(cx0), lerp_v(cy0), lerp_u(cx1), lerp_v(cy1)};
                    quad(cx0, cy0, cx1 - cx0, cy1 - cy0, clipped, item.color);
                }
                add_run(atlas_texture(atlas), true, false, before);
            }
        }
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_vertices.size() * sizeof(float)),
                     ui_vertices.data(), GL_STREAM_DRAW);
        for (const Run& run : runs) {
            glBindTexture(GL_TEXTURE_2D, run.texture);
            // Glyph atlases and cameras' targets have no mip maps: they keep their own filter.
            glBindSampler(0, run.clamped ? ui_sampler : 0);
            glUniform1i(ui_coverage, run.coverage ? 1 : 0);
            if (gl_checks) check_no_feedback(1, "UI");
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first),
                         static_cast<GLsizei>(run.count));
            ++stats->draw_calls;
        }
        glBindSampler(0, 0);
        glDisable(GL_BLEND);
        glBindVertexArray(0);
    }
};

// The window's GL context must be current before this runs. If the font fails to load, the pointer
// is null and font_error_ holds the reason, while the rest of the backend still works.
GlRenderBackend::GlRenderBackend(Window& window)
    : impl_(std::make_unique<Impl>()), window_(window) {
    impl_->stats = &stats_;
    impl_->init();
    impl_->font = GlyphFont::load(GlyphFont::default_path(), font_error_);
    impl_->ensure_screen(window.width(), window.height());
}

// Defined here because Impl is a complete type only in this file, and unique_ptr needs that to
// delete it.
GlRenderBackend::~GlRenderBackend() = default;

const std::string& GlRenderBackend::art_error() const {
    return impl_->art.error();
}

void GlRenderBackend::prepare() {
    while (!prepare_some()) {
    }
}

bool GlRenderBackend::prepare_some() {
    Impl& g = *impl_;
    if (g.prepared) return true;
    // Pictures until a few milliseconds have gone (one at least), then the warm-up frame.
    const std::vector<std::string>& pictures = g.art.names();
    if (g.prepare_next < pictures.size()) {
        const auto start = std::chrono::steady_clock::now();
        do {
            g.picture(pictures[g.prepare_next++]);
        } while (g.prepare_next < pictures.size() &&
                 std::chrono::steady_clock::now() - start < std::chrono::milliseconds(6));
        return false;
    }
    g.prepared = true;
    // A small scene of every kind of surface, drawn into a target of the
    // screen's format: the software GL compiles a variant per state it meets,
    // and every variant of the lit program is met once (unlit, by the sun
    // alone, by a light list; with and without a picture; with and without
    // the shadow map), opaque and blended.
    DrawList scene;
    CameraPass& pass = scene.passes.emplace_back();
    pass.view = Mat4::identity();
    pass.view.at(2, 3) = -5;
    pass.projection = Mat4::perspective(60, 1, 0.3f, 100);
    pass.eye = {0, 0, 5};
    pass.clear = DrawClear::sky;
    pass.pixel_light_count = 1;
    DrawLight sun;
    sun.type = DrawLightType::directional;
    sun.direction = Vec3{0.3f, -1, 0.2f}.normalized();
    sun.shadows = true;
    scene.lights.push_back(sun);
    // A lamp that reaches the last two cubes only.
    DrawLight lamp;
    lamp.position = {1.5f, 0, 0};
    lamp.range = 0.4f;
    scene.lights.push_back(lamp);
    pass.light_count = 2;
    Texture painted;
    const std::vector<std::string> names = g.art.names();
    if (!names.empty()) painted.set_name(names.front());
    const float half = 0.15f;
    for (int kind = 0; kind < 8; ++kind) {
        // Kinds 0-5: unlit, by the sun, by the lamp, each plain then painted; 6-7 blended.
        DrawItem& item = scene.items.emplace_back();
        item.shape = DrawShape::cube;
        const Vec3 at{kind < 6 ? static_cast<float>(kind) * 0.5f - 1.0f
                               : -1.75f + 0.25f * (kind - 6),
                      kind < 6 ? 0.0f : 1.0f, 0};
        item.world = Mat4::trs(at, Quat::identity(), Vec3::one() * (2 * half));
        item.bounds_min = at - Vec3::one() * half;
        item.bounds_max = at + Vec3::one() * half;
        item.material.main_texture = kind % 2 == 1 ? &painted : nullptr;
        item.material.unlit = kind < 2;
        item.material.transparent = kind >= 6;
        if (item.material.transparent) item.material.color.a = 0.5f;
    }
    pass.item_count = static_cast<std::uint32_t>(scene.items.size());
    Target warm;
    Impl::make_target(warm, 16, 16, true);
    Stats stats;
    g.stats = &stats;
    g.draw_pass(scene, pass, warm);
    // Again without the shadow map, for the programs that read none, then both fogging each
    // pixel.
    pass.shadows = false;
    g.draw_pass(scene, pass, warm);
    g.force_pixel_fog = true;
    g.draw_pass(scene, pass, warm);
    pass.shadows = true;
    g.draw_pass(scene, pass, warm);
    g.force_pixel_fog = false;
    glFinish();
    Impl::release(warm);
    g.stats = &stats_;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void GlRenderBackend::present(const DrawList& scene, const UiList& ui) {
    Impl& g = *impl_;
    ++g.frame;
    stats_ = {};
    g.ensure_screen(window_.width(), window_.height());
    glBindFramebuffer(GL_FRAMEBUFFER, g.screen_fbo);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Below full scale the screen passes draw into a smaller picture that is
    // then stretched over the screen; the UI goes on top at full size.
    const Target full{g.screen_fbo, g.screen_color, g.screen_depth, g.screen_w, g.screen_h};
    const bool scaled =
        scene.render_scale < 1 && std::any_of(scene.passes.begin(), scene.passes.end(),
                                              [](const CameraPass& p) { return !p.target; });
    if (scaled) {
        const int w = std::max(
            1, static_cast<int>(std::lround(static_cast<float>(g.screen_w) * scene.render_scale)));
        const int h = std::max(
            1, static_cast<int>(std::lround(static_cast<float>(g.screen_h) * scene.render_scale)));
        if (g.scaled.fbo && (g.scaled.width != w || g.scaled.height != h)) Impl::release(g.scaled);
        if (!g.scaled.fbo) Impl::make_target(g.scaled, w, h, true);
        glBindFramebuffer(GL_FRAMEBUFFER, g.scaled.fbo);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (g.scaled.fbo) {
        Impl::release(g.scaled);
    }
    for (const CameraPass& pass : scene.passes)
        g.draw_pass(scene, pass, scaled ? g.scaled : full);
    if (scaled) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g.scaled.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.screen_fbo);
        glBlitFramebuffer(0, 0, g.scaled.width, g.scaled.height, 0, 0, g.screen_w, g.screen_h,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    g.draw_ui(ui);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.screen_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, g.screen_w, g.screen_h, 0, 0, g.screen_w, g.screen_h,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (swap_) window_.swap();
    g.evict();
}

// Reads the off-screen picture and not the window, so the last frame is still there after a swap.
// The image is filled with rows from the top, four bytes per pixel.
bool GlRenderBackend::capture(PixelImage& out) {
    Impl& g = *impl_;
    if (!g.screen_fbo) return false;
    out.width = g.screen_w;
    out.height = g.screen_h;
    const std::size_t row = static_cast<std::size_t>(g.screen_w) * 4;
    g.scratch.resize(row * static_cast<std::size_t>(g.screen_h));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.screen_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, g.screen_w, g.screen_h, GL_RGBA, GL_UNSIGNED_BYTE, g.scratch.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    out.rgba.resize(g.scratch.size());
    // GL returns the bottom row first, so row 0 of the result comes from the last row read.
    for (int y = 0; y < g.screen_h; ++y)
        std::memcpy(&out.rgba[static_cast<std::size_t>(y) * row],
                    &g.scratch[static_cast<std::size_t>(g.screen_h - 1 - y) * row], row);
    // Blending leaves varying alpha in the picture; the window shows it as opaque, and so must the
    // captured image.
    for (std::size_t i = 3; i < out.rgba.size(); i += 4)
        out.rgba[i] = 255;
    return true;
}

} // namespace furrow
