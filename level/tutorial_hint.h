// The story tutorial's words: the keys in a window on a computer, the on-screen controls on
// a phone's touch screen. The scene's text is the touch screen's.
#pragma once

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

#include <string>

namespace furrow {

class TutorialHint : public Component {
public:
    Ref<Text> hint;
    std::string keysText; // "{forward}" and the like name the keys bound now

    void declare(Declaration& d) override;
    void OnEnable() override;
};

} // namespace furrow
