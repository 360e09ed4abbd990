#include "characters/face_camera.h"

namespace furrow {

FURROW_COMPONENT(LookAtCamera);

void LookAtCamera::declare(Declaration& d) {
    d.field("lookAtCamera", lookAtCamera).field("lookOnlyOnStart", lookOnlyOnStart);
}

void LookAtCamera::Start() {
    if (!lookAtCamera) lookAtCamera = Camera::main(engine());
    if (lookOnlyOnStart) LookCam();
}

void LookAtCamera::Update() {
    if (!lookOnlyOnStart) LookCam();
}

void LookAtCamera::LookCam() {
    // Without any camera in the scene there is nothing to face.
    if (lookAtCamera) game_object().look_at(lookAtCamera->game_object().position(), Vec3::up());
}

} // namespace furrow
