// The level list of one mode: played, current and locked buttons from the mode's saved progress.
#pragma once

#include "platform/core/engine.h"
#include "platform/render/render.h"

#include <string>

namespace furrow {

class levelSelection : public Component {
public:
    Ref<Sprite> lockImg;
    Ref<Sprite> playedImg;
    Ref<Sprite> activeImg;
    // Children in order are levels 1, 2, 3...; each has an image and a button, and its first
    // child the text with the level number.
    Ref<GameObject> levelsContent;
    std::string levelsPref; // the key that counts the mode's levels before the current one
    // The level last picked in any list; the story walker reads it when boarding.
    static inline Shared<int> levelNo{0};

    void declare(Declaration& d) override;
    // The list is coloured afresh every time its panel is shown.
    void OnEnable() override;

    void setLevelNo(int level);

private:
    void colour_buttons();
};

} // namespace furrow
