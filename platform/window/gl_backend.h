// Draws a frame's lists with OpenGL: each camera pass (its shadow map, sky,
// lit and instanced meshes, fog, render-texture targets), then the UI on top,
// into an off-screen picture that is shown in the window and read back for
// screenshots.
#pragma once

#include "platform/render/draw_list.h"

#include <memory>
#include <string>

namespace furrow {

class Window;

class GlRenderBackend : public RenderBackend {
public:
    // Needs the window's GL context current.
    explicit GlRenderBackend(Window& window);
    ~GlRenderBackend() override;

    void present(const DrawList& scene, const UiList& ui) override;
    // Uploads every painted picture and draws a small frame off screen with
    // each kind of surface (plain, textured, see-through, unlit, under the
    // sun's shadow map, over a sky), so the software GL compiles the shader
    // variants a level's first frame needs. Done once.
    void prepare() override;
    // The same a few milliseconds at a time: a picture or a few, then the warm-up frame.
    bool prepare_some() override;
    bool capture(PixelImage& out) override;

    // Tests and the benchmark draw without showing every frame.
    void set_swap(bool swap) { swap_ = swap; }

    // What the last frame cost.
    struct Stats {
        int draw_calls = 0;
        int instances = 0;
        int passes = 0;
        // Draws that would have sampled the texture they draw into (a fault:
        // none should reach the back-end).
        int feedback_binds = 0;
    };
    const Stats& stats() const { return stats_; }
    // Why text is not drawn, when the font could not be read; empty when fine.
    const std::string& font_error() const { return font_error_; }
    // Why catalogue textures and sprites are drawn plain, when the painted
    // pictures are not found; empty when fine.
    const std::string& art_error() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Window& window_;
    bool swap_ = true;
    Stats stats_;
    std::string font_error_;
};

} // namespace furrow
