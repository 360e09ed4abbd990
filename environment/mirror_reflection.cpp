/*
 * Draws a mirrored view of the scene for each camera that is about to draw this surface, and hands
 * the result to the surface's materials. OnWillRenderObject drives it all: due decides whether
 * this camera needs a new image, CreateMirrorObjects supplies the texture and a hidden camera,
 * UpdateCameraModes copies the viewer's settings, and the matrix helpers mirror the view and cut
 * it at the mirror plane. Pixel light count, culling direction and s_InsideRendering are shared
 * beyond this object, so each is put back before the callback ends.
 */
#include "environment/mirror_reflection.h"

#include "platform/core/log.h"

#include <algorithm>
#include <string>

namespace furrow {

FURROW_COMPONENT(MirrorReflection);

void MirrorReflection::declare(Declaration& d) {
    d.field("returnReflection", returnReflection);
    d.field("m_DisablePixelLights", m_DisablePixelLights).field("m_TextureSize", m_TextureSize);
    d.field("m_ClipPlaneOffset", m_ClipPlaneOffset).field("m_ReflectLayers", m_ReflectLayers);
    d.field("m_OldReflectionTextureSize", m_OldReflectionTextureSize);
    d.field("m_FramesPerRender", m_FramesPerRender);
    d.shared("s_InsideRendering", s_InsideRendering);
}

void MirrorReflection::OnWillRenderObject() {
    auto* renderer = get_component<MeshRenderer>();
    if (!is_active_and_enabled() || !renderer || !renderer->shared_material() ||
        !renderer->enabled())
        return;
    RenderSystem& render = RenderSystem::of(engine());
    Camera* cam = render.current_camera();
    if (!cam) return;

    // Reflections are never nested: the reflection camera sees this mirror
    // and others with the image they already have.
    if (s_InsideRendering) return;
    // Comes after the nesting check because due records the frame as drawn; a pass inside another
    // mirror's rendering must not leave such a record.
    if (!due(*cam)) return;
    // From here to the reset at the end there is no early return. One added in between would have
    // to clear this flag first, or no mirror would draw again.
    s_InsideRendering = true;

    Camera* reflectionCamera = nullptr;
    CreateMirrorObjects(cam, reflectionCamera);

    const Vec3 pos = game_object().position();
    const Vec3 normal = returnReflection ? -game_object().up() : game_object().up();
    // Plane in the form normal · p + d = 0, moved along the normal by the offset. A floor at
    // height 2 facing up with offset 0.07 gives d = -2.07, which is the plane at height 2.07.
    const float d = -normal.dot(pos) - m_ClipPlaneOffset;
    const Vec4 reflectionPlane{normal.x, normal.y, normal.z, d};

    QualitySettings& quality = QualitySettings::of(engine());
    const int oldPixelLightCount = quality.pixel_light_count();
    if (m_DisablePixelLights) quality.set_pixel_light_count(0);

    // Copies the plain camera settings first; the view and projection matrices for the mirrored
    // image are set after it.
    UpdateCameraModes(cam, reflectionCamera);

    Mat4 reflection; // all zero; filled below
    CalculateReflectionMatrix(reflection, reflectionPlane);
    const Vec3 oldpos = cam->game_object().position();
    const Vec3 newpos = reflection.multiply_point(oldpos);
    // World points are mirrored first and then seen through the viewer's own view. This must be
    // set before CameraSpacePlane runs, since that reads the matrix back from the reflection
    // camera.
    reflectionCamera->set_world_to_camera_matrix(cam->world_to_camera_matrix() * reflection);

    // Cut away everything behind the mirror with an oblique near plane.
    const Vec4 clipPlane = CameraSpacePlane(*reflectionCamera, pos, normal, 1.0f);
    // The oblique matrix is worked out from the viewer's projection, while the plane is in the
    // reflection camera's space.
    reflectionCamera->set_projection_matrix(cam->calculate_oblique_matrix(clipPlane));

    reflectionCamera->culling_mask = m_ReflectLayers;
    reflectionCamera->target_texture = m_ReflectionTexture;

    // The mirrored view turns every triangle's winding round.
    const bool oldCulling = render.invert_culling();
    render.set_invert_culling(true);
    GameObject& reflectionObject = reflectionCamera->game_object();
    reflectionObject.set_position(newpos);
    const Vec3 euler = cam->game_object().euler_angles();
    reflectionObject.set_euler_angles({0, euler.y, euler.z});
    reflectionCamera->render();
    reflectionObject.set_position(oldpos);
    // Puts back the saved value instead of false, so a caller that had already inverted culling
    // keeps its setting.
    render.set_invert_culling(oldCulling);

    // The surface's draw item, recorded after this callback, samples it.
    RenderTexture* texture = m_ReflectionTexture.get();
    // Materials without the property are skipped, and one that already holds this texture is not
    // written again.
    for (const Ref<Material>& slot : renderer->materials)
        if (Material* mat = slot.get();
            mat && mat->has_property("_ReflectionTex") && mat->texture("_ReflectionTex") != texture)
            mat->set_texture("_ReflectionTex", texture);

    if (m_DisablePixelLights) quality.set_pixel_light_count(oldPixelLightCount);
    s_InsideRendering = false;
}

bool MirrorReflection::due_for(const Camera& viewer) const {
    // A new or resized texture has no image yet.
    if (!texture_ || m_OldReflectionTextureSize != m_TextureSize) return true;
    const std::int64_t now = engine().time().frame_count();
    const int id = viewer.instance_id();
    // With m_FramesPerRender 3 and a last redraw in frame 10, frames 11 and 12 are refused and 13
    // is due. Values below 1 count as 1, and a second pass by the same camera in one frame is not
    // due, as the difference is 0. A frame counter that has gone back forces a redraw.
    for (const auto& [camera, frame] : drawn_at_)
        if (camera == id) return now < frame || now - frame >= std::max(m_FramesPerRender, 1);
    return true;
}

// Like due_for, but a true answer also stores the current frame as drawn, so the caller must go on
// to render. A camera seen for the first time gets a new entry.
bool MirrorReflection::due(const Camera& viewer) {
    if (!due_for(viewer)) return false;
    const std::int64_t now = engine().time().frame_count();
    const int id = viewer.instance_id();
    for (auto& [camera, frame] : drawn_at_)
        if (camera == id) {
            frame = now;
            return true;
        }
    drawn_at_.emplace_back(id, now);
    return true;
}

// Drops all that CreateMirrorObjects made. With texture_ empty, due_for answers true on the next
// pass and everything is built again.
void MirrorReflection::OnDisable() {
    drawn_at_.clear();
    texture_.reset();
    m_ReflectionTexture.reset();
    for (auto& [viewer, reflection] : m_ReflectionCameras)
        if (reflection) engine().destroy(&reflection->game_object());
    m_ReflectionCameras.clear();
}

void MirrorReflection::CreateMirrorObjects(Camera* currentCamera, Camera*& reflectionCamera) {
    reflectionCamera = nullptr;

    if (!texture_ || m_OldReflectionTextureSize != m_TextureSize) {
        // A size from scene data the driver could not make is held to the largest allowed.
        int side = m_TextureSize;
        if (side < 1 || side > max_render_texture_side) {
            side = std::clamp(side, 1, max_render_texture_side);
            log_error("MirrorReflection " + game_object().path() + ": m_TextureSize " +
                      std::to_string(m_TextureSize) + " is not 1 to " +
                      std::to_string(max_render_texture_side) + "; using " + std::to_string(side));
        }
        texture_ = std::make_unique<RenderTexture>(side, side);
        texture_->depth = 16;
        texture_->set_name("__MirrorReflection" + std::to_string(instance_id()));
        texture_->power_of_two = true;
        m_ReflectionTexture.reset(texture_.get());
        // Stores the requested size, not the clamped one. A request of 0 makes a texture of side 1
        // and stores 0, so the next pass sees no change and neither rebuilds nor logs again.
        m_OldReflectionTextureSize = m_TextureSize;
    }

    // Cameras that are gone take their reflection cameras with them.
    std::erase_if(m_ReflectionCameras, [this](auto& entry) {
        if (entry.first) return false;
        if (entry.second) engine().destroy(&entry.second->game_object());
        return true;
    });
    for (auto& [viewer, reflection] : m_ReflectionCameras)
        if (viewer.get() == currentCamera) {
            // A match whose reflection camera has gone falls through, so that a new one is made
            // below.
            if (reflection) {
                reflectionCamera = reflection.get();
                return;
            }
        }
    // Removes such a stale pair, which keeps one entry per viewer when the new pair is added.
    std::erase_if(m_ReflectionCameras,
                  [currentCamera](auto& entry) { return entry.first.get() == currentCamera; });

    GameObject* go =
        engine().create_object("Mirror Refl Camera id" + std::to_string(instance_id()) + " for " +
                               std::to_string(currentCamera->instance_id()));
    reflectionCamera = go->add_component<Camera>();
    // Gives UpdateCameraModes a skybox to fill in; without one it would skip the sky.
    go->add_component<Skybox>();
    // It renders only when told to.
    reflectionCamera->set_enabled(false);
    go->set_position_and_rotation(game_object().position(), game_object().rotation());
    go->add_component<FlareLayer>();
    m_ReflectionCameras.emplace_back(currentCamera, reflectionCamera);
}

// Runs before each redraw, so changes to the viewer's settings reach its reflection camera.
void MirrorReflection::UpdateCameraModes(Camera* src, Camera* dest) {
    if (!dest) return;
    dest->clear_flags = src->clear_flags;
    dest->background_color = src->background_color;
    if (src->clear_flags == CameraClearFlags::skybox) {
        const Skybox* sky = src->get_component<Skybox>();
        Skybox* mysky = dest->get_component<Skybox>();
        if (mysky) {
            // A viewer without a sky material switches the copy off, so a sky from an earlier pass
            // does not linger.
            if (!sky || !sky->material) {
                mysky->set_enabled(false);
            } else {
                mysky->set_enabled(true);
                mysky->material = sky->material;
            }
        }
    }
    dest->far_clip_plane = src->far_clip_plane;
    dest->near_clip_plane = src->near_clip_plane;
    dest->orthographic = src->orthographic;
    dest->field_of_view = src->field_of_view;
    dest->set_aspect(src->aspect());
    dest->orthographic_size = src->orthographic_size;
}

Vec4 MirrorReflection::CameraSpacePlane(const Camera& cam, Vec3 pos, Vec3 normal,
                                        float sideSign) const {
    // Uses the same offset as the plane in OnWillRenderObject, so the cut lies exactly on the
    // plane of reflection.
    const Vec3 offsetPos = pos + normal * m_ClipPlaneOffset;
    const Mat4 m = cam.world_to_camera_matrix();
    const Vec3 cpos = m.multiply_point(offsetPos);
    const Vec3 cnormal = m.multiply_vector(normal).normalized() * sideSign;
    // The last component makes the plane equation zero at cpos: with cpos (0, 0, -4) and cnormal
    // (0, 0, -1) it is -4. A sideSign of -1 would keep the other side.
    return {cnormal.x, cnormal.y, cnormal.z, -cpos.dot(cnormal)};
}

// Expects a plane normal of length 1; otherwise the result also scales. For normal (0, 1, 0) and d
// = -2.07 the second row is (0, -1, 0, 4.14), so a point at height 5 goes to -0.86, as far below
// the plane as it was above.
void MirrorReflection::CalculateReflectionMatrix(Mat4& reflectionMat, Vec4 plane) {
    const float a = plane.x, b = plane.y, c = plane.z, d = plane.w;
    reflectionMat.at(0, 0) = 1 - 2 * a * a;
    reflectionMat.at(0, 1) = -2 * a * b;
    reflectionMat.at(0, 2) = -2 * a * c;
    reflectionMat.at(0, 3) = -2 * a * d;
    reflectionMat.at(1, 0) = -2 * b * a;
    reflectionMat.at(1, 1) = 1 - 2 * b * b;
    reflectionMat.at(1, 2) = -2 * b * c;
    reflectionMat.at(1, 3) = -2 * b * d;
    reflectionMat.at(2, 0) = -2 * c * a;
    reflectionMat.at(2, 1) = -2 * c * b;
    reflectionMat.at(2, 2) = 1 - 2 * c * c;
    reflectionMat.at(2, 3) = -2 * c * d;
    reflectionMat.at(3, 0) = 0;
    reflectionMat.at(3, 1) = 0;
    reflectionMat.at(3, 2) = 0;
    reflectionMat.at(3, 3) = 1;
}

// Also gives null when the viewer has an entry but its reflection camera has gone.
Camera* MirrorReflection::reflection_camera_for(const Camera* viewer) const {
    for (const auto& [v, reflection] : m_ReflectionCameras)
        if (v.get() == viewer) return reflection.get();
    return nullptr;
}

} // namespace furrow
