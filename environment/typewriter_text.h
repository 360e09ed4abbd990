// Types its UI text out letter by letter while enabled, with an optional key click.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/engine.h"

#include <string>

namespace furrow {

class AutoTypeText : public Component {
public:
    float letterPause = 0.2f;
    Ref<AudioClip> sound; // may be empty
    std::string word;     // the text being typed
    bool music = true;

    void declare(Declaration& d) override;
    void OnEnable() override;
    void OnDisable() override;

    Sequence TypeText();
};

} // namespace furrow
