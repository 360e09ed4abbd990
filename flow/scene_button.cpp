/*
 * Exposes LoadScene as an operation that opens the scene named in the scene data.
 */
#include "flow/scene_button.h"

namespace furrow {

FURROW_COMPONENT(SceneLoader);

void SceneLoader::declare(Declaration& d) {
    d.field("_strSceneToLoad", _strSceneToLoad).operation("LoadScene", &SceneLoader::LoadScene);
}

void SceneLoader::LoadScene() {
    engine().load_scene(_strSceneToLoad);
}

} // namespace furrow
