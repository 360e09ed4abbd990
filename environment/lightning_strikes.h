// Switches a lightning object on for a moment at random intervals, with a random thunder clip.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/engine.h"

#include <vector>

namespace furrow {

class Lightning : public Component {
public:
    float offMin = 5;
    float offMax = 30;
    float onMin = 0.05f;
    float onMax = 0.1f;
    Ref<GameObject> lightning;
    std::vector<Ref<AudioClip>> Thunder;

    void declare(Declaration& d) override;
    void Awake() override;
    void OnEnable() override;

    Sequence lighter();

private:
    SequenceHandle strikes_;
};

} // namespace furrow
