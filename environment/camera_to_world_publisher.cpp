/*
 * Hands one camera's matrix to the shaders as a global each time OnPreCull runs; with several such
 * components, the last to run sets the value.
 */
#include "environment/camera_to_world_publisher.h"

namespace furrow {

FURROW_COMPONENT(CameraInverseViewMatrix);

void CameraInverseViewMatrix::declare(Declaration& d) {
    d.field("camCamera", camCamera);
}

Camera* CameraInverseViewMatrix::TargetCamera() {
    if (!camCamera) camCamera = get_component<Camera>();
    return camCamera.get();
}

void CameraInverseViewMatrix::OnPreCull() {
    if (Camera* cam = TargetCamera())
        Shader::of(engine()).set_global_matrix("_Camera2World", cam->camera_to_world_matrix());
}

} // namespace furrow
