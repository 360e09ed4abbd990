// The story tutorial's words: the keys in a window on a computer, the on-screen controls on
// a phone's touch screen, for the walk to the tractor and then for the drive. The scene's
// text is the touch screen's drive.
#pragma once

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

#include <string>

namespace furrow {

class TutorialHint : public Component {
public:
    Ref<Text> hint;
    std::string keysText; // "{forward}" and the like name the keys bound now
    // While these driving controls are hidden the farmer is still on foot, and the walking
    // words stand instead (left empty, the drive's words stand throughout).
    Ref<GameObject> driving;
    std::string walkText;
    std::string walkKeysText;

    void declare(Declaration& d) override;
    void OnEnable() override;
    void Update() override;

private:
    void show_words();
    std::string drive_text_; // the scene's text, kept before a walking text replaces it
    bool on_foot_ = false;
};

} // namespace furrow
