// A window with the GL back-end, and helpers to build the lists by hand.
#pragma once

#include "platform/render/culling.h"
#include "platform/render/draw_list.h"
#include "platform/render/image.h"
#include "platform/window/gl_backend.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace furrow::testing {

// Call camera() first: item() and sun() add to the last pass in the list, which must exist. Then
// draw() renders what has been gathered. The references handed back point into growing vectors, so
// a later call of the same helper can leave them dangling.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowFailure failure;
        std::string error;
        window = Window::open({}, failure, error);
        // A failed open ends SetUp here, before the null window would be dereferenced below.
        ASSERT_TRUE(window) << error;
        backend = std::make_unique<GlRenderBackend>(*window);
        backend->set_swap(false);
    }

    // Draws the lists and reads the picture back.
    PixelImage draw() {
        backend->present(scene, ui);
        PixelImage image;
        EXPECT_TRUE(backend->capture(image));
        return image;
    }

    // A camera at `eye` looking at `target`, filling the screen.
    CameraPass& camera(Vec3 eye, Vec3 target, DrawClear clear = DrawClear::color) {
        CameraPass pass;
        const Quat rotation = Quat::look_rotation(target - eye);
        pass.view = Mat4::trs(eye, rotation, Vec3::one()).inverse();
        // Negates the view's third row: a point 5 ahead of the camera has z = 5 before this and -5
        // after, the side a GL projection looks towards.
        for (int col = 0; col < 4; ++col)
            pass.view.at(2, col) = -pass.view.at(2, col);
        pass.projection = Mat4::perspective(60, 1280.0f / 720.0f, 0.3f, 1000);
        pass.eye = eye;
        pass.clear = clear;
        pass.background = Color::black();
        pass.ambient = {0.1f, 0.1f, 0.1f, 1};
        // The pass's items and lights start where the lists now end, so a second camera() call
        // closes off the first pass's ranges.
        pass.first_item = static_cast<std::uint32_t>(scene.items.size());
        pass.first_light = static_cast<std::uint32_t>(scene.lights.size());
        scene.passes.push_back(pass);
        return scene.passes.back();
    }

    DrawItem& item(DrawShape shape, Vec3 position, Vec3 scale = Vec3::one(),
                   Color color = Color::white(), Quat rotation = Quat::identity()) {
        DrawItem it;
        it.shape = shape;
        it.world = Mat4::trs(position, rotation, scale);
        it.material.color = color;
        // A shape with an empty box keeps DrawItem's default bounds.
        if (const Aabb box = transformed(shape_bounds(shape), it.world); !box.empty()) {
            it.bounds_min = box.min;
            it.bounds_max = box.max;
        }
        scene.items.push_back(it);
        ++scene.passes.back().item_count;
        return scene.items.back();
    }

    DrawLight& sun(Vec3 direction, float intensity = 1, bool shadows = true) {
        DrawLight l;
        l.type = DrawLightType::directional;
        l.direction = direction.normalized();
        l.intensity = intensity;
        l.shadows = shadows;
        scene.lights.push_back(l);
        ++scene.passes.back().light_count;
        return scene.lights.back();
    }

    // A plain mean of the channels, in whatever scale they come: (90, 30, 30) gives 50.
    static float brightness(Color c) { return (c.r + c.g + c.b) / 3; }

    // Declared before the backend that is built on it, so the backend is destroyed first.
    std::unique_ptr<Window> window;
    std::unique_ptr<GlRenderBackend> backend;
    DrawList scene;
    UiList ui;
};

} // namespace furrow::testing
