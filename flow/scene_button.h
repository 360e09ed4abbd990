// A button that opens a scene by name at once.
#pragma once

#include "platform/core/engine.h"

#include <string>

namespace furrow {

class SceneLoader : public Component {
public:
    std::string _strSceneToLoad; // scene setting

    void declare(Declaration& d) override;

    // Button handler: the switch happens at the end of the frame.
    void LoadScene();
};

} // namespace furrow
