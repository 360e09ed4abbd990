// Gives a flat surface a live reflection: renders the mirrored view into a texture per camera pass.
#pragma once

#include "platform/core/engine.h"
#include "platform/core/shared_state.h"
#include "platform/render/render.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace furrow {

// Runs in the render pass of every camera that draws the surface. Each
// viewing camera gets its own hidden reflection camera; all share one texture,
// handed to the surface's materials as "_ReflectionTex".
class MirrorReflection : public Component {
public:
    bool returnReflection = false; // reflect about the plane facing the object's down
    bool m_DisablePixelLights = true;
    int m_TextureSize = 256;
    float m_ClipPlaneOffset = 0.07f;
    int m_ReflectLayers = -1; // all layers
    // Viewing camera -> its reflection camera; handles, so a camera that is
    // gone never matches a new one.
    std::vector<std::pair<Ref<Camera>, Ref<Camera>>> m_ReflectionCameras;
    Ref<RenderTexture> m_ReflectionTexture;
    int m_OldReflectionTextureSize = 0;
    // Frames between two redraws of the reflection for one viewing camera; the
    // frames between show the last image. 1 redraws it in every pass.
    int m_FramesPerRender = 1;

    // While any mirror renders its reflection, no mirror starts another.
    static inline Shared<bool> s_InsideRendering{false};

    void declare(Declaration& d) override;
    void OnWillRenderObject() override;
    void OnDisable() override;

    void CreateMirrorObjects(Camera* currentCamera, Camera*& reflectionCamera);
    void UpdateCameraModes(Camera* src, Camera* dest);
    Vec4 CameraSpacePlane(const Camera& cam, Vec3 pos, Vec3 normal, float sideSign) const;
    static void CalculateReflectionMatrix(Mat4& reflectionMat, Vec4 plane);

    // The reflection camera serving `viewer`, or null.
    Camera* reflection_camera_for(const Camera* viewer) const;
    // Whether `viewer`'s next pass over the surface in this frame redraws its
    // reflection (between redraws it shows the last image). Changes nothing.
    bool due_for(const Camera& viewer) const;

private:
    std::unique_ptr<RenderTexture> texture_; // owned; m_ReflectionTexture points here
    // Viewing camera's instance id -> the frame its reflection was last drawn in.
    std::vector<std::pair<int, std::int64_t>> drawn_at_;
    bool due(const Camera& viewer);
};

} // namespace furrow
